#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/tooltip.h>

#include "config/brindle_config.h"
#include "foundation/config_dir.h"
#include "draw/button_logic.h"
#include "draw/click_sound.h"
#include "draw/font.h"
#include "draw/frame.h"
#include "draw/themes.h"
#include "draw/pixels.h"
#include "panels/command_buttons.h"
#include "panels/direction_buttons.h"
#include "panels/fkey_buttons.h"
#include "panels/group_display.h"
#include "panels/panels_host.h"
#include "panels/progress_bar.h"
#include "panels/status_bar.h"
#include "panels/status_display.h"
#include "support/button_fonts.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/window_testing.h"

namespace {

// The main window as the panels see it, recording what they ask of it.
struct fake_main_window : panels_main_window {
    std::vector<std::string> sent;
    int focus_transfers = 0;
    int scroll_enables = 0;
    int following = 1;
    int playing = 0;

    void handle_async_control_command(const char* line, int echo, int server_defined) override {
        sent.push_back(std::string(line) + "|" + std::to_string(echo) + "|" + std::to_string(server_defined));
    }
    int transfer_focus_main(wxWindow*) override {
        focus_transfers++;
        return 1;
    }
    void enable_scrolling() override {
        scroll_enables++;
        following = 1;
    }
    int scrolling_enabled() override { return following; }
    int login_state() override { return playing; }
};

void pump_events() {
    for (int i = 0; i < 10; i++) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
}

void press(wxWindow* w, int x = 3, int y = 3) {
    wxMouseEvent e(wxEVT_LEFT_DOWN);
    e.SetEventObject(w);
    e.m_x = x;
    e.m_y = y;
    e.SetLeftDown(true);
    w->GetEventHandler()->ProcessEvent(e);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(up);
    pump_events();
}

void move_to(wxWindow* w, int x, int y) {
    wxMouseEvent e(wxEVT_MOTION);
    e.SetEventObject(w);
    e.m_x = x;
    e.m_y = y;
    w->GetEventHandler()->ProcessEvent(e);
}

std::string tooltip_of(wxWindow* w) {
    wxToolTip* tip = w->GetToolTip();
    return tip ? std::string(tip->GetTip().utf8_str().data()) : std::string();
}

rgba rgb(int r, int g, int b) { return {r, g, b, 255}; }

// Draws a panel's picture into its back buffer, as a paint would.
const vask_bitmap& picture(vask_embedded_window* w) {
    w->repaint_dc(*w->back_buffer);
    return *w->back_buffer;
}

// Makes a change to a shown panel and lets the toolkit paint what follows:
// the picture is then the one the panel's own paint left in its back
// buffer. A change that asks for no paint leaves the mark put there before
// it, and fails, as a value that changes unseen until something else
// repaints the panel would.
::testing::AssertionResult painted_after(vask_embedded_window* w, const std::function<void()>& change) {
    vask_embedded_window::paint_frame();
    pump_events();
    w->back_buffer->Clear(vask_color{1, 2, 3});
    auto marked = [w] {
        const rgba p = pixel_at(*w->back_buffer, 0, 0);
        return p.red == 1 && p.green == 2 && p.blue == 3;
    };
    if (!marked()) return ::testing::AssertionFailure() << "the back buffer takes no mark";
    change();
    vask_embedded_window::paint_frame();
    if (pump_until([&] { return !marked(); }, 5000)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the change asks for no paint";
}

class panel_windows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initialize_themes();
        reset_theme();
        construct_all_images();
        make_button_fonts();
        // The settings of one character, as after a login.
        static temp_dir home;
        setenv("HOME", home.path().c_str(), 1);
        ASSERT_TRUE(vask_client_set_up_config_directory("Quellmoor"));
        load_system_config();
        BrindleConfig::UseConfig("Tester");
    }

    void SetUp() override {
        frame = new vask_frame(nullptr, -1, "Brindle panels", wxPoint(0, 0), wxSize(900, 600), wxDEFAULT_FRAME_STYLE);
        frame->Show();
        set_panels_main_window(&host);
        set_click_sound(nullptr);
    }
    void TearDown() override {
        set_panels_main_window(nullptr);
        delete frame;
    }

    vask_frame* frame = nullptr;
    fake_main_window host;
};

TEST_F(panel_windows, hint_button_tag_programs_a_button_and_a_click_sends_its_line) {
    auto hints = std::make_unique<vask_hint_buttons>(frame, -1);
    hints->SetSize(700, 100, 97, 400);
    hints->setup_button("b3", "Kill\nkill rat");
    vask_command_button* b3 = hints->buttons[2];
    EXPECT_STREQ(b3->name, "Kill");
    EXPECT_STREQ(b3->command, "kill rat");
    EXPECT_EQ(b3->state, 0);
    EXPECT_EQ(b3->highlighted, 1);
    EXPECT_TRUE(b3->IsShown());
    EXPECT_EQ(b3->GetRect(), wxRect(700, 116, 97, 26));
    EXPECT_FALSE(hints->buttons[0]->IsShown());

    press(b3);
    EXPECT_EQ(host.sent, std::vector<std::string>{"kill rat|1|1"});
    EXPECT_EQ(host.focus_transfers, 1);
    EXPECT_EQ(host.scroll_enables, 1);

    // Buttons 1, 2 and 5 stand at y + 16, y + 49 and y + 98.
    hints->setup_button("b1", "A\na");
    hints->setup_button("b2", "B\nb");
    hints->setup_button("b5", "E\ne");
    hints->setup_button("b3", "Kill");
    EXPECT_EQ(b3->state, 2);
    EXPECT_FALSE(b3->IsShown());
    EXPECT_EQ(hints->buttons[0]->GetPosition().y, 116);
    EXPECT_EQ(hints->buttons[1]->GetPosition().y, 149);
    EXPECT_EQ(hints->buttons[4]->GetPosition().y, 198);

    // A disabled button sends nothing but still returns the focus.
    host.sent.clear();
    wxCommandEvent click(wxEVT_BUTTON, 0);
    b3->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(host.focus_transfers, 2);

    std::string log = logged_by(2, [&] {
        hints->setup_button("b0", "x\ny");
        hints->setup_button("b13", "x\ny");
        hints->setup_button("b5t", "x\ny");
    });
    EXPECT_NE(log.find("requested button number 0 is bogus"), std::string::npos) << log;
    EXPECT_NE(log.find("requested button number 13 is bogus"), std::string::npos) << log;
    EXPECT_EQ(log.find("number 5"), std::string::npos) << log;
    EXPECT_STREQ(hints->buttons[4]->command, "e");

    hints->clear();
    for (auto* b : hints->buttons) EXPECT_FALSE(b->IsShown());
}

// The server sends its buttons again and again. A tag that changes nothing
// shows, hides, moves and paints no button; a change touches only the
// buttons it moves or shows.
TEST_F(panel_windows, a_hint_tag_that_changes_nothing_touches_no_button) {
    auto hints = std::make_unique<vask_hint_buttons>(frame, -1);
    hints->SetSize(700, 100, 97, 400);
    auto set_up = [&] {
        hints->setup_button("b1", "Look\nlook");
        hints->setup_button("b2", "Score\nscore");
        hints->setup_button("b5", "Rest\nrest");
        hints->setup_button("b9", "");
    };
    set_up();
    vask_embedded_window::paint_frame();
    pump_events();
    auto shows = std::make_shared<int>(0);
    for (auto* b : hints->buttons)
        b->Bind(wxEVT_SHOW, [shows](wxShowEvent& e) {
            ++*shows;
            e.Skip();
        });
    for (int i = 0; i < 3; i++) set_up();
    EXPECT_EQ(*shows, 0);
    for (auto* b : hints->buttons) EXPECT_FALSE(b->paint_asked()) << b->name;
    EXPECT_EQ(hints->buttons[4]->GetRect(), wxRect(700, 198, 97, 26));

    hints->setup_button("b3", "Kill\nkill rat");
    EXPECT_EQ(*shows, 1);
    EXPECT_FALSE(hints->buttons[0]->paint_asked());
    EXPECT_FALSE(hints->buttons[1]->paint_asked());
    EXPECT_TRUE(hints->buttons[2]->paint_asked());
    EXPECT_TRUE(hints->buttons[4]->paint_asked());
    EXPECT_EQ(hints->buttons[2]->GetRect(), wxRect(700, 182, 97, 26));
    EXPECT_EQ(hints->buttons[4]->GetRect(), wxRect(700, 231, 97, 26));
}

TEST_F(panel_windows, disconnected_buttons_are_client_lines) {
    vask_hint_buttons hints(frame, -1);
    hints.SetSize(700, 0, 97, 500);
    hints.setup_button("b4", "Look\nlook");
    hints.disable_cmd_buttons();
    hints.enable_disconnected_buttons();
    hints.resize();
    EXPECT_STREQ(hints.buttons[0]->name, "Connect");
    EXPECT_STREQ(hints.buttons[11]->name, "Quit");
    EXPECT_FALSE(hints.buttons[3]->IsShown());
    EXPECT_EQ(hints.buttons[0]->GetPosition().y, 16);
    EXPECT_EQ(hints.buttons[11]->GetPosition().y, 16 + 33 + 16);
    press(hints.buttons[0]);
    press(hints.buttons[11]);
    EXPECT_EQ(host.sent, (std::vector<std::string>{"connect|1|0", "quit|1|0"}));

    // The column hidden and shown again keeps only the enabled buttons.
    hints.Show(0);
    EXPECT_FALSE(hints.buttons[0]->IsShown());
    hints.Show(1);
    EXPECT_TRUE(hints.buttons[0]->IsShown());
    EXPECT_FALSE(hints.buttons[5]->IsShown());
}

TEST_F(panel_windows, direction_pad_places_sends_and_marks_exits) {
    vask_direction_buttons pad(frame, -1);
    pad.initial_setup();
    pad.SetSize(800, 2, pad.get_min_xsize(), pad.get_min_ysize());
    EXPECT_EQ(pad.buttons[10]->GetRect(), wxRect(800, 2, 48, 31));
    EXPECT_EQ(pad.buttons[9]->GetRect(), wxRect(849, 2, 48, 31));
    EXPECT_EQ(pad.buttons[8]->GetRect(), wxRect(866, 101, 31, 31));
    for (auto* b : pad.buttons) EXPECT_EQ(b->state, 2);

    press(pad.buttons[1]);
    EXPECT_TRUE(host.sent.empty());

    pad.enable();
    pad.enable(5);
    const int expected_highlight[11] = {0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < 11; i++) EXPECT_EQ(pad.buttons[i]->highlighted, expected_highlight[i]) << i;
    press(pad.buttons[1]);
    press(pad.buttons[6]);
    EXPECT_EQ(host.sent, (std::vector<std::string>{"north|1|0", "swest|1|0"}));

    // Exits show in the face colour of the theme: highlighted or not.
    const vask_color* t = current_button_theme;
    for (auto* b : pad.buttons) b->update_images();
    EXPECT_EQ(pixel_at(pad.buttons[1]->image_default, 15, 5), rgb(t[3].red, t[3].green, t[3].blue));
    EXPECT_EQ(pixel_at(pad.buttons[0]->image_default, 15, 5), rgb(t[9].red, t[9].green, t[9].blue));

    pad.disable();
    for (auto* b : pad.buttons) EXPECT_EQ(b->state, 2);
    EXPECT_EQ(pad.buttons[1]->highlighted, 1);
}

TEST_F(panel_windows, function_keys_label_and_send_while_playing) {
    vask_fkey_manager keys(frame, -1);
    keys.SetSize(10, 500, keys.calc_min_xsize(46), 46);
    EXPECT_EQ(keys.buttons[0]->GetRect(), wxRect(13, 503, 41, 41));
    EXPECT_EQ(keys.buttons[1]->GetPosition().x, 13 + 44);
    EXPECT_EQ(keys.calc_min_xsize(46), 358);

    keys.setup_button("bf2", "\n\nCast heal on self");
    vask_fkey_button* f2 = keys.buttons[1];
    EXPECT_STREQ(f2->label, "Cast heal on self");
    EXPECT_STREQ(f2->key_name.text(), "F2");
    EXPECT_STREQ(f2->command, "f02");
    EXPECT_GT(f2->line1.length(), 0);
    EXPECT_GT(f2->line2.length(), 0);
    std::string both = std::string(f2->line1.text()) + " " + f2->line2.text();
    EXPECT_EQ(std::string("Cast heal on self").rfind(both, 0), 0u) << both;

    // The key name is drawn in white at the top left.
    bool white = false;
    for (int y = 2; y < 12; y++)
        for (int x = 2; x < 12; x++)
            if (pixel_at(f2->image_default, x, y).red > 200 && pixel_at(f2->image_default, x, y).blue > 200) white = true;
    EXPECT_TRUE(white);

    press(keys.buttons[2]);
    EXPECT_TRUE(host.sent.empty());
    host.playing = 2;
    press(keys.buttons[2]);
    EXPECT_EQ(host.sent, std::vector<std::string>{"f03|0|0"});
    EXPECT_EQ(host.focus_transfers, 2);

    keys.setup_button("bf2", "");
    EXPECT_STREQ(f2->label, "");
    EXPECT_EQ(f2->enabled, 0);
    std::string log = logged_by(2, [&] {
        keys.setup_button("bf9", "x");
        keys.setup_button("bf0", "x");
        keys.setup_button("bf13", "x");
    });
    EXPECT_EQ(log.find("number 9"), std::string::npos) << log;
    EXPECT_NE(log.find("requested button number 0 is bogus"), std::string::npos) << log;
    EXPECT_NE(log.find("requested button number 13 is bogus"), std::string::npos) << log;
    keys.enable_buttons(true);
    for (auto* b : keys.buttons) EXPECT_EQ(b->enabled, 1);
}

// The five images of a key, each by its fill, edge and label colour from the
// button theme, while the row is active and while it is not.
TEST_F(panel_windows, function_key_images_follow_the_theme_table) {
    const vask_color* const kept = current_button_theme;
    current_button_theme = button_theme_blue;
    vask_fkey_manager keys(frame, -1);
    keys.SetSize(10, 500, keys.calc_min_xsize(46), 46);
    vask_fkey_button* f1 = keys.buttons[0];
    const vask_color* t = current_button_theme;
    const int w = f1->GetSize().GetWidth(), h = f1->GetSize().GetHeight();
    int key_w = 0, key_h = 0;
    global_button_small_font->GetTextSize("F1", &key_w, &key_h);
    auto opaque = [](const vask_color& c) { return rgb(c.red, c.green, c.blue); };
    // A glyph's full coverage lands a shade short of its colour.
    auto has_label = [&](const vask_bitmap& image, const vask_color& c) {
        for (int y = key_h + 1; y < h - 3; y++)
            for (int x = 2; x < w - 3; x++) {
                const rgba p = pixel_at(image, x, y);
                if (std::abs(p.red - c.red) <= 3 && std::abs(p.green - c.green) <= 3 && std::abs(p.blue - c.blue) <= 3)
                    return true;
            }
        return false;
    };
    struct row {
        const char* name;
        const vask_bitmap* image;
        int fill, mode, border, line;
    };
    for (int enabled : {1, 0}) {
        f1->setup("Go", enabled);
        // The images are drawn when next painted; here, now.
        f1->update_images();
        const row rows[] = {
            {"clicked", &f1->image_clicked, 15, 2, 14, 16},
            {"clicked hover", &f1->image_clicked_hover, 15, 2, 14, 16},
            {"default", &f1->image_default, enabled ? 3 : 24, 1, -1, 4},
            {"default hover", &f1->image_default_hover, enabled ? 6 : 9, 1, enabled ? 5 : 11, 7},
            {"disabled", &f1->image_disabled, 24, 1, -1, 25},
        };
        for (const row& r : rows) {
            const vask_color& fill = t[r.fill];
            const vask_color edge = r.border >= 0 ? t[r.border] : r.mode == 1 ? shading_light(fill) : shading_dark(fill);
            EXPECT_EQ(opaque(fill), pixel_at(*r.image, w - 5, h - 5)) << r.name << " " << enabled;
            EXPECT_EQ(opaque(edge), pixel_at(*r.image, 0, h / 2)) << r.name << " " << enabled;
            EXPECT_EQ(enabled == 1, has_label(*r.image, t[r.line])) << r.name << " " << enabled;
        }
    }
    current_button_theme = kept;
}

TEST_F(panel_windows, status_bar_sky_ping_icons_and_padlock) {
    auto* bar = new vask_status_bar(frame, -1, "main status bar");
    EXPECT_FALSE(bar->IsShown());
    bar->SetSize(0, 500, 800, 21);
    bar->Show();
    vask_sky_bar* sky = bar->sky_bar;
    EXPECT_EQ(sky->GetPosition(), wxPoint(100, 1));
    EXPECT_EQ(sky->GetSize().GetHeight(), 19);
    EXPECT_EQ(tooltip_of(sky), "The current view of the sky is displayed here.");
    // Both on the screen and painted once, so that no first paint passes for
    // one that a change asked for.
    for (vask_embedded_window* w : std::initializer_list<vask_embedded_window*>{bar, sky})
        ASSERT_TRUE(painted_after(w, [w] { w->repaint(); }));

    // Each tag's change is seen in the paint that the tag itself asks for.
    ASSERT_TRUE(painted_after(sky, [&] { bar->update_sky_display("110 3 720 12:00 pm"); }));
    EXPECT_STREQ(bar->clock_text.text(), "12:00 pm");
    EXPECT_EQ(tooltip_of(sky), "The sky is clear.");
    const int W = sky->GetSize().GetWidth(), H = 19;
    const vask_bitmap& noon = *sky->back_buffer;
    EXPECT_EQ(pixel_at(noon, W * 2052 / 1440 + W - 2 * W, H / 2), rgb(255, 255, 255));
    EXPECT_EQ(pixel_at(noon, W * 2052 / 1440 + W - 2 * W + H / 5 + 1, H / 2), rgb(255, 255, 0));
    EXPECT_EQ(pixel_at(noon, 0, 5), rgb(255, 255, 255));
    EXPECT_EQ(pixel_at(noon, W - 1, 5), rgb(255, 255, 255));
    int sky_pixels = 0;
    for (int x = 1; x < W - 1; x++)
        if (pixel_at(noon, x, 1) == rgb(85, 170, 255)) sky_pixels++;
    EXPECT_GT(sky_pixels, W / 2);

    // The same clock: the bar, which paints the sky with it, asks for no
    // paint, so the sky's own shows the change.
    ASSERT_TRUE(painted_after(sky, [&] { bar->update_sky_display("101 3 720 12:00 pm"); }));
    EXPECT_EQ(tooltip_of(sky), "You can't see the sky from here.");
    const vask_bitmap& blind = *sky->back_buffer;
    EXPECT_EQ(pixel_at(blind, 5, 5), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(blind, 0, 5), rgb(160, 160, 160));

    std::string log = logged_by(2, [&] { bar->update_sky_display("110 sea 720 later"); });
    EXPECT_NE(log.find("bad value for terrain field"), std::string::npos);
    EXPECT_STREQ(bar->clock_text.text(), "12:00 pm");

    bar->record_ping_time(100);
    bar->record_ping_time(200);
    host.following = 0;
    ASSERT_TRUE(painted_after(bar, [&] { bar->update_icon_display("10"); }));
    const vask_bitmap shot = *bar->back_buffer;
    // Green ping digits, the padlock at the right, the first icon at the left.
    bool green = false;
    for (int x = bar->geometry.ping_x; x < bar->geometry.ping_right; x++)
        for (int y = 0; y < 21; y++)
            if (pixel_at(shot, x, y).green > 200 && pixel_at(shot, x, y).red < 50) green = true;
    EXPECT_TRUE(green);
    const vask_bitmap locked = shot;
    host.following = 1;
    const vask_bitmap unlocked = picture(bar);
    host.following = 0;
    EXPECT_FALSE(same_pixels(locked, unlocked));
    bool icon = false;
    for (int x = 2; x < 19; x++)
        for (int y = 2; y < 19; y++)
            if (!(pixel_at(shot, x, y) == rgb(0, 0, 0))) icon = true;
    EXPECT_TRUE(icon);

    // A keep-alive long unanswered: how long it has waited, in red, where the
    // ping time was; the answer brings the green time back.
    auto ping_pixels = [&](int red, int green) {
        int n = 0;
        for (int x = bar->geometry.ping_x; x < bar->geometry.ping_right; x++)
            for (int y = 0; y < 21; y++) {
                const rgba p = pixel_at(*bar->back_buffer, x, y);
                if ((red ? p.red > 200 : p.red < 50) && (green ? p.green > 200 : p.green < 50) && p.blue < 50) n++;
            }
        return n;
    };
    ASSERT_TRUE(painted_after(bar, [&] { bar->show_ping_wait(31); }));
    EXPECT_GT(ping_pixels(1, 0), 0);
    EXPECT_EQ(ping_pixels(0, 1), 0);
    ASSERT_TRUE(painted_after(bar, [&] { bar->show_ping_wait(0); }));
    EXPECT_EQ(ping_pixels(1, 0), 0);
    EXPECT_GT(ping_pixels(0, 1), 0);

    // Tooltips by zone; a left press on the padlock ends the scroll lock.
    move_to(bar, 5, 5);
    EXPECT_EQ(tooltip_of(bar), "You are not wielding anything.");
    move_to(bar, 25, 5);
    EXPECT_EQ(tooltip_of(bar), "");
    move_to(bar, bar->geometry.ping_x + 1, 5);
    EXPECT_EQ(tooltip_of(bar), "This is the round trip server ping time.\nValues above 500 ms indicate network lag.");
    move_to(bar, bar->geometry.lock_x + 2, 5);
    EXPECT_EQ(tooltip_of(bar), "Scrolling is locked (click to unlock).");
    press(bar, bar->geometry.lock_x + 2, 5);
    EXPECT_EQ(host.following, 1);
    EXPECT_EQ(host.scroll_enables, 1);

    bar->show_ping_wait(5);
    bar->reset();
    EXPECT_FALSE(bar->IsShown());
    EXPECT_EQ(bar->pings.count, 0);
    EXPECT_EQ(bar->icon_flags[0], 0);
    EXPECT_EQ(bar->ping_wait_seconds, 0);
}

TEST_F(panel_windows, status_display_bars_marks_and_experience) {
    auto* panel = new vask_status_display(frame, -1, "main status display");
    EXPECT_FALSE(panel->IsShown());
    panel->show_hpbar = 1;
    panel->show_exp = 1;
    panel->border_edges = 15;
    panel->SetSize(0, 400, 900, 21);
    const status_display_geometry& g = panel->geometry;
    ASSERT_GT(g.bar_width, 30);
    panel->values.hp = 150;
    panel->values.hp_max = 300;
    panel->values.exp_values[0] = 995;
    panel->values.exp_values[1] = 400;
    const vask_bitmap& shot = picture(panel);
    const int y = g.bar_y + 2;
    // The hit-point bar is half full.
    EXPECT_EQ(pixel_at(shot, g.hp_x + g.bar_width / 4, y), rgb(128, 0, 0));
    EXPECT_EQ(pixel_at(shot, g.hp_x + 3 * g.bar_width / 4, y), rgb(0, 0, 0));
    // One mark below the value at a third, one white mark above it at two thirds.
    const int third = g.hp_x + g.bar_width * 100 / 300, two_thirds = g.hp_x + g.bar_width * 200 / 300;
    EXPECT_EQ(pixel_at(shot, third, g.bar_y - 1), rgb(255, 32, 32));
    EXPECT_EQ(pixel_at(shot, two_thirds, g.bar_y + g.bar_height / 2), rgb(255, 255, 255));
    // Two experience layers, the second lighter and shorter.
    EXPECT_EQ(pixel_at(shot, g.exp_x + 2, g.top_y + 2), rgb(80, 0, 80));
    EXPECT_EQ(pixel_at(shot, g.exp_x + g.bar_width * 700 / 1000, g.top_y + 2), rgb(48, 0, 48));

    // Hostile numbers: nothing but the bar's own extent is filled, fast.
    panel->values.hp = INT_MAX;
    panel->values.hp_max = INT_MAX;
    panel->values.mana = INT_MIN;
    panel->values.mana_max = -5;
    panel->values.exp_values[0] = INT_MAX;
    const vask_bitmap& hostile = picture(panel);
    EXPECT_EQ(pixel_at(hostile, g.hp_x + g.bar_width - 1, y), rgb(128, 0, 0));
    EXPECT_EQ(pixel_at(hostile, g.hp_x + g.bar_width + 3, y), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(hostile, g.mana_x + 3, y), rgb(0, 0, 0));

    move_to(panel, g.hp_x + 2, g.bar_y + 1);
    EXPECT_EQ(tooltip_of(panel), "Your current health.");
    move_to(panel, g.exp_x + 2, g.top_y + 1);
    EXPECT_EQ(tooltip_of(panel), "Your accumulated experience towards your next level.");

    panel->reset();
    EXPECT_EQ(panel->values.hp, -1);
    EXPECT_FALSE(panel->IsShown());

    // Two rows with the enemy bar: the enemy's health in the first column.
    panel->show_enemy = 1;
    panel->SetSize(0, 400, 900, 42);
    panel->values.enemy_percent = 50;
    panel->values.enemy_name.assign("a rat");
    const vask_bitmap& fight = picture(panel);
    EXPECT_EQ(pixel_at(fight, g.hp_x + g.bar_width / 4, g.top_y + 2), rgb(128, 64, 32));
    EXPECT_EQ(pixel_at(fight, g.hp_x + 3 * g.bar_width / 4, g.top_y + 2), rgb(0, 0, 0));
}

// Data of the shapes that status tags carry: six numbers, a percentage and a
// name, a flags word with a minute and a clock, a row of flags, a list of
// percentages. Every kind in the name tables must change what its panel
// shows with one of them, so that a kind added without its drawing fails
// here with no test of its own.
const char* const status_tag_samples[] = {"150 300 50 100 20 40", "50 a rat", "110 3 720 12:00 pm", "11111",
                                          "995 400 300 200 100"};

TEST_F(panel_windows, every_status_kind_changes_what_its_panel_shows) {
    BrindleConfig::SetSkyBar(1);
    for (int k = 0; k < status_bar_tag_count; k++) {
        const status_bar_tag kind = static_cast<status_bar_tag>(k);
        SCOPED_TRACE(status_bar_tag_name(kind));
        bool drawn = false;
        for (const char* data : status_tag_samples) {
            auto* bar = new vask_status_bar(frame, -1, "main status bar");
            bar->SetSize(0, 500, 800, 21);
            bar->Show();
            const vask_bitmap bar_before = picture(bar);
            const vask_bitmap sky_before = picture(bar->sky_bar);
            bar->take_tag(kind, data);
            drawn = drawn || !same_pixels(bar_before, picture(bar)) || !same_pixels(sky_before, picture(bar->sky_bar));
            bar->Destroy();
        }
        EXPECT_TRUE(drawn) << "no sample of the status bar's tag changes a pixel";
    }
    for (int k = 0; k < status_display_tag_count; k++) {
        const status_display_tag kind = static_cast<status_display_tag>(k);
        SCOPED_TRACE(status_display_tag_name(kind));
        bool drawn = false;
        for (const char* data : status_tag_samples) {
            auto* panel = new vask_status_display(frame, -1, "main status display");
            panel->show_hpbar = 1;
            panel->show_exp = 1;
            panel->show_enemy = 1;
            panel->border_edges = 15;
            panel->SetSize(0, 400, 900, 42);
            panel->Show();
            const vask_bitmap before = picture(panel);
            panel->values.take_tag(kind, data);
            drawn = drawn || !same_pixels(before, picture(panel));
            panel->Destroy();
        }
        EXPECT_TRUE(drawn) << "no sample of the status panel's tag changes a pixel";
    }
}

TEST_F(panel_windows, group_panel_rows_height_and_tooltips) {
    BrindleConfig::SetGroupStatus(1);
    BrindleConfig::SetLayout(1);
    BrindleConfig::SetGroupStatusInvertedBars(0);
    auto* group = new vask_group_display(frame, -1, "main group display");
    group->placement = 1;
    EXPECT_FALSE(group->IsShown());
    group->SetSize(2, 300, 160, 20);
    EXPECT_EQ(group->update("100 100 50 80 60 60 Alice\n40 120 0 0 30 90 -Bob-"), 1);
    EXPECT_TRUE(group->IsShown());
    const int h = group->marked_row_height + 2;
    EXPECT_EQ(group->get_ysize(), 2 + (2 * h - 6) + (h - 2) + 7);
    EXPECT_EQ(group->GetSize().GetHeight(), group->get_ysize());
    EXPECT_EQ(group->GetPosition().y, 300);

    const vask_bitmap& shot = picture(group);
    const vask_color border = current_button_theme[1];
    const int separator_y = 1 + group->member_row_height + 1 + 1;
    EXPECT_EQ(pixel_at(shot, 50, separator_y), rgb(border.red, border.green, border.blue));
    EXPECT_EQ(pixel_at(shot, 0, 5), rgb(border.red, border.green, border.blue));
    // Alice's full hit-point bar starts at the left.
    EXPECT_EQ(pixel_at(shot, 5, 4), rgb(160, 0, 0));

    move_to(group, 50, 5);
    EXPECT_EQ(tooltip_of(group), "Status for group member 'Alice'.");
    move_to(group, 50, separator_y + 4);
    EXPECT_EQ(tooltip_of(group), "Status for group member 'Bob'.");

    // Standing on the bottom of its room (layout 2), a growing list grows
    // the panel upwards; a list longer than the room fills the room and no
    // more, its first rows at the room's top.
    const int bottom = group->GetRect().GetBottom();
    group->set_room({2, 2, 160, bottom + 1 - 2, 1});
    group->update("1 1 1 1 1 1 A\n1 1 1 1 1 1 B\n1 1 1 1 1 1 C\n1 1 1 1 1 1 D");
    EXPECT_EQ(group->GetRect().GetBottom(), bottom);
    EXPECT_EQ(group->GetSize().GetHeight(), group->get_ysize());
    std::string many;
    for (int i = 0; i < 64; i++) many += "1 1 1 1 1 1 M\n";
    group->update(many.c_str());
    EXPECT_GT(group->get_ysize(), bottom);
    EXPECT_EQ(group->GetRect(), wxRect(2, 2, 160, bottom - 1));
    // Hanging from the top of its room (layout 1) it ends at the room's bottom.
    group->set_room({2, 300, 160, 100, 0});
    EXPECT_EQ(group->GetRect(), wxRect(2, 300, 160, 100));
    group->clear_room();
    BrindleConfig::SetLayout(0);

    std::string log = logged_by(2, [&] { EXPECT_EQ(group->update("1 2 x 4 5 6 Eve"), 0); });
    EXPECT_NE(log.find("bad value at offset 2"), std::string::npos) << log;
    EXPECT_FALSE(group->IsShown());

    BrindleConfig::SetGroupStatus(0);
    group->update("1 1 1 1 1 1 A");
    EXPECT_FALSE(group->IsShown());
    group->reset();
    EXPECT_EQ(group->members.first, nullptr);
}

TEST_F(panel_windows, group_bars_maximum_zero_and_inverted) {
    vask_bitmap bmp(40, 10);
    bmp.Clear(vask_BLACK);
    hpbar_display_data::draw_bar(bmp, {160, 0, 0}, {255, 64, 128}, 0, 0, 5, 2, 30, 6, 1, 0, 0);
    EXPECT_EQ(pixel_at(bmp, 4, 5), rgb(0, 0, 0));
    hpbar_display_data::draw_bar(bmp, {160, 0, 0}, {255, 64, 128}, 150, 100, 5, 2, 30, 6, 1, 0, 0);
    EXPECT_EQ(pixel_at(bmp, 34, 4), rgb(160, 0, 0));
    EXPECT_EQ(pixel_at(bmp, 35, 4), rgb(0, 0, 0));
    // An empty bar has no sliver of fill at either anchor.
    for (int anchor : {1, 2}) {
        bmp.Clear(vask_BLACK);
        hpbar_display_data::draw_bar(bmp, {160, 0, 0}, {255, 64, 128}, 0, 100, 5, 2, 30, 6, anchor, 0, 0);
        for (int x = 0; x < 40; x++)
            for (int y = 0; y < 10; y++) EXPECT_NE(pixel_at(bmp, x, y), rgb(160, 0, 0)) << anchor << " " << x;
    }
    bmp.Clear(vask_BLACK);
    // Inverted at full health: only the end marks.
    hpbar_display_data::draw_bar(bmp, {160, 0, 0}, {255, 64, 128}, 100, 100, 5, 2, 30, 6, 1, 1, 0);
    for (int x = 5; x < 33; x++) EXPECT_NE(pixel_at(bmp, x, 4), rgb(160, 0, 0)) << x;
}

TEST_F(panel_windows, progress_bar_fills_from_the_left) {
    auto* bar = new vask_progress_bar(frame, -1, "progress");
    bar->SetSize(0, 0, 200, 10);
    bar->set_progress_percent(50);
    const vask_bitmap& half = picture(bar);
    EXPECT_EQ(pixel_at(half, 99, 5), rgb(0, 255, 0));
    EXPECT_EQ(pixel_at(half, 100, 5), rgb(0, 0, 0));
    EXPECT_EQ(bar->shown_percent, 50);
    bar->set_fg_color(1, 2, 3);
    bar->set_progress_percent_nodisplay(150);
    EXPECT_EQ(pixel_at(picture(bar), 199, 5), rgb(1, 2, 3));
    bar->set_progress_percent(-4);
    EXPECT_EQ(pixel_at(picture(bar), 0, 5), rgb(0, 0, 0));
}

}  // namespace
