// A signal from outside (a desktop's log-out, a closed terminal, Control+C
// in it) ends the real program of the test build as "//quit" does: the
// session's settings and popup places are saved and it ends with status 0.
// Signals that come together, as a terminal's close and a session's stop
// send them, are one such quit. While a connect holds the program, a second
// signal more than a second after the first ends it at once.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <memory>
#include <ostream>
#include <thread>

#include "net/local_http_server.h"
#include "support/private_display.h"
#include "support/program_test.h"
#include "support/xml_lint.h"

namespace {

using namespace program_session;

const own_display test_display("quit signal tests", "1280x1024x24");

struct quit_signal {
    int number;
    const char* name;
};

void PrintTo(const quit_signal& s, std::ostream* out) { *out << s.name; }

const quit_signal quit_signals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};

class quit_signal_test : public ::testing::TestWithParam<quit_signal> {
public:
    static std::string signal_name(const ::testing::TestParamInfo<quit_signal>& info) { return info.param.name; }

protected:
    // The program starts as from a terminal, where none of the three is
    // ignored, however this test was started.
    static void SetUpTestSuite() {
        for (const quit_signal& s : quit_signals) signal(s.number, SIG_DFL);
    }
    void SetUp() override {
        test_servers::ignore_sigpipe();
        ASSERT_TRUE(certs.ok);
    }
    void TearDown() override { park_pointer(); }

    test_servers::test_certificates certs;
};

int input_height(const brindle_session& client) { return field(panel_row(client, "INPUT", ""), 4); }

// The program ended with status 0 and left a whole settings file.
void expect_saved_quit(brindle_session& client) {
    const std::string settings = client.home + "/Library/Quellmoor/quellmoor.cfg";
    EXPECT_EQ(client.exit_status(20000), 0);
    ASSERT_TRUE(std::filesystem::exists(settings));
    EXPECT_TRUE(xmllint_ok(settings)) << read_file(settings);
}

// A first run that ends by the signal leaves a whole settings file.
TEST_P(quit_signal_test, a_first_run_leaves_its_settings_file) {
    brindle_session client(certs);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    ASSERT_FALSE(std::filesystem::exists(client.home + "/Library/Quellmoor/quellmoor.cfg"));
    ASSERT_TRUE(client.program.send_signal(GetParam().number));
    expect_saved_quit(client);
}

// Signals that come together are one orderly quit: a terminal's close sends
// a foreground job two SIGHUPs up to two milliseconds apart, a desktop
// session's stop SIGTERM and at once SIGHUP.
TEST_P(quit_signal_test, signals_that_come_together_save_and_quit) {
    struct pair_case {
        const char* what;
        int first;
        std::chrono::milliseconds apart;
        int second;
    };
    const int first = GetParam().number;
    const pair_case pairs[] = {
        {"and at once SIGHUP", first, 0ms, SIGHUP},
        {"twice 2 ms apart", first, 2ms, first},
    };
    for (const pair_case& p : pairs) {
        SCOPED_TRACE(p.what);
        brindle_session client(certs);
        ASSERT_FALSE(client.window.empty()) << "no main window";
        ASSERT_TRUE(client.program.send_signal(p.first));
        std::this_thread::sleep_for(p.apart);
        ASSERT_TRUE(client.program.send_signal(p.second));
        expect_saved_quit(client);
    }
}

// A setting changed from the keyboard and a popup the player moved are
// there again at the next start.
TEST_P(quit_signal_test, the_session_changes_are_kept) {
    const std::string session =
        tagged("login", "Tester") + tagged("window_create", "notes\nNotes\n30 6\nnotes\n\n") + "Ready.\n";
    test_servers::scripted_game_server server(
        certs, {.cert = "server",
                .script = answer_hello(session),
                .connections = 2,
                .lifetime_s = 300});
    ASSERT_GT(server.port, 0);
    auto first = std::make_unique<brindle_session>(certs);
    ASSERT_FALSE(first->window.empty()) << "no main window";
    first->type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(first->shows("Ready.")) << first->text();
    int w = 0, h = 0;
    client_area(*first, &w, &h);
    const std::string popup = open_popup(*first, "notes", "Notes");
    ASSERT_FALSE(popup.empty());
    run({"xdotool", "windowmove", "--sync", popup, "530", "410"});
    int left_x = 0, left_y = 0, pw = 0, ph = 0;
    ASSERT_TRUE(eventually([&] { return window_geometry(popup, &left_x, &left_y, &pw, &ph) && left_x == 530; }));

    const int before = input_height(*first);
    ASSERT_GT(before, 0);
    run({"xdotool", "windowfocus", "--sync", first->window});
    run({"xdotool", "key", "ctrl+shift+bracketright"});
    int taller = 0;
    ASSERT_TRUE(eventually([&] { return (taller = input_height(*first)) > before; })) << "the input line stays";

    ASSERT_TRUE(first->program.send_signal(GetParam().number));
    EXPECT_EQ(first->exit_status(20000), 0);

    brindle_session second(certs, settings_from(first->home + "/Library/Quellmoor"));
    first.reset();
    ASSERT_FALSE(second.window.empty()) << "no main window after the restart";
    second.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(second.shows("Ready.")) << second.text();
    EXPECT_TRUE(eventually([&] { return input_height(second) == taller; }))
        << "input line " << input_height(second) << ", was made " << taller;
    client_area(second, &w, &h);
    const std::string reopened = open_popup(second, "notes", "Notes");
    ASSERT_FALSE(reopened.empty());
    int x = 0, y = 0;
    EXPECT_TRUE(eventually([&] { return window_geometry(reopened, &x, &y, &pw, &ph) && x == left_x && y == left_y; },
                           10s))
        << "the popup at " << x << "," << y << ", left at " << left_x << "," << left_y;

    second.type_line("//quit");
    EXPECT_EQ(second.exit_status(20000), 0);
}

// A port on the loopback that listens and never accepts: a client's TCP
// connect completes there and its TLS handshake then waits for an answer
// that never comes, for as long as the client's connect time-out.
class silent_listener {
public:
    silent_listener() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
    }
    ~silent_listener() {
        if (fd >= 0) close(fd);
    }
    // A connection waits in the listen queue: the client is in its handshake.
    bool connection_waiting(int timeout_ms) const {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, timeout_ms) == 1;
    }

    int fd = -1;
    int port = 0;
};

// The program held in its connect to a silent server: a signal, or two that
// come together, still quit it in order once the connect gives up; a second
// one more than a second after the first ends it at once, by that signal.
TEST_P(quit_signal_test, a_second_signal_ends_a_program_held_in_a_connect) {
    const quit_signal first = GetParam();
    struct held_case {
        const char* what;
        int second;  // 0: none
        std::chrono::milliseconds after;
        int killed;
    };
    const held_case cases[] = {
        {"one signal", 0, 0ms, 0},
        {"two together", SIGHUP, 0ms, 0},
        {"a second 1.5 s later", SIGTERM, 1500ms, 1},
    };
    for (const held_case& c : cases) {
        SCOPED_TRACE(c.what);
        silent_listener silent;
        ASSERT_GT(silent.port, 0);
        brindle_session client(certs);
        ASSERT_FALSE(client.window.empty()) << "no main window";
        // The first tick's connect, to the built-in port where nothing listens.
        ASSERT_TRUE(client.shows("Unable to connect to server.")) << client.text();
        client.type_line("connect " + std::to_string(silent.port));
        ASSERT_TRUE(silent.connection_waiting(20000)) << "the program never connected";
        ASSERT_TRUE(client.program.send_signal(first.number));
        if (c.second) {
            std::this_thread::sleep_for(c.after);
            ASSERT_TRUE(client.program.send_signal(c.second));
        }
        if (c.killed) {
            // The connect gives up 5 s after it began: the program is still
            // held when the second signal comes.
            EXPECT_EQ(client.exit_status(1000), 128 + c.second) << "the program did not end by the second signal";
        } else {
            expect_saved_quit(client);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(signals, quit_signal_test, ::testing::ValuesIn(quit_signals), quit_signal_test::signal_name);

// "//quit" while the sound-pack updater waits in its request to a web host
// that holds it: the program ends at once and in order (status 0, nothing
// from the sanitizer, the settings saved), and the debug log's last lines
// count the lines the server caused that were left out of it.
TEST(quit_with_threads_running, a_quit_during_the_pack_update_ends_in_order_with_the_log_closed) {
    test_servers::ignore_sigpipe();
    test_servers::test_certificates certs;
    ASSERT_TRUE(certs.ok);
    const char* web_port = getenv("BRINDLE_TEST_WEB_PORT");
    if (!web_port) GTEST_SKIP() << "run outside CTest: no web port given";
    LocalHttpServer web(atoi(web_port), "/soundpack/");
    ASSERT_EQ(atoi(web_port), web.port()) << "the web host's port is taken";

    std::string stream;
    for (int i = 0; i < 15; i++) stream += tagged("chudiv", "") + tagged("uuid", "has blank");
    stream += "Ready.\n";
    test_servers::scripted_game_server server(certs, {.cert = "server", .script = answer_hello(stream)});
    ASSERT_GT(server.port, 0);

    brindle_session client(certs, {}, {}, true);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    ASSERT_TRUE(eventually([&] { return web.requests().find("GET /soundpack/") != std::string::npos; }))
        << "the updater asked for nothing";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.")) << client.text();
    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0) << client.errors();
    EXPECT_TRUE(xmllint_ok(client.home + "/Library/Quellmoor/quellmoor.cfg"));
    const std::string errors = client.errors();
    EXPECT_EQ(errors.find("Sanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;

    const std::string log = read_file(client.debug_log);
    const std::string counts[] = {
        "(5 more lines like these about channel tags from outside were left out of the log.)\n",
        "(5 more lines like these about id tags from outside were left out of the log.)\n"};
    for (const std::string& count : counts) EXPECT_NE(log.find(count), std::string::npos) << log;
}

}  // namespace
