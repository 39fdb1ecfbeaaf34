// The real program of the test build on an X display of this test's own
// (the keyboard focus, the pointer and the clipboard are nobody else's),
// driven with xdotool against the scripted TLS game server. The client's
// built-in game port is never served here: every session is opened with
// "connect <port>" on a port the server picked, so parallel tests never
// share one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/menu_driver.h"
#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;

const own_display test_display("program tests", "1280x1024x24");

using brindle_e2e = program_test;

const char iac_dont_echo[] = "\xff\xfe\x01";
const char iac_do_echo[] = "\xff\xfd\x01";

// The program started without a display in the folder work, with the
// environment changed as env(1) takes it (HOME=..., -uHOME): the lines it
// wrote on standard error, and how it ended in *status; false when it could
// not be started or did not end.
bool run_without_display(const std::vector<std::string>& environment, const std::string& work,
                         std::vector<std::string>* lines, int* status) {
    std::vector<std::string> argv = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"};
    argv.insert(argv.end(), environment.begin(), environment.end());
    // The program's standard error is read through the pipe; its standard
    // output goes nowhere.
    argv.insert(argv.end(), {"sh", "-c", "cd \"$1\" && exec \"$0\" 2>&1 >/dev/null", BRINDLE_EXECUTABLE, work});
    test_servers::child_process child;
    if (!child.start(argv)) return false;
    for (std::string line; child.read_line(line, 60000);) lines->push_back(line);
    if (!child.wait_exit(10000)) return false;
    *status = child.wait_status();
    return true;
}

// Without HOME no settings folder is tried: the program ends with status 1
// and says why on standard error, the one place a player without a window
// can read, naming no folder. It gets that far without a display. An empty
// HOME is no home either, not the root of the file system.
TEST(brindle_start_up, without_home_it_ends_with_status_1_and_one_line_saying_why) {
    struct {
        const char* home_option;
        const char* said;
    } cases[] = {{"-uHOME", "HOME is not set"}, {"HOME=", "HOME is empty"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home_option);
        const std::string dir = std::filesystem::canonical(test_servers::make_temp_dir("no-home")).string();
        const std::string log_dir = test_servers::make_temp_dir("no-home-log");
        const std::string debug_log =
            std::string(brindle_session::debug_log_variable) + "=" + log_dir + "/debug_log.txt";
        std::vector<std::string> lines;
        int status = 0;
        ASSERT_TRUE(run_without_display({c.home_option, debug_log}, dir, &lines, &status));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(lines, std::vector<std::string>{std::string("brindle: no settings folder could be made: ") +
                                                  c.said + "; set HOME to your home folder and start again"});
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << "nothing is made without HOME";
        EXPECT_FALSE(std::filesystem::exists("/Library/Quellmoor"));
        // The test build's debug log goes where the test said, not to the player's.
        const std::string logged = read_file(log_dir + "/debug_log.txt");
        EXPECT_NE(logged.find("Boot failed, unable to get at system config directory.\n"), std::string::npos)
            << logged;
        test_servers::remove_tree(dir);
        test_servers::remove_tree(log_dir);
    }
}

// A settings folder at home that is passed over is named on standard error
// with the reason before the program goes on (here to end for want of a
// display); the player's own folder that others may write to is made
// private and used.
TEST(brindle_start_up, a_settings_folder_passed_over_is_named_on_standard_error) {
    namespace fs = std::filesystem;
    struct {
        const char* what;
        bool link;
    } cases[] = {{"a link to a folder", true}, {"the player's folder open to others", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = fs::canonical(test_servers::make_temp_dir("passed-over")).string();
        const std::string folder = dir + "/home/Library/Quellmoor";
        const std::string target = c.link ? dir + "/elsewhere" : folder;
        fs::create_directories(dir + "/home/Library");
        fs::create_directories(dir + "/work");
        fs::create_directory(target);
        fs::permissions(target, fs::perms::all);
        if (c.link) fs::create_directory_symlink(target, folder);
        std::vector<std::string> lines;
        int status = 0;
        ASSERT_TRUE(run_without_display(
            {"HOME=" + dir + "/home", std::string(brindle_session::debug_log_variable) + "=" + dir + "/debug_log.txt"},
            dir + "/work", &lines, &status));
        std::vector<std::string> passed_over;
        for (const std::string& line : lines)
            if (line.find("passed over") != std::string::npos) passed_over.push_back(line);
        if (c.link) {
            EXPECT_EQ(passed_over, std::vector<std::string>{"brindle: passed over the settings folder " + folder +
                                                            ": it is a symbolic link; remove the link to have "
                                                            "the folder made there"});
            EXPECT_TRUE(fs::is_directory(dir + "/work/.Quellmoor"));
            EXPECT_EQ(fs::status(target).permissions(), fs::perms::all) << "the folder behind the link is left alone";
        } else {
            EXPECT_TRUE(passed_over.empty()) << passed_over.front();
            EXPECT_FALSE(fs::exists(dir + "/work/.Quellmoor"));
            EXPECT_EQ(fs::status(target).permissions(),
                      fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
        }
        test_servers::remove_tree(dir);
    }
}

// When TLS cannot be started the program ends with status 1 before any
// window, and says why on standard error in the TLS library's words. Here
// the library's configuration loads only the base provider, which offers
// no ciphers.
TEST(brindle_start_up, without_tls_it_ends_with_status_1_and_one_line_saying_why) {
    namespace fs = std::filesystem;
    const std::string dir = fs::canonical(test_servers::make_temp_dir("no-tls")).string();
    fs::create_directories(dir + "/home");
    fs::create_directories(dir + "/work");
    {
        std::ofstream config(dir + "/openssl.cnf");
        config << "openssl_conf = openssl_init\n[openssl_init]\nproviders = provider_sect\n"
                  "[provider_sect]\nbase = base_sect\n[base_sect]\nactivate = 1\n";
    }
    std::vector<std::string> lines;
    int status = 0;
    ASSERT_TRUE(run_without_display({"HOME=" + dir + "/home",
                                     std::string(brindle_session::debug_log_variable) + "=" + dir + "/debug_log.txt",
                                     "OPENSSL_CONF=" + dir + "/openssl.cnf"},
                                    dir + "/work", &lines, &status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"brindle: TLS could not be started, so the game cannot be reached: "
                                              "library has no ciphers"});
    EXPECT_TRUE(fs::is_empty(dir + "/home")) << "it ends before the settings folder";
    test_servers::remove_tree(dir);
}

TEST_F(brindle_e2e, a_session_from_hello_to_quit) {
    // Colour codes (one number each: a semicolon would start a tag), a tag
    // and telnet commands, all cut into small writes. The login tag comes
    // last: only after it may the keep-alive send "zqping", so the script's
    // line counts hold however slow the machine is. The text after DONT ECHO
    // shows only once the client has taken the echo change.
    std::string welcome = "Welcome to \x1b[1m\x1b[31mQuellmoor\x1b[0m, traveller.\n"
                          "The \x1b[32mgate\x1b[0m stands open.\nPassword: " +
                          std::string(iac_dont_echo) + "Type it now.\n";
    std::string script = "[{\"expect\": 1}, {\"send\": " + json_text(welcome) +
                         ", \"pieces\": [3, 5, 7, 2], \"gap_ms\": 20}, {\"expect\": 2}, {\"send\": " +
                         json_text(std::string(iac_do_echo) + "Accepted.\n") + ", \"pieces\": [1, 2]}, "
                         "{\"expect\": 4}, {\"send\": " + json_text(tagged("login", "Tester")) +
                         ", \"pieces\": [4, 9]}]";
    test_servers::scripted_game_server first(certs, {.cert = "server", .script = script});
    ASSERT_GT(first.port, 0);
    test_servers::scripted_game_server second(
        certs, {.cert = "server",
                .script = "[{\"expect\": 1}, {\"send\": \"Second world.\\n\"}, {\"sleep\": 300}, "
                          "{\"close\": \"notify\"}]"});
    ASSERT_GT(second.port, 0);

    brindle_session client(certs);
    ASSERT_TRUE(client.started);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    // Nothing serves the built-in port in tests, nor the web host: the sound
    // pack's notice is awaited here, as it would otherwise cut into the
    // welcome's pieces wherever it comes.
    ASSERT_TRUE(client.shows("Unable to connect to server.")) << client.text();
    ASSERT_TRUE(client.shows("Could not update the sound pack")) << client.text();

    // A server whose certificate is refused is told apart from one that is down, and hears nothing.
    test_servers::scripted_game_server expired(certs, {.cert = "expired"});
    ASSERT_GT(expired.port, 0);
    client.type_line("connect " + std::to_string(expired.port));
    ASSERT_TRUE(client.shows("The server's certificate was refused: it has expired, or this computer's clock is wrong "
                             "(certificate has expired).")) << client.text();
    EXPECT_TRUE(expired.wait_exit(20000));
    EXPECT_TRUE(expired.lines().empty());

    client.type_line("connect " + std::to_string(first.port));
    ASSERT_TRUE(first.wait_for_lines(1, 20000));
    std::vector<std::string> lines = first.lines();
    EXPECT_EQ(lines[0].rfind("_Brindle ", 0), 0u) << lines[0];
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ' '), 2) << lines[0];

    ASSERT_TRUE(client.shows("Type it now.")) << client.text();
    std::string text = client.text();
    EXPECT_NE(text.find("Welcome to Quellmoor, traveller."), std::string::npos) << text;
    EXPECT_NE(text.find("The gate stands open."), std::string::npos) << text;
    EXPECT_EQ(text.find("[31m"), std::string::npos) << text;

    client.type_line("sekrit42");
    ASSERT_TRUE(first.wait_for_lines(2, 20000));
    EXPECT_EQ(first.lines()[1], "sekrit42");
    ASSERT_TRUE(client.shows("Accepted."));
    client.type_line("look");
    ASSERT_TRUE(first.wait_for_lines(3, 20000));
    EXPECT_EQ(first.lines()[2], "look");
    client.type_line("//history");
    ASSERT_TRUE(eventually([&] {
        std::string t = client.text();
        size_t listing = t.find("Recent Command History:");
        return listing != std::string::npos && t.find("look", listing) != std::string::npos;
    })) << client.text();
    EXPECT_EQ(client.text().find("sekrit42"), std::string::npos) << client.text();

    // The next line brings the login, which switches the history set and
    // makes the client send its settings report.
    client.type_line("ready");
    ASSERT_TRUE(first.wait_for_lines(4, 20000));
    EXPECT_EQ(first.lines()[3], "ready");
    EXPECT_TRUE(eventually([&] { return client.title() == "Quellmoor - Player Tester"; })) << client.title();
    EXPECT_TRUE(received(first, [](const std::string& line) { return line.rfind("zqlstatus ", 0) == 0; }))
        << "no settings report";
    EXPECT_EQ(client.text().find("Tester"), std::string::npos) << "tag data reached the view: " << client.text();

    client.type_line("//disconnect");
    ASSERT_TRUE(client.shows("Disconnecting.")) << client.text();
    EXPECT_TRUE(client.shows("To log in again, type 'connect' or use the File / Connect menu option."));
    EXPECT_TRUE(eventually([&] { return client.title() == "Quellmoor"; })) << client.title();

    client.type_line("connect " + std::to_string(second.port));
    ASSERT_TRUE(client.shows("Second world."));
    ASSERT_TRUE(client.shows("Connection closed by server.")) << client.text();
    EXPECT_TRUE(second.wait_for_lines(1, 5000));

    client.type_line("quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

// What a player types while the server hides the typing stays a secret when
// the echo returns: the half-typed password when the server gives up and
// asks for a name, and a password typed again after a wrong one. The next
// line is what was typed after the echo returned, alone, and neither the
// main view nor the history holds any of the hidden text.
TEST_F(brindle_e2e, text_typed_while_the_echo_is_off_is_dropped_when_it_returns) {
    // The server turns the echo back on only once the keys typed unseen have
    // reached the program.
    const std::string half_typed = certs.dir + "/half typed", typed_again = certs.dir + "/typed again";
    auto send = [](const std::string& text) { return "{\"send\": " + json_text(text) + "}, "; };
    std::string script = "[{\"expect\": 1}, " + send(std::string(iac_dont_echo) + "Password: ") +
                         "{\"await_file\": " + json_text(half_typed) + "}, " +
                         send(std::string(iac_do_echo) + "Too slow. Name: ") + "{\"expect\": 2}, " +
                         send(std::string(iac_dont_echo) + "Password for Ann: ") + "{\"expect\": 3}, " +
                         send("Wrong password. Again: ") + "{\"await_file\": " + json_text(typed_again) + "}, " +
                         send(std::string(iac_do_echo) + "What is your name? ") + "{\"expect\": 4}]";
    test_servers::scripted_game_server server(certs, {.cert = "server", .script = script});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));

    auto main_view_height = [&] { return field(panel_row(client, "MAINVIEW", ""), 4); };
    // Keys reach the program in order: once a key that changes the input
    // line's height has shown in the layout, the typing before it is in.
    auto typed_unseen = [&](const std::string& keys, const char* height_key, const std::string& cue) {
        int before = -1;
        if (!eventually([&] { return (before = main_view_height()) > 0; })) return false;
        run({"xdotool", "windowfocus", "--sync", client.window});
        run({"xdotool", "type", "--delay", "20", keys});
        run({"xdotool", "key", height_key});
        if (!eventually([&] { return main_view_height() > 0 && main_view_height() != before; })) return false;
        std::ofstream{cue};
        return true;
    };

    ASSERT_TRUE(client.shows("Password: ")) << client.text();
    ASSERT_TRUE(typed_unseen("hunt", "ctrl+shift+bracketright", half_typed)) << "the input line never grew";
    ASSERT_TRUE(client.shows("Too slow. Name: ")) << client.text();
    client.type_line("Ann");
    ASSERT_TRUE(server.wait_for_lines(2, 20000));
    EXPECT_EQ(server.lines()[1], "Ann");

    ASSERT_TRUE(client.shows("Password for Ann: ")) << client.text();
    client.type_line("wrongpw");
    ASSERT_TRUE(client.shows("Wrong password. Again: ")) << client.text();
    ASSERT_TRUE(typed_unseen("secr", "ctrl+shift+bracketleft", typed_again)) << "the input line never shrank";
    ASSERT_TRUE(client.shows("What is your name? ")) << client.text();
    client.type_line("Bob");
    ASSERT_TRUE(server.wait_for_lines(4, 20000));
    EXPECT_EQ(server.lines()[2], "wrongpw");
    EXPECT_EQ(server.lines()[3], "Bob");

    // Up brings back the line typed in sight.
    run({"xdotool", "key", "Up", "Return"});
    ASSERT_TRUE(server.wait_for_lines(5, 20000));
    EXPECT_EQ(server.lines()[4], "Bob");
    client.type_line("//history");
    ASSERT_TRUE(eventually([&] {
        std::string t = client.text();
        size_t listing = t.find("Recent Command History:");
        return listing != std::string::npos && t.find("Bob", listing) != std::string::npos;
    })) << client.text();
    std::string text = client.text();
    EXPECT_NE(text.find(">Ann<"), std::string::npos) << text;
    EXPECT_NE(text.find(">Bob<"), std::string::npos) << text;
    for (const char* hidden : {"hunt", "secr", "wrongpw"}) EXPECT_EQ(text.find(hidden), std::string::npos) << text;

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

TEST_F(brindle_e2e, screenshot_of_the_main_window_after_a_session) {
    std::string text =
        "\x1b[1m\x1b[31mRed warning\x1b[0m, \x1b[32mgreen grass\x1b[0m and \x1b[1m\x1b[33myellow sun\x1b[0m.\n";
    test_servers::scripted_game_server server(
        certs, {.cert = "server", .script = answer_hello(text)});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("yellow sun")) << client.text();

    // The view repaints on the tick after the text arrived.
    auto red = [](int r, int g, int b) { return r > 180 && g < 100 && b < 100; };
    auto green = [](int r, int g, int b) { return g > 120 && r < 100 && b < 100; };
    rgb_image shot;
    EXPECT_TRUE(settled_picture(client.window, shot, [&](const rgb_image& s) {
        return s.has_pixel(red) && s.has_pixel(green);
    })) << "no red and green text";
    EXPECT_TRUE(write_png(shot, BRINDLE_SCREENSHOT_PNG)) << BRINDLE_SCREENSHOT_PNG;
    EXPECT_GE(shot.width, 600);
    EXPECT_GE(shot.height, 400);

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

std::string settings_report(const test_servers::scripted_game_server& server) {
    std::string last;
    for (const std::string& line : server.lines())
        if (line.rfind("zqlstatus ", 0) == 0) last = line;
    return last;
}

// After the login, one of every kind of tag the client takes: the panels',
// the map's, popups and channels, a sound, configuration words and flashes.
std::string every_kind_of_tag() {
    std::string flashes;
    for (const char* word : {"automap", "hint_buttons", "status_bar", "popup_buttons", "main_window", "input_window"})
        flashes += tagged("config", std::string(word) + " flash");
    return tagged("uuid", "0123abcd") + tagged("skystate", "110 3 1350 10:30 pm") + tagged("icons", "10101") +
           tagged("hp", "50 100 20 40 30 60") + tagged("enemyhp", "75 wolf") + tagged("xpp", "5 900 30") +
           tagged("group", "100 100 50 80 60 60 Menus\n40 120 0 0 30 90 Bob") + tagged("areaname", "Old Town") +
           tagged("map", empty_map_text()) + tagged("dirs", "on AB") + tagged("walkfail", "3") +
           tagged("combat", "") + tagged("ncombat", "") + tagged("bclear", "") + tagged("b1", "Look\nlook") +
           tagged("bf2", "Cast heal") + tagged("window_create", "stats\nStatistics\n30 6\nscore\n\n") +
           tagged("divert", "stats") + "Strength 18\n" + tagged("undivert", "") + tagged("append", "stats") +
           "Wisdom 12\n" + tagged("unappend", "") + tagged("chdiv", "gossip") + "Bob gossips: hello\n" +
           tagged("chudiv", "") + tagged("sound", "weather/rain") + tagged("config", "exp_bar enable") +
           tagged("config", "direction_buttons enable") + tagged("config", "fkey_buttons enable") + flashes +
           tagged("event", "colorflash red") + tagged("event", "zqpong") + "The tour of tags ends.\n";
}

// The menus driven from the keyboard as a player would: the Preferences menu
// switches the layout, the Themes menu the colours, the File menu saves the
// log. What changed reaches the server in the settings report (layout is its
// thirteenth switch, then the button theme, background colour and style).
TEST_F(brindle_e2e, menus_switch_layout_and_theme_and_save_the_log) {
    std::string session = "\x1b[1m\x1b[36mThe Hall of Menus\x1b[0m\nA <b>bold</b> claim & a \x1b[33mlantern\x1b[0m.\n" +
                          tagged("login", "Menus") + "You stand here.\n" + every_kind_of_tag();
    test_servers::scripted_game_server server(
        certs, {.cert = "server",
                .script = answer_hello(session),
                .lifetime_s = 240});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    // The program's debug log is the session's own, not the player's.
    client.type_line("//debugfilename");
    ASSERT_TRUE(client.shows("The current debug filename is:  " + client.debug_log)) << client.text();
    // The debug log in the throwaway home, at the level that logs every
    // tag nothing handles.
    std::string debug_log = client.home + "/debug.txt";
    client.type_line("//debugfilename " + debug_log);
    client.type_line("//debuglevel 3");
    ASSERT_TRUE(client.shows("Debug level changed from")) << client.text();
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("The tour of tags ends.")) << client.text();
    ASSERT_TRUE(eventually([&] { return !settings_report(server).empty(); })) << "no settings report";

    menu_driver menus(client);
    // Each picture is taken once the change shows and its painting is done.
    rgb_image shot;
    ASSERT_TRUE(capture_window(client.window, shot));
    auto changed_picture = [&](const std::string& window) {
        rgb_image previous = shot;
        EXPECT_TRUE(settled_picture(window, shot, [&](const rgb_image& s) { return !same_picture(s, previous); }))
            << "the window looks the same";
    };
    const struct {
        std::vector<std::string> keys;
        char layout;
    } layouts[] = {
        {{"Right", "Return"}, '0'},
        {{"Right", "Down", "Return"}, '1'},
        {{"Right", "Down", "Down", "Return"}, '2'},
    };
    for (const auto& l : layouts) {
        menus.choose({"alt+f", "Right"}, l.keys);
        ASSERT_TRUE(eventually([&] {
            std::string report = settings_report(server);
            return report.size() > 22 && report[10 + 12] == l.layout;
        })) << "layout " << l.layout << ": " << settings_report(server);
        changed_picture(client.window);
        std::string png = std::string(BRINDLE_SCREENSHOT_DIR) + "/main_window_menus_layout_" + l.layout + ".png";
        EXPECT_TRUE(write_png(shot, png)) << png;
    }

    // Themes: Button Colors, then Background Colors and Styles, by position.
    const struct {
        std::vector<std::string> keys;
        const char* numbers;
        const char* png;
    } themes[] = {
        {{"Right", "Down", "Down", "Down", "Down", "Return"}, " 60  2  3", "green_buttons"},
        {{"Down", "Right", "Down", "Down", "Down", "Down", "Down", "Down", "Return"}, " 60  1  3", "blue_background"},
        {{"Down", "Down", "Right", "Down", "Return"}, " 60  1  1", "solid_background"},
        {{"Down", "Down", "Right", "Down", "Down", "Down", "Down", "Down", "Return"}, " 60  1  4", "bubbles"},
    };
    for (const auto& t : themes) {
        menus.choose({"alt+t"}, t.keys);
        ASSERT_TRUE(eventually([&] {
            std::string report = settings_report(server);
            return report.size() >= 9 && report.compare(report.size() - 9, 9, t.numbers) == 0;
        })) << t.png << ": " << settings_report(server);
        changed_picture(client.window);
        std::string png = std::string(BRINDLE_SCREENSHOT_DIR) + "/main_window_theme_" + t.png + ".png";
        EXPECT_TRUE(write_png(shot, png)) << png;
    }

    // File / Save Logfile: the chooser opens with the HTML filter in the
    // program's working folder. Only the name is typed: a path into a
    // crowded folder makes the chooser list every match as it is typed.
    std::string log = client.home + "/saved log.html";
    menus.choose({"alt+f"}, {"Down", "Down", "Return"});
    // Without a window manager the chooser gets the keyboard only when asked.
    std::string chooser;
    ASSERT_TRUE(eventually([&] {
        run({"xdotool", "search", "--onlyvisible", "--name", "^Save Logfile$"}, &chooser);
        return !chooser.empty();
    })) << "no file chooser";
    chooser = chooser.substr(0, chooser.find('\n'));
    // Keys go to the chooser once it has drawn itself, and Return once the
    // typed name shows.
    EXPECT_TRUE(settled_picture(chooser, shot, [](const rgb_image&) { return true; })) << "the chooser never settles";
    run({"xdotool", "windowfocus", "--sync", chooser});
    run({"xdotool", "key", "ctrl+a"});
    run({"xdotool", "type", "--delay", "20", "saved log.html"});
    changed_picture(chooser);
    run({"xdotool", "key", "Return"});
    ASSERT_TRUE(client.shows("HTML log saved to file '")) << client.text() << "\nwindows shown: " << [] {
        std::string titles;
        for (const std::string& t : shown_top_level_titles()) titles += "'" + t + "' ";
        return titles;
    }();
    std::string html = read_file(log);
    EXPECT_NE(html.find("The Hall of Menus"), std::string::npos) << html;
    EXPECT_NE(html.find("&lt;b&gt;bold&lt;/b&gt; claim &amp; a"), std::string::npos) << html;
    std::string lint;
    EXPECT_TRUE(run({"/bin/sh", "-c", "xmllint --html --noout \"$0\" 2>&1; echo status $?", log}, &lint));
    EXPECT_EQ(lint, "status 0\n");

    // Popups: the server's popup is the menu's first entry; choosing it
    // opens the popup, which the server hears of. The menu is reached from
    // Help leftwards, across menus whose first items open no submenu.
    menus.choose({"alt+h", "Left", "Left", "Left"}, {"Return"});
    EXPECT_TRUE(received(server, [](const std::string& l) { return l == "zqlwindow open stats"; }))
        << "the Popups menu's entry";
    EXPECT_TRUE(received(server, [](const std::string& l) { return l == "score"; })) << "its refresh command";

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);

    // Every tag had its consumer.
    std::string logged = read_file(debug_log);
    EXPECT_NE(logged.find("Changed uuid to '0123abcd'."), std::string::npos) << logged.substr(0, 2000);
    EXPECT_EQ(logged.find("nothing handles"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("no handler for tag"), std::string::npos) << logged;
}

TEST_F(brindle_e2e, a_drag_copies_the_text_and_a_link_click_starts_the_opener) {
    std::string bin = test_servers::make_temp_dir("opener");
    std::string opened = bin + "/opened.txt";
    std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened << "'\n";
    chmod((bin + "/xdg-open").c_str(), 0755);

    std::string filler;
    for (int i = 0; i < 60; i++) filler += "plain filler line " + std::to_string(i) + "\n";
    std::string links;
    for (int i = 0; i < 60; i++) links += "http://quellmoor.example/help?page=" + std::to_string(i % 10) + " and more\n";
    std::string script = "[{\"expect\": 1}, {\"send\": " + json_text(filler + "FIRST LINE TEXT\nSECOND LINE TEXT\n") +
                         "}, {\"expect\": 2}, {\"send\": " + json_text(links) + "}]";
    test_servers::scripted_game_server server(certs, {.cert = "server", .script = script});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs, {}, {{"PATH", bin + ":" + std::string(getenv("PATH"))}});
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("SECOND LINE TEXT")) << client.text();

    // Over the whole main view, once the text fills it to the top (inside
    // its border and left of its scroll bar).
    int w = 0, h = 0;
    client_area(client, &w, &h);
    std::vector<std::string> view = panel_row(client, "MAINVIEW", "");
    int vx = field(view, 1), vy = field(view, 2), vw = field(view, 3), vh = field(view, 4);
    ASSERT_GT(vh, 100);
    rgb_image shot;
    EXPECT_TRUE(settled_picture(client.window, shot, [&](const rgb_image& s) {
        return rightmost_text(s, vx + 4, vy + 4, vx + vw - 30, vy + vh / 4) >= 0;
    })) << "the text never fills the view";
    drag(client.window, vx + 6, vy + 6, vx + vw - 40, vy + vh - 4);
    EXPECT_TRUE(eventually([] {
        return selection_text("clipboard").find("FIRST LINE TEXT\nSECOND LINE TEXT") != std::string::npos;
    })) << selection_text("clipboard");
    EXPECT_NE(selection_text("primary").find("plain filler line 59\nFIRST LINE TEXT\nSECOND LINE TEXT"),
              std::string::npos)
        << selection_text("primary");

    // Every visible line now starts with a link: a click opens it on the
    // next tick. It is made once the line under it shows the link, which
    // reaches farther right than the short line there before.
    int y = vy + vh / 3;
    auto line_end = [&](const rgb_image& s) { return rightmost_text(s, vx + 4, y - 8, vx + vw - 30, y + 8); };
    ASSERT_TRUE(capture_window(client.window, shot));
    int short_line_end = line_end(shot);
    client.type_line("more");
    ASSERT_TRUE(client.shows("help?page=9 and more")) << client.text();
    EXPECT_TRUE(settled_picture(client.window, shot, [&](const rgb_image& s) { return line_end(s) > short_line_end; }))
        << "the links never show";
    click(client.window, vx + 12, y);
    ASSERT_TRUE(eventually([&] { return !read_file(opened).empty(); })) << "the opener never ran";
    std::string url = read_file(opened);
    EXPECT_EQ(url.rfind("http://quellmoor.example/help?page=", 0), 0u) << url;
    EXPECT_EQ(std::count(url.begin(), url.end(), '\n'), 1) << url;
    url.pop_back();
    EXPECT_EQ(client.text().find("Sorry, but I can't seem open your browser."), std::string::npos);

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
    test_servers::remove_tree(bin);
}

TEST_F(brindle_e2e, channels_get_their_tabs_and_popups_open_from_button_and_keys) {
    // The character's settings switch the channel window on.
    auto prepare = [](const std::string& home) {
        const std::string dir = character_settings_dir(home);
        std::ofstream(dir + "/Tester.cfg") << "<single_config>\n<name>Tester</name>\n"
                                              "<channel_window_enable>1</channel_window_enable>\n"
                                              "<popup_display>1</popup_display>\n</single_config>\n";
    };
    std::string chatter = tagged("login", "Tester") + "Welcome, Tester.\n" + tagged("chdiv", "gossip") +
                          "Bob gossips: hello all\n" + tagged("chudiv", "") + tagged("chdiv", "trade") +
                          "Ann trades: fine swords\n" + tagged("chudiv", "") +
                          tagged("window_create", "who\nWho is online\n30 6\nwho\n\n") +
                          tagged("window_create", "stats\nStatistics\n20 4\nscore\nmenuonly") +
                          "Visit http://quellmoor.example/ today.\n";
    std::string listing = tagged("divert", "who") + "Players online:\nAnn\nBob\n" + tagged("undivert", "");
    std::string script = "[{\"expect\": 1}, {\"send\": " + json_text(chatter) + ", \"pieces\": [5, 11, 3]}, " +
                         "{\"expect\": 4}, {\"send\": " + json_text(listing) + "}]";
    test_servers::scripted_game_server server(certs, {.cert = "server", .script = script});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs, prepare);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Visit http://quellmoor.example/ today.")) << client.text();
    ASSERT_TRUE(eventually([&] { return !panel_row(client, "POPUP", "who").empty(); }));
    int w = 0, h = 0;
    client_area(client, &w, &h);

    // Channel text lands in its own tab and in "(all)"; tabs not shown are
    // marked until clicked. Duplication (on by default) copies it to the
    // main view too.
    std::vector<std::string> all = panel_row(client, "TAB", "(all)");
    std::vector<std::string> gossip = panel_row(client, "TAB", "gossip");
    std::vector<std::string> trade = panel_row(client, "TAB", "trade");
    ASSERT_EQ(all.size(), 11u);
    ASSERT_EQ(gossip.size(), 11u);
    ASSERT_EQ(trade.size(), 11u);
    EXPECT_EQ(field(all, 3), 1) << "(all) is the current tab";
    EXPECT_EQ(field(all, 2), 0);
    EXPECT_EQ(field(gossip, 2), 1) << "unread";
    EXPECT_EQ(field(gossip, 4), 1) << "the pressed look";
    EXPECT_EQ(field(trade, 2), 1);
    EXPECT_NE(gossip[10].find("Bob gossips: hello all"), std::string::npos) << gossip[10];
    EXPECT_EQ(gossip[10].find("Ann trades"), std::string::npos) << gossip[10];
    EXPECT_NE(trade[10].find("Ann trades: fine swords"), std::string::npos) << trade[10];
    EXPECT_NE(all[10].find("Bob gossips: hello all"), std::string::npos) << all[10];
    EXPECT_NE(all[10].find("Ann trades: fine swords"), std::string::npos) << all[10];
    EXPECT_NE(client.text().find("Bob gossips: hello all"), std::string::npos);
    EXPECT_LT(field(all, 6), field(gossip, 6)) << "(all) sorts first";

    click(client.window, field(gossip, 6) + field(gossip, 8) / 4, field(gossip, 7) + field(gossip, 9) / 2);
    EXPECT_TRUE(eventually([&] {
        std::vector<std::string> g = panel_row(client, "TAB", "gossip");
        return field(g, 2) == 0 && field(g, 3) == 1;
    })) << "clicking the tab shows the channel and clears its mark";

    // The popup strip holds "who" only ("stats" is menu-only); its button
    // opens the window and tells the server, then sends the refresh command.
    std::vector<std::string> who = panel_row(client, "POPUP", "who");
    std::vector<std::string> stats = panel_row(client, "POPUP", "stats");
    ASSERT_EQ(who.size(), 10u);
    ASSERT_EQ(stats.size(), 10u);
    EXPECT_EQ(field(who, 3), 1) << "shown in the strip";
    EXPECT_EQ(field(stats, 3), 0) << "menu-only";
    EXPECT_EQ(field(who, 8), 0) << "closed at first";
    int who_x = field(who, 4) + field(who, 6) / 2, who_y = field(who, 5) + field(who, 7) / 2;
    click(client.window, who_x, who_y);
    ASSERT_TRUE(received(server, [](const std::string& l) { return l == "zqlwindow open who"; }));
    ASSERT_TRUE(received(server, [](const std::string& l) { return l == "who"; }));
    EXPECT_TRUE(eventually([&] { return field(panel_row(client, "POPUP", "who"), 8) == 1; }));
    EXPECT_EQ(field(panel_row(client, "POPUP", "who"), 2), 1) << "the button looks pressed";
    std::string popup_window;
    EXPECT_TRUE(eventually([&] {
        run({"xdotool", "search", "--onlyvisible", "--name", "^Who is online$"}, &popup_window);
        return !popup_window.empty();
    }));
    EXPECT_TRUE(eventually([&] { return panel_row(client, "POPUP", "who")[9].find("Bob") != std::string::npos; }))
        << "the server's list reaches the popup";

    // A selection in the main view below the channel tabs, for the picture.
    std::vector<std::string> view = panel_row(client, "MAINVIEW", "");
    drag(client.window, field(view, 1) + 8, field(view, 2) + 8, field(view, 1) + field(view, 3) / 2,
         field(view, 2) + field(view, 4) - 8);
    // The popup stays above the main window that the click gave the focus to.
    popup_window = popup_window.substr(0, popup_window.find('\n'));
    EXPECT_TRUE(eventually([&] { return stacked_above(popup_window, client.window); })) << "the popup stays below";
    rgb_image shot;
    EXPECT_TRUE(settled_picture(root_window(), shot, [](const rgb_image&) { return true; }));
    std::string png = std::string(BRINDLE_SCREENSHOT_DIR) + "/channels_popups_selection.png";
    EXPECT_TRUE(write_png(shot, png)) << png;

    // The button closes it again; Control and a digit reach the strip popup
    // first, then the menu-only one.
    auto count_lines = [&](const std::string& line) {
        int n = 0;
        for (const std::string& l : server.lines()) n += l == line;
        return n;
    };
    auto key = [&](const char* keys) {
        run({"xdotool", "windowfocus", "--sync", client.window});
        run({"xdotool", "key", keys});
    };
    click(client.window, who_x, who_y);
    EXPECT_TRUE(eventually([&] { return count_lines("zqlwindow close who") == 1; }));
    EXPECT_TRUE(eventually([&] { return field(panel_row(client, "POPUP", "who"), 8) == 0; }));
    EXPECT_EQ(field(panel_row(client, "POPUP", "who"), 2), 0) << "the button's pressed look goes";
    key("ctrl+1");
    EXPECT_TRUE(eventually([&] { return count_lines("zqlwindow open who") == 2; })) << "Control+1";
    key("ctrl+2");
    EXPECT_TRUE(received(server, [](const std::string& l) { return l == "zqlwindow open stats"; })) << "Control+2";
    EXPECT_TRUE(received(server, [](const std::string& l) { return l == "score"; }));
    key("ctrl+1");
    EXPECT_TRUE(eventually([&] { return count_lines("zqlwindow close who") == 2; })) << "Control+1 again";
    key("ctrl+3");
    // A line typed after it reaches the server after anything it sent.
    client.type_line("after the keys");
    ASSERT_TRUE(received(server, [](const std::string& l) { return l == "after the keys"; }));
    int opens = 0;
    for (const std::string& l : server.lines()) opens += l.rfind("zqlwindow open ", 0) == 0;
    EXPECT_EQ(opens, 3) << "Control+3 reaches no popup";

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

}  // namespace
