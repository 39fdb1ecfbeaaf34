/*
 * Checks how typed, clicked and server-sent lines are dispatched by handle_async_control_command
 * on the mw_world fake. Each case builds a fresh mw_world, sets the connection flag, login_state,
 * settings or input mode, feeds it a line, and then inspects four things: the lines sent on the
 * connection, the calls it recorded, the main view's text, and shutdown_countdown. The debug log
 * level and log file are process globals, not world state. Tests that change them put them back,
 * with TearDown and test_log::start, so that later cases find level 2 and the suite's log path.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/config_dir.h"
#include "mw_fakes.h"
#include "support/temp_dir.h"

namespace {

// Shared fixture; it holds no per-test state, only suite-wide log setup and teardown.
class command_dispatcher_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_log::start("command_dispatcher"); }
    // Restores the global debug level after each test, because a world's destruction does not undo
    // it; debug_level's "changed from 2 to 7" relies on starting at 2.
    void TearDown() override { vask_client_debug_log_level = 2; }
};

struct command_row {
    const char* line;
    // Copied into connection.up before the line is handled; 1 means online.
    int connected;
    // Copied into the world's login_state; only 2 lets "//p" become a keep-alive, while at 0 the
    // same line goes out as typed.
    int login_state;
    // The exact lines expected on the connection, in order; empty means nothing may be sent.
    std::vector<std::string> sent;
    // A call that must have been made ("" for none), the quit countdown
    // afterwards, and a text that must have reached the main view.
    const char* call;
    int countdown;
    const char* text;
};

// Shows that each client command has a shortest accepted form: one letter short of it ("//exi",
// "//qui", "//dis", "//de") is sent to the server when online and dropped when offline. Offline
// words ("c", "re", "st", "logi", "qui", "ex") work only while disconnected.
TEST_F(command_dispatcher_test, abbreviations_connected_and_disconnected) {
    const std::vector<command_row> rows = {
        {"//", 1, 2, {"//"}, "", 0, ""},
        {"//c", 1, 2, {}, "", 0, "\nBrindle Control Commands"},
        {"//COMMANDS", 0, 0, {}, "", 0, "\nconnect <port>           - connect on a specified port"},
        {"//h", 1, 2, {}, "menu_help_kb_shortcuts", 0, ""},
        {"//hi", 1, 2, {}, "history_display", 0, ""},
        {"//v", 0, 0, {}, "menu_help_about", 0, ""},
        {"//b", 1, 2, {"\x03"}, "enable_scrolling main", 0, ""},
        {"//quit", 1, 2, {}, "", 10, ""},
        {"//exit", 0, 0, {}, "", 10, ""},
        {"//exi", 1, 2, {"//exi"}, "", 0, ""},
        {"//qui", 1, 2, {"//qui"}, "", 0, ""},
        {"//qui", 0, 0, {}, "", 0, ""},
        {"//disc", 1, 2, {}, "socket_disconnect Disconnecting.", 0, ""},
        {"//dis", 1, 2, {"//dis"}, "", 0, ""},
        {"//cl", 1, 2, {}, "clear_scrollback main", 0, ""},
        {"//ch", 1, 2, {}, "channel clear", 0, ""},
        {"//cc", 0, 0, {}, "channel clear", 0, ""},
        {"//p", 1, 2, {"zqping"}, "", 0, ""},
        {"//p", 1, 0, {"//p"}, "", 0, ""},
        {"zqping", 1, 0, {"zqping"}, "", 0, ""},
        // The keep-alive sends its own lower-case word; a line that is no
        // command goes out as typed.
        {"ZQPING", 1, 2, {"zqping"}, "", 0, ""},
        {"zqpin", 1, 2, {"zqpin"}, "", 0, ""},
        {"//e  hello there", 1, 2, {}, "", 0, "\nhello there{R}"},
        {"//deb", 1, 2, {}, "", 0, "To change the debug level, you must give a number between 0 and 3.\n"},
        {"//de", 1, 2, {"//de"}, "", 0, ""},
        {"//debugf x", 1, 2, {"//debugf x"}, "", 0, ""},
        {"//debugfill", 1, 2, {}, "generate_debug_fill_data main", 0, ""},
        {"//debugfil", 1, 2, {"//debugfil"}, "", 0, ""},
        {"//icons 10101", 1, 2, {}, "update_icon_display '10101'", 0, ""},
        {"//icon 10101", 1, 2, {"//icon 10101"}, "", 0, ""},
        {"//soundtest weather/rain", 0, 0, {}, "sound 'weather/rain'", 0, ""},
        {"//soundtes weather/rain", 1, 2, {"//soundtes weather/rain"}, "", 0, ""},
        {"//nosuch", 1, 2, {"//nosuch"}, "", 0, ""},
        {"//nosuch", 0, 0, {}, "", 0, ""},
        {"look", 1, 2, {"look"}, "", 0, ""},
        {"look", 0, 0, {}, "", 0, ""},
        {"connect", 1, 0, {"connect"}, "", 0, ""},
        {"c", 0, 0, {}, "socket_connect 0", 0, ""},
        {"re", 0, 0, {}, "socket_connect 0", 0, ""},
        {"st", 0, 0, {}, "socket_connect 0", 0, ""},
        {"logi", 0, 0, {}, "socket_connect 0", 0, ""},
        {"c 4000", 0, 0, {}, "socket_connect 4000", 0, ""},
        {"c 65535", 0, 0, {}, "socket_connect 65535", 0, ""},
        {"restart 1", 0, 0, {}, "socket_connect 1", 0, ""},
        // What is no port gets a line and no connect, rather than a connect
        // to the game's own port that the player never typed.
        {"c 70000", 0, 0, {}, "", 0,
         "{0}\n'70000' is not a port: type a number from 1 to 65535, or none for the game's own port.\n\n{R}"},
        {"connect 0", 0, 0, {}, "", 0, "'0' is not a port"},
        {"c abc", 0, 0, {}, "", 0, "'abc' is not a port"},
        {"c -5", 0, 0, {}, "", 0, "'-5' is not a port"},
        {"c 4000abc later", 0, 0, {}, "", 0, "'4000abc' is not a port"},
        {"c 99999999999999999999", 0, 0, {}, "", 0, "'99999999999999999999' is not a port"},
        {"re 99999", 0, 0, {}, "", 0, "'99999' is not a port"},
        {"st abc", 0, 0, {}, "", 0, "'abc' is not a port"},
        {"logi 0", 0, 0, {}, "", 0, "'0' is not a port"},
        {"qui", 0, 0, {}, "", 10, ""},
        {"ex", 0, 0, {}, "", 10, ""},
        {"q", 0, 0, {}, "", 0, ""},
        {"log", 0, 0, {}, "", 0, ""},
        {"r", 0, 0, {}, "", 0, ""},
    };
    // Each row gets its own world, so no sent line, call or countdown can leak into the next row.
    for (const command_row& row : rows) {
        mw_world w;
        w.connection.up = row.connected;
        w.mw->login_state = row.login_state;
        // The second argument is the echo flag, which echo_bytes shows turning the echo off when
        // 0; all rows echo.
        w.mw->handle_async_control_command(row.line, 1);
        // Labels any failure below with the line and its connection state, since one test covers
        // every row.
        SCOPED_TRACE(std::string(row.line) + (row.connected ? " connected" : " disconnected"));
        EXPECT_EQ(w.connection.sent, row.sent);
        if (row.call[0]) {
            EXPECT_TRUE(w.calls.has(row.call));
        }
        EXPECT_EQ(w.mw->shutdown_countdown, row.countdown);
        // Only a substring is required, so rows name the telling part of a longer message and
        // ignore the colour codes around it.
        if (row.text[0]) {
            EXPECT_NE(w.display.main().find(row.text), std::string::npos) << w.display.main();
        }
        // Counts connect calls by prefix (rfind at 0 is a starts-with test), so a bad port such as
        // "c 70000" fails if it also connects on the default port 0.
        int connects = 0;
        for (const std::string& call : w.calls.list) connects += call.rfind("socket_connect", 0) == 0;
        // Exactly one connect when the row expects one, otherwise none.
        EXPECT_EQ(connects, std::string(row.call).rfind("socket_connect", 0) == 0 ? 1 : 0);
    }
}

// Pins the exact bytes of the echo, where {..} are the fake view's colour and reset markers.
TEST_F(command_dispatcher_test, echo_bytes) {
    // The typed text sits between a yellow '>' and '<', with the colour reset before and after it.
    const std::string echoed = "{0}\n{1;33}>{0}look{1;33}<{0}{R}";
    mw_world w;
    w.mw->handle_async_control_command("look", 1);
    EXPECT_EQ(w.display.main(), echoed);

    mw_world sep;
    // Turning on the separator adds a blank line before the echo and a 73-dash rule after it.
    sep.settings.v_command_separator = 1;
    sep.mw->handle_async_control_command("look", 1);
    EXPECT_EQ(sep.display.main(), "{0}\n\n{1;33}>{0}look{1;33}<{1;37}\n" + std::string(73, '-') + "{0}{R}");

    // An empty line sent while online is echoed as an empty frame with no separator rule, and
    // still goes out as an empty string.
    mw_world empty;
    empty.settings.v_command_separator = 1;
    empty.connection.up = 1;
    empty.mw->handle_async_control_command("", 1);
    EXPECT_EQ(empty.display.main(), "{0}\n{1;33}>{0}{1;33}<{0}{R}");
    EXPECT_EQ(empty.connection.sent, (std::vector<std::string>{""}));

    // Three ways that each suppress the echo: the flag at 0, password mode, and v_local_echo off.
    // The view must stay completely empty.
    mw_world quiet;
    quiet.mw->handle_async_control_command("look", 0);
    quiet.input.password_mode = 1;
    quiet.mw->handle_async_control_command("secret", 1);
    quiet.input.password_mode = 0;
    quiet.settings.v_local_echo = 0;
    quiet.mw->handle_async_control_command("look", 1);
    EXPECT_EQ(quiet.display.main(), "");
}

// Lines the server defined reach it as they are and never drive the
// client's own commands or offline words.
TEST_F(command_dispatcher_test, server_defined_lines_are_only_sent) {
    // Online and logged in, so any client handling of these lines would have taken effect if the
    // source were not honoured.
    mw_world w;
    w.connection.up = 1;
    w.mw->login_state = 2;
    for (const char* line : {"//quit", "//disconnect", "//debuglevel 0", "//debugfilename /tmp/x", "//clear", "zqping"})
        w.mw->handle_async_control_command(line, 1, command_from_server);
    EXPECT_EQ(w.connection.sent, (std::vector<std::string>{"//quit", "//disconnect", "//debuglevel 0",
                                                           "//debugfilename /tmp/x", "//clear", "zqping"}));
    // No quit countdown, no debug level change, no ping counted as outstanding and no scrollback
    // clear: none of the lines acted on the client.
    EXPECT_EQ(w.mw->shutdown_countdown, 0);
    EXPECT_EQ(vask_client_debug_log_level, 2);
    EXPECT_EQ(w.mw->pings.outstanding(), 0);
    EXPECT_FALSE(w.calls.has("clear_scrollback main"));
    // Echoed like any clicked line.
    EXPECT_NE(w.display.main().find(">{0}//quit{1;33}<"), std::string::npos);

    // Offline, the same source must not let "quit", "connect" or "exit" start a shutdown or a
    // connect.
    w.connection.up = 0;
    for (const char* line : {"quit", "connect 4000", "exit"}) w.mw->handle_async_control_command(line, 0, command_from_server);
    EXPECT_EQ(w.mw->shutdown_countdown, 0);
    for (const std::string& call : w.calls.list) EXPECT_NE(call.rfind("socket_connect", 0), 0u);
}

TEST_F(command_dispatcher_test, debug_level) {
    mw_world w;
    // Echo is off, so the view holds only the change message; the new level is written to the
    // global.
    w.mw->handle_async_control_command("//debuglevel 7", 0);
    EXPECT_EQ(vask_client_debug_log_level, 7);
    EXPECT_EQ(w.display.main(), "\nDebug level changed from 2 to 7.\n\n");

    mw_world status;
    // The first world left the level at 7 and TearDown has not run yet, so it is reset here by
    // hand.
    vask_client_debug_log_level = 2;
    status.mw->handle_async_control_command("//debug", 0);
    EXPECT_EQ(status.display.main(), "\nThe current debug level is:     2\nThe current debug filename is:  " +
                                         test_log::path() +
                                         "\n\nTo change the debug level, you must give a number between 0 and 3.\n\n");
}

// A filename change takes effect only when the source is command_from_input_line; the default
// source leaves the log where it is.
TEST_F(command_dispatcher_test, debug_filename_only_from_the_input_line) {
    std::string other = test_log::path() + ".other";
    // Removes any file left by an earlier run, so the switch below really creates it.
    unlink(other.c_str());

    mw_world composed;
    composed.mw->handle_async_control_command(("//debugfilename " + other).c_str(), 0);
    EXPECT_STREQ(vask_client_get_debug_logfile_name(), test_log::path().c_str());

    mw_world typed;
    // The abbreviation "//debugf" with an argument is accepted from the input line.
    typed.mw->handle_async_control_command(("//debugf " + other).c_str(), 1, command_from_input_line);
    EXPECT_STREQ(vask_client_get_debug_logfile_name(), other.c_str());
    EXPECT_NE(typed.display.main().find("\nDebug logfile changed.\n\n"), std::string::npos);

    mw_world bad;
    // An unopenable path keeps the previous log, which is still the file switched to above.
    bad.mw->handle_async_control_command("//debugfilename /nonexistent-dir/x.log", 0, command_from_input_line);
    EXPECT_EQ(bad.display.main(), "\nUnable to open new logfile, old logfile not changed.\n\n");
    EXPECT_STREQ(vask_client_get_debug_logfile_name(), other.c_str());

    mw_world none;
    none.mw->handle_async_control_command("//debugfilename", 0, command_from_input_line);
    EXPECT_NE(none.display.main().find("You must give a filename to change the debug file.\n\n"), std::string::npos);

    // Removes the test file and points the log back at the suite's file for the tests that follow.
    unlink(other.c_str());
    test_log::start("command_dispatcher");
}

// A debug log in the settings folder would be appended into the player's
// settings (and the next start would set the file aside as damaged): it is
// refused in words, by whatever name the folder or the file is reached.
TEST_F(command_dispatcher_test, debug_filename_refuses_the_settings_folder) {
    // Builds a throwaway settings folder under a temporary HOME, then reaches it by absolute,
    // relative, symlinked and hard-linked names.
    temp_dir home;
    const std::string saved_home = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home.path().c_str(), 1);
    // Creates HOME/Library/Quellmoor; the mkdir below depends on the folder already existing.
    ASSERT_EQ(1, vask_client_set_up_config_directory("Quellmoor"));
    const std::string settings = home.path() + "/Library/Quellmoor";
    ASSERT_EQ(0, mkdir((settings + "/char_configs").c_str(), 0700));
    const std::string cfg = "<quellmoor/>\n";
    std::ofstream(settings + "/quellmoor.cfg") << cfg;
    std::ofstream(settings + "/char_configs/Hero.cfg") << cfg;
    // Makes a second path into the folder through a symlink.
    ASSERT_EQ(0, symlink(settings.c_str(), (home.path() + "/link").c_str()));
    // Makes a hard link outside the folder that is the same file as Hero.cfg; it is refused with a
    // different reason.
    ASSERT_EQ(0, link((settings + "/char_configs/Hero.cfg").c_str(), (home.path() + "/second.cfg").c_str()));
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof here));
    // Working from the temporary HOME makes the relative row resolve into the folder.
    ASSERT_EQ(0, chdir(home.path().c_str()));

    const std::string in_folder = "it is in the client's settings folder";
    // Files that do not exist yet (New.cfg, notes.txt) are refused too, because what counts is
    // that they sit in the folder.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {settings + "/quellmoor.cfg", in_folder},
        {settings + "/char_configs/Hero.cfg", in_folder},
        {settings + "/char_configs/New.cfg", in_folder},
        {settings + "/notes.txt", in_folder},
        {home.path() + "/link/quellmoor.cfg", in_folder},
        {"Library/Quellmoor/quellmoor.cfg", in_folder},
        {home.path() + "/second.cfg", "it is another name of one of the client's settings files"},
    };
    // The command is refused with why, and the log stays where it was.
    auto expect_refused = [](const std::string& path, const std::string& why) {
        mw_world w;
        w.mw->handle_async_control_command(("//debugfilename " + path).c_str(), 0, command_from_input_line);
        EXPECT_EQ(w.display.main(), "\nThe debug log cannot go to " + path + ": " + why +
                                        ", and the log would be written into the settings. The debug logfile is "
                                        "not changed.\n\n");
        EXPECT_STREQ(vask_client_get_debug_logfile_name(), test_log::path().c_str());
        // Writes a log line after each refusal, so the checks below prove that nothing reached a
        // settings file.
        vask_client_debug_log_function("a line after the refusal\n");
    };
    for (const auto& [path, why] : rows) {
        SCOPED_TRACE(path);
        expect_refused(path, why);
    }
    // Both config files are byte for byte unchanged, and notes.txt was never created.
    EXPECT_EQ(cfg, read_file(settings + "/quellmoor.cfg"));
    EXPECT_EQ(cfg, read_file(settings + "/char_configs/Hero.cfg"));
    EXPECT_NE(0, access((settings + "/notes.txt").c_str(), F_OK));

    // A backup restored over the folder: the one held and the one now at
    // its path, which the next save takes up, are both the settings.
    const std::string held = home.path() + "/Library/Quellmoor.held";
    // The real folder moves aside and a new one takes its path; both are expected to be refused.
    ASSERT_EQ(0, rename(settings.c_str(), held.c_str()));
    ASSERT_EQ(0, mkdir(settings.c_str(), 0700));
    std::ofstream(settings + "/quellmoor.cfg") << cfg;
    for (const std::string& path : {settings + "/quellmoor.cfg", held + "/quellmoor.cfg"}) {
        SCOPED_TRACE(path);
        expect_refused(path, in_folder);
        EXPECT_EQ(cfg, read_file(path));
    }

    // Beside the settings folder is no place of it.
    mw_world beside;
    // A file directly in HOME, next to Library, is accepted.
    beside.mw->handle_async_control_command(("//debugfilename " + home.path() + "/debug.txt").c_str(), 0,
                                            command_from_input_line);
    EXPECT_EQ(beside.display.main(), "\nDebug logfile changed.\n\n");

    // Restores the working directory, HOME and the suite's log so later tests see them unchanged.
    ASSERT_EQ(0, chdir(here));
    setenv("HOME", saved_home.c_str(), 1);
    test_log::start("command_dispatcher");
}

TEST_F(command_dispatcher_test, logoff_sequences) {
    mw_world w;
    w.connection.up = 1;
    // Online, the sequence sends an empty line and then "recall" plus the given command twice;
    // with echo at 0 nothing is shown.
    w.mw->logoff_sequence("quit -f", 0);
    EXPECT_EQ(w.connection.sent, (std::vector<std::string>{"", "recall", "quit -f", "recall", "quit -f"}));
    EXPECT_EQ(w.display.main(), "");

    mw_world d;
    d.connection.up = 1;
    // With echo at 1 only the command itself is echoed, once, even though it is sent twice.
    d.mw->logoff_sequence("quit", 1);
    EXPECT_EQ(d.connection.sent, (std::vector<std::string>{"", "recall", "quit", "recall", "quit"}));
    EXPECT_EQ(d.display.main(), "{0}\n{1;33}>{0}quit{1;33}<{0}{R}");

    // Offline, "quit" would be the offline word: the program keeps running.
    mw_world offline;
    // With no connection nothing is sent at all, so the "quit" passed here never becomes the
    // offline quit word.
    offline.mw->logoff_sequence("quit -f", 0);
    offline.mw->logoff_sequence("quit", 1);
    EXPECT_EQ(offline.mw->shutdown_countdown, 0);
    EXPECT_TRUE(offline.connection.sent.empty());
}

TEST_F(command_dispatcher_test, command_help_text) {
    mw_world w;
    // Pins the full help text, including the dashed headings and the offline command section.
    w.mw->commands.send_command_help();
    EXPECT_EQ(w.display.main(),
              "{0}\n"
              "\nBrindle Control Commands -------------------------------"
              "\n//commands               - this help screen"
              "\n//help                   - show keyboard shortcuts"
              "\n//version                - show client/server versions"
              "\n//break                  - send TTY *break*"
              "\n//history                - show recent client history"
              "\n//ping                   - check/update ping time"
              "\n//debug                  - display/change debug level"
              "\n//debugfile              - change name of debug file"
              "\n//cclear                 - quick clear of channel windows"
              "\n//clear                  - quick clear of all backscroll"
              "\n//quit                   - quick program exit"
              "\n//disconnect             - quick disconnect"
              "\n"
              "\nCommands Used While Disconnected -----------------------"
              "\nconnect <port>           - connect on a specified port"
              "\nquit                     - quick program exit"
              "\n{R}");
}

}  // namespace
