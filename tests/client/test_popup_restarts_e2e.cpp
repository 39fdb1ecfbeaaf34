// A popup opened, closed and the program started again, over and over: the
// real program of the test build on a display of its own, with and without a
// window manager, against the scripted TLS game server. Every start makes the
// popups anew from the places the last run saved; each comes back as big as
// it was and where it stood, however it was closed, also after Popups /
// Reset Window Positions.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;

const own_display test_display("popup restart tests", "1280x1024x24");

// A popup's own area (the X window the program made) on the screen, as the
// X server has it: xdotool's position counts a window manager's offset twice.
struct geometry {
    int x = -1, y = -1, w = -1, h = -1;
    bool operator==(const geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const geometry& g) {
    return out << g.w << "x" << g.h << " at " << g.x << "," << g.y;
}

geometry geometry_of(const std::string& window) {
    geometry g;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return g;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes a;
    Window child = 0;
    if (XGetWindowAttributes(display, std::stoul(window), &a) &&
        XTranslateCoordinates(display, std::stoul(window), a.root, 0, 0, &g.x, &g.y, &child)) {
        g.w = a.width;
        g.h = a.height;
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return g;
}

// Where the window's frame starts: its own area less the decorations.
geometry frame_corner(const std::string& window, const geometry& g) {
    int left = 0, top = 0;
    frame_extents(window, &left, &top);
    return {g.x - left, g.y - top, g.w, g.h};
}

// Waits for the window to show as `expected`; a window manager may move a
// frame once it is on the screen, later on a busy machine.
::testing::AssertionResult shows_as(const std::string& window, const geometry& expected) {
    geometry now;
    if (eventually([&] { return (now = geometry_of(window)) == expected; }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows " << now << ", expected " << expected;
}

// The geometry of a window once it stays the same for a while; x is -1
// when it never settles.
geometry settled_geometry(const std::string& window) {
    return settled([&] { return geometry_of(window); }, 6).value_or(geometry{});
}

// The window's frame at the first-time place (48, 48); its geometry.
::testing::AssertionResult frame_at_first_place(const std::string& window, geometry& shown) {
    if (eventually([&] {
            shown = geometry_of(window);
            const geometry corner = frame_corner(window, shown);
            return corner.x == 48 && corner.y == 48;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "frame at " << frame_corner(window, shown) << ", not at 48,48";
}

enum class close_path { strip_button, control_digit, close_box };

const char* path_name(close_path path) {
    switch (path) {
    case close_path::strip_button: return "its strip button";
    case close_path::control_digit: return "Control and its digit";
    case close_path::close_box: return "its close box";
    }
    return "";
}

// One of the server's popups: name, title, and its place among Control and
// the digits (the newest strip popup is 1).
struct popup_kind {
    const char* name;
    const char* title;
    const char* key;
};

// "list" is made after "notes": the strip shows it first.
const popup_kind notes{"notes", "Notes", "ctrl+2"};
const popup_kind list{"list", "List", "ctrl+1"};

std::string session_text() {
    return tagged("login", "Tester") + tagged("window_create", "notes\nNotes\n30 6\nnotes\n\n") +
           tagged("window_create", "list\nList\n20 4\nlist\n\n") + "Ready.\n";
}

bool popup_shown(const brindle_session& client, const popup_kind& popup) {
    return field(panel_row(client, "POPUP", popup.name), 8) == 1;
}

class popup_restarts : public with_and_without_window_manager {
protected:
    void SetUp() override {
        with_and_without_window_manager::SetUp();
        if (HasFatalFailure()) return;
        server = std::make_unique<test_servers::scripted_game_server>(
            certs, test_servers::scripted_game_server::options{
                       .cert = "server",
                       .script = answer_hello(session_text()),
                       .connections = 12,
                       .lifetime_s = 550});
        ASSERT_GT(server->port, 0);
        saved = test_servers::make_temp_dir("popup-restarts");
    }
    void TearDown() override {
        park_pointer();
        client.reset();
        if (!saved.empty()) test_servers::remove_tree(saved);
    }

    // Starts the program on the settings the last run left (in a fresh home
    // the first time) and logs in; false when it does not get that far.
    bool start(bool first) {
        client.reset();
        client = first ? std::make_unique<brindle_session>(certs)
                       : std::make_unique<brindle_session>(certs, settings_from(saved + "/Quellmoor"));
        if (client->window.empty()) return false;
        return connect();
    }
    bool connect() {
        client->type_line("connect " + std::to_string(server->port));
        if (!client->shows("Ready.")) return false;
        int w = 0, h = 0;
        client_area(*client, &w, &h);
        return eventually([&] {
            return panel_row(*client, "POPUP", notes.name).size() == 10u &&
                   panel_row(*client, "POPUP", list.name).size() == 10u;
        });
    }

    // Quits with "//quit" (or SIGTERM, as a desktop's log-out does) and keeps
    // the settings folder for the next start.
    bool quit(bool by_signal = false) {
        if (by_signal)
            client->program.send_signal(SIGTERM);
        else
            client->type_line("//quit");
        if (client->exit_status(20000) != 0) return false;
        test_servers::remove_tree(saved + "/Quellmoor");
        std::filesystem::copy(client->home + "/Library/Quellmoor", saved + "/Quellmoor",
                              std::filesystem::copy_options::recursive);
        client.reset();
        return true;
    }

    std::string open(const popup_kind& popup) { return open_popup(*client, popup.name, popup.title); }

    // The first run: "notes" opens at the first-time place and is left
    // there, "list" is moved by the player; how each then shows.
    void open_first_time(std::string& notes_window, geometry& notes_first, std::string& list_window,
                         geometry& list_left) {
        notes_window = open(notes);
        ASSERT_FALSE(notes_window.empty());
        ASSERT_TRUE(frame_at_first_place(notes_window, notes_first));
        list_window = open(list);
        ASSERT_FALSE(list_window.empty());
        run({"xdotool", "windowmove", "--sync", list_window, "530", "410"});
        list_left = settled_geometry(list_window);
        ASSERT_NE(list_left.x, -1);
    }
    // Both opened again, each as the first run left it.
    void open_again(std::string& notes_window, const geometry& notes_first, std::string& list_window,
                    const geometry& list_left) {
        notes_window = open(notes);
        ASSERT_FALSE(notes_window.empty());
        EXPECT_TRUE(shows_as(notes_window, notes_first)) << "the popup never moved";
        list_window = open(list);
        ASSERT_FALSE(list_window.empty());
        EXPECT_TRUE(shows_as(list_window, list_left)) << "the popup the player moved";
    }

    bool close(const popup_kind& popup, const std::string& window, close_path path) {
        switch (path) {
        case close_path::strip_button: {
            // Off the middle, where opening clicked: a second press there
            // within the double-click time comes as a double click, which a
            // button takes as no press.
            const std::vector<std::string> button = panel_row(*client, "POPUP", popup.name);
            click(client->window, field(button, 4) + field(button, 6) / 4, field(button, 5) + field(button, 7) / 4);
            break;
        }
        case close_path::control_digit:
            run({"xdotool", "windowfocus", "--sync", client->window});
            run({"xdotool", "key", popup.key});
            break;
        case close_path::close_box: press_close_box(window); break;
        }
        return eventually([&] { return !popup_shown(*client, popup); }) &&
               eventually([&] { return window_titled(popup.title, 0ms).empty(); });
    }

    // Popups / Reset Window Positions from the keyboard: the Popups menu is
    // reached from Help leftwards, and the reset is the entry after the two
    // popups' (the keys pass the separator over).
    void reset_window_positions() {
        park_pointer();
        run({"xdotool", "windowfocus", "--sync", client->window});
        // A window manager may show a window of its own that passes for one.
        const std::vector<unsigned long> no_menus = shown_menus();
        for (const char* key : {"alt+h", "Left", "Left", "Left"}) {
            const std::vector<unsigned long> before = shown_menus();
            run({"xdotool", "key", key});
            EXPECT_TRUE(eventually([&] {
                const std::vector<unsigned long> now = shown_menus();
                return !now.empty() && now != before;
            })) << "no menu after " << key;
        }
        for (const char* key : {"Down", "Down", "Return"}) run({"xdotool", "key", key});
        EXPECT_TRUE(eventually([&] { return shown_menus() == no_menus; })) << "the menus stay open";
    }

    std::unique_ptr<test_servers::scripted_game_server> server;
    std::unique_ptr<brindle_session> client;
    std::string saved;
};

// A never-moved popup stays at the first-time place with its first size; a
// popup the player moved stays where it was left. Each is closed another
// way before every quit, and a reconnect makes them anew in between.
TEST_P(popup_restarts, a_closed_popup_comes_back_as_it_was_at_every_restart) {
    ASSERT_TRUE(start(true));
    std::string notes_window, list_window;
    geometry notes_first, list_left;
    ASSERT_NO_FATAL_FAILURE(open_first_time(notes_window, notes_first, list_window, list_left));
    ASSERT_TRUE(close(notes, notes_window, close_path::strip_button));
    ASSERT_TRUE(close(list, list_window, close_path::strip_button));
    ASSERT_TRUE(quit());

    for (close_path path : {close_path::control_digit, close_path::close_box, close_path::strip_button}) {
        SCOPED_TRACE(std::string("closed before the last quit by ") + path_name(path));
        for (int reconnect = 0; reconnect < (path == close_path::close_box ? 2 : 1); reconnect++) {
            SCOPED_TRACE(reconnect ? "after a reconnect" : "after a restart");
            if (reconnect) {
                client->type_line("//disconnect");
                ASSERT_TRUE(eventually([&] { return panel_row(*client, "POPUP", notes.name).empty(); }));
                ASSERT_TRUE(connect());
            } else {
                ASSERT_TRUE(start(false));
            }
            ASSERT_NO_FATAL_FAILURE(open_again(notes_window, notes_first, list_window, list_left));
            ASSERT_TRUE(close(notes, notes_window, path));
            ASSERT_TRUE(close(list, list_window, path));
        }
        ASSERT_TRUE(quit());
    }
}

// Popups left open at quit come back open where they stood, as big as they
// were, at every restart.
TEST_P(popup_restarts, a_popup_left_open_comes_back_as_it_was_at_every_restart) {
    ASSERT_TRUE(start(true));
    std::string notes_window, list_window;
    geometry notes_first, list_left;
    ASSERT_NO_FATAL_FAILURE(open_first_time(notes_window, notes_first, list_window, list_left));
    ASSERT_TRUE(quit());

    for (int restart = 1; restart <= 3; restart++) {
        SCOPED_TRACE("restart " + std::to_string(restart));
        ASSERT_TRUE(start(false));
        ASSERT_NO_FATAL_FAILURE(open_again(notes_window, notes_first, list_window, list_left));
        ASSERT_TRUE(quit());
    }
}

// Reset Window Positions puts every popup, open or closed, at the first-time
// place at the size of its text, and so they come back after a restart.
TEST_P(popup_restarts, reset_popups_come_back_at_their_text_size_after_a_restart) {
    ASSERT_TRUE(start(true));
    std::string notes_window = open(notes);
    ASSERT_FALSE(notes_window.empty());
    geometry notes_first;
    ASSERT_TRUE(frame_at_first_place(notes_window, notes_first));
    std::string list_window = open(list);
    ASSERT_FALSE(list_window.empty());
    geometry list_first;
    ASSERT_TRUE(frame_at_first_place(list_window, list_first));

    // The player makes both bigger, moves them and closes one.
    run({"xdotool", "windowsize", "--sync", notes_window, "400", "250"});
    run({"xdotool", "windowmove", "--sync", notes_window, "500", "400"});
    run({"xdotool", "windowsize", "--sync", list_window, "300", "200"});
    run({"xdotool", "windowmove", "--sync", list_window, "600", "500"});
    ASSERT_TRUE(eventually([&] { return geometry_of(notes_window).w == 400 && geometry_of(list_window).w == 300; }))
        << geometry_of(notes_window) << "; " << geometry_of(list_window);
    ASSERT_TRUE(close(list, list_window, close_path::strip_button));

    reset_window_positions();
    EXPECT_TRUE(shows_as(notes_window, notes_first)) << "the open popup, reset";
    ASSERT_TRUE(quit());

    ASSERT_TRUE(start(false));
    notes_window = open(notes);
    ASSERT_FALSE(notes_window.empty());
    EXPECT_TRUE(shows_as(notes_window, notes_first)) << "the popup open at the reset";
    list_window = open(list);
    ASSERT_FALSE(list_window.empty());
    EXPECT_TRUE(shows_as(list_window, list_first)) << "the popup closed at the reset";
    ASSERT_TRUE(quit());
}

// A popup minimised at quit comes back as big as it was and where it stood.
// openbox minimises the main window with it, so the desktop's log-out ends
// the program.
TEST_P(popup_restarts, a_popup_minimised_at_quit_comes_back_as_it_was) {
    if (!GetParam()) GTEST_SKIP() << "without a window manager nothing minimises a window";
    ASSERT_TRUE(start(true));
    std::string notes_window = open(notes);
    ASSERT_FALSE(notes_window.empty());
    run({"xdotool", "windowsize", "--sync", notes_window, "400", "250"});
    run({"xdotool", "windowmove", "--sync", notes_window, "500", "400"});
    ASSERT_TRUE(eventually([&] { return geometry_of(notes_window).w == 400; })) << geometry_of(notes_window);
    const geometry left = settled_geometry(notes_window);
    ASSERT_NE(left.x, -1);
    run({"xdotool", "windowminimize", "--sync", notes_window});
    ASSERT_TRUE(quit(true));

    ASSERT_TRUE(start(false));
    notes_window = open(notes);
    ASSERT_FALSE(notes_window.empty());
    EXPECT_TRUE(shows_as(notes_window, left));
    ASSERT_TRUE(quit());
}

INSTANTIATE_TEST_SUITE_P(desktop, popup_restarts, ::testing::Values(false, true),
                         with_and_without_window_manager::desktop);

}  // namespace
