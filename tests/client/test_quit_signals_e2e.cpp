// A signal from outside (a desktop's log-out, a closed terminal, Control+C
// in it) ends the real program of the test build as "//quit" does: the
// session's settings and popup places are saved and it ends with status 0.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <ostream>

#include "support/private_display.h"
#include "support/program_test.h"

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

// A first run that ends by the signal leaves a whole settings file.
TEST_P(quit_signal_test, a_first_run_leaves_its_settings_file) {
    brindle_session client(certs);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    const std::string settings = client.home + "/Library/Quellmoor/quellmoor.cfg";
    ASSERT_FALSE(std::filesystem::exists(settings));
    ASSERT_TRUE(client.program.send_signal(GetParam().number));
    EXPECT_EQ(client.exit_status(20000), 0);
    ASSERT_TRUE(std::filesystem::exists(settings));
    test_servers::child_process lint;
    ASSERT_TRUE(lint.start({"xmllint", "--noout", settings}));
    ASSERT_TRUE(lint.wait_exit(10000));
    EXPECT_EQ(lint.wait_status(), 0) << read_file(settings);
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

INSTANTIATE_TEST_SUITE_P(signals, quit_signal_test, ::testing::ValuesIn(quit_signals), quit_signal_test::signal_name);

}  // namespace
