// The main window on a screen smaller than its 984 by 728: the real program
// of the test build on an 800 by 600 display of its own. Without a window
// manager nothing but the program fits the window to the screen; under one
// (openbox), with settings saved with larger fonts, the whole frame with its
// decorations must fit the work area. It starts fitted to the screen, with
// the input line, the direction pad and the buttons on it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/private_display.h"
#include "support/program_test.h"
#include "support/screen_areas.h"

namespace {

using namespace program_session;

constexpr int screen_w = 800;
constexpr int screen_h = 600;
const own_display test_display("window fit tests", "800x600x24");

// The panels that end at the window's edges: the pad on the right, the
// hint buttons under it, the popup strip and the function keys at the bottom.
const std::string panels =
    "<direction_button_enable>1</direction_button_enable>\n<hint_button_enable>1</hint_button_enable>\n"
    "<fkey_button_display>1</fkey_button_display>\n<popup_display>1</popup_display>\n";

// The larger fonts of a player on a larger screen: the least size they ask
// for is more than the screen has.
const std::string large_fonts = "<font_size>20</font_size>\n<button_font_size>14</button_font_size>\n";

// What of the main window lies off the work area (the whole screen without a
// window manager), its frame and its panels: empty when nothing does. Panels
// by the test build's dump, in client coordinates.
std::string off_the_work_area(const brindle_session& client) {
    const screen_rect area = work_area();
    const frame_geometry g = geometry_of(client.window);
    if (g.client.w < 0) return "no geometry";
    std::ostringstream out;
    if (!g.outer.inside(area)) out << "frame " << g.outer << " on a work area " << area << "; ";
    auto check = [&](const std::string& name, int px, int py, int pw, int ph) {
        const screen_rect r{g.client.x + client_dx + px, g.client.y + client_dy + py, pw, ph};
        if (!r.inside(area)) out << name << " " << r << "; ";
    };
    const std::vector<std::string> input = panel_row(client, "INPUT", "");
    if (input.size() != 5) return out.str() + "no input line in the dump";
    check("input line", field(input, 1), field(input, 2), field(input, 3), field(input, 4));
    int buttons = 0;
    for (const std::vector<std::string>& row : panel_rows(client)) {
        if (row.size() != 7 || row[0] != "BUTTON" || field(row, 6) != 1) continue;
        buttons++;
        check("button " + row[1], field(row, 2), field(row, 3), field(row, 4), field(row, 5));
    }
    // The pad's eleven, Connect and Quit, eight function keys.
    if (buttons != 21) out << buttons << " buttons shown; ";
    return out.str();
}

using window_fit = program_test;

TEST_F(window_fit, the_main_window_starts_on_a_screen_smaller_than_it) {
    brindle_session client(certs, playing("Tester", panels));
    ASSERT_FALSE(client.window.empty()) << "no main window";
    int w = 0, h = 0;
    client_area(client, &w, &h);
    std::string problems;
    EXPECT_TRUE(eventually([&] { return (problems = off_the_work_area(client)).empty(); })) << problems;
    // Fitted, not merely small: the window takes the whole screen.
    int x = 0, y = 0;
    ASSERT_TRUE(window_geometry(client.window, &x, &y, &w, &h));
    EXPECT_EQ(w, screen_w);
    EXPECT_EQ(h, screen_h);

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

TEST_F(window_fit, under_a_window_manager_its_frame_fits_the_work_area) {
    program_session::window_manager manager;
    ASSERT_TRUE(manager.running()) << "openbox did not take the display";
    brindle_session client(certs, playing("Tester", panels + large_fonts));
    ASSERT_FALSE(client.window.empty()) << "no main window";
    int w = 0, h = 0;
    client_area(client, &w, &h);
    std::string problems;
    EXPECT_TRUE(eventually([&] { return (problems = off_the_work_area(client)).empty(); })) << problems;

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

}  // namespace
