// The popups and the floating map as a player meets them: the real program
// of the test build on a display of its own, with and without a window
// manager, driven with xdotool against the scripted TLS game server.

#include <gtest/gtest.h>

#include "support/private_display.h"
#include "support/program_session.h"

namespace {

using namespace program_session;

own_display display("floating window tests", "1280x1024x24");

// The character's settings file, written into the fresh home before start.
std::function<void(const std::string&)> character_settings(const std::string& settings) {
    return [settings](const std::string& home) {
        std::string dir = home + "/Library";
        mkdir(dir.c_str(), 0700);
        dir += "/Quellmoor";
        mkdir(dir.c_str(), 0700);
        dir += "/char_configs";
        mkdir(dir.c_str(), 0700);
        std::ofstream(dir + "/Tester.cfg") << "<single_config>\n<name>Tester</name>\n" << settings
                                           << "</single_config>\n";
    };
}

std::string first_window(const std::string& title) {
    std::string ids;
    eventually([&] {
        run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, &ids);
        return !ids.empty();
    }, 10s);
    return ids.substr(0, ids.find('\n'));
}

class floating_windows : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        test_servers::ignore_sigpipe();
        ASSERT_TRUE(certs.ok);
        if (GetParam()) {
            manager = std::make_unique<window_manager>();
            ASSERT_TRUE(manager->running()) << "openbox did not take the display";
        }
    }
    void TearDown() override { park_pointer(); }

    bool managed() const { return GetParam(); }

    test_servers::test_certificates certs;
    std::unique_ptr<window_manager> manager;
};

std::string open_popup(const brindle_session& client, const std::string& name, const std::string& title) {
    std::vector<std::string> button;
    eventually([&] {
        button = panel_row(client, "POPUP", name);
        return field(button, 3) == 1;
    });
    click(client.window, field(button, 4) + field(button, 6) / 2, field(button, 5) + field(button, 7) / 2);
    eventually([&] { return field(panel_row(client, "POPUP", name), 8) == 1; }, 10s);
    return first_window(title);
}

// The stacking of the windows, top first, once it stays the same for a
// while: the window manager restacks after the client asked.
std::string settled_stacking(const std::vector<std::string>& windows) {
    auto stacking = [&] {
        std::vector<std::string> order = windows;
        std::stable_sort(order.begin(), order.end(),
                         [](const std::string& a, const std::string& b) { return stacked_above(a, b); });
        std::string text;
        for (const std::string& w : order) text += w + " ";
        return text;
    };
    std::string last;
    int same = 0;
    eventually([&] {
        std::string now = stacking();
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= 10;
    });
    return last;
}

TEST_P(floating_windows, a_click_on_a_panel_keeps_the_order_the_player_gave_the_popups) {
    std::string session = tagged("login", "Tester") + "Welcome, Tester.\n" +
                          tagged("config", "direction_buttons enable") + tagged("config", "fkey_buttons enable") +
                          tagged("dirs", "on AB") + tagged("b1", "Look\nlook") + tagged("bf1", "Heal") +
                          tagged("window_create", "older\nOlder popup\n30 6\nolder\n\n") +
                          tagged("window_create", "newer\nNewer popup\n30 6\nnewer\n\n") + "The popups are here.\n";
    test_servers::scripted_game_server server(
        certs, {.cert = "server", .script = "[{\"expect\": 1}, {\"send\": " + json_text(session) + "}]"});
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

// Xlib's Bool macro hides the test library's.
INSTANTIATE_TEST_SUITE_P(desktop, floating_windows, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("under_openbox") : std::string("without_manager");
                         });

}  // namespace
