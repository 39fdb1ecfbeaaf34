// The real program of the test build writes only the settings it changed.
// Two copies on one settings folder, as with a second window left open: one
// sits idle while the other plays the character, changes a preference,
// moves a popup, gets a new client id from the server and quits; the idle
// one's save at its own end must leave all of that in the files. Two that
// both change settings keep both's changes, whichever quits last, or when
// they are told to quit at the same moment. And a login whose fonts the
// window restates writes nothing by itself.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/private_display.h"
#include "support/program_test.h"
#include "support/xml_lint.h"

namespace {

using namespace program_session;

const own_display test_display("shared settings tests", "1280x1024x24");

int input_height(const brindle_session& client) { return field(panel_row(client, "INPUT", ""), 4); }

// The main window of the program started last: shown, and not `other`.
std::string window_besides(const std::string& other) {
    std::string found;
    eventually([&] {
        std::string ids;
        run({"xdotool", "search", "--onlyvisible", "--name", "^Quellmoor$"}, &ids);
        for (const std::string& id : test_servers::split_lines(ids))
            if (!id.empty() && id != other) found = id;
        return !found.empty();
    });
    return found;
}

// A file's identity: an unchanged inode and time means nobody replaced it.
std::string stamp(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "missing";
    return std::to_string(st.st_ino) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// A run that logs in as the character and quits: the settings folder it
// leaves names the character last used and holds the character's file.
std::unique_ptr<brindle_session> earlier_run(const test_servers::test_certificates& certs, int port) {
    auto earlier = std::make_unique<brindle_session>(certs);
    if (earlier->window.empty()) return nullptr;
    earlier->type_line("connect " + std::to_string(port));
    if (!earlier->shows("Ready.") || !earlier->program.send_signal(SIGTERM) || earlier->exit_status(20000) != 0)
        return nullptr;
    return earlier;
}

class shared_settings : public program_test {
protected:
    void SetUp() override {
        signal(SIGTERM, SIG_DFL);
        program_test::SetUp();
    }
    void TearDown() override { park_pointer(); }
};

TEST_F(shared_settings, an_idle_client_keeps_what_another_changed) {
    const std::string login = tagged("login", "Tester");
    const std::string new_id = "0123456789abcdef0123456789abcdef";
    test_servers::scripted_game_server first_server(
        certs, {.cert = "server", .script = answer_hello(login + "Ready.\n"), .connections = 1, .lifetime_s = 300});
    test_servers::scripted_game_server server(
        certs, {.cert = "server",
                .script = answer_hello(login + tagged("window_create", "notes\nNotes\n30 6\nnotes\n\n") +
                                       tagged("uuid", new_id) + "Ready.\n"),
                .connections = 1,
                .lifetime_s = 300});
    ASSERT_GT(first_server.port, 0);
    ASSERT_GT(server.port, 0);

    auto earlier = earlier_run(certs, first_server.port);
    ASSERT_TRUE(earlier) << "no earlier run";

    // B starts on those files and stays idle.
    brindle_session idle(certs, settings_from(earlier->home + "/Library/Quellmoor"));
    earlier.reset();
    ASSERT_FALSE(idle.window.empty()) << "no main window";
    const std::string folder = idle.home + "/Library/Quellmoor";
    const std::string system_file = folder + "/quellmoor.cfg";
    const std::string character_file = folder + "/char_configs/Tester.cfg";
    ASSERT_NE(read_file(system_file).find("<curr_config>Tester</curr_config>"), std::string::npos);
    ASSERT_EQ(read_file(system_file).find(new_id), std::string::npos);
    ASSERT_FALSE(read_file(character_file).empty());

    // A plays on the same folder.
    brindle_session playing(certs, {}, {{"HOME", idle.home}});
    ASSERT_TRUE(playing.started);
    playing.window = window_besides(idle.window);
    ASSERT_FALSE(playing.window.empty()) << "no second main window";
    playing.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(playing.shows("Ready.")) << playing.text();
    int w = 0, h = 0;
    client_area(playing, &w, &h);
    const std::string popup = open_popup(playing, "notes", "Notes");
    ASSERT_FALSE(popup.empty());
    run({"xdotool", "windowmove", "--sync", popup, "530", "410"});
    int x = 0, y = 0, pw = 0, ph = 0;
    ASSERT_TRUE(eventually([&] { return window_geometry(popup, &x, &y, &pw, &ph) && x == 530 && y == 410; }));
    const int before = input_height(playing);
    ASSERT_GT(before, 0);
    run({"xdotool", "windowfocus", "--sync", playing.window});
    run({"xdotool", "key", "ctrl+shift+bracketright"});
    int taller = 0;
    ASSERT_TRUE(eventually([&] { return (taller = input_height(playing)) > before; })) << "the input line stays";
    ASSERT_TRUE(playing.program.send_signal(SIGTERM));
    ASSERT_EQ(playing.exit_status(20000), 0);

    const std::string height = "<input_height>" + std::to_string(taller) + "</input_height>";
    const std::string place = "<name>notes</name>\n      <x>530</x>\n      <y>410</y>";
    ASSERT_NE(read_file(character_file).find(height), std::string::npos) << read_file(character_file);
    ASSERT_NE(read_file(character_file).find(place), std::string::npos) << read_file(character_file);
    ASSERT_NE(read_file(system_file).find("<uuid>" + new_id + "</uuid>"), std::string::npos);
    const std::string system_stamp = stamp(system_file);
    const std::string character_stamp = stamp(character_file);

    // B's save at its end, as at "//quit", writes nothing that it did not change.
    ASSERT_TRUE(idle.program.send_signal(SIGTERM));
    ASSERT_EQ(idle.exit_status(20000), 0);
    EXPECT_NE(read_file(character_file).find(height), std::string::npos) << read_file(character_file);
    EXPECT_NE(read_file(character_file).find(place), std::string::npos) << read_file(character_file);
    EXPECT_NE(read_file(system_file).find("<uuid>" + new_id + "</uuid>"), std::string::npos)
        << read_file(system_file);
    EXPECT_EQ(stamp(system_file), system_stamp);
    EXPECT_EQ(stamp(character_file), character_stamp);
}

// Two clients on one folder, each connected to a server of its own that
// changes something; they quit one after the other, in both orders. What
// each changed is in the files at the end. The server's id goes to one
// client while the other plays another character, whose save at its end
// names that character in quellmoor.cfg.
TEST_F(shared_settings, two_clients_that_change_settings_keep_both_changes) {
    const std::string new_id = "0123456789abcdef0123456789abcdef";
    struct pair_case {
        const char* what;
        std::string a_session;
        std::string b_session;
        // Pieces each file must hold at the end, by the file's name.
        std::vector<std::pair<std::string, std::string>> held;
    };
    const std::vector<pair_case> cases = {
        {"a setting each, one character",
         tagged("login", "Tester") + tagged("config", "direction_buttons enable"),
         tagged("login", "Tester") + tagged("config", "fkey_buttons enable"),
         {{"char_configs/Tester.cfg", "<direction_button_enable>1</direction_button_enable>"},
          {"char_configs/Tester.cfg", "<fkey_button_display>1</fkey_button_display>"},
          {"quellmoor.cfg", "<curr_config>Tester</curr_config>"}}},
        {"a new client id, and another character",
         tagged("login", "Tester") + tagged("uuid", new_id),
         tagged("login", "Other") + tagged("config", "exp_bar disable"),
         {{"quellmoor.cfg", "<uuid>" + new_id + "</uuid>"},
          {"char_configs/Other.cfg", "<exp_display>0</exp_display>"}}},
    };
    test_servers::scripted_game_server first_server(
        certs, {.cert = "server", .script = answer_hello(tagged("login", "Tester") + "Ready.\n"), .connections = 1,
                .lifetime_s = 300});
    ASSERT_GT(first_server.port, 0);
    auto earlier = earlier_run(certs, first_server.port);
    ASSERT_TRUE(earlier) << "no earlier run";
    const temp_dir first_run("first-run");
    const std::string& first_folder = first_run.path();
    std::filesystem::copy(earlier->home + "/Library/Quellmoor", first_folder,
                          std::filesystem::copy_options::recursive);
    earlier.reset();

    for (const pair_case& c : cases) {
        for (const bool a_quits_last : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (a_quits_last ? ", A quits last" : ", B quits last"));
            test_servers::scripted_game_server a_server(
                certs, {.cert = "server", .script = answer_hello(c.a_session + "Ready.\n"), .connections = 1,
                        .lifetime_s = 300});
            test_servers::scripted_game_server b_server(
                certs, {.cert = "server", .script = answer_hello(c.b_session + "Ready.\n"), .connections = 1,
                        .lifetime_s = 300});
            ASSERT_GT(a_server.port, 0);
            ASSERT_GT(b_server.port, 0);
            brindle_session a(certs, settings_from(first_folder));
            ASSERT_FALSE(a.window.empty()) << "no main window";
            brindle_session b(certs, {}, {{"HOME", a.home}});
            ASSERT_TRUE(b.started);
            b.window = window_besides(a.window);
            ASSERT_FALSE(b.window.empty()) << "no second main window";
            a.type_line("connect " + std::to_string(a_server.port));
            ASSERT_TRUE(a.shows("Ready.")) << a.text();
            b.type_line("connect " + std::to_string(b_server.port));
            ASSERT_TRUE(b.shows("Ready.")) << b.text();

            brindle_session& first_to_quit = a_quits_last ? b : a;
            brindle_session& last_to_quit = a_quits_last ? a : b;
            ASSERT_TRUE(first_to_quit.program.send_signal(SIGTERM));
            ASSERT_EQ(first_to_quit.exit_status(20000), 0);
            ASSERT_TRUE(last_to_quit.program.send_signal(SIGTERM));
            ASSERT_EQ(last_to_quit.exit_status(20000), 0);

            const std::string folder = a.home + "/Library/Quellmoor/";
            for (const auto& [file, piece] : c.held)
                EXPECT_NE(read_file(folder + file).find(piece), std::string::npos)
                    << file << " lacks " << piece << ":\n"
                    << read_file(folder + file);
        }
    }
}

// A login reads the character's file and the window restates its fonts in
// the toolkit's own words; a client that then changes nothing writes nothing.
TEST_F(shared_settings, a_login_that_changes_nothing_writes_nothing) {
    const std::string login = tagged("login", "Tester") + "Ready.\n";
    test_servers::scripted_game_server server(
        certs, {.cert = "server", .script = answer_hello(login), .connections = 2, .lifetime_s = 300});
    ASSERT_GT(server.port, 0);
    auto earlier = earlier_run(certs, server.port);
    ASSERT_TRUE(earlier) << "no earlier run";
    // A font named without its size, as a hand edit leaves it: the window
    // restates it with the size.
    const std::string folder = earlier->home + "/Library/Quellmoor";
    std::string text = read_file(folder + "/char_configs/Tester.cfg");
    const size_t at = text.find("<font>");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find("</font>") - at, "<font>Sans");
    std::ofstream(folder + "/char_configs/Tester.cfg") << text;

    brindle_session client(certs, settings_from(folder));
    earlier.reset();
    ASSERT_FALSE(client.window.empty()) << "no main window";
    const std::string system_file = client.home + "/Library/Quellmoor/quellmoor.cfg";
    const std::string character_file = client.home + "/Library/Quellmoor/char_configs/Tester.cfg";
    const std::string system_stamp = stamp(system_file);
    const std::string character_stamp = stamp(character_file);
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.")) << client.text();
    ASSERT_TRUE(client.program.send_signal(SIGTERM));
    ASSERT_EQ(client.exit_status(20000), 0);
    EXPECT_EQ(stamp(system_file), system_stamp);
    EXPECT_EQ(stamp(character_file), character_stamp);
    EXPECT_NE(read_file(character_file).find("<font>Sans</font>"), std::string::npos) << read_file(character_file);
}

// The main window of a program started after those of `known`: shown, and
// none of them.
std::string window_besides_all(const std::vector<std::string>& known) {
    std::string found;
    eventually([&] {
        std::string ids;
        run({"xdotool", "search", "--onlyvisible", "--name", "^Quellmoor$"}, &ids);
        for (const std::string& id : test_servers::split_lines(ids))
            if (!id.empty() && std::find(known.begin(), known.end(), id) == known.end()) found = id;
        return !found.empty();
    });
    return found;
}

// A desktop's log-out signals every client at the same moment. count
// clients on one character, each with a change of its own (the first with a
// new client id from its server), get their quit signal at once: every
// change is in the files afterwards, and the files read as XML. It runs
// twice, since the saves overlap only now and then without the lock that
// orders them.
void quit_at_once(const test_servers::test_certificates& certs, size_t count) {
    const std::string new_id = "0123456789abcdef0123456789abcdef";
    struct change {
        std::string session;
        std::string held;
    };
    const std::vector<change> changes = {
        {tagged("login", "Tester") + tagged("config", "direction_buttons enable") + tagged("uuid", new_id),
         "<direction_button_enable>1</direction_button_enable>"},
        {tagged("login", "Tester") + tagged("config", "fkey_buttons enable"),
         "<fkey_button_display>1</fkey_button_display>"},
        {tagged("login", "Tester") + tagged("config", "exp_bar disable"), "<exp_display>0</exp_display>"},
    };
    test_servers::scripted_game_server first_server(
        certs, {.cert = "server", .script = answer_hello(tagged("login", "Tester") + "Ready.\n"), .connections = 1,
                .lifetime_s = 300});
    ASSERT_GT(first_server.port, 0);
    auto earlier = earlier_run(certs, first_server.port);
    ASSERT_TRUE(earlier) << "no earlier run";
    const temp_dir first_run("first-run");
    const std::string& first_folder = first_run.path();
    std::filesystem::copy(earlier->home + "/Library/Quellmoor", first_folder,
                          std::filesystem::copy_options::recursive);
    earlier.reset();

    for (int round = 1; round <= 2; round++) {
        SCOPED_TRACE(std::to_string(count) + " clients, round " + std::to_string(round));
        std::vector<std::unique_ptr<test_servers::scripted_game_server>> servers;
        std::vector<std::unique_ptr<brindle_session>> clients;
        std::vector<std::string> windows;
        for (size_t i = 0; i < count; i++) {
            servers.push_back(std::make_unique<test_servers::scripted_game_server>(
                certs, test_servers::scripted_game_server::options{
                           .cert = "server", .script = answer_hello(changes[i].session + "Ready.\n"),
                           .connections = 1, .lifetime_s = 300}));
            ASSERT_GT(servers.back()->port, 0);
            if (i == 0) {
                clients.push_back(std::make_unique<brindle_session>(certs, settings_from(first_folder)));
            } else {
                clients.push_back(std::make_unique<brindle_session>(
                    certs, std::function<void(const std::string&)>{},
                    std::vector<std::pair<std::string, std::string>>{{"HOME", clients[0]->home}}));
                ASSERT_TRUE(clients.back()->started);
                clients.back()->window = window_besides_all(windows);
            }
            ASSERT_FALSE(clients.back()->window.empty()) << "no main window " << i + 1;
            windows.push_back(clients.back()->window);
        }
        for (size_t i = 0; i < count; i++) {
            clients[i]->type_line("connect " + std::to_string(servers[i]->port));
            ASSERT_TRUE(clients[i]->shows("Ready.")) << clients[i]->text();
        }
        for (const auto& client : clients) ASSERT_TRUE(client->program.send_signal(SIGTERM));
        for (const auto& client : clients) ASSERT_EQ(client->exit_status(20000), 0);

        const std::string folder = clients[0]->home + "/Library/Quellmoor/";
        const std::string character = read_file(folder + "char_configs/Tester.cfg");
        for (size_t i = 0; i < count; i++)
            EXPECT_NE(character.find(changes[i].held), std::string::npos)
                << "client " << i + 1 << "'s change is lost:\n"
                << character;
        EXPECT_NE(read_file(folder + "quellmoor.cfg").find("<uuid>" + new_id + "</uuid>"), std::string::npos)
            << read_file(folder + "quellmoor.cfg");
        EXPECT_TRUE(xmllint_ok(folder + "char_configs/Tester.cfg"));
        EXPECT_TRUE(xmllint_ok(folder + "quellmoor.cfg"));
    }
}

TEST_F(shared_settings, two_clients_told_to_quit_at_once_keep_every_change) { quit_at_once(certs, 2); }

TEST_F(shared_settings, three_clients_told_to_quit_at_once_keep_every_change) { quit_at_once(certs, 3); }

// A save during play while another copy's save holds the settings lock
// (here the test's): the server's new client id comes, and the window goes
// on at once, so that a line typed right after reaches the server without
// waiting for the lock. The id is saved all the same, without the lock once
// the other copy has held it past the wait, and the quit keeps it.
TEST_F(shared_settings, a_save_during_play_does_not_hold_the_window) {
    const std::string new_id = "0123456789abcdef0123456789abcdef";
    const std::string cue = test_servers::make_temp_dir("id-cue") + "/send";
    test_servers::scripted_game_server server(
        certs, {.cert = "server",
                .script = "[{\"expect\": 1}, {\"send\": " + json_text(tagged("login", "Tester") + "Ready.\n") +
                          "}, {\"await_file\": " + json_text(cue) + "}, {\"send\": " +
                          json_text(tagged("uuid", new_id) + "Id given.\n") + "}]",
                .connections = 1,
                .lifetime_s = 300});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.")) << client.text();
    const std::string folder = client.home + "/Library/Quellmoor";
    const int lock = open((folder + "/settings.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    std::ofstream(cue) << "now";
    client.type_line("look");
    const auto typed = std::chrono::steady_clock::now();
    ASSERT_TRUE(received(server, [](const std::string& line) { return line == "look"; }));
    EXPECT_LT(std::chrono::steady_clock::now() - typed, std::chrono::seconds(2)) << "the window waited for the lock";
    ASSERT_TRUE(client.shows("Id given.")) << client.text();
    EXPECT_TRUE(eventually([&] { return read_file(folder + "/quellmoor.cfg").find(new_id) != std::string::npos; }))
        << read_file(folder + "/quellmoor.cfg");
    close(lock);
    ASSERT_TRUE(client.program.send_signal(SIGTERM));
    ASSERT_EQ(client.exit_status(20000), 0);
    EXPECT_NE(read_file(folder + "/quellmoor.cfg").find("<uuid>" + new_id + "</uuid>"), std::string::npos);
}

}  // namespace
