// A popup whose X window another program destroyed (a session tool, a
// compositor that crashed, `xdotool windowclose`): the real program of the
// test build on a display of its own, with and without a window manager,
// against the scripted TLS game server. The popup counts as closed, and its
// button or Control+1 opens it again; the program lives on and quits as
// asked.

#include <gtest/gtest.h>

#include <string>

#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;

const own_display test_display("popup destroyed tests", "1024x768x24");

enum class reopen { button, control_1 };

class popup_destroyed : public with_and_without_window_manager {};

void reopen_popup(brindle_session& client, reopen by) {
    if (by == reopen::control_1) {
        run({"xdotool", "windowfocus", "--sync", client.window});
        run({"xdotool", "key", "ctrl+1"});
        return;
    }
    const std::vector<std::string> button = panel_row(client, "POPUP", "who");
    // Clicks that follow each other closely on one spot are a double click,
    // which no button takes as a press: each click goes a quarter of the
    // button's width from the last one's place.
    static int side = 0;
    side ^= 1;
    const int x = field(button, 4) + field(button, 6) * (side ? 1 : 3) / 4;
    click(client.window, x, field(button, 5) + field(button, 7) / 2);
}

void destroyed_from_outside(const test_servers::test_certificates& certs, reopen by) {
    test_servers::scripted_game_server server(
        certs, {.cert = "server",
                .script = answer_hello(tagged("login", "Tester") + tagged("window_create", "who\nWho\n30 6\nwho\n\n") +
                                       "Ready.\n"),
                .lifetime_s = 300});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs, {}, {}, true);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.")) << client.text();
    int w = 0, h = 0;
    client_area(client, &w, &h);
    const std::string popup = open_popup(client, "who", "Who");
    ASSERT_FALSE(popup.empty()) << "the popup never showed";
    auto count_lines = [&](const std::string& line) {
        int n = 0;
        for (const std::string& l : server.lines()) n += l == line;
        return n;
    };
    ASSERT_TRUE(eventually([&] { return count_lines("zqlwindow open who") == 1; }));

    run({"xdotool", "windowclose", popup});
    // Closed as its close box closes it: the server hears of it and the
    // button comes up.
    EXPECT_TRUE(eventually([&] { return count_lines("zqlwindow close who") == 1; })) << client.errors();
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::string> row = panel_row(client, "POPUP", "who");
        return field(row, 2) == 0 && field(row, 8) == 0;
    }, 10s));

    reopen_popup(client, by);
    EXPECT_TRUE(eventually([&] { return count_lines("zqlwindow open who") == 2; }))
        << "the popup was not opened again; program status " << client.exit_status(0);
    EXPECT_TRUE(eventually([&] { return field(panel_row(client, "POPUP", "who"), 8) == 1; }, 10s));
    EXPECT_FALSE(window_titled("Who").empty()) << "the popup's window does not show again";

    // And closes and opens once more as any popup does.
    reopen_popup(client, by);
    EXPECT_TRUE(eventually([&] { return count_lines("zqlwindow close who") == 2; }));
    reopen_popup(client, by);
    EXPECT_TRUE(eventually([&] { return count_lines("zqlwindow open who") == 3; }));
    EXPECT_FALSE(window_titled("Who").empty());

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0) << "the program did not quit in order";
}

TEST_P(popup_destroyed, its_button_opens_it_again) { destroyed_from_outside(certs, reopen::button); }

TEST_P(popup_destroyed, control_1_opens_it_again) { destroyed_from_outside(certs, reopen::control_1); }

INSTANTIATE_TEST_SUITE_P(desktop, popup_destroyed, ::testing::Values(false, true),
                         with_and_without_window_manager::desktop);

}  // namespace
