// Where the floating windows stand after a restart or a reconnect: the real
// program of the test build on a display of its own, with and without a
// window manager, against the scripted TLS game server.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

#include "support/private_display.h"
#include "support/program_test.h"
#include "support/screen_areas.h"

namespace {

using namespace program_session;

const own_display test_display("window place tests", "1280x1024x24");

// The settings a player leaves behind, the character used last, with the
// map docked (as it is at first) or floated ("Docked Map" off).
void map_settings(const std::string& home, bool docked) {
    playing("Tester", std::string(docked ? "" : "<popup_display>1</popup_display>\n") +
                          "<automap_display>1</automap_display>\n<automap_docked>" + (docked ? "1" : "0") +
                          "</automap_docked>\n")(home);
}
void floated_map_settings(const std::string& home) { map_settings(home, false); }
void docked_map_settings(const std::string& home) { map_settings(home, true); }

// Whether window a stands above window b once the stacking has stayed the
// same for a while: a window manager restacks after the program asked. A
// stacking that never settles is not above.
bool settled_above(const std::string& a, const std::string& b) {
    return settled([&] { return stacked_above(a, b); }, 10).value_or(false);
}

struct place {
    int x = 0, y = 0;
    bool operator==(const place&) const = default;
};
std::ostream& operator<<(std::ostream& out, const place& p) { return out << p.x << "," << p.y; }

// Where a window's own area starts on the screen.
place screen_origin(const std::string& window) {
    place p;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return p;
    Window child = 0;
    XTranslateCoordinates(display, std::stoul(window), DefaultRootWindow(display), 0, 0, &p.x, &p.y, &child);
    XCloseDisplay(display);
    return p;
}

// The window's place once it stays the same for a while; nothing when it
// keeps moving.
std::optional<place> settled_origin(const std::string& window) {
    return settled([&] { return screen_origin(window); }, 6);
}

// A check built on a look that never settles fails: it is never given one
// of the look's passing moments.
TEST(settled_look, gives_nothing_when_the_look_never_settles) {
    int looks = 0;
    const std::optional<int> never = settled([&] { return ++looks; }, 3, 1s);
    EXPECT_NE(never, looks) << "the last look was given";
    EXPECT_EQ(settled([] { return 7; }, 3, 1s), 7);
}

// Whether the window comes to stand where it was left: to the pixel without
// a window manager, within its decorations' offset under one. A frame may
// first show elsewhere and be moved once it is on the screen, later on a
// busy machine: this waits for the place rather than for stillness.
::testing::AssertionResult stands_at(const std::string& window, const place& left) {
    place now;
    if (eventually([&] {
            now = screen_origin(window);
            return within_frame_offset(window, now.x, now.y, left.x, left.y);
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << now.x << "," << now.y << ", left at " << left.x << "," << left.y;
}

class window_places : public with_and_without_window_manager {
protected:
    void TearDown() override { park_pointer(); }
};

TEST_P(window_places, a_map_floated_before_a_restart_stands_above_the_main_window) {
    const std::string session = tagged("login", "Tester") + "Welcome, Tester.\n" + tagged("areaname", "Old Town") +
                                tagged("map", empty_map_text()) + "The map is here.\n";
    test_servers::scripted_game_server server(
        certs, {.cert = "server", .script = answer_hello(session)});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs, floated_map_settings);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    const std::string map = window_titled("Quellmoor Map");
    ASSERT_FALSE(map.empty()) << "the floating map is not shown";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("The map is here.")) << client.text();
    int w = 0, h = 0;
    client_area(client, &w, &h);
    EXPECT_TRUE(settled_above(map, client.window)) << "after login";

    const std::vector<std::string> view = panel_row(client, "MAINVIEW", "");
    click(client.window, field(view, 1) + field(view, 3) / 2, field(view, 2) + field(view, 4) / 2);
    EXPECT_TRUE(settled_above(map, client.window)) << "after a click in the main text";
    const std::vector<std::string> input = panel_row(client, "INPUT", "");
    ASSERT_EQ(input.size(), 5u);
    click(client.window, field(input, 1) + field(input, 3) / 2, field(input, 2) + field(input, 4) / 2);
    EXPECT_TRUE(settled_above(map, client.window)) << "after a click in the input line";

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

// The player's places come back from the settings after a reconnect and a
// restart, and from the window system while the program runs.
TEST_P(window_places, popups_and_the_map_come_back_where_the_player_left_them) {
    const std::string session =
        tagged("login", "Tester") + tagged("window_create", "notes\nNotes\n30 6\nnotes\n\n") + "Ready.\n";
    test_servers::scripted_game_server server(
        certs, {.cert = "server",
                .script = answer_hello(session),
                .connections = 3,
                .lifetime_s = 400});
    ASSERT_GT(server.port, 0);
    auto first = std::make_unique<brindle_session>(certs, floated_map_settings);
    ASSERT_FALSE(first->window.empty()) << "no main window";
    first->type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(first->shows("Ready.")) << first->text();
    int w = 0, h = 0;
    client_area(*first, &w, &h);
    std::string popup = open_popup(*first, "notes", "Notes");
    ASSERT_FALSE(popup.empty());
    const std::string map = window_titled("Quellmoor Map");
    ASSERT_FALSE(map.empty());

    run({"xdotool", "windowmove", "--sync", popup, "530", "410"});
    run({"xdotool", "windowmove", "--sync", map, "760", "330"});
    const std::optional<place> popup_left = settled_origin(popup);
    const std::optional<place> map_left = settled_origin(map);
    ASSERT_TRUE(popup_left) << "the popup keeps moving";
    ASSERT_TRUE(map_left) << "the map keeps moving";

    // The map switched off and on again (Control+M) opens where it was.
    auto key = [&](const char* keys) {
        run({"xdotool", "windowfocus", "--sync", first->window});
        run({"xdotool", "key", keys});
    };
    key("ctrl+m");
    ASSERT_TRUE(eventually([] { return window_titled("Quellmoor Map", 0ms).empty(); })) << "the map stays";
    key("ctrl+m");
    ASSERT_TRUE(eventually([] { return !window_titled("Quellmoor Map", 0ms).empty(); }))
        << "the map does not come back";
    EXPECT_TRUE(stands_at(map, *map_left)) << "the map, switched off and on";

    // A reconnect makes the popup anew from the saved place.
    first->type_line("//disconnect");
    ASSERT_TRUE(eventually([&] { return panel_row(*first, "POPUP", "notes").empty(); })) << "still connected";
    first->type_line("connect " + std::to_string(server.port));
    popup = open_popup(*first, "notes", "Notes");
    ASSERT_FALSE(popup.empty());
    EXPECT_TRUE(stands_at(popup, *popup_left)) << "the popup, after a reconnect";

    // Quitting saves the place with the character's settings; the next start
    // reads them.
    first->type_line("//quit");
    ASSERT_EQ(first->exit_status(20000), 0);
    const std::string settings = first->home + "/Library/Quellmoor";
    brindle_session second(certs, settings_from(settings));
    first.reset();
    ASSERT_FALSE(second.window.empty()) << "no main window after the restart";
    second.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(second.shows("Ready.")) << second.text();
    client_area(second, &w, &h);
    popup = open_popup(second, "notes", "Notes");
    ASSERT_FALSE(popup.empty());
    EXPECT_TRUE(stands_at(popup, *popup_left)) << "the popup, after a restart";

    second.type_line("//quit");
    EXPECT_EQ(second.exit_status(20000), 0);
}

// Maps / Docked Map from the keyboard, as a player floats the map: the menu
// opens with its first item selected, and the separator is passed over. A
// window manager may show windows of its own that pass for menus.
void undock_the_map(brindle_session& client) {
    park_pointer();
    run({"xdotool", "windowfocus", "--sync", client.window});
    const std::vector<unsigned long> before = shown_menus();
    run({"xdotool", "key", "alt+m"});
    ASSERT_TRUE(eventually([&] { return shown_menus() != before; })) << "no Maps menu";
    for (const char* key : {"Down", "Down", "Return"}) run({"xdotool", "key", key});
    ASSERT_TRUE(eventually([&] { return shown_menus() == before; })) << "the menu stays open";
}

// Where the first undock put the map, the map stands at the next start
// (its place is not kept: it is placed anew, as an undock places it), on
// the screen.
TEST_P(window_places, after_a_restart_the_floating_map_stands_where_an_undock_puts_it) {
    auto first = std::make_unique<brindle_session>(certs, docked_map_settings);
    ASSERT_FALSE(first->window.empty()) << "no main window";
    ASSERT_TRUE(window_titled("Quellmoor Map", 0ms).empty()) << "the map floats before the undock";
    undock_the_map(*first);
    std::string map = window_titled("Quellmoor Map");
    ASSERT_FALSE(map.empty()) << "the undocked map is not shown";
    const std::optional<place> undocked = settled_origin(map);
    ASSERT_TRUE(undocked) << "the undocked map keeps moving";
    first->type_line("//quit");
    ASSERT_EQ(first->exit_status(20000), 0);

    // A window manager places the main window before or after the program
    // places the map beside it, as the two happen to run. Held still until
    // the program's ticks have begun (its view file is written), the
    // manager always places it after, so the map's first place is always
    // one that the main window's first mapping has to correct.
    std::mutex started_lock;
    std::string view;
    const auto copy_settings = settings_from(first->home + "/Library/Quellmoor");
    auto prepare = [&](const std::string& home) {
        copy_settings(home);
        const std::lock_guard<std::mutex> lock(started_lock);
        view = home + "/view.txt";
    };
    std::thread release;
    if (manager) {
        ASSERT_TRUE(manager->hold());
        release = std::thread([&] {
            eventually([&] {
                const std::lock_guard<std::mutex> lock(started_lock);
                return !view.empty() && std::filesystem::exists(view);
            }, 60s);
            manager->resume();
        });
    }
    brindle_session second(certs, prepare);
    if (release.joinable()) release.join();
    first.reset();
    ASSERT_FALSE(second.window.empty()) << "no main window after the restart";
    map = window_titled("Quellmoor Map");
    ASSERT_FALSE(map.empty()) << "the map does not float after the restart";
    EXPECT_TRUE(stands_at(map, *undocked)) << "the map after a restart";
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(window_geometry(map, &x, &y, &w, &h));
    EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= 1280 && y + h <= 1024) << x << "," << y << " " << w << "x" << h;

    second.type_line("//quit");
    EXPECT_EQ(second.exit_status(20000), 0);
}

// Whether a top-level window is on the screen (a minimised one is not).
bool viewable(const std::string& window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XWindowAttributes a;
    const bool shown = XGetWindowAttributes(display, std::stoul(window), &a) && a.map_state == IsViewable;
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return shown;
}

// Minimised and brought back as a taskbar or Alt+Tab does, the main window
// comes back where the player left it, wherever that is, and an open popup
// with it.
TEST_P(window_places, minimised_and_restored_the_windows_keep_their_places) {
    if (!GetParam()) GTEST_SKIP() << "without a window manager nothing minimises a window";
    test_servers::scripted_game_server server(
        certs, {.cert = "server",
                .script = answer_hello(tagged("login", "Tester") +
                                       tagged("window_create", "notes\nNotes\n30 6\nnotes\n\n") + "Ready.\n"),
                .lifetime_s = 400});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.")) << client.text();
    int w = 0, h = 0;
    client_area(client, &w, &h);
    const std::string popup = open_popup(client, "notes", "Notes");
    ASSERT_FALSE(popup.empty());
    run({"xdotool", "windowmove", "--sync", popup, "49", "68"});
    const std::optional<place> popup_left = settled_origin(popup);
    ASSERT_TRUE(popup_left) << "the popup keeps moving";

    for (const place& asked : {place{148, 155}, place{1, 189}, place{201, 170}}) {
        SCOPED_TRACE(std::to_string(asked.x) + "," + std::to_string(asked.y));
        run({"xdotool", "windowmove", "--sync", client.window, std::to_string(asked.x), std::to_string(asked.y)});
        const std::optional<place> left = settled_origin(client.window);
        ASSERT_TRUE(left) << "the main window keeps moving";
        run({"xdotool", "windowminimize", "--sync", client.window});
        ASSERT_TRUE(eventually([&] { return !viewable(client.window); })) << "not minimised";
        run({"xdotool", "windowactivate", "--sync", client.window});
        ASSERT_TRUE(eventually([&] { return viewable(client.window) && viewable(popup); }))
            << "not brought back";
        EXPECT_EQ(settled_origin(client.window), left) << "the main window";
        EXPECT_EQ(settled_origin(popup), popup_left) << "the popup";
    }

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

// Where the character's file says the popup stands: the corner Move takes.
std::optional<place> saved_popup_place(const std::string& home, const std::string& name) {
    std::string saved;
    for (char c : read_file(character_settings_dir(home) + "/Tester.cfg"))
        if (c != ' ' && c != '\n') saved += c;
    std::smatch m;
    if (!std::regex_search(saved, m, std::regex("<name>" + name + "</name><x>(-?[0-9]+)</x><y>(-?[0-9]+)</y>")))
        return std::nullopt;
    return place{std::stoi(m[1]), std::stoi(m[2])};
}

// A popup minimised as the program sees it: another program takes it off the
// screen. Under openbox the manager does (and takes the main window with it,
// as the popup belongs to it); without a manager the test plays its part.
// Whether it went off the screen.
bool minimise_popup(const std::string& popup, bool manager) {
    if (manager)
        run({"xdotool", "windowminimize", "--sync", popup});
    else
        run({"xdotool", "windowunmap", "--sync", popup});
    return eventually([&] { return !viewable(popup); });
}

// A session with one popup, opened and moved by the player: its window and
// where it stands, with its decorations. why() says what did not come.
struct moved_popup_session {
    test_servers::scripted_game_server server;
    brindle_session client;
    std::string popup;
    screen_rect left;

    explicit moved_popup_session(const test_servers::test_certificates& certs)
        : server(certs, {.cert = "server",
                         .script = answer_hello(tagged("login", "Tester") +
                                                tagged("window_create", "notes\nNotes\n30 6\nnotes\n\n") +
                                                "Ready.\n"),
                         .lifetime_s = 300}),
          client(certs) {
        if (server.port <= 0 || client.window.empty()) return;
        client.type_line("connect " + std::to_string(server.port));
        if (!client.shows("Ready.")) return;
        int w = 0, h = 0;
        client_area(client, &w, &h);
        popup = open_popup(client, "notes", "Notes");
        if (popup.empty()) return;
        run({"xdotool", "windowmove", "--sync", popup, "530", "410"});
        if (std::optional<screen_rect> settled_left = settled([&] { return geometry_of(popup).outer; }, 6))
            left = *settled_left;
    }
    std::string why() const {
        if (server.port <= 0) return "no server";
        if (client.window.empty()) return "no main window";
        if (popup.empty()) return "the popup does not open: " + client.text();
        if (left.x < 0) return "the popup keeps moving";
        return "";
    }
};

// A popup minimised on its own comes back where it stood by its key (which
// closed it, and a second press showed it elsewhere); closed and opened
// again, it stands there too, and that place is saved. Openbox minimises
// the main window with the popup, and the player brings both back from the
// taskbar.
TEST_P(window_places, a_minimised_popup_comes_back_where_it_stood) {
    moved_popup_session session(certs);
    ASSERT_EQ(session.why(), "");
    brindle_session& client = session.client;
    const std::string& popup = session.popup;
    const screen_rect& left = session.left;
    auto key = [&] {
        run({"xdotool", "windowfocus", "--sync", client.window});
        run({"xdotool", "key", "ctrl+1"});
    };
    auto stands_as_left = [&](const char* when) {
        screen_rect now;
        EXPECT_TRUE(eventually([&] {
            return viewable(popup) && (now = geometry_of(popup).outer) == left;
        })) << when << ": " << now << ", left " << left;
    };
    auto minimise_and_bring_back = [&] {
        ASSERT_TRUE(minimise_popup(popup, GetParam())) << "not minimised";
        if (GetParam())
            run({"xdotool", "windowactivate", "--sync", client.window});
        else
            key();
        stands_as_left("brought back");
        EXPECT_TRUE(eventually([&] { return field(panel_row(client, "POPUP", "notes"), 2) == 1; }))
            << "the button is not down";
    };

    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        minimise_and_bring_back();
        key();
        ASSERT_TRUE(eventually([&] { return field(panel_row(client, "POPUP", "notes"), 8) == 0; })) << "not closed";
        key();
        stands_as_left("closed and opened again");
    }

    client.type_line("//quit");
    ASSERT_EQ(client.exit_status(20000), 0);
    EXPECT_EQ(saved_popup_place(client.home, "notes"), (place{left.x, left.y}));
}

// A popup still minimised when the desktop ends the session keeps the place
// it stood at in the character's file.
TEST_P(window_places, a_popup_minimised_at_a_log_out_keeps_its_place) {
    moved_popup_session session(certs);
    ASSERT_EQ(session.why(), "");

    ASSERT_TRUE(minimise_popup(session.popup, GetParam())) << "not minimised";
    session.client.program.send_signal(SIGTERM);
    ASSERT_EQ(session.client.exit_status(20000), 0);
    const std::optional<place> saved = saved_popup_place(session.client.home, "notes");
    ASSERT_TRUE(saved) << "no place saved";
    EXPECT_EQ(*saved, (place{session.left.x, session.left.y}));
}

// An undocked map minimised with the main window comes back as large as it
// was and where it stood, and so after it is switched off and on.
TEST_P(window_places, an_undocked_map_keeps_its_size_and_place_through_a_minimise) {
    if (!GetParam()) GTEST_SKIP() << "without a window manager nothing minimises a window";
    brindle_session client(certs, docked_map_settings);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    undock_the_map(client);
    const std::string map = window_titled("Quellmoor Map");
    ASSERT_FALSE(map.empty()) << "the undocked map is not shown";
    run({"xdotool", "windowmove", "--sync", map, "700", "300"});
    const std::optional<screen_rect> left = settled([&] { return geometry_of(map).client; }, 6);
    ASSERT_TRUE(left) << "the map keeps moving";
    ASSERT_GT(left->w, 100);
    ASSERT_GT(left->h, 100);

    run({"xdotool", "windowminimize", "--sync", client.window});
    ASSERT_TRUE(eventually([&] { return !viewable(client.window); })) << "not minimised";
    run({"xdotool", "windowactivate", "--sync", client.window});
    ASSERT_TRUE(eventually([&] { return viewable(client.window) && viewable(map); })) << "not brought back";
    EXPECT_EQ(settled([&] { return geometry_of(map).client; }, 6), left) << "after the minimise";

    for (int i = 0; i < 2; i++) {
        run({"xdotool", "windowfocus", "--sync", client.window});
        run({"xdotool", "key", "ctrl+m"});
        ASSERT_TRUE(eventually([&] { return viewable(map) == (i == 1); })) << "Control+M";
    }
    EXPECT_EQ(settled([&] { return geometry_of(map).client; }, 6), left) << "switched off and on";

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

// The main window destroyed by another program (as some desktops do with a
// window that seems stuck) is closed as its close box closes it: while a
// character plays the Logoff Warning asks, and the window shows again where
// it stood and as large as it was.
TEST_P(window_places, the_main_window_destroyed_from_outside_comes_back_where_it_stood) {
    test_servers::scripted_game_server server(
        certs, {.cert = "server", .script = answer_hello(tagged("login", "Tester") + "Ready.\n"), .lifetime_s = 300});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.")) << client.text();
    ASSERT_TRUE(eventually([&] { return client.title() == "Quellmoor - Player Tester"; })) << client.title();
    run({"xdotool", "windowmove", "--sync", client.window, "170", "140"});
    const std::optional<screen_rect> left = settled([&] { return geometry_of(client.window).client; }, 6);
    ASSERT_TRUE(left) << "the main window keeps moving";

    const std::string old = client.window;
    run({"xdotool", "windowclose", client.window});
    ASSERT_FALSE(window_titled("Logoff Warning").empty()) << "no Logoff Warning";
    std::string again;
    ASSERT_TRUE(eventually([&] {
        again = window_titled("Quellmoor - Player Tester", 0ms);
        return !again.empty() && again != old;
    })) << "the main window does not show again";
    screen_rect now;
    EXPECT_TRUE(eventually([&] {
        now = geometry_of(again).client;
        return now.w == left->w && now.h == left->h && within_frame_offset(again, now.x, now.y, left->x, left->y);
    })) << "shows again at " << now << ", left at " << *left;

    client.window = again;
    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

// Xlib's Bool macro hides the test library's.
INSTANTIATE_TEST_SUITE_P(desktop, window_places, ::testing::Values(false, true),
                         with_and_without_window_manager::desktop);

}  // namespace
