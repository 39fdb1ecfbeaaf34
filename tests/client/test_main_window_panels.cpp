#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>

#include "client/game_connection_link.h"
#include "client/main_tick.h"
#include "client/panels_link.h"
#include "fixtures/test_servers.h"
#include "main_window_fixture.h"
#include "panels/command_buttons.h"
#include "panels/direction_buttons.h"
#include "panels/fkey_buttons.h"
#include "panels/group_display.h"
#include "panels/status_bar.h"
#include "panels/status_display.h"
#include "support/window_testing.h"
#include "automap/automap_frame.h"
#include "client/quit_dialogs.h"
#include "config/menu_ids.h"
#include "text/input_window.h"
#include "text/popup_button.h"
#include "text/popup_manager.h"

namespace {

// A press of the left button on a panel button, as the player clicks it;
// ticks 0 handles only the button's own event, so no main tick runs.
void click(wxWindow* w, int ticks = 1) {
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(w);
    down.SetLeftDown(true);
    w->GetEventHandler()->ProcessEvent(down);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(up);
    if (ticks)
        pump_for(50);
    else
        wxTheApp->ProcessPendingEvents();
}

// Where the X server stacks a shown top-level window: 0 at the bottom, -1
// when it shows none of that title.
int stack_place(const std::string& title) {
    std::vector<std::string> titles = shown_top_level_titles();
    for (size_t i = 0; i < titles.size(); i++)
        if (titles[i] == title) return static_cast<int>(i);
    return -1;
}

// Whether the window titled over is shown above the one titled under once
// the last focus hand-over is done: the tick after it repeats the hand-over,
// and one more turn of the event loop sends what that asked of the X server.
bool stacked_above(const std::string& over, const std::string& under) {
    if (!pump_until([&] { return force_transfer_focus == 0 && stack_place(over) >= 0 && stack_place(under) >= 0; },
                    5000))
        return false;
    wxTheApp->Yield(true);
    return stack_place(over) > stack_place(under);
}

wxPoint middle(wxWindow* w) { return w->GetScreenPosition() + w->GetSize() / 2; }

class main_window_panels : public main_window_test {
protected:
    static void SetUpTestSuite() {
        test_servers::ignore_sigpipe();
        certs = new test_servers::test_certificates;
        certs->trust_only_test_ca();
        start_application();
    }
    static void TearDownTestSuite() {
        delete certs;
        certs = nullptr;
    }

    void SetUp() override {
        open_window(wxPoint(0, 0));
        pump_for(50);
    }
    void TearDown() override {
        mw->socket_disconnect(nullptr);
        main_window_test::TearDown();
    }

    vask_mw_panels_link& panels() { return *mw->panels; }

    // A login shows at the next tick; the tests look at once, as after it.
    void tag(const char* name, const char* data) {
        mw->process_tagged_data(name, data, static_cast<int>(strlen(data)));
        mw->core->tags.apply_login();
    }

    static test_servers::test_certificates* certs;
};

test_servers::test_certificates* main_window_panels::certs = nullptr;

TEST_F(main_window_panels, construction_creates_hidden_panels_and_places_the_buttons) {
    // The automap off, so that the left column is the group panel's.
    mw->set_automap_display_enable(0);
    BrindleConfig::SetLayout(1);
    BrindleConfig::SetDirectionButton(1);
    BrindleConfig::SetHintButton(1);
    BrindleConfig::SetFkeyButton(1);
    BrindleConfig::SetStatusBar(1);
    mw->resize();
    const wxSize client = mw->GetClientSize();
    const int W = client.GetWidth(), H = client.GetHeight();
    EXPECT_FALSE(panels().status_bar->IsShown());
    EXPECT_FALSE(panels().status_display->IsShown());
    EXPECT_FALSE(panels().group_display->IsShown());
    EXPECT_EQ(panels().group_display->GetParent(), mw);
    EXPECT_EQ(panels().group_display->placement, 1);
    EXPECT_EQ(mw->main_view->group_display, panels().group_display);

    // The pad in the top right corner, disabled, with its labels.
    vask_command_button* down = panels().direction_buttons->buttons[10];
    EXPECT_EQ(down->GetRect(), wxRect(W - 97 - 2, 2, 48, 31));
    EXPECT_STREQ(panels().direction_buttons->buttons[1]->command, "north");
    for (auto* b : panels().direction_buttons->buttons) EXPECT_EQ(b->state, 2);
    // The function keys along the bottom, the status bar above them.
    EXPECT_EQ(panels().fkey_manager->buttons[0]->GetRect(), wxRect(164 + 3, H - 46 + 3, 41, 41));
    EXPECT_EQ(panels().status_bar->GetRect(), wxRect(164, H - 46 - 21, W - 97 - 4 - 164, 21));
    EXPECT_EQ(mw->input_window->GetRect().GetBottom() + 1, H - 46 - 21);
    EXPECT_EQ(mw->input_window->GetRect().GetRight() + 1, W - 97 - 4);

    // Layout 0 docks the group panel inside the text view.
    BrindleConfig::SetLayout(0);
    EXPECT_EQ(panels().group_display->GetParent(), mw->main_view->textctrl);
    EXPECT_EQ(panels().group_display->placement, 2);
    EXPECT_EQ(mw->input_window->GetRect().GetLeft(), 0);
}

TEST_F(main_window_panels, tags_through_the_dispatcher_reach_the_panels) {
    mw->set_automap_display_enable(0);
    BrindleConfig::SetLayout(1);
    BrindleConfig::SetGroupStatus(1);
    BrindleConfig::SetHpbarEnable(1);
    BrindleConfig::SetEnemyHpbarEnable(1);
    BrindleConfig::SetStatusBar(1);
    tag("login", "Tester");
    EXPECT_TRUE(panels().status_bar->IsShown());
    EXPECT_TRUE(panels().status_display->IsShown());
    EXPECT_EQ(panels().status_display->GetSize().GetHeight(), 42);
    tag("b3", "Kill\nkill rat");
    EXPECT_STREQ(panels().hint_buttons->buttons[2]->name, "Kill");
    EXPECT_EQ(panels().hint_buttons->buttons[2]->server_defined, 1);
    tag("bf2", "\n\nCast heal on self");
    EXPECT_STREQ(panels().fkey_manager->buttons[1]->label, "Cast heal on self");
    tag("dirs", "on BA");
    EXPECT_EQ(panels().direction_buttons->buttons[0]->state, 0);
    EXPECT_EQ(panels().direction_buttons->buttons[6]->highlighted, 1);
    EXPECT_EQ(panels().direction_buttons->buttons[1]->highlighted, 0);
    tag("dirs", "off");
    EXPECT_EQ(panels().direction_buttons->buttons[0]->state, 2);
    EXPECT_EQ(panels().direction_buttons->buttons[6]->highlighted, 1);

    tag("hp", "150 300 80 120 40 90");
    EXPECT_EQ(panels().status_display->values.hp, 150);
    tag("enemyhp", "75 a large rat");
    EXPECT_STREQ(panels().status_display->values.enemy_name.text(), "a large rat");
    tag("ncombat", "");
    EXPECT_STREQ(panels().status_display->values.enemy_name.text(), "(no enemy)");
    tag("xpp", "400 995");
    EXPECT_EQ(panels().status_display->values.exp_values[0], 995);
    tag("skystate", "110 3 720 12:00 pm");
    EXPECT_STREQ(panels().status_bar->clock_text.text(), "12:00 pm");
    tag("icons", "01");
    EXPECT_EQ(panels().status_bar->icon_flags[1], 1);

    tag("group", "100 100 50 80 60 60 Alice\n40 120 0 0 30 90 -Bob-");
    EXPECT_TRUE(panels().group_display->IsShown());
    EXPECT_EQ(panels().group_display->GetSize().GetHeight(), panels().group_display->get_ysize());
    EXPECT_EQ(panels().group_display->GetPosition(), wxPoint(2, 2));
    tag("bclear", "");
    EXPECT_EQ(panels().hint_buttons->buttons[2]->state, 2);

    // The connection's end resets the panels and offers the offline buttons.
    mw->core->reset_to_disconnected();
    mw->core->clear_game_panels();
    EXPECT_FALSE(panels().status_bar->IsShown());
    EXPECT_FALSE(panels().group_display->IsShown());
    EXPECT_EQ(panels().status_display->values.hp, -1);
    EXPECT_STREQ(panels().hint_buttons->buttons[0]->name, "Connect");
    EXPECT_TRUE(panels().hint_buttons->buttons[0]->IsShown());
}

TEST_F(main_window_panels, offline_buttons_connect_and_quit) {
    mw->core->clear_game_panels();
    vask_command_button* connect = panels().hint_buttons->buttons[0];
    vask_command_button* quit = panels().hint_buttons->buttons[11];
    ASSERT_TRUE(connect->IsShown());
    auto connecting = [&] { return view_count("Connecting to server..."); };
    int before = connecting();
    click(connect);
    EXPECT_EQ(connecting(), before + 1) << view_text();
    EXPECT_NE(view_text().find(">connect<"), std::string::npos) << view_text();
    mw->socket_disconnect(nullptr);
    pump_for(50);
    EXPECT_EQ(mw->core->shutdown_countdown, 0);
    click(quit, 0);
    EXPECT_EQ(mw->core->shutdown_countdown, 10);
    mw->core->shutdown_countdown = 0;
}

TEST_F(main_window_panels, clicks_send_lines_to_the_game_server) {
    ASSERT_TRUE(certs->ok);
    const std::string tags =
        ";slogin;Tester;elogin;;sb3;Kill\nkill rat;eb3;;sbf3;Flee;ebf3;;sdirs;on AF;edirs;;tgroupend;";
    std::string script = "[{\"expect\": 1}, {\"send\": \"";
    for (char c : tags) script += c == '\n' ? std::string("\\n") : std::string(1, c);
    script += "\"}]";
    test_servers::scripted_game_server server(*certs, {.cert = "server", .script = script});
    ASSERT_GT(server.port, 0);
    mw->socket_connect(server.port);
    ASSERT_TRUE(pump_until([&] { return panels().direction_buttons->buttons[1]->state != 2; }, 30000))
        << view_text();
    EXPECT_EQ(mw->core->login_state, 2);

    click(panels().hint_buttons->buttons[2]);
    click(panels().direction_buttons->buttons[1]);
    click(panels().fkey_manager->buttons[2]);
    auto has = [&](const std::string& line) {
        for (const std::string& l : server.lines())
            if (l == line) return true;
        return false;
    };
    EXPECT_TRUE(pump_until([&] { return has("kill rat") && has("north") && has("f03"); }, 10000));
    std::vector<std::string> lines = server.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("_Brindle ", 0), 0u) << lines[0];
    // Typed-like lines are echoed in the main view; the function key is not.
    std::string text = view_text();
    EXPECT_NE(text.find(">kill rat<"), std::string::npos) << text;
    EXPECT_NE(text.find(">north<"), std::string::npos) << text;
    EXPECT_EQ(text.find(">f03<"), std::string::npos) << text;
}

// Between ticks the window watches the server's socket: with the tick
// stopped, text that arrives is still read and shown at once, and so is the
// server's close.
TEST_F(main_window_panels, server_text_between_ticks_is_read_as_it_arrives) {
    ASSERT_TRUE(certs->ok);
    test_servers::scripted_game_server server(
        *certs, {.cert = "server",
                 .script = R"([{"expect": 1}, {"send": "first\n"}, {"sleep": 500}, {"send": "second\n"},
                              {"sleep": 300}, {"close": "notify"}])"});
    ASSERT_GT(server.port, 0);
    mw->socket_connect(server.port);
    ASSERT_TRUE(pump_until([&] { return view_text().find("first") != std::string::npos; }, 30000)) << view_text();
    ASSERT_TRUE(pump_until([&] { return mw->socket_watch != 0; }, 5000));
    EXPECT_EQ(mw->socket_watch_fd, mw->connection->connection.readable_fd());

    mw->stop_pump();
    EXPECT_TRUE(pump_until([&] { return view_text().find("second") != std::string::npos; }, 10000)) << view_text();

    // The server closes between ticks: the watch reads the end, the client
    // says so once and the watch ends with the connection.
    auto closed = [&] { return view_count("Connection closed by server."); };
    EXPECT_TRUE(pump_until([&] { return closed() == 1 && mw->socket_watch == 0; }, 10000)) << view_text();
    EXPECT_EQ(mw->socket_watch_fd, -1);
    mw->start_pump();
    pump_for(200);
    EXPECT_EQ(closed(), 1);
    EXPECT_EQ(mw->socket_watch, 0u);
}

// The columns of the input line in which the screen shows light (typed)
// pixels; the caret alone lights one or two.
int lit_columns_of_input_line(vask_line_edit& line) {
    const wxRect r = line.GetScreenRect();
    rgb_image shot;
    if (!read_screen(r.x, r.y, r.width, r.height, shot)) return -1;
    int columns = 0;
    for (int x = 0; x < shot.width; x++)
        for (int y = 0; y < shot.height; y++) {
            const unsigned char* p = &shot.pixels[static_cast<size_t>((y * shot.width + x) * 3)];
            if (p[0] > 160 && p[1] > 160 && p[2] > 160) {
                columns++;
                break;
            }
        }
    return columns;
}

// A password prompt hides what is typed. However the connection ends there
// (the server closes, resets, or the player disconnects), the player types in
// sight again: "connect" and the next name are shown, echoed and kept, and a
// password begun is gone.
TEST_F(main_window_panels, typing_is_seen_again_after_the_connection_ends_at_the_password_prompt) {
    ASSERT_TRUE(certs->ok);
    vask_line_edit& line = mw->input_window->line_edit;
    const std::string prompt = R"([{"expect": 1}, {"send": "\u00ff\u00fe\u0001Password: "}, )";
    const struct {
        const char* name;
        std::string ending;
        const char* typed;  // the password, sent with Return, or only begun
        const char* message;
        const char* next_name;
    } cases[] = {
        {"server close", R"({"expect": 2}, {"close": "notify"}])", "hunter2\n", "Connection closed by server.", "Ann"},
        {"reset", R"({"expect": 2}, {"close": "reset"}])", "hunter2\n", "Connection to server lost.", "Bea"},
        {"own disconnect", R"({"expect": 2}])", "hunt", "Disconnecting.", "Cal"},
    };
    for (const auto& c : cases) {
        const int at = static_cast<int>(&c - cases);
        test_servers::scripted_game_server server(*certs, {.cert = "server", .script = prompt + c.ending});
        test_servers::scripted_game_server next(
            *certs, {.cert = "server", .script = R"([{"expect": 1}, {"send": "Name: "}, {"expect": 2}])"});
        ASSERT_GT(server.port, 0);
        ASSERT_GT(next.port, 0);
        const int ended_before = view_count(c.message);
        const int prompts_before = view_count("Name: ");
        const std::string name = c.next_name;
        mw->socket_connect(server.port);
        ASSERT_TRUE(pump_until([&] { return line.local_echo_enabled() == 0; }, 30000)) << c.name << view_text();
        // A click where the pointer is not yet: xdotool waits for it to move.
        ASSERT_TRUE(click_screen(middle(mw->input_window) - wxPoint(20 * (at + 1), 0)));
        const std::string password = c.typed;
        if (password.back() == '\n') {
            ASSERT_TRUE(xdotool({"type", "--delay", "20", password.substr(0, password.size() - 1)}));
            ASSERT_TRUE(xdotool({"key", "Return"}));
        } else {
            ASSERT_TRUE(xdotool({"type", "--delay", "20", password}));
            ASSERT_TRUE(pump_until([&] { return line.GetValue() == password; }, 5000)) << c.name;
            wxCommandEvent disconnect(wxEVT_MENU, menu_id::file_disconnect);
            mw->GetEventHandler()->ProcessEvent(disconnect);
        }
        ASSERT_TRUE(pump_until([&] { return view_count(c.message) > ended_before; }, 10000)) << c.name << view_text();
        EXPECT_EQ(line.GetValue(), "") << c.name;

        const std::string connect = "connect " + std::to_string(next.port);
        ASSERT_TRUE(xdotool({"type", "--delay", "20", connect}));
        ASSERT_TRUE(xdotool({"key", "Return"}));
        EXPECT_TRUE(pump_until([&] { return view_count(">" + connect + "<") == 1; }, 5000)) << c.name;
        ASSERT_TRUE(pump_until([&] { return next.lines().size() == 1 && view_count("Name: ") > prompts_before; },
                               30000))
            << c.name << view_text();
        ASSERT_TRUE(xdotool({"type", "--delay", "20", name}));
        EXPECT_TRUE(pump_until([&] { return lit_columns_of_input_line(line) > 4; }, 5000)) << c.name;
        ASSERT_TRUE(xdotool({"key", "Return"}));
        EXPECT_TRUE(pump_until([&] { return next.lines().size() == 2; }, 10000)) << c.name;
        EXPECT_EQ(next.lines().back(), name) << c.name;
        EXPECT_TRUE(pump_until([&] { return view_count(">" + name + "<") == 1; }, 5000)) << c.name;
        ASSERT_TRUE(xdotool({"key", "Up"}));
        EXPECT_TRUE(pump_until([&] { return line.GetValue() == name; }, 5000)) << c.name;
        EXPECT_EQ(view_text().find("hunt"), std::string::npos) << c.name;

        mw->socket_disconnect("Disconnecting.");
        line.Clear();
    }
}

TEST_F(main_window_panels, server_button_lines_never_run_client_commands) {
    tag("b1", "Quit\n//quit");
    mw->core->login_state = 2;
    click(panels().hint_buttons->buttons[0], 0);
    EXPECT_EQ(mw->core->shutdown_countdown, 0);
    tag("b2", "Leave\nquit");
    click(panels().hint_buttons->buttons[1], 0);
    EXPECT_EQ(mw->core->shutdown_countdown, 0);
}

// Keys typed after a click anywhere in the main window that takes no keys
// itself (the main view, the window's background, the web-link corner, the
// sky bar) reach the input line.
TEST_F(main_window_panels, keys_after_a_click_on_the_window_reach_the_input_line) {
    mw->core->url_opener = [](const char*) { return 1; };
    BrindleConfig::SetLayout(2);
    BrindleConfig::SetStatusBar(1);
    BrindleConfig::SetSkyBar(1);
    tag("login", "Tester");
    mw->resize();
    mw->Refresh(true);
    pump_until([&] { return mw->web_link_corner.width > 0; }, 5000);
    ASSERT_TRUE(panels().status_bar->sky_bar->IsShownOnScreen());
    const web_link_corner_geometry corner = mw->web_link_corner;
    const wxPoint corner_middle(corner.x + corner.width / 2, corner.y + corner.height / 2);
    // A point of the window's own background: no panel, button or the
    // web-link corner there.
    wxPoint background(-1, -1);
    const wxRect corner_rect(corner.x, corner.y, corner.width, corner.height);
    for (int y = 8; y < mw->GetClientSize().GetHeight() && background.x < 0; y += 8)
        for (int x = 8; x < mw->GetClientSize().GetWidth() && background.x < 0; x += 8) {
            bool free = !corner_rect.Contains(x, y);
            for (wxWindow* child : mw->GetChildren())
                if (!child->IsTopLevel() && child->IsShown() && child->GetRect().Contains(x, y)) free = false;
            if (free) background = wxPoint(x, y);
        }
    ASSERT_GE(background.x, 0);
    const struct {
        const char* name;
        wxPoint at;
    } places[] = {
        {"view", middle(mw->main_view)},
        {"background", mw->ClientToScreen(background)},
        {"logo", mw->ClientToScreen(corner_middle)},
        {"sky", middle(panels().status_bar->sky_bar)},
    };
    auto input_has_focus = [&] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == mw->input_window || mw->input_window->IsDescendant(focus));
    };
    for (const auto& place : places) {
        const std::string line = std::string("say ") + place.name;
        ASSERT_TRUE(click_screen(middle(mw->input_window)));
        ASSERT_TRUE(pump_until(input_has_focus, 5000));
        ASSERT_TRUE(click_screen(place.at));
        // The keys below reach the client after the click: the X server keeps
        // the order, so there is nothing to wait for here.
        ASSERT_TRUE(xdotool({"type", "--delay", "20", line}));
        ASSERT_TRUE(xdotool({"key", "Return"}));
        EXPECT_TRUE(pump_until([&] { return view_count(">" + line + "<") == 1; }, 5000)) << place.name;
    }
}

// Without a window manager only the client keeps its other windows above the
// main window when the focus goes back to the input line: popups opened by
// their button, by Control and a digit or from the Popups menu (the newest
// on top), the floating map, which opens clear of the menu bar, and dialogs.
TEST_F(main_window_panels, the_clients_other_windows_stay_above_the_main_window) {
    BrindleConfig::SetPopupDisplay(1);
    BrindleConfig::SetAutomapEnable(0);
    tag("login", "Tester");
    tag("window_create", "who\nWho is online\n30 6\nwho\n\n");
    tag("window_create", "stats\nStatistics\n20 4\nscore\nmenuonly");
    mw->resize();
    vask_popup_button* who = mw->popup_manager->records.find("who")->button;
    ASSERT_TRUE(pump_until([&] { return who->IsShownOnScreen(); }, 5000));
    // The strip's button is mapped by the toolkit's next layout pass, which
    // no state of ours shows.
    pump_for(100);
    const std::string main_title = mw->GetTitle().utf8_str().data();

    ASSERT_TRUE(click_screen(middle(who)));
    EXPECT_TRUE(stacked_above("Who is online", main_title)) << "opened by its button";
    ASSERT_TRUE(click_screen(middle(mw->input_window)));
    ASSERT_TRUE(xdotool({"key", "ctrl+2"}));
    EXPECT_TRUE(stacked_above("Statistics", "Who is online")) << "opened by Control+2";
    EXPECT_TRUE(stacked_above("Who is online", main_title));
    for (int i = 0; i < 2; i++) {
        wxCommandEvent entry(wxEVT_MENU, menu_id::popup_menu_1);
        mw->GetEventHandler()->ProcessEvent(entry);
        wxTheApp->ProcessPendingEvents();
    }
    EXPECT_TRUE(stacked_above("Who is online", "Statistics")) << "opened again from the Popups menu";
    EXPECT_TRUE(stacked_above("Statistics", main_title));
    // Restacking them took no keys from the input line.
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "say above"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));
    EXPECT_TRUE(pump_until([&] { return view_count(">say above<") == 1; }, 5000));

    BrindleConfig::SetAutomapDocked(0);
    mw->set_automap_display_enable(1);
    EXPECT_EQ(transfer_focus_main(mw->main_view), 1);
    EXPECT_TRUE(stacked_above("Quellmoor Map", main_title)) << "the floating map";
    const wxPoint frame = mw->GetScreenPosition();
    const wxRect menu_bar(frame, wxSize(mw->GetSize().GetWidth(), mw->ClientToScreen(wxPoint(0, 0)).y - frame.y));
    ASSERT_GT(menu_bar.GetHeight(), 0);
    EXPECT_FALSE(mw->automap_frame->GetScreenRect().Intersects(menu_bar)) << "the map covers the menu bar";

    mw->raise_dialog(mw->disconnect_dialog);
    EXPECT_EQ(transfer_focus_main(mw->main_view), 1);
    EXPECT_TRUE(stacked_above("Disconnect Warning", main_title)) << "a dialog";
    mw->disconnect_dialog->Hide();
    mw->set_automap_display_enable(0);
    BrindleConfig::SetAutomapDocked(1);
}

// The window keeps the smallest size at which its panels do not overlap: a
// player who makes it smaller gets that size back.
TEST_F(main_window_panels, the_window_keeps_the_size_its_panels_need) {
    BrindleConfig::SetLayout(2);
    BrindleConfig::SetAutomapEnable(0);
    BrindleConfig::SetDirectionButton(1);
    BrindleConfig::SetHintButton(1);
    BrindleConfig::SetFkeyButton(1);
    BrindleConfig::SetPopupDisplay(1);
    BrindleConfig::SetStatusBar(1);
    BrindleConfig::SetHpbarEnable(1);
    BrindleConfig::SetEnemyHpbarEnable(1);
    BrindleConfig::SetGroupStatus(1);
    tag("login", "Tester");
    tag("group", "300 300 120 150 90 110 Tester\n180 320 60 200 50 100 Alice\n40 250 90 90 70 80 Bram");
    mw->resize();
    const wxSize least = mw->GetMinClientSize();
    ASSERT_GT(least.GetWidth(), 520);
    const wxString title = mw->GetTitle();
    ASSERT_TRUE(xdotool({"search", "--name", "^" + std::string(title.utf8_str().data()) + "$", "windowsize", "%@",
                         "520", "380"}));
    EXPECT_TRUE(pump_until([&] {
        const wxSize size = mw->GetClientSize();
        return size.GetWidth() == least.GetWidth() && size.GetHeight() >= least.GetHeight() &&
               mw->last_client_width == size.GetWidth();
    }, 10000)) << mw->GetClientSize().GetWidth() << " x " << mw->GetClientSize().GetHeight();

    // The function keys end left of the hint column, the group panel stays
    // inside the window, the status panel keeps its texts.
    vask_fkey_button* last_key = panels().fkey_manager->buttons[fkey_button_tag::button_count - 1];
    EXPECT_LE(last_key->GetRect().GetRight(), panels().hint_buttons->x);
    EXPECT_GE(panels().group_display->GetRect().GetTop(), 2);
    EXPECT_LE(panels().status_display->geometry.text_level, 2);
}

// Whatever the settings ask for, the smallest size still fits on the screen.
TEST_F(main_window_panels, the_smallest_size_fits_on_the_screen) {
    const int input_height = BrindleConfig::GetInputHeight();
    BrindleConfig::SetInputHeight(800);
    BrindleConfig::SetLayout(1);
    BrindleConfig::SetStatusBar(1);
    BrindleConfig::SetHpbarEnable(1);
    BrindleConfig::SetEnemyHpbarEnable(1);
    mw->resize();
    const wxRect area = wxGetClientDisplayRect();
    const wxSize least = mw->GetMinClientSize();
    EXPECT_LE(least.GetWidth(), area.width);
    EXPECT_LE(least.GetHeight(), area.height);
    EXPECT_GT(least.GetHeight(), area.height / 2) << "the input line's height still counts";
    BrindleConfig::SetInputHeight(input_height);
    mw->resize();
}

// One picture of the whole window per layout, with every panel showing data.
TEST_F(main_window_panels, screenshots_of_the_three_layouts) {
    set_status_panels(1);
    BrindleConfig::SetGroupStatusInvertedBars(0);
    tag("login", "Tester");
    const char* text =
        "\x1b[1m\x1b[33mThe Old Road\x1b[0m\n"
        "A muddy road runs north and east between dark hedges. The moon hangs low.\n"
        "\x1b[31mA large rat\x1b[0m is here, fighting you!\n"
        "Your slash \x1b[1m\x1b[32mhits\x1b[0m a large rat.\n";
    mw->core->display_socket_data(text, static_cast<int>(strlen(text)));
    mw->core->update_all_displays_changed_flag();
    const char* hint_tags[][2] = {{"b1", "Look\nlook"},      {"b2", "Score\nscore"}, {"b3", "Kill\nkill rat"},
                                  {"b4", "Flee\nflee"},      {"b6", "Inventory\ninv"}, {"b7", "Equipment\neq"},
                                  {"b12", "Who\nwho"}};
    for (auto& t : hint_tags) tag(t[0], t[1]);
    const char* fkey_labels[8] = {"Cast heal on self", "Bash", "Kick the door", "Rescue",
                                  "Bandage", "Recall", "Quaff potion", "Flee"};
    for (int i = 0; i < 8; i++) tag(("bf" + std::to_string(i + 1)).c_str(), fkey_labels[i]);
    tag("dirs", "on AF");
    tag("hp", "150 300 80 120 40 90");
    tag("enemyhp", "35 a large rat");
    tag("xpp", "995 400 120");
    tag("skystate", "110 3 1350 10:30 pm");
    tag("icons", "10101");
    mw->core->pings.sent(static_cast<uint64_t>(mw->core->clock_useconds() - 84000));
    tag("event", "zqpong");
    tag("group",
        "300 300 120 150 90 110 Tester\n180 320 60 200 50 100 Alice the Bold\n40 250 90 90 70 80 Bram\n"
        "200 210 0 0 100 100 -Cook-");
    EXPECT_EQ(panels().group_display->members.size, 4);

    for (int layout = 0; layout < 3; layout++) {
        BrindleConfig::SetLayout(layout);
        mw->resize();
        mw->Refresh(true);
        mw->Update();
        pump_for(400);
        std::string path = std::string(BRINDLE_PANELS_SCREENSHOT_DIR) + "/main_window_layout_" +
                           std::to_string(layout) + ".png";
        wxImage shot;
        ASSERT_TRUE(save_screen_png(wxRect(mw->ClientToScreen(wxPoint(0, 0)), mw->GetClientSize()), path, &shot))
            << path;
        // The status bar's green ping text and the group panel's red bars.
        const wxRect bar = panels().status_bar->GetRect();
        bool green = false;
        for (int x = bar.GetLeft(); x <= bar.GetRight() && !green; x++)
            for (int y = bar.GetTop(); y <= bar.GetBottom(); y++)
                if (shot.GetGreen(x, y) > 200 && shot.GetRed(x, y) < 60) green = true;
        EXPECT_TRUE(green) << path;
        wxRect group = panels().group_display->GetScreenRect();
        group.SetPosition(mw->ScreenToClient(group.GetPosition()));
        int red = 0;
        for (int x = group.GetLeft(); x <= group.GetRight(); x++)
            for (int y = group.GetTop(); y <= group.GetBottom(); y++)
                if (shot.GetRed(x, y) == 160 && shot.GetGreen(x, y) == 0) red++;
        EXPECT_GT(red, 20) << path;
        std::cout << "screenshot written to " << path << "\n";
    }
}

}  // namespace
