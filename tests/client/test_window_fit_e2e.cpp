// The main window on a screen smaller than its 984 by 728: the real program
// of the test build on an 800 by 600 display of its own. Without a window
// manager nothing but the program fits the window to the screen; under one
// (openbox), with settings saved with larger fonts, the whole frame with its
// decorations must fit the work area. It starts fitted to the screen, with
// the input line, the direction pad and the buttons on it.

#include <gtest/gtest.h>

#include "support/private_display.h"
#include "support/program_session.h"

namespace {

using namespace program_session;

constexpr int screen_w = 800;
constexpr int screen_h = 600;
const own_display test_display("window fit tests", "800x600x24");

// The panels that end at the window's edges: the pad on the right, the
// hint buttons under it, the popup strip and the function keys at the bottom.
void panels_on(const std::string& home) {
    std::ofstream(character_settings_dir(home) + "/Tester.cfg")
        << "<single_config>\n<name>Tester</name>\n<direction_button_enable>1</direction_button_enable>\n"
           "<hint_button_enable>1</hint_button_enable>\n<fkey_button_display>1</fkey_button_display>\n"
           "<popup_display>1</popup_display>\n</single_config>\n";
    std::ofstream(home + "/Library/Quellmoor/quellmoor.cfg")
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list>\n"
           "<curr_config>Tester</curr_config>\n</system_config_list>\n";
}

// The same with the larger fonts of a player on a larger screen: the least
// size they ask for is more than the screen has.
void panels_on_with_large_fonts(const std::string& home) {
    std::ofstream(character_settings_dir(home) + "/Tester.cfg")
        << "<single_config>\n<name>Tester</name>\n<direction_button_enable>1</direction_button_enable>\n"
           "<hint_button_enable>1</hint_button_enable>\n<fkey_button_display>1</fkey_button_display>\n"
           "<popup_display>1</popup_display>\n<font_size>20</font_size>\n<button_font_size>14</button_font_size>\n"
           "</single_config>\n";
    std::ofstream(home + "/Library/Quellmoor/quellmoor.cfg")
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list>\n"
           "<curr_config>Tester</curr_config>\n</system_config_list>\n";
}

struct rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool inside(const rect& area) const {
        return x >= area.x && y >= area.y && x + w <= area.x + area.w && y + h <= area.y + area.h;
    }
    std::string text() const {
        return std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
    }
};

// The work area a window manager gives, or the whole screen without one.
rect work_area() {
    rect area{0, 0, screen_w, screen_h};
    Display* display = XOpenDisplay(nullptr);
    if (!display) return area;
    const std::vector<long> a = four_cardinals(display, DefaultRootWindow(display), "_NET_WORKAREA");
    if (a.size() == 4)
        area = {static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]), static_cast<int>(a[3])};
    XCloseDisplay(display);
    return area;
}

// The window's own area on the screen and its whole frame with a window
// manager's decorations, as the X server has them.
bool frame_geometry(const std::string& window, rect* client, rect* outer) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window id = std::stoul(window);
    XWindowAttributes a;
    Window child = 0;
    bool ok = false;
    if (XGetWindowAttributes(display, id, &a) &&
        XTranslateCoordinates(display, id, a.root, 0, 0, &client->x, &client->y, &child)) {
        client->w = a.width;
        client->h = a.height;
        *outer = *client;
        const std::vector<long> e = four_cardinals(display, id, "_NET_FRAME_EXTENTS");
        if (e.size() == 4) {
            outer->x -= static_cast<int>(e[0]);
            outer->y -= static_cast<int>(e[2]);
            outer->w += static_cast<int>(e[0] + e[1]);
            outer->h += static_cast<int>(e[2] + e[3]);
        }
        ok = true;
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return ok;
}

// What of the main window lies off the work area, its frame and its panels:
// empty when nothing does.
std::string off_the_work_area(const brindle_session& client) {
    const rect area = work_area();
    rect own, outer;
    if (!frame_geometry(client.window, &own, &outer)) return "no geometry";
    std::string out;
    if (!outer.inside(area)) out += "frame " + outer.text() + " on a work area " + area.text() + "; ";
    auto check = [&](const std::string& name, int px, int py, int pw, int ph) {
        const rect r{own.x + client_dx + px, own.y + client_dy + py, pw, ph};
        if (!r.inside(area)) out += name + " " + r.text() + "; ";
    };
    const std::vector<std::string> input = panel_row(client, "INPUT", "");
    if (input.size() != 5) return out + "no input line in the dump";
    check("input line", field(input, 1), field(input, 2), field(input, 3), field(input, 4));
    int buttons = 0;
    for (const std::vector<std::string>& row : panel_rows(client)) {
        if (row.size() != 7 || row[0] != "BUTTON" || field(row, 6) != 1) continue;
        buttons++;
        check("button " + row[1], field(row, 2), field(row, 3), field(row, 4), field(row, 5));
    }
    if (buttons != 21) out += std::to_string(buttons) + " buttons shown; ";
    return out;
}

// What of the main window lies off the screen, the window and its panels:
// empty when nothing does. Panels by the test build's dump, in client
// coordinates.
std::string off_the_screen(const brindle_session& client) {
    int x = 0, y = 0, w = 0, h = 0;
    if (!window_geometry(client.window, &x, &y, &w, &h)) return "no geometry";
    std::string out;
    if (x < 0 || y < 0 || x + w > screen_w || y + h > screen_h)
        out += "window at " + std::to_string(x) + "," + std::to_string(y) + " size " + std::to_string(w) + "x" +
               std::to_string(h) + "; ";
    auto check = [&](const std::string& name, int px, int py, int pw, int ph) {
        const int sx = x + client_dx + px;
        const int sy = y + client_dy + py;
        if (sx < 0 || sy < 0 || sx + pw > screen_w || sy + ph > screen_h) out += name + "; ";
    };
    const std::vector<std::string> input = panel_row(client, "INPUT", "");
    if (input.size() != 5) return out + "no input line in the dump";
    check("input line", field(input, 1), field(input, 2), field(input, 3), field(input, 4));
    int buttons = 0;
    for (const std::vector<std::string>& row : panel_rows(client)) {
        if (row.size() != 7 || row[0] != "BUTTON" || field(row, 6) != 1) continue;
        buttons++;
        check("button " + row[1], field(row, 2), field(row, 3), field(row, 4), field(row, 5));
    }
    // The pad's eleven, Connect and Quit, eight function keys.
    if (buttons != 21) out += std::to_string(buttons) + " buttons shown; ";
    return out;
}

class window_fit : public ::testing::Test {
protected:
    void SetUp() override {
        test_servers::ignore_sigpipe();
        ASSERT_TRUE(certs.ok);
    }

    test_servers::test_certificates certs;
};

TEST_F(window_fit, the_main_window_starts_on_a_screen_smaller_than_it) {
    brindle_session client(certs, panels_on);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    int w = 0, h = 0;
    client_area(client, &w, &h);
    std::string problems;
    EXPECT_TRUE(eventually([&] { return (problems = off_the_screen(client)).empty(); }, 10s)) << problems;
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
    brindle_session client(certs, panels_on_with_large_fonts);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    int w = 0, h = 0;
    client_area(client, &w, &h);
    std::string problems;
    EXPECT_TRUE(eventually([&] { return (problems = off_the_work_area(client)).empty(); }, 10s)) << problems;

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

}  // namespace
