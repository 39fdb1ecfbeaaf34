// The confirmations before leaving the game, answered from the keyboard: the
// real program of the test build, with and without a window manager,
// against the scripted TLS game server. Return presses the button that
// keeps the character safe, at every raise of a dialog; Escape cancels.
// Under a window manager each dialog's title bar shows its title whole.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;

const own_display test_display("quit dialog tests", "1280x1024x24");

// Chooses an entry of the File menu by its mnemonic, from the keyboard. A
// window manager may keep windows of its own among the menus.
void file_menu(const brindle_session& client, const std::string& key) {
    park_pointer();
    run({"xdotool", "windowfocus", "--sync", client.window});
    const std::vector<unsigned long> before = shown_menus();
    run({"xdotool", "key", "alt+f"});
    EXPECT_TRUE(eventually([&] { return shown_menus().size() > before.size(); })) << "no File menu";
    run({"xdotool", "key", key});
    EXPECT_TRUE(eventually([&] { return shown_menus() == before; })) << "the menu stays open";
}

// The lines the server received from the index on, without the keep-alive
// and the settings report, which come when they will.
std::vector<std::string> player_lines(const test_servers::scripted_game_server& server, size_t from) {
    std::vector<std::string> lines = server.lines();
    std::vector<std::string> out;
    for (size_t i = from; i < lines.size(); i++)
        if (lines[i] != "zqping" && lines[i].rfind("zqlstatus ", 0) != 0) out.push_back(lines[i]);
    return out;
}

// A dialog's title as xdotool's pattern: the titles' question marks are
// meant as they stand.
std::string title_pattern(const std::string& title) {
    std::string out;
    for (char c : title) {
        if (c == '?') out += '\\';
        out += c;
    }
    return out;
}

// Raises a dialog by the close box ("close") or by the File menu's key, and
// its window once shown; empty when it does not show.
std::string raise_dialog(const brindle_session& client, const std::string& raise, const std::string& title) {
    if (raise == "close")
        press_close_box(client.window);
    else
        file_menu(client, raise);
    return window_titled(title_pattern(title));
}

// The strip above a window's own area that its window manager's frame
// draws (the title bar, with the frame's top border), as shown on the
// screen; false without a frame.
bool title_bar(Display* display, Window window, rgb_image& strip) {
    const std::vector<long> extents = four_cardinals(display, window, "_NET_FRAME_EXTENTS");
    const Window frame = x_top_level_of(display, window);
    XWindowAttributes a;
    if (extents.size() != 4 || extents[2] <= 0 || !frame || frame == window ||
        !XGetWindowAttributes(display, frame, &a))
        return false;
    return read_screen(a.x, a.y, a.width, static_cast<int>(extents[2]), strip);
}

bool same_column(const rgb_image& a, int ax, const rgb_image& b, int bx) {
    for (int y = 0; y < a.height; y++)
        for (int c = 0; c < 3; c++)
            if (abs(a.pixels[(y * a.width + ax) * 3 + c] - b.pixels[(y * b.width + bx) * 3 + c]) > 8) return false;
    return true;
}

// The first and last columns of the centred title in a title bar, or -1 and
// -1 when it shows none: the bar's own picture runs the same down every
// column left of the title; the title's columns differ from it.
std::pair<int, int> title_columns(const rgb_image& bar) {
    const int plain = bar.width / 5;
    int first = -1, last = -1;
    for (int x = bar.width / 4; x < bar.width * 3 / 4; x++)
        if (!same_column(bar, x, bar, plain)) {
            if (first < 0) first = x;
            last = x;
        }
    return {first, last};
}

// The title as the window manager draws it when nothing cuts it: the
// columns of its text in the title bar of a window of the test's own, far
// wider than the title, while that window has the focus (as a raised
// dialog has). Empty when none could be drawn.
rgb_image title_drawn_whole(const std::string& title) {
    rgb_image text;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return text;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1000, 120, 0, 0, 0xffffff);
    XStoreName(display, window, title.c_str());
    XMapWindow(display, window);
    XSync(display, False);
    rgb_image bar, last;
    eventually([&] {
        Window focused = 0;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False),
                               0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data && count == 1)
            focused = *reinterpret_cast<const Window*>(data);
        if (data) XFree(data);
        // A bar drawn before its title is no reference: wait for the title.
        if (focused != window || !title_bar(display, window, bar) || title_columns(bar).first < 0) {
            last = rgb_image{};
            return false;
        }
        const bool settled = same_picture(bar, last);
        last = bar;
        return settled;
    }, 60s);
    XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
    if (bar.width < 1000) return text;
    const auto [first, last_column] = title_columns(bar);
    if (first < 0) return text;
    text.width = last_column - first + 1;
    text.height = bar.height;
    for (int y = 0; y < bar.height; y++)
        for (int x = first; x <= last_column; x++)
            for (int c = 0; c < 3; c++) text.pixels.push_back(bar.pixels[(y * bar.width + x) * 3 + c]);
    return text;
}

// Whether the window's title bar shows the text somewhere, column for column.
bool title_bar_shows(const std::string& window, const rgb_image& text) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    rgb_image bar;
    const bool framed = title_bar(display, std::stoul(window), bar);
    XCloseDisplay(display);
    if (!framed || bar.height != text.height) return false;
    for (int at = 0; at + text.width <= bar.width; at++) {
        int x = 0;
        while (x < text.width && same_column(text, x, bar, at + x)) x++;
        if (x == text.width) return true;
    }
    return false;
}

struct dialog_case {
    const char* raise;  // "close" for the close box, else the File menu's key
    const char* title;
    std::vector<std::string> keys;
    std::vector<std::string> sent;  // before the test's own next line
};

const std::vector<std::string> log_off = {"", "recall", "quit -f", "recall", "quit -f"};

std::vector<std::string> after_check(const std::vector<std::string>& lines) {
    std::vector<std::string> out = {"quit -check"};
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

class quit_dialogs : public with_and_without_window_manager {
protected:
    void TearDown() override { park_pointer(); }

    // Raises each case's dialog, presses its keys, then types a line of its
    // own: once that arrives, what came before it is all the dialog sent,
    // and the program still runs.
    void answer(brindle_session& client, const test_servers::scripted_game_server& server,
                const std::vector<dialog_case>& cases) {
        if (GetParam()) {
            for (const dialog_case& c : cases)
                if (!titles.count(c.title)) {
                    titles[c.title] = title_drawn_whole(c.title);
                    ASSERT_GT(titles[c.title].width, 0) << "the window manager drew no title " << c.title;
                }
            run({"xdotool", "windowfocus", "--sync", client.window});
        }
        int n = 0;
        for (const dialog_case& c : cases) {
            const std::string trace = std::string(c.title) + " by " + c.raise + ", case " + std::to_string(++n);
            SCOPED_TRACE(trace);
            const size_t mark = server.lines().size();
            const std::string title = title_pattern(c.title);
            const std::string dialog = raise_dialog(client, c.raise, c.title);
            ASSERT_FALSE(dialog.empty()) << "not shown";
            // Each raise gives the dialog the keyboard, also where no window
            // manager would; the keys wait for it, or they could reach the
            // main window first.
            ASSERT_TRUE(eventually([&] { return keyboard_window() == dialog; }))
                << "the keyboard stays with " << keyboard_window();
            // A title bar narrower than the title shows it cut ("Save and
            // L…uellmoor?").
            if (GetParam()) {
                EXPECT_TRUE(eventually([&] { return title_bar_shows(dialog, titles[c.title]); }))
                    << "the title is not shown whole";
            }
            for (const std::string& key : c.keys) run({"xdotool", "key", key});
            EXPECT_TRUE(eventually([&] { return window_titled(title, 0ms).empty(); })) << "still shown";
            const std::string own = "look " + std::to_string(n);
            client.type_line(own);
            ASSERT_TRUE(received(server, [&](const std::string& line) { return line == own; }))
                << (client.exit_status(0) == -1 ? "" : "the program ended");
            std::vector<std::string> sent = c.sent;
            sent.push_back(own);
            EXPECT_EQ(player_lines(server, mark), sent);
            ASSERT_EQ(client.exit_status(0), -1) << "the program ended";
        }
    }

    // Each title as drawn whole, by the title.
    std::map<std::string, rgb_image> titles;
};

TEST_P(quit_dialogs, return_keeps_the_character_safe_and_escape_cancels) {
    const std::string playing = tagged("login", "Tester") + "Ready.\n";
    test_servers::scripted_game_server server(
        certs, {.cert = "server",
                .script = answer_hello(playing),
                .lifetime_s = 400});
    ASSERT_GT(server.port, 0);
    const std::string creating = tagged("event", "newcreate") + "Choose a name.\n";
    test_servers::scripted_game_server newbie(
        certs, {.cert = "server",
                .script = answer_hello(creating),
                .lifetime_s = 400});
    ASSERT_GT(newbie.port, 0);
    brindle_session client(certs);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.")) << client.text();

    // Tab moves the focus off the safe button; the next raise puts it back.
    answer(client, server,
           {
               {"close", "Logoff Warning", {"Return"}, after_check(log_off)},
               {"close", "Logoff Warning", {"Escape"}, after_check({})},
               {"close", "Logoff Warning", {"Tab", "Escape"}, after_check({})},
               {"close", "Logoff Warning", {"Return"}, after_check(log_off)},
               {"q", "Save and Leave Quellmoor?", {"Return"}, log_off},
               {"q", "Save and Leave Quellmoor?", {"Escape"}, {}},
               {"d", "Disconnect Warning", {"Tab", "Escape"}, {}},
               {"d", "Disconnect Warning", {"Return"}, {"", "recall", "quit", "recall", "quit"}},
           });

    client.type_line("//disconnect");
    ASSERT_TRUE(client.shows("To log in again")) << client.text();
    client.type_line("connect " + std::to_string(newbie.port));
    ASSERT_TRUE(client.shows("Choose a name.")) << client.text();
    answer(client, newbie,
           {
               {"close", "Quit Quellmoor?", {"Return"}, {}},
               {"d", "Disconnect Warning", {"Return"}, {}},
               {"q", "Quit Quellmoor?", {"Escape"}, {}},
           });
}

// The connection drops while a dialog that logs off and saves is up (File's
// Save and Quit, or the close box's warning): its button then saves and
// quits, as the player asked, rather than doing nothing.
TEST_P(quit_dialogs, save_and_quit_after_the_connection_dropped_quits) {
    struct raise_case {
        const char* raise;
        const char* title;
    };
    for (const raise_case& c : {raise_case{"q", "Save and Leave Quellmoor?"}, raise_case{"close", "Logoff Warning"}}) {
        SCOPED_TRACE(c.title);
        const temp_dir cue_dir("cue");
        const std::string cue = cue_dir.file("drop");
        const std::string script = "[{\"expect\": 1}, {\"send\": " +
                                   json_text(tagged("login", "Tester") + "Ready.\n") + "}, {\"await_file\": " +
                                   json_text(cue) + "}, {\"close\": \"notify\"}]";
        test_servers::scripted_game_server server(certs, {.cert = "server", .script = script, .lifetime_s = 200});
        ASSERT_GT(server.port, 0);
        brindle_session client(certs);
        ASSERT_FALSE(client.window.empty()) << "no main window";
        client.type_line("connect " + std::to_string(server.port));
        ASSERT_TRUE(client.shows("Ready.")) << client.text();

        const std::string title = title_pattern(c.title);
        const std::string dialog = raise_dialog(client, c.raise, c.title);
        ASSERT_FALSE(dialog.empty()) << "not shown";
        std::ofstream(cue) << "now\n";
        ASSERT_TRUE(client.shows("Connection closed by server.")) << client.text();
        ASSERT_FALSE(window_titled(title, 0ms).empty()) << "the dialog went with the connection";
        run({"xdotool", "windowfocus", "--sync", dialog});
        ASSERT_TRUE(eventually([&] { return keyboard_window() == dialog; }))
            << "the keyboard stays with " << keyboard_window();
        run({"xdotool", "key", "Return"});
        EXPECT_EQ(client.exit_status(20000), 0) << "the program did not quit";
        EXPECT_TRUE(std::filesystem::exists(client.home + "/Library/Quellmoor/quellmoor.cfg")) << "nothing saved";
    }
}

// Xlib's Bool macro hides the test library's.
INSTANTIATE_TEST_SUITE_P(desktop, quit_dialogs, ::testing::Values(false, true),
                         with_and_without_window_manager::desktop);

}  // namespace
