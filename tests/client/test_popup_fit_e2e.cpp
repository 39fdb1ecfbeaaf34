// Popups whose places were saved on a larger screen, opened on an 800 by 600
// one: the real program of the test build on a display of its own, with and
// without a window manager, against the scripted TLS game server. Each
// popup stands wholly on the work area: moved onto it, and shrunk only when
// it is larger than the area.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/private_display.h"
#include "support/program_test.h"
#include "support/screen_areas.h"

namespace {

using namespace program_session;

constexpr int screen_w = 800;
constexpr int screen_h = 600;
const own_display test_display("popup fit tests", "800x600x24");

// "big" was left at (200, 60) at 1000 by 900 on a larger screen; "corner"
// at (600, 400) at 300 by 200, a size that fits here, but not there.
void saved_on_a_larger_screen(const std::string& home) {
    playing("Tester",
            "<popup_display>1</popup_display>\n<popup_window_list>\n"
            "<single_popup_window>\n<name>big</name>\n<x>200</x>\n<y>60</y>\n<width>1000</width>\n"
            "<height>900</height>\n</single_popup_window>\n"
            "<single_popup_window>\n<name>corner</name>\n<x>600</x>\n<y>400</y>\n<width>300</width>\n"
            "<height>200</height>\n</single_popup_window>\n"
            "</popup_window_list>\n")(home);
}

using popup_fit = with_and_without_window_manager;

TEST_P(popup_fit, a_popup_saved_on_a_larger_screen_opens_on_the_work_area) {
    test_servers::scripted_game_server server(
        certs, {.cert = "server",
                .script = answer_hello(tagged("login", "Tester") +
                                       tagged("window_create", "big\nBig\n40 10\nbig\n\n") +
                                       tagged("window_create", "corner\nCorner\n20 4\ncorner\n\n") + "Ready.\n"),
                .lifetime_s = 300});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs, saved_on_a_larger_screen);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.")) << client.text();
    int w = 0, h = 0;
    client_area(client, &w, &h);
    const screen_rect area = work_area();

    // It fits: moved onto the area at its own size. First, as the other
    // covers the strip.
    const std::string corner = open_popup(client, "corner", "Corner");
    ASSERT_FALSE(corner.empty());
    frame_geometry g;
    EXPECT_TRUE(eventually(
        [&] {
            g = geometry_of(corner);
            return g.outer.inside(area) && g.client.w == 300 && g.client.h == 200;
        },
        10s))
        << "the popup stands " << g.outer << ", its own area " << g.client << ", on a work area " << area;

    // Larger than the area: it takes the whole of it.
    const std::string big = open_popup(client, "big", "Big");
    ASSERT_FALSE(big.empty());
    EXPECT_TRUE(eventually([&] { return (g = geometry_of(big)).outer == area; }))
        << "the popup stands " << g.outer << " on a work area " << area;

    // The player moves one; the other stays where the program put it.
    run({"xdotool", "windowmove", "--sync", corner, "40", "40"});
    EXPECT_TRUE(eventually([&] { return (g = geometry_of(corner)).outer.x < 200; }))
        << "the popup stands " << g.outer;

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
    // The saved places: the one chosen on the larger screen where the
    // program only moved the popup, the player's new one where they did.
    std::string saved;
    for (char c : read_file(character_settings_dir(client.home) + "/Tester.cfg"))
        if (c != ' ' && c != '\n') saved += c;
    EXPECT_NE(saved.find("<name>big</name><x>200</x><y>60</y><width>1000</width><height>900</height>"),
              std::string::npos)
        << saved;
    EXPECT_NE(saved.find("<name>corner</name>"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("<name>corner</name><x>600</x><y>400</y>"), std::string::npos)
        << "the player's move is not saved: " << saved;
}

// A panel of the desktop's, along the bottom of the screen, as a dock
// window that keeps its strip from other windows; it goes with the handle.
std::shared_ptr<void> bottom_panel(int height) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    const Window panel = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, screen_h - height, screen_w,
                                             height, 0, 0, 0x404040);
    const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, screen_w - 1};
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    XMapWindow(display, panel);
    XSync(display, False);
    return std::shared_ptr<void>(display, [panel](void* d) {
        auto* display = static_cast<Display*>(d);
        XDestroyWindow(display, panel);
        XCloseDisplay(display);
    });
}

// The work area shrinks while a popup that filled it is minimised (a panel
// of the desktop's starts): brought back, the popup is shrunk onto the
// smaller area, as the window manager does not.
TEST_P(popup_fit, a_popup_brought_back_onto_a_smaller_work_area_is_shrunk_onto_it) {
    if (!GetParam()) GTEST_SKIP() << "without a window manager nothing minimises a window or keeps a panel's strip";
    test_servers::scripted_game_server server(
        certs, {.cert = "server",
                .script = answer_hello(tagged("login", "Tester") +
                                       tagged("window_create", "big\nBig\n40 10\nbig\n\n") + "Ready.\n"),
                .lifetime_s = 300});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs, saved_on_a_larger_screen);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.")) << client.text();
    const std::string big = open_popup(client, "big", "Big");
    ASSERT_FALSE(big.empty());
    const screen_rect whole = work_area();
    frame_geometry g;
    ASSERT_TRUE(eventually([&] { return (g = geometry_of(big)).outer == whole; }))
        << "the popup stands " << g.outer << " on a work area " << whole;

    run({"xdotool", "windowminimize", "--sync", big});
    const std::shared_ptr<void> panel = bottom_panel(40);
    ASSERT_TRUE(panel);
    screen_rect area;
    ASSERT_TRUE(eventually([&] { return (area = work_area()).h == whole.h - 40; }))
        << "the panel keeps no strip: the work area is " << area;
    run({"xdotool", "windowactivate", big});
    EXPECT_TRUE(eventually([&] { return (g = geometry_of(big)).outer.inside(area) && g.outer.h == area.h; }))
        << "the popup stands " << g.outer << " on a work area " << area;
}

INSTANTIATE_TEST_SUITE_P(desktop, popup_fit, ::testing::Values(false, true), with_and_without_window_manager::desktop);

}  // namespace
