// The real program of the test build on a display of its own, once under a
// window manager and once without one, as a player uses it: logged in with
// the channel window, a popup, the group and status panels, the buttons and
// the map showing, switched through the three layouts, shrunk as far as it
// goes in each and made big again. The toolkit complains on standard error
// whenever one of its widgets is given less room than it needs; no such
// complaint may appear. As small as it goes, the window still shows every
// button, tab and popup button whole.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "support/private_display.h"
#include "support/program_test.h"

#include <X11/Xutil.h>

namespace {

using namespace program_session;

own_display display("toolkit warning tests", "1280x1024x24");

// Each character keeps a layout of its own, so that every login switches the
// layout as the settings file says; the floating map of the middle one is a
// frame of its own.
struct character {
    const char* name;
    int layout;
    int automap_docked;
    int input_height;
};
// Cid's input line is the lowest there is, one text row high.
const character characters[] = {{"Ann", 1, 1, 48}, {"Bob", 2, 0, 48}, {"Cid", 0, 1, 24}};

void write_settings(const std::string& home) {
    const std::string dir = character_settings_dir(home);
    for (const character& c : characters)
        std::ofstream(dir + "/" + c.name + ".cfg")
            << "<single_config>\n<name>" << c.name << "</name>\n<current_layout>" << c.layout
            << "</current_layout>\n<automap_docked>" << c.automap_docked
            << "</automap_docked>\n<input_height>" << c.input_height
            << "</input_height>\n<channel_window_enable>1</channel_window_enable>\n"
               "<direction_button_enable>1</direction_button_enable>\n"
               "<fkey_button_display>1</fkey_button_display>\n</single_config>\n";
}

// What a login brings: every panel gets something to show.
std::string login_text(const character& c) {
    std::string members;
    for (int i = 0; i < 6; i++) members += (i ? "\n" : "") + std::string("100 100 50 80 60 60 Member") + char('A' + i);
    // Every hint button lit: the column at its tallest.
    std::string hints;
    for (int i = 1; i <= 12; i++) hints += tagged("b" + std::to_string(i), "Hint" + std::to_string(i) + "\nlook");
    return tagged("login", c.name) + tagged("skystate", "110 3 1350 10:30 pm") + tagged("icons", "10101") +
           tagged("hp", "50 100 20 40 30 60") + tagged("enemyhp", "75 wolf") + tagged("xpp", "5 900 30") +
           tagged("group", members) + tagged("areaname", "Old Town") + tagged("dirs", "on AB") + hints +
           tagged("bf2", "Cast heal") +
           tagged("window_create", "who\nWho is online\n30 6\nwho\n\n") + tagged("divert", "who") +
           "Ann\nBob\nCid\n" + tagged("undivert", "") + tagged("chdiv", "gossip") + "Bob gossips: hello\n" +
           tagged("chudiv", "") + c.name + " is here.\n";
}

// The size of a top-level window as the X server has it.
bool window_size(const std::string& window, int* w, int* h) {
    int x = 0, y = 0;
    return window_geometry(window, &x, &y, w, h);
}

// Asks for a size and waits until the window has taken one that check
// accepts and keeps it from one look to the next.
template <typename F>
bool resize_to(const std::string& window, int w, int h, F check) {
    run({"xdotool", "windowsize", window, std::to_string(w), std::to_string(h)});
    int last_w = -1, last_h = -1;
    return eventually([&] {
        int now_w = 0, now_h = 0;
        if (!window_size(window, &now_w, &now_h) || !check(now_w, now_h)) return false;
        bool settled = now_w == last_w && now_h == last_h;
        last_w = now_w;
        last_h = now_h;
        return settled;
    });
}

// The smallest size that the window's hints allow, 1 x 1 when they set none.
void least_size(const std::string& window, int* w, int* h) {
    *w = *h = 1;
    Display* x = XOpenDisplay(nullptr);
    if (!x) return;
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(x, std::stoul(window), &hints, &supplied) && (hints.flags & PMinSize)) {
        *w = std::max(1, hints.min_width);
        *h = std::max(1, hints.min_height);
    }
    XCloseDisplay(x);
}

bool overlap(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh) {
    return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

// What of the panels a player cannot see whole in the client area of w by h,
// by the test build's panel dump: a button past its edge, a lit hint button
// over a popup button, a channel tab outside the channel window or narrower
// than it was in the big window (tab_w, 0 before the tabs exist). Empty when
// nothing is.
std::string panels_cut(const brindle_session& client, int w, int h, const std::map<std::string, int>& tab_w) {
    std::string out;
    const auto rows = panel_rows(client);
    std::vector<std::string> channels;
    for (const auto& row : rows)
        if (row[0] == "CHANNELS") channels = row;
    for (const auto& row : rows) {
        if (row[0] == "BUTTON" && row.size() == 7 && field(row, 6) == 1) {
            const int x = field(row, 2), y = field(row, 3), bw = field(row, 4), bh = field(row, 5);
            if (x < 0 || y < 0 || x + bw > w || y + bh > h) out += "button " + row[1] + " cut; ";
            if (row[1].rfind("Hint", 0) != 0) continue;
            for (const auto& popup : rows)
                if (popup[0] == "POPUP" && popup.size() > 7 && field(popup, 3) == 1 &&
                    overlap(x, y, bw, bh, field(popup, 4), field(popup, 5), field(popup, 6), field(popup, 7)))
                    out += "button " + row[1] + " over popup " + popup[1] + "; ";
        }
        if (row[0] == "TAB" && row.size() > 9 && field(row, 5) == 1 && field(channels, 1) == 1) {
            const int x = field(row, 6), y = field(row, 7), tw = field(row, 8), th = field(row, 9);
            if (x < field(channels, 2) || y < field(channels, 3) || x + tw > field(channels, 2) + field(channels, 4) ||
                y + th > field(channels, 3) + field(channels, 5))
                out += "tab " + row[1] + " outside the channel window; ";
            const auto wide = tab_w.find(row[1]);
            if (wide != tab_w.end() && tw < wide->second) out += "tab " + row[1] + " narrowed; ";
        }
    }
    return out;
}

// The widths of the shown channel tabs by name.
std::map<std::string, int> tab_widths(const brindle_session& client) {
    std::map<std::string, int> out;
    for (const auto& row : panel_rows(client))
        if (row[0] == "TAB" && row.size() > 9 && field(row, 5) == 1) out[row[1]] = field(row, 8);
    return out;
}

// The line of text that holds what, or "".
std::string line_with(const std::string& text, const std::string& what) {
    size_t at = text.find(what);
    if (at == std::string::npos) return "";
    size_t start = text.rfind('\n', at);
    start = start == std::string::npos ? 0 : start + 1;
    return text.substr(start, text.find('\n', at) - start);
}

using toolkit_warnings = with_and_without_window_manager;

TEST_P(toolkit_warnings, none_through_logins_layouts_and_the_smallest_size) {
    // A server of its own for each character: the player disconnects and
    // logs in as the next one.
    std::vector<std::unique_ptr<test_servers::scripted_game_server>> servers;
    for (const character& c : characters) {
        std::string script = answer_hello(login_text(c));
        servers.push_back(std::make_unique<test_servers::scripted_game_server>(
            certs, test_servers::scripted_game_server::options{.cert = "server", .script = script, .lifetime_s = 240}));
        ASSERT_GT(servers.back()->port, 0);
    }
    brindle_session client(certs, write_settings, {}, true);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    int start_w = 0, start_h = 0;
    ASSERT_TRUE(window_size(client.window, &start_w, &start_h));

    // A player drags the window as small as it goes: a window manager holds
    // it at the size hints' minimum, and without one the program holds
    // itself there. Everything shows whole at that size.
    auto shrink_and_grow = [&](const std::string& when) {
        const std::map<std::string, int> wide_tabs = tab_widths(client);
        EXPECT_TRUE(resize_to(client.window, 1, 1,
                              [&](int w, int h) {
                                  int least_w = 1, least_h = 1;
                                  least_size(client.window, &least_w, &least_h);
                                  return w == least_w && h == least_h;
                              }))
            << when << ": the window is not held at its least size";
        std::string cut;
        EXPECT_TRUE(eventually([&] {
            int w = 0, h = 0;
            client_area(client, &w, &h);
            return (cut = panels_cut(client, w, h, wide_tabs)).empty();
        })) << when << ": " << cut;
        EXPECT_TRUE(resize_to(client.window, start_w, start_h,
                              [&](int w, int h) { return w == start_w && h == start_h; }))
            << when << ": the window did not grow back";
    };
    shrink_and_grow("before a login");
    for (size_t i = 0; i < std::size(characters); i++) {
        const character& c = characters[i];
        if (i > 0) {
            client.type_line("//disconnect");
            ASSERT_TRUE(eventually([&] { return client.title() == "Quellmoor"; }));
        }
        client.type_line("connect " + std::to_string(servers[i]->port));
        ASSERT_TRUE(client.shows(std::string(c.name) + " is here.")) << client.text();
        ASSERT_TRUE(eventually([&] { return client.title() == std::string("Quellmoor - Player ") + c.name; }));
        if (i == 0) {
            // The popup opens from the keyboard, as its own frame.
            run({"xdotool", "windowfocus", "--sync", client.window});
            run({"xdotool", "key", "ctrl+1"});
            std::string popup;
            EXPECT_TRUE(eventually([&] {
                run({"xdotool", "search", "--onlyvisible", "--name", "^Who is online$"}, &popup);
                return !popup.empty();
            })) << "no popup";
        }
        shrink_and_grow(c.name);
        // A line longer than the input line is wide wraps below its first
        // row while it is typed.
        client.type_line("say " + std::string(150, 'x'));
        ASSERT_TRUE(received(*servers[i], [](const std::string& l) { return l.rfind("say xxxx", 0) == 0; }));
    }

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
    // The whole of standard error follows when the session ends.
    std::string errors = client.errors();
    for (const char* kind : {"Gtk-CRITICAL", "Gtk-WARNING"})
        EXPECT_EQ(errors.find(kind), std::string::npos) << line_with(errors, kind);
}

INSTANTIATE_TEST_SUITE_P(desktop, toolkit_warnings, ::testing::Values(false, true),
                         with_and_without_window_manager::desktop);

}  // namespace
