#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "client/quit_signals.h"
#include "foundation/player_notices.h"
#include "mw_fakes.h"

namespace {

class main_tick_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_log::start("main_tick"); }
    void SetUp() override { mw_constructor_finished = 1; }
    void TearDown() override {
        mw_constructor_finished = 0;
        force_transfer_focus = 0;
        delayed_url_available = 0;
    }
};

TEST_F(main_tick_test, nothing_before_construction_has_finished) {
    mw_world w;
    mw_constructor_finished = 0;
    size_t mark = test_log::mark();
    w.mw->tick.on_timer();
    EXPECT_TRUE(w.calls.list.empty());
    EXPECT_EQ(test_log::since(mark), "vask_mw::OnTimer() - constructor not finished?\n");
}

TEST_F(main_tick_test, duties_in_order) {
    mw_world w;
    w.connection.up = 1;
    w.mw->login_state = 2;
    w.mw->config_update_pending = 1;
    force_transfer_focus = 1;
    w.mw->delayed_write("later");
    w.mw->start_reconnect();
    w.mw->open_url("http://example.org/");
    w.mw->system_shutdown_handler();
    w.mw->tick.on_timer();
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"focus_input_and_raise", "socket_handler", "animation_update 20",
                                                      "enable_scrolling main", "refresh_text main", "socket_connect 0"}));
    ASSERT_EQ(w.connection.sent.size(), 1u);
    EXPECT_EQ(w.connection.sent[0].rfind("zqlstatus ", 0), 0u);
    EXPECT_EQ(w.display.main(), "{0}\nlater{R}");
    EXPECT_EQ(w.opened_urls, (std::vector<std::string>{"http://example.org/"}));
    EXPECT_EQ(w.mw->shutdown_countdown, 9);
    EXPECT_EQ(force_transfer_focus, 0);
    EXPECT_EQ(w.mw->delayed_message_flag, 0);
    EXPECT_EQ(w.mw->delayed_message.length(), 0);

    w.calls.clear();
    w.now_us = 7000000;
    w.mw->tick.on_timer();
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"socket_handler", "animation_update 20"}));
    // Each tick plays the sounds decoded meanwhile, and saves a client id
    // left waiting when its time has come.
    EXPECT_EQ(w.sound.decoded_sounds_asked, 2);
    ASSERT_EQ(w.settings.pending_uuid_asked.size(), 2u);
    EXPECT_EQ(w.settings.pending_uuid_asked.back(), 7000000);
}

TEST_F(main_tick_test, idle_time_goes_on_reading_while_the_connection_has_more) {
    mw_world w;
    w.connection.more = 1;
    EXPECT_EQ(w.mw->tick.on_idle(), 1);
    w.connection.more = 0;
    EXPECT_EQ(w.mw->tick.on_idle(), 0);
    w.connection.more = 1;
    EXPECT_EQ(w.mw->tick.on_readable(), 1);
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"socket_continue", "socket_continue", "socket_readable"}));

    w.calls.clear();
    w.connection.more = 1;
    mw_constructor_finished = 0;
    EXPECT_EQ(w.mw->tick.on_idle(), 0);
    EXPECT_EQ(w.mw->tick.on_readable(), 0);
    EXPECT_TRUE(w.calls.list.empty());
}

TEST_F(main_tick_test, a_lone_prompt_is_forced_on_the_third_tick) {
    mw_world w;
    w.display.pending = 1;
    w.mw->tick.on_timer();
    w.mw->tick.on_timer();
    EXPECT_FALSE(w.calls.has("force_trigger_line main"));
    w.mw->tick.on_timer();
    EXPECT_EQ(w.calls.count("force_trigger_line main"), 1);

    // Completed within two ticks: never forced.
    w.calls.clear();
    w.display.pending = 1;
    w.mw->tick.on_timer();
    w.mw->tick.on_timer();
    w.display.pending = 0;
    w.mw->tick.on_timer();
    w.display.pending = 1;
    w.mw->tick.on_timer();
    w.mw->tick.on_timer();
    EXPECT_FALSE(w.calls.has("force_trigger_line main"));
}

TEST_F(main_tick_test, quit_countdown_and_orderly_exit) {
    mw_world w;
    w.mw->handle_async_control_command("//quit", 1);
    for (int i = 0; i < 5; i++) w.mw->tick.on_timer();
    // A second request starts the count again.
    w.mw->handle_async_control_command("//quit", 1);
    size_t mark = test_log::mark();
    for (int i = 0; i < 8; i++) w.mw->tick.on_timer();
    EXPECT_FALSE(w.calls.has("exit_process 0"));
    w.calls.clear();
    w.mw->tick.on_timer();
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"socket_handler", "animation_update 20",
                                                      "popup save_positions", "save_system_config", "release_audio",
                                                      "popup clear", "destroy_window", "exit_process 0"}));
    EXPECT_EQ(test_log::since(mark),
              "vask_mw::shutdown - requested exit\n"
              "vask_mw::shutdown - exit forced to prevent hang due to close dialogs.\n");
}

// The three quit signals at their defaults, as a program started from a
// terminal finds them, however this test was started (a background job or
// `trap '' INT` ignores some); what they were comes back afterwards.
class default_quit_signals {
public:
    default_quit_signals() {
        for (size_t i = 0; i < numbers.size(); i++) {
            struct sigaction action {};
            action.sa_handler = SIG_DFL;
            sigemptyset(&action.sa_mask);
            sigaction(numbers[i], &action, &kept[i]);
        }
    }
    ~default_quit_signals() {
        for (size_t i = 0; i < numbers.size(); i++) sigaction(numbers[i], &kept[i], nullptr);
    }
    default_quit_signals(const default_quit_signals&) = delete;
    default_quit_signals& operator=(const default_quit_signals&) = delete;

private:
    static constexpr std::array<int, 3> numbers{SIGTERM, SIGHUP, SIGINT};
    std::array<struct sigaction, 3> kept{};
};

// The three signals start the countdown through the tick; one that came
// before the window was made waits for it, and more of them while the
// countdown runs do not hold the exit off.
TEST_F(main_tick_test, a_quit_signal_starts_the_countdown_once) {
    const default_quit_signals as_from_a_terminal;
    ASSERT_TRUE(install_quit_signal_handlers());
    for (int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(number);
        mw_world w;
        mw_constructor_finished = 0;
        raise(number);
        w.mw->tick.on_timer();
        EXPECT_EQ(w.mw->shutdown_countdown, 0);
        mw_constructor_finished = 1;
        size_t mark = test_log::mark();
        w.mw->tick.on_timer();
        EXPECT_EQ(w.mw->shutdown_countdown, 9);
        EXPECT_EQ(test_log::since(mark), "vask_mw - quitting on signal " + std::to_string(number) + " (" +
                                             strsignal(number) + ").\nvask_mw system_shutdown_handler.\n");
        for (int tick = 0; tick < 7; tick++) {
            raise(number);
            w.mw->tick.on_timer();
        }
        EXPECT_FALSE(w.calls.has("exit_process 0"));
        w.mw->tick.on_timer();
        EXPECT_TRUE(w.calls.has("save_system_config"));
        EXPECT_TRUE(w.calls.has("exit_process 0"));
        EXPECT_EQ(take_quit_signal(), 0);
    }
}

// A program started with a signal ignored (nohup) keeps ignoring it.
TEST_F(main_tick_test, a_signal_ignored_at_start_stays_ignored) {
    const default_quit_signals restored_after;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGHUP, &ignore, nullptr), 0);
    ASSERT_TRUE(install_quit_signal_handlers());
    struct sigaction now {};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    raise(SIGHUP);
    EXPECT_EQ(take_quit_signal(), 0);
}

// A quit from the window whose save fails asks the player, with the files
// and reasons, and keeps everything running; a later quit asks again, and
// the answer "quit anyway" ends the program. A quit by signal never asks.
TEST_F(main_tick_test, a_quit_whose_save_fails_asks_before_it_ends) {
    mw_world w;
    w.settings.unsaved = {"/home/a/Library/Quellmoor/quellmoor.cfg: Is a directory"};
    auto quit_now = [&] {
        w.mw->handle_async_control_command("//quit", 1);
        for (int i = 0; i < vask_main_tick::quit_countdown_ticks; i++) w.mw->tick.on_timer();
    };
    for (int round = 0; round < 2; round++) {
        w.calls.clear();
        quit_now();
        EXPECT_TRUE(w.calls.has("ask_quit_unsaved '/home/a/Library/Quellmoor/quellmoor.cfg: Is a directory'"))
            << round;
        for (const char* kept : {"release_audio", "popup clear", "destroy_window", "exit_process 0"})
            EXPECT_FALSE(w.calls.has(kept)) << kept;
        EXPECT_EQ(w.mw->shutdown_countdown, 0);
        // Staying: the ticks go on and nothing ends.
        for (int i = 0; i < 20; i++) w.mw->tick.on_timer();
        EXPECT_FALSE(w.calls.has("exit_process 0"));
    }
    w.calls.clear();
    w.mw->tick.quit_anyway();
    EXPECT_EQ(w.calls.list,
              (std::vector<std::string>{"release_audio", "popup clear", "destroy_window", "exit_process 0"}));

    const default_quit_signals as_from_a_terminal;
    ASSERT_TRUE(install_quit_signal_handlers());
    mw_world by_signal;
    by_signal.settings.unsaved = w.settings.unsaved;
    raise(SIGTERM);
    for (int i = 0; i < vask_main_tick::quit_countdown_ticks; i++) by_signal.mw->tick.on_timer();
    EXPECT_TRUE(by_signal.calls.has("save_system_config"));
    EXPECT_TRUE(by_signal.calls.has("exit_process 0"));
    EXPECT_FALSE(by_signal.calls.has("ask_quit_unsaved '/home/a/Library/Quellmoor/quellmoor.cfg: Is a directory'"));
}

TEST_F(main_tick_test, keep_alive_and_save) {
    mw_world w;
    w.now_us = 42000000;
    w.mw->tick.ping_timer();
    EXPECT_TRUE(w.connection.sent.empty());
    w.mw->login_state = 2;
    w.mw->tick.ping_timer();
    EXPECT_EQ(w.connection.sent, (std::vector<std::string>{"zqping"}));
    ASSERT_EQ(w.mw->pings.outstanding(), 1);
    EXPECT_EQ(w.mw->pings.oldest(), 42000000u);

    w.mw->tick.save_timer();
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"popup save_positions", "save_during_play"}));
}

// A burst of login tags reloads the settings' themes and fonts and lays the
// window out once per tick, for the last name; each name's record is made
// current in stream order, so what follows a login changes that character.
TEST_F(main_tick_test, a_burst_of_logins_is_applied_once_per_tick) {
    mw_world w;
    std::string stream;
    const int logins = 2000;
    for (int i = 0; i < logins; i++) stream += ";slogin;Char" + std::to_string(i % 7) + ";elogin;";
    stream += ";slogin;Last;elogin;Typed after.\n";
    w.mw->framing.process_socket_data(stream.data(), static_cast<int>(stream.size()));
    EXPECT_EQ(w.calls.count("select_config 'Char3'"), static_cast<size_t>((logins + 3) / 7));
    std::string last_selected;
    for (const std::string& call : w.calls.list)
        if (call.rfind("select_config", 0) == 0) last_selected = call;
    EXPECT_EQ(last_selected, "select_config 'Last'");
    EXPECT_FALSE(w.calls.has("apply_config"));
    EXPECT_FALSE(w.calls.has("relayout"));
    EXPECT_EQ(w.display.socket_text[main_view_handle], "Typed after.\n");

    w.calls.clear();
    w.mw->tick.on_timer();
    EXPECT_EQ(w.calls.count("apply_config"), 1u);
    EXPECT_EQ(w.calls.count("relayout"), 1u);
    EXPECT_EQ(w.calls.count("enable_automap"), 1u);
    EXPECT_EQ(w.frame.title, "Quellmoor - Player Last");
    w.calls.clear();
    w.mw->tick.on_timer();
    EXPECT_FALSE(w.calls.has("apply_config"));
    EXPECT_FALSE(w.calls.has("relayout"));

}

// Logins and a disconnect within one tick: the tick after shows nothing of
// the logins, neither their title nor their settings, panels and layout.
TEST_F(main_tick_test, a_login_then_a_disconnect_in_one_tick_shows_nothing_of_the_login) {
    mw_world w;
    w.settings.v_status_bar = 1;
    w.settings.v_exp_display = 1;
    const char burst[] = ";slogin;Ann;elogin;;slogin;Bob;elogin;";
    w.mw->framing.process_socket_data(burst, sizeof burst - 1);
    w.mw->reset_to_disconnected();
    w.calls.clear();
    w.mw->tick.on_timer();
    w.mw->tick.on_timer();
    EXPECT_EQ(w.frame.title, "Quellmoor");
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"socket_handler", "animation_update 20", "socket_handler",
                                                      "animation_update 20"}));

    // The next login shows in full.
    w.mw->process_tagged_data("login", "Bob", 3);
    w.mw->tick.on_timer();
    EXPECT_EQ(w.frame.title, "Quellmoor - Player Bob");
    EXPECT_TRUE(w.calls.has("apply_config"));
    EXPECT_TRUE(w.calls.has("status_bar show 1"));
    EXPECT_TRUE(w.calls.has("relayout"));
}

TEST_F(main_tick_test, browser_failure_is_reported_on_the_next_tick) {
    mw_world w;
    w.opener_works = 0;
    std::string url(2000, 'u');
    w.mw->open_url(url.c_str());
    EXPECT_EQ(std::string(delayed_url_buffer), url.substr(0, 1023));
    w.mw->tick.on_timer();
    EXPECT_EQ(w.display.main(), "");
    w.mw->tick.on_timer();
    EXPECT_EQ(w.display.main(), "{0}\n\n\nSorry, but I can't seem open your browser.\n\n" + url.substr(0, 1023) + "\n\n{R}");
}

// The client's own lines go around the server's stream: a tag that arrives
// in two pieces with one of them shown between is read on, and none of it
// shows as text.
TEST_F(main_tick_test, the_clients_own_lines_leave_a_tag_being_read_whole) {
    struct own_line {
        const char* what;
        void (*show)(mw_world&);
    };
    const own_line cases[] = {
        {"a delayed message", [](mw_world& w) { w.mw->delayed_write("note"); }},
        {"//help", [](mw_world& w) { w.mw->handle_async_control_command("//help", 1); }},
        {"a line about the player's files", [](mw_world&) { show_player_notice("a settings file was set aside"); }},
        {"a disconnect notice's colours", [](mw_world& w) { w.mw->display_set_default_colors(); }},
    };
    for (const own_line& c : cases) {
        SCOPED_TRACE(c.what);
        mw_world w;
        w.mw->login_state = 2;
        const char first[] = "Before the tag.\n;shp;1 2 3";
        w.mw->framing.process_socket_data(first, sizeof first - 1);
        c.show(w);
        w.mw->tick.on_timer();
        EXPECT_NE(w.display.main().size(), 0u) << "the client's line is not shown";
        const char rest[] = " 4 5 6;ehp;After the tag.\n";
        w.mw->framing.process_socket_data(rest, sizeof rest - 1);
        EXPECT_TRUE(w.calls.has("status_display repaint")) << "the tag is lost";
        EXPECT_EQ(w.display.socket_text[main_view_handle], "Before the tag.\nAfter the tag.\n");
    }
}

bool told_wait(const fake_calls& calls) {
    for (const std::string& call : calls.list)
        if (call.rfind("show_ping_wait", 0) == 0) return true;
    return false;
}

// A keep-alive unanswered for two periods is said: the status bar shows how
// long it has waited, the main view says it once; the answer clears it.
TEST_F(main_tick_test, a_server_that_stops_answering_is_said_once_until_it_answers) {
    const std::string said = "The server has not answered for ";
    struct period_case {
        int period_ms;
        int64_t alarm_us;  // after the first keep-alive
        const char* line;
    };
    const period_case cases[] = {
        {15000, 30000000, "The server has not answered for 30 seconds."},
        {2000, 4000000, "The server has not answered for 4 seconds."},
        {400, 800000, "The server has not answered for 1 second."},
    };
    for (const period_case& c : cases) {
        SCOPED_TRACE(c.period_ms);
        mw_world w;
        w.mw->tick.ping_period_ms = c.period_ms;
        w.connection.up = 1;
        w.mw->login_state = 2;
        const int64_t start = 5000000;
        w.now_us = start;
        w.mw->tick.ping_timer();
        w.now_us = start + c.period_ms * 1000;
        w.mw->tick.ping_timer();
        w.mw->tick.on_timer();
        w.now_us = start + c.alarm_us - 1;
        w.mw->tick.on_timer();
        EXPECT_EQ(w.display.main().find(said), std::string::npos) << "said before two periods";
        EXPECT_FALSE(told_wait(w.calls));

        w.now_us = start + c.alarm_us;
        w.mw->tick.on_timer();
        w.now_us += 400000;
        w.mw->tick.on_timer();
        EXPECT_EQ(w.display.main(), std::string("{0}\n{1;33}") + c.line + "{0}\n{R}");
        const int first_seconds = static_cast<int>(c.alarm_us / 1000000 > 0 ? c.alarm_us / 1000000 : 1);
        EXPECT_EQ(w.calls.count("show_ping_wait " + std::to_string(first_seconds)), 1);
        w.now_us = start + c.alarm_us + 7000000;
        w.mw->tick.on_timer();
        EXPECT_TRUE(w.calls.has("show_ping_wait " + std::to_string(c.alarm_us / 1000000 + 7)));
        // The bar counts on; the view keeps its one line.
        EXPECT_EQ(w.display.main(), std::string("{0}\n{1;33}") + c.line + "{0}\n{R}");

        // Both keep-alives are answered.
        w.calls.clear();
        w.mw->tags.process_tagged_data("event", "zqpong", 6);
        w.mw->tags.process_tagged_data("event", "zqpong", 6);
        w.mw->tick.on_timer();
        EXPECT_TRUE(w.calls.has("show_ping_wait 0"));
        w.calls.clear();
        w.mw->tick.on_timer();
        EXPECT_FALSE(told_wait(w.calls)) << "the bar is told again and again";

        // A later silence is said again, counted from its own first keep-alive.
        w.display.main().clear();
        const int64_t again = w.now_us + 60000000;
        w.now_us = again;
        w.mw->tick.ping_timer();
        w.now_us = again + c.alarm_us;
        w.mw->tick.on_timer();
        EXPECT_EQ(w.display.main(), std::string("{0}\n{1;33}") + c.line + "{0}\n{R}");
        // A disconnect ends the wait with its connection.
        w.mw->reset_to_disconnected();
        w.calls.clear();
        w.mw->tick.on_timer();
        EXPECT_TRUE(w.calls.has("show_ping_wait 0"));
    }
}

// Bytes from the server are a sign of life: a keep-alive whose answer waits
// behind a backlog is no silence. The wait counts from the last bytes read.
TEST_F(main_tick_test, a_server_still_sending_is_not_silent) {
    const std::string said = "The server has not answered for ";
    mw_world w;
    w.mw->tick.ping_period_ms = 1000;
    w.connection.up = 1;
    w.mw->login_state = 2;
    const int64_t start = 5000000;
    w.now_us = start;
    w.mw->tick.ping_timer();
    // Ten seconds of backlog, read every half second, a keep-alive every second.
    for (int i = 1; i <= 20; i++) {
        w.now_us = start + i * 500000;
        w.mw->heard_from_server();
        if (i % 2 == 0) w.mw->tick.ping_timer();
        w.mw->tick.on_timer();
    }
    ASSERT_GT(w.mw->pings.outstanding(), 2);
    EXPECT_EQ(w.display.main().find(said), std::string::npos) << w.display.main();
    EXPECT_FALSE(told_wait(w.calls));

    // Then nothing: said two periods after the last bytes.
    const int64_t last = w.now_us;
    w.now_us = last + 1999999;
    w.mw->tick.on_timer();
    EXPECT_EQ(w.display.main().find(said), std::string::npos) << w.display.main();
    w.now_us = last + 2000000;
    w.mw->tick.on_timer();
    EXPECT_EQ(w.display.main(), "{0}\n{1;33}The server has not answered for 2 seconds.{0}\n{R}");
    EXPECT_TRUE(w.calls.has("show_ping_wait 2"));
}

// A character that leaves play (logoff, a new character being made) sends no
// keep-alive: one still unanswered then is no silence of the server's.
TEST_F(main_tick_test, leaving_play_ends_the_wait_for_a_keep_alive) {
    mw_world w;
    w.mw->tick.ping_period_ms = 1000;
    w.connection.up = 1;
    w.mw->login_state = 2;
    w.now_us = 5000000;
    w.mw->tick.ping_timer();
    w.mw->tick.on_timer();
    w.mw->tags.process_tagged_data("event", "logoff", 6);
    ASSERT_NE(w.mw->login_state, 2);
    w.now_us += 10000000;
    w.mw->tick.on_timer();
    EXPECT_EQ(w.display.main().find("The server has not answered"), std::string::npos) << w.display.main();
    EXPECT_FALSE(told_wait(w.calls));

    // Back in play, the wait counts from the next keep-alive.
    w.mw->login_state = 2;
    w.mw->tick.ping_timer();
    w.now_us += 1999999;
    w.mw->tick.on_timer();
    EXPECT_EQ(w.display.main().find("The server has not answered"), std::string::npos) << w.display.main();
}

TEST_F(main_tick_test, window_operations) {
    mw_world w;
    w.connection.up = 1;
    w.mw->handle_async_control_break();
    w.mw->handle_async_control_abort();
    EXPECT_EQ(w.connection.sent, (std::vector<std::string>{"\x03", "\x1a"}));

    w.calls.clear();
    w.display.lines_visible = 1;
    w.mw->scroll_up();
    w.display.lines_visible = 31;
    w.mw->scroll_down();
    w.mw->scroll_up(3);
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"disable_scrolling main", "scroll_up 1 main",
                                                      "disable_scrolling main", "scroll_down 15 main",
                                                      "disable_scrolling main", "scroll_up 3 main"}));

    w.calls.clear();
    w.mw->toggle_popup_window(3);
    EXPECT_TRUE(w.calls.list.empty());
    w.mw->login_state = 2;
    w.mw->toggle_popup_window(3);
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"popup toggle 3"}));

    w.mw->delayed_write(nullptr);
    EXPECT_STREQ(w.mw->delayed_message.text(), "(null)");
}

// Standard error has the lines after "brindle: "; the view begins them with a
// capital, as its own lines begin.
// Shown before the connection's work, so that start-up's lines stand above
// what the first connect says.
TEST_F(main_tick_test, a_notice_about_the_players_files_shows_on_the_next_tick_in_yellow) {
    mw_world w;
    take_player_notices();
    show_player_notice("passed over the settings folder /x: it is a symbolic link");
    show_player_notice("Unable to save 'b'.");
    w.mw->tick.on_timer();
    ASSERT_GE(w.calls.list.size(), 2u);
    EXPECT_EQ(w.calls.list[w.calls.list.size() - 2], "socket_handler");
    EXPECT_EQ(w.calls.list[w.calls.list.size() - 3], "refresh_text main");
    EXPECT_EQ(w.display.main(),
              "{0}\n{1;33}Passed over the settings folder /x: it is a symbolic link"
              "{0}\n{1;33}Unable to save 'b'.{0}\n{R}");
    w.display.main().clear();
    w.mw->tick.on_timer();
    EXPECT_EQ(w.display.main(), "");
}

// A notice that comes while a line of the server's is half shown (the sound
// pack's, some seconds after start) waits until that line is whole.
TEST_F(main_tick_test, a_notice_waits_for_the_servers_line_to_end) {
    mw_world w;
    take_player_notices();
    w.display.pending = 1;
    show_player_notice("could not update the sound pack: no answer");
    w.mw->tick.on_timer();
    EXPECT_EQ(w.display.main().find("Could not update"), std::string::npos) << w.display.main();
    w.display.pending = 0;
    w.mw->tick.on_timer();
    EXPECT_NE(w.display.main().find("{1;33}Could not update the sound pack: no answer"), std::string::npos)
        << w.display.main();
}

}  // namespace
