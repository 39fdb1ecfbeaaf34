// The popups and the floating map as a player meets them: the real program
// of the test build on a display of its own, with and without a window
// manager, driven with xdotool against the scripted TLS game server.

#include <gtest/gtest.h>

#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;

own_display display("floating window tests", "1280x1024x24");

// The character's settings file, written into the fresh home before start.
std::function<void(const std::string&)> character_settings(const std::string& settings) {
    return [settings](const std::string& home) {
        const std::string dir = character_settings_dir(home);
        std::ofstream(dir + "/Tester.cfg") << "<single_config>\n<name>Tester</name>\n" << settings
                                           << "</single_config>\n";
    };
}

int count_lines(const test_servers::scripted_game_server& server, const std::string& line) {
    int n = 0;
    for (const std::string& l : server.lines()) n += l == line;
    return n;
}

// Where a window's client area starts on the screen.
void window_origin(const std::string& window, int* x, int* y) {
    int w = 0, h = 0;
    *x = *y = 0;
    window_geometry(window, x, y, &w, &h);
}

std::string xdotool_window(const char* query) {
    std::string out;
    run({"xdotool", query}, &out);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string active_window() { return xdotool_window("getactivewindow"); }

// The top-level window that holds the X keyboard focus.
std::string focused_window() { return xdotool_window("getwindowfocus"); }

// Clicks a point of a window's client area, as the pointer reaches it.
void click_in(const std::string& window, int x, int y) {
    run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y)});
    run({"xdotool", "click", "1"});
}

// Types into whatever window has the keyboard focus now, as a player does.
void type_blind(const std::string& line) {
    run({"xdotool", "type", "--delay", "20", line});
    run({"xdotool", "key", "Return"});
}

// Whether two pictures of a popup show the same text: its left half, away
// from the scroll bar, which the toolkit draws anew when the window gains
// or loses the focus.
bool same_text(const rgb_image& a, const rgb_image& b) {
    if (a.width != b.width || a.height != b.height) return false;
    const size_t row = static_cast<size_t>(a.width) * 3;
    for (size_t y = 0; y < static_cast<size_t>(a.height); y++)
        if (!std::equal(a.pixels.begin() + y * row, a.pixels.begin() + y * row + row / 2, b.pixels.begin() + y * row))
            return false;
    return true;
}

class floating_windows : public with_and_without_window_manager {
protected:
    void TearDown() override { park_pointer(); }

    bool managed() const { return GetParam(); }

    // Under a window manager a click on a window makes it the active one
    // before any key goes to it. Without one a click moves no keyboard
    // focus, so the test gives the window the focus as a manager would.
    // Either way the keyboard focus sits in the window when this returns:
    // the keys typed next reach the input line only if the window hands
    // them on.
    void take_keys(const std::string& window) {
        if (managed()) {
            EXPECT_TRUE(eventually([&] { return active_window() == window; })) << window;
        } else {
            run({"xdotool", "windowfocus", "--sync", window});
        }
        EXPECT_TRUE(eventually([&] { return focused_window() == window; })) << window;
    }

    // Types "say <word>" into the window that has the keys now, with a Tab
    // after "say": the first key, the one a floating window hands on, is
    // one whose loss shows in the line sent, and the Tab moves the keys
    // nowhere and types nothing.
    void say_with_a_tab(const std::string& word) {
        run({"xdotool", "type", "--delay", "20", "say"});
        run({"xdotool", "key", "Tab"});
        type_blind(" " + word);
    }
};

// The stacking of the windows, top first, once it stays the same for a
// while (the window manager restacks after the client asked); nothing when
// it keeps changing.
std::optional<std::string> settled_stacking(const std::vector<std::string>& windows) {
    auto stacking = [&] {
        std::vector<std::string> order = windows;
        std::stable_sort(order.begin(), order.end(),
                         [](const std::string& a, const std::string& b) { return stacked_above(a, b); });
        std::string text;
        for (const std::string& w : order) text += w + " ";
        return text;
    };
    return settled(stacking, 10);
}

TEST_P(floating_windows, a_click_on_a_panel_keeps_the_order_the_player_gave_the_popups) {
    std::string session = tagged("login", "Tester") + "Welcome, Tester.\n" +
                          tagged("config", "direction_buttons enable") + tagged("config", "fkey_buttons enable") +
                          tagged("dirs", "on AB") + tagged("b1", "Look\nlook") + tagged("bf1", "Heal") +
                          tagged("window_create", "older\nOlder popup\n30 6\nolder\n\n") +
                          tagged("window_create", "newer\nNewer popup\n30 6\nnewer\n\n") + "The popups are here.\n";
    test_servers::scripted_game_server server(
        certs, {.cert = "server", .script = answer_hello(session)});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs, character_settings("<popup_display>1</popup_display>\n"));
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("The popups are here.")) << client.text();
    int w = 0, h = 0;
    client_area(client, &w, &h);

    const std::string older = open_popup(client, "older", "Older popup");
    const std::string newer = open_popup(client, "newer", "Newer popup");
    ASSERT_FALSE(older.empty());
    ASSERT_FALSE(newer.empty());
    const std::string newest_on_top = newer + " " + older + " " + client.window + " ";
    EXPECT_EQ(settled_stacking({client.window, older, newer}), newest_on_top);

    // The player brings the older one to the front.
    if (managed())
        run({"xdotool", "windowactivate", "--sync", older});
    else
        run({"xdotool", "windowraise", older});
    const std::string older_on_top = older + " " + newer + " " + client.window + " ";
    ASSERT_EQ(settled_stacking({client.window, older, newer}), older_on_top);

    struct press {
        const char* button;
        const char* sends;
    };
    for (const press& p : {press{"Look", "look"}, press{"N", "north"}, press{"F1", "f01"}}) {
        std::vector<std::string> b = panel_row(client, "BUTTON", p.button);
        ASSERT_EQ(field(b, 6), 1) << p.button << " is not shown";
        click(client.window, field(b, 2) + field(b, 4) / 2, field(b, 3) + field(b, 5) / 2);
        ASSERT_TRUE(received(server, [&](const std::string& l) { return l == p.sends; })) << p.button;
        EXPECT_EQ(settled_stacking({client.window, older, newer}), older_on_top) << "after a click on " << p.button;
    }

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

TEST_P(floating_windows, keys_typed_after_a_click_in_a_popup_or_the_map_reach_the_input_line) {
    std::string lines;
    for (int i = 1; i <= 40; i++) lines += "Note line " + std::to_string(i) + "\n";
    std::string session = tagged("login", "Tester") + "Welcome, Tester.\n" + tagged("areaname", "Old Town") +
                          tagged("map", empty_map_text()) +
                          tagged("window_create", "notes\nNotes\n30 6\nnotes\n\n") + tagged("divert", "notes") +
                          lines + tagged("undivert", "") + "The notes are ready.\n";
    test_servers::scripted_game_server server(
        certs, {.cert = "server", .script = answer_hello(session)});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs, character_settings("<popup_display>1</popup_display>\n"
                                                     "<automap_display>1</automap_display>\n"
                                                     "<automap_docked>0</automap_docked>\n"));
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("The notes are ready.")) << client.text();
    int w = 0, h = 0;
    client_area(client, &w, &h);
    const std::string popup = open_popup(client, "notes", "Notes");
    ASSERT_FALSE(popup.empty());
    const std::string map = window_titled("Quellmoor Map");
    ASSERT_FALSE(map.empty());
    // Both open at the same place; the player moves the map aside.
    run({"xdotool", "windowmove", "--sync", map, "700", "60"});

    // Each line once, and nothing else typed reaches the server.
    auto reaches_once = [&](const std::string& line) {
        EXPECT_TRUE(received(server, [&](const std::string& l) { return l == line; })) << line;
        EXPECT_EQ(count_lines(server, line), 1) << line;
    };

    // Tab and Shift+Tab move the keys nowhere and type nothing, here and in
    // the popup and the map below.
    run({"xdotool", "windowfocus", "--sync", client.window});
    run({"xdotool", "key", "Tab", "shift+Tab"});
    type_blind("say tabbed");
    reaches_once("say tabbed");

    // A click on the popup's text keeps it there for selecting; the keys go
    // on to the input line, which keeps the focus from then on: the second
    // line tests that, typed wherever the first moved the focus.
    click_in(popup, 60, 30);
    take_keys(popup);
    say_with_a_tab("x");
    reaches_once("say x");
    if (managed()) {
        EXPECT_TRUE(eventually([&] { return active_window() == client.window; })) << "the input line has the keys";
    }
    type_blind("say again");
    reaches_once("say again");

    // The popup's title bar, which only a window manager draws.
    if (managed()) {
        int x = 0, y = 0;
        window_origin(popup, &x, &y);
        run({"xdotool", "mousemove", std::to_string(x + 40), std::to_string(y - 8)});
        run({"xdotool", "click", "1"});
        take_keys(popup);
        type_blind("say title");
        reaches_once("say title");
    }

    // A room north of the map's centre walks there; the next line typed
    // reaches the server after it.
    const int map_centre = 1 + (18 * 11 + 3) / 2;
    click_in(map, map_centre, 22 + map_centre - 30);
    ASSERT_TRUE(received(server, [](const std::string& l) { return l == "north"; }));
    take_keys(map);
    say_with_a_tab("map");
    reaches_once("say map");

    // The page keys are the popup's own: they scroll its text (it shows
    // the first lines), and the typing after them still reaches the input
    // line.
    click_in(popup, 60, 30);
    take_keys(popup);
    rgb_image top, scrolled, back;
    ASSERT_TRUE(settled_picture(popup, top, [](const rgb_image&) { return true; }));
    run({"xdotool", "key", "Next"});
    EXPECT_TRUE(settled_picture(popup, scrolled, [&](const rgb_image& shot) { return !same_text(shot, top); }))
        << "Page Down did not scroll the popup";
    run({"xdotool", "key", "Prior"});
    EXPECT_TRUE(settled_picture(popup, back, [&](const rgb_image& shot) { return same_text(shot, top); }))
        << "Page Up did not scroll the popup back";
    // Control+C is the popup's copy key, where the input line's would send
    // the server a break. The click above ended any selection: it copies
    // nothing.
    run({"xdotool", "key", "ctrl+c"});
    // A selection made there it copies again, after another program took
    // the clipboard.
    run({"xdotool", "mousemove", "--window", popup, "10", "8"});
    run({"xdotool", "mousedown", "1"});
    run({"xdotool", "mousemove", "--window", popup, "120", "40"});
    run({"xdotool", "mouseup", "1"});
    take_keys(popup);
    const std::string elsewhere = client.home + "/elsewhere.txt";
    std::ofstream(elsewhere) << "elsewhere\n";
    test_servers::child_process other_program;
    ASSERT_TRUE(other_program.start({"xclip", "-quiet", "-selection", "clipboard", elsewhere}));
    ASSERT_TRUE(eventually([] { return selection_text("clipboard") == "elsewhere\n"; }));
    run({"xdotool", "key", "ctrl+c"});
    EXPECT_TRUE(eventually([] { return selection_text("clipboard").find("line 1\n") != std::string::npos; }))
        << selection_text("clipboard");
    type_blind("say scrolled");
    reaches_once("say scrolled");
    EXPECT_EQ(count_lines(server, "\x03"), 0) << "Control+C sent a break";

    const std::vector<std::string> sent = server.lines();
    for (const std::string& l : sent)
        EXPECT_TRUE(l.find("ay") == std::string::npos || l.rfind("say ", 0) == 0) << "stray line: " << l;

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

// Xlib's Bool macro hides the test library's.
INSTANTIATE_TEST_SUITE_P(desktop, floating_windows, ::testing::Values(false, true),
                         with_and_without_window_manager::desktop);

}  // namespace
