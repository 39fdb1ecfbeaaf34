// A popup whose X window another program destroyed (a session tool, a
// compositor that crashed, `xdotool windowclose`): the real program of the
// test build on a display of its own, with and without a window manager,
// against the scripted TLS game server. The popup counts as closed, and its
// button or Control+1 opens it again, where the player had moved it and at
// the size they gave it; the program lives on, quits as asked and saves
// that place.

#include <gtest/gtest.h>

#include <string>

#include "support/private_display.h"
#include "support/program_test.h"
#include "support/screen_areas.h"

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

// A popup's place as the character's settings file keeps it: the corner,
// the width and the height; -1 everywhere when the file has no such popup.
screen_rect saved_popup(const std::string& file, const std::string& name) {
    screen_rect r{-1, -1, -1, -1};
    const std::string text = read_file(file);
    const size_t at = text.find("<name>" + name + "</name>");
    if (at == std::string::npos) return r;
    auto number = [&](const std::string& element) {
        const size_t p = text.find("<" + element + ">", at);
        return p == std::string::npos ? -1 : atoi(text.c_str() + p + element.size() + 2);
    };
    return {number("x"), number("y"), number("width"), number("height")};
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
    // Closed and opened once before: the place kept at that close is no
    // longer the popup's.
    reopen_popup(client, by);
    ASSERT_TRUE(eventually([&] { return count_lines("zqlwindow close who") == 1; }));
    reopen_popup(client, by);
    ASSERT_TRUE(eventually([&] { return count_lines("zqlwindow open who") == 2; }));
    ASSERT_EQ(window_titled("Who"), popup);
    // Resized and moved by the player.
    run({"xdotool", "windowsize", "--sync", popup, "520", "310"});
    run({"xdotool", "windowmove", "--sync", popup, "300", "200"});
    const std::optional<screen_rect> left = settled([&] { return geometry_of(popup).client; }, 6);
    ASSERT_TRUE(left) << "the popup keeps moving";
    ASSERT_EQ(left->w, 520);

    run({"xdotool", "windowclose", popup});
    // Closed as its close box closes it: the server hears of it and the
    // button comes up.
    EXPECT_TRUE(eventually([&] { return count_lines("zqlwindow close who") == 2; })) << client.errors();
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::string> row = panel_row(client, "POPUP", "who");
        return field(row, 2) == 0 && field(row, 8) == 0;
    }));

    reopen_popup(client, by);
    EXPECT_TRUE(eventually([&] { return count_lines("zqlwindow open who") == 3; }))
        << "the popup was not opened again; program status " << client.exit_status(0);
    EXPECT_TRUE(eventually([&] { return field(panel_row(client, "POPUP", "who"), 8) == 1; }));
    const std::string again = window_titled("Who");
    ASSERT_FALSE(again.empty()) << "the popup's window does not show again";
    // Where and as large as it was.
    screen_rect now;
    EXPECT_TRUE(eventually([&] {
        now = geometry_of(again).client;
        return now.w == left->w && now.h == left->h && within_frame_offset(again, now.x, now.y, left->x, left->y);
    })) << "the popup opens again at " << now << ", left at " << *left;

    // And closes and opens once more as any popup does.
    reopen_popup(client, by);
    EXPECT_TRUE(eventually([&] { return count_lines("zqlwindow close who") == 3; }));
    reopen_popup(client, by);
    EXPECT_TRUE(eventually([&] { return count_lines("zqlwindow open who") == 4; }));
    EXPECT_FALSE(window_titled("Who").empty());

    int dx = 0, dy = 0;
    frame_extents(window_titled("Who"), &dx, &dy);
    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0) << "the program did not quit in order";
    // The corner with the frame, and the popup's own size.
    const screen_rect saved = saved_popup(client.home + "/Library/Quellmoor/char_configs/Tester.cfg", "who");
    EXPECT_EQ(saved.w, left->w);
    EXPECT_EQ(saved.h, left->h);
    EXPECT_TRUE(abs(saved.x - left->x) <= dx && abs(saved.y - left->y) <= dy)
        << "saved at " << saved << ", left at " << *left;
}

TEST_P(popup_destroyed, its_button_opens_it_again) { destroyed_from_outside(certs, reopen::button); }

TEST_P(popup_destroyed, control_1_opens_it_again) { destroyed_from_outside(certs, reopen::control_1); }

INSTANTIATE_TEST_SUITE_P(desktop, popup_destroyed, ::testing::Values(false, true),
                         with_and_without_window_manager::desktop);

}  // namespace
