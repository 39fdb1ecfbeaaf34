#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "client/main_layout.h"
#include "panels/button_logic.h"
#include "panels/status_bar_logic.h"
#include "panels/status_display_logic.h"
#include "text/channel_list.h"

namespace {

void expect_rect(const vask_layout_rect& r, int x, int y, int w, int h) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.w, w);
    EXPECT_EQ(r.h, h);
}

vask_layout_settings bare(int layout = 2) {
    vask_layout_settings s;
    s.layout = layout;
    s.automap_docked = 1;
    s.input_height = 48;
    s.channel_height = 25;
    return s;
}

TEST(main_layout, input_line_and_main_view_fill_the_window_without_panels) {
    vask_main_layout l = compute_main_layout(984, 700, bare(), {});
    expect_rect(l.input, 0, 652, 984, 48);
    expect_rect(l.main_view, 0, 0, 984, 652);
    EXPECT_FALSE(l.channel_shown);
    EXPECT_FALSE(l.status_placed);
}

TEST(main_layout, right_column_bottom_strip_and_status_rows) {
    vask_layout_settings s = bare(0);
    s.direction_button = 1;
    s.hint_button = 1;
    s.fkey_button = 1;
    s.popup_display = 1;
    s.status_bar = 1;
    s.hpbar_enable = 1;
    s.enemy_hpbar_enable = 1;
    vask_layout_panel_sizes p;
    p.pad_w = 120;
    p.pad_h = 100;
    p.fkey_w = 300;
    vask_main_layout l = compute_main_layout(1000, 700, s, p);
    expect_rect(l.pad, 1000 - 122, 2, 120, 100);
    expect_rect(l.hints, 1000 - 122, 104, 120, 596);
    EXPECT_EQ(l.right, 1000 - 124);
    expect_rect(l.fkeys, 0, 654, 300, 46);
    // The popup strip runs under the right column to the window's edge.
    expect_rect(l.popups, 300, 654, 700, 46);
    expect_rect(l.status_bar, 0, 633, 876, 21);
    expect_rect(l.input, 0, 585, 876, 48);
    expect_rect(l.status, 0, 543, 876, 42);
    EXPECT_EQ(l.status_show_enemy, 1);
    expect_rect(l.main_view, 0, 0, 876, 543);
}

TEST(main_layout, enemy_bar_alone_is_one_row_even_with_experience) {
    vask_layout_settings s = bare();
    s.enemy_hpbar_enable = 1;
    s.exp_display = 1;
    vask_main_layout l = compute_main_layout(800, 600, s, {});
    EXPECT_EQ(l.status.h, 21);
    EXPECT_EQ(l.status_show_exp, 1);
    EXPECT_EQ(l.status_show_hpbar, 0);
}

// A large button font makes the status rows and the bottom strip taller:
// each status text stays inside its own row, and a popup button (a square
// 7 short of the strip) is wide enough for "who". The line heights and
// glyph widths are those of the teletype button fonts at 7 and 10 points
// (the default, which keeps 21 and 46) and at 20 and 22.
TEST(main_layout, status_rows_and_the_strip_grow_with_the_button_font) {
    vask_layout_settings s = bare(0);
    s.fkey_button = 1;
    s.popup_display = 1;
    s.status_bar = 1;
    s.hpbar_enable = 1;
    s.enemy_hpbar_enable = 1;
    struct row {
        int small_h, large_h, large_w, row_h, strip_h;
    };
    const row rows[] = {{0, 0, 0, 21, 46}, {12, 17, 8, 21, 46}, {32, 35, 18, 39, 102}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "line heights " << r.small_h << " and " << r.large_h);
        vask_layout_panel_sizes p;
        p.button_small_text_h = r.small_h;
        p.button_text_h = r.large_h;
        p.fkey_w = fkey_row_width(layout_strip_height(p));
        const vask_main_layout l = compute_main_layout(1600, 1000, s, p);
        EXPECT_EQ(l.fkeys.h, r.strip_h);
        EXPECT_EQ(l.popups.h, r.strip_h);
        EXPECT_EQ(l.fkeys.y, 1000 - r.strip_h);
        expect_rect(l.status_bar, 0, l.fkeys.y - r.row_h, 1600, r.row_h);
        EXPECT_EQ(l.input.y + l.input.h, l.status_bar.y);
        expect_rect(l.status, 0, l.input.y - 2 * r.row_h, 1600, 2 * r.row_h);
        EXPECT_EQ(l.main_view.h, l.status.y);
        EXPECT_EQ(compute_main_layout_minimum(s, p).h, r.strip_h + r.row_h + 48 + 2 * r.row_h + 1);
        if (!r.large_h) continue;

        auto width = [&](const char* text) { return static_cast<int>(strlen(text)) * r.large_w; };
        status_display_geometry g;
        status_display_layout(g, l.status.w, l.status.h, r.large_h, 1, 0, 1, width);
        EXPECT_GE(g.top_text_y, 0);
        EXPECT_LE(g.top_text_y + r.large_h, l.status.h / 2);
        EXPECT_GE(g.text_y, l.status.h / 2);
        EXPECT_LE(g.text_y + r.large_h, l.status.h);
        const status_bar_geometry b =
            status_bar_layout(l.status_bar.w, l.status_bar.h, 21, width("00000 ms"), r.large_h, width("00:00 pm"));
        EXPECT_GE(b.text_y, 0);
        EXPECT_LE(b.text_y + r.large_h, l.status_bar.h);
        EXPECT_GE(l.popups.h - 7 - 2, width("who"));
    }
}

TEST(main_layout, channel_window_only_while_playing) {
    vask_layout_settings s = bare();
    s.channel_window = 1;
    // 403 pixels above the status panel: 25 percent truncates to 100.
    vask_main_layout before = compute_main_layout(800, 451, s, {});
    EXPECT_FALSE(before.channel_shown);
    EXPECT_EQ(before.main_view.y, 0);
    s.login_state = 2;
    vask_main_layout playing = compute_main_layout(800, 451, s, {});
    ASSERT_TRUE(playing.channel_shown);
    expect_rect(playing.channel, 0, 0, 800, 100);
    expect_rect(playing.main_view, 0, 100, 800, 303);
}

TEST(main_layout, left_column_by_layout) {
    vask_layout_settings s = bare(1);
    s.automap_enable = 1;
    s.group_status = 1;
    vask_layout_panel_sizes p;
    p.automap_w = 200;
    p.automap_h = 150;
    p.group_h = 80;
    vask_main_layout one = compute_main_layout(900, 600, s, p);
    expect_rect(one.automap, 2, 2, 200, 150);
    expect_rect(one.group, 2, 162, 200, 80);
    EXPECT_EQ(one.left, 204);

    s.layout = 2;
    s.automap_enable = 0;
    vask_main_layout two = compute_main_layout(900, 600, s, p);
    EXPECT_EQ(two.group.y + two.group.h, 598);
    EXPECT_EQ(two.left, 164);
    s.fkey_button = 1;
    EXPECT_EQ(compute_main_layout(900, 600, s, p).group.y + p.group_h, 552);

    s.layout = 0;
    vask_main_layout embedded = compute_main_layout(900, 600, s, p);
    EXPECT_EQ(embedded.left, 0);
    EXPECT_FALSE(embedded.group_placed);
}

// A group taller than its column shows its first rows in the room it has:
// from its top to the bottom margin in layout 1, from the top margin to the
// edge it stands on in layout 2. A short one hangs from the room's top or
// stands on its bottom.
TEST(main_layout, the_group_panel_keeps_to_its_room) {
    vask_layout_settings s = bare(1);
    s.group_status = 1;
    s.fkey_button = 1;
    vask_layout_panel_sizes p;
    p.automap_w = 200;
    p.automap_h = 150;
    struct row {
        int layout, automap;
        vask_layout_rect room, short_group;
    };
    const row rows[] = {
        {1, 0, {2, 2, 160, 596}, {2, 2, 160, 80}},
        {1, 1, {2, 162, 200, 436}, {2, 162, 200, 80}},
        {2, 0, {2, 2, 160, 550}, {2, 472, 160, 80}},
        {2, 1, {2, 2, 200, 436}, {2, 358, 200, 80}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "layout " << r.layout << " map " << r.automap);
        s.layout = r.layout;
        s.automap_enable = r.automap;
        p.group_h = 2000;
        const vask_main_layout tall = compute_main_layout(900, 600, s, p);
        ASSERT_TRUE(tall.group_placed);
        expect_rect(tall.group_room, r.room.x, r.room.y, r.room.w, r.room.h);
        expect_rect(tall.group, r.room.x, r.room.y, r.room.w, r.room.h);
        EXPECT_EQ(tall.group_from_bottom, r.layout == 2);
        p.group_h = 80;
        const vask_layout_rect g = compute_main_layout(900, 600, s, p).group;
        expect_rect(g, r.short_group.x, r.short_group.y, r.short_group.w, r.short_group.h);
    }
}

// The sizes the panels report, with the text sizes injected: the channel
// tabs' 18 characters tw by th, and a line of the text views.
constexpr int tab_tw = 144;
constexpr int tab_th = 15;
constexpr int view_line = 14;

vask_layout_panel_sizes panel_sizes() {
    vask_layout_panel_sizes p;
    p.pad_w = 97;
    p.pad_h = 130;
    p.fkey_w = 358;
    p.automap_w = 203;
    p.automap_h = 224;
    p.status_bar_min_w = 300;
    p.status_min_w = 450;
    p.hints_h = hint_column_full_height();
    p.view_min_h = view_line + 4;
    p.channel_min_w = channel_window_min_width(tab_tw, tab_th);
    p.channel_min_h = channel_window_min_height(tab_th, p.view_min_h);
    return p;
}

bool overlap(const vask_layout_rect& a, const vask_layout_rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// What is wrong with a layout at a client size W by H: a panel past the
// window's edge, over another or narrower than its texts need, a side column
// panel past its margins, function keys past the central column, a central
// column forced wider than the room between the side columns, lit hint
// buttons past the popup strip or the bottom margin, channel tabs cut
// short, or a text view lower than a line. Empty when nothing is.
std::string layout_problems(const vask_layout_settings& s, const vask_layout_panel_sizes& p, int W, int H) {
    const vask_main_layout l = compute_main_layout(W, H, s, p);
    struct placed {
        const char* name;
        bool shown;
        vask_layout_rect r;
        bool in_margins;
    };
    const std::vector<placed> panels = {
        {"pad", l.pad_shown, l.pad, true},          {"hints", l.hints_shown, l.hints, false},
        {"automap", l.automap_placed, l.automap, true}, {"group", l.group_placed, l.group, true},
        {"fkeys", l.fkeys_shown, l.fkeys, false},   {"popups", l.popups_shown, l.popups, false},
        {"status bar", l.status_bar_placed, l.status_bar, false},
        {"input", true, l.input, false},            {"status", l.status_placed, l.status, false},
        {"channel", l.channel_shown, l.channel, false}, {"main view", true, l.main_view, false},
    };
    const int m = vask_main_layout::margin;
    std::string out;
    for (size_t i = 0; i < panels.size(); i++) {
        const placed& a = panels[i];
        if (!a.shown) continue;
        const int edge = a.in_margins ? m : 0;
        if (a.r.x < 0 || a.r.y < edge || a.r.x + a.r.w > W || a.r.y + a.r.h > H - edge)
            out += std::string(a.name) + " outside; ";
        for (size_t j = i + 1; j < panels.size(); j++) {
            const placed& b = panels[j];
            // The popup strip runs under the right column by design; the
            // hint buttons in it are checked below.
            if (!b.shown || (std::string(a.name) == "hints" && std::string(b.name) == "popups")) continue;
            if (overlap(a.r, b.r)) out += std::string(a.name) + " over " + b.name + "; ";
        }
    }
    if (l.hints_shown) {
        bool all_lit[hint_button_tag::button_count];
        std::fill(std::begin(all_lit), std::end(all_lit), true);
        hint_button_place buttons[hint_button_tag::button_count];
        hint_column_layout(all_lit, l.hints.x, l.hints.y, buttons);
        for (const hint_button_place& b : buttons) {
            const vask_layout_rect r{b.x, b.y, hint_button_place::width, hint_button_place::height};
            if (r.y + r.h > H - m) out += "hint button past the bottom; ";
            if (l.popups_shown && overlap(r, l.popups)) out += "hint button over popups; ";
        }
    }
    if (l.channel_shown) {
        const channel_window_layout c =
            compute_channel_layout(l.channel.x, l.channel.y, l.channel.w, l.channel.h, tab_tw, tab_th, 2);
        if (c.tab_width < tab_tw + tab_th) out += "channel tabs cut; ";
        if (c.display.h < p.view_min_h) out += "channel view too low; ";
    }
    if (l.main_view.h < p.view_min_h) out += "main view too low; ";
    if (l.status_bar_placed && l.status_bar.w < p.status_bar_min_w) out += "status bar too narrow; ";
    if (l.status_placed && l.status.w < p.status_min_w) out += "status too narrow; ";
    if (l.fkeys_shown && l.fkeys.x + l.fkeys.w > l.right) out += "function keys past the central column; ";
    const int room = s.direction_button || s.hint_button ? W - p.pad_w - 4 : W;
    if (l.right != room) out += "central column forced; ";
    return out;
}

TEST(main_layout, the_smallest_window_by_layout_and_panels) {
    vask_layout_panel_sizes p = panel_sizes();
    const int view = view_line + 4;
    const int channel = tab_th + 5 + view;
    struct row {
        const char* name;
        int layout, automap, group, fkeys, popups, pad, hints, status_bar, hp, enemy, exp, channel;
        int w, h;
    };
    const row rows[] = {
        // The docked map and a pixel of group panel above it set the height,
        // the status panel the central column's width.
        {"everything", 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 207 + 450 + 101, 134 + 405 + 46},
        // The function keys must end left of the hint column, whose twelve
        // buttons reach down to the bottom margin.
        {"keys and hints", 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 164 + 358 + 101, 2 + 405 + 2},
        {"group over the strip", 2, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 165, 46 + 48 + view},
        {"map over the group", 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 208, 2 + 224 + 10 + 1 + 2},
        // The channel window takes its quarter of the room above the input
        // line: two whole tabs and a line over a main view of a line at
        // least.
        {"channels", 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 2 * (tab_tw + tab_th + 2) + tab_th + 5,
         21 + 48 + 4 * channel},
        // The direction pad alone, in its margins.
        {"pad", 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1 + 101, 130 + 4},
        // The pad over the hint column, whose buttons clear the popup strip.
        {"pad, hints and popups", 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1 + 101, 134 + 405 + 46},
    };
    for (const row& r : rows) {
        vask_layout_settings s = bare(r.layout);
        s.automap_enable = r.automap;
        s.group_status = r.group;
        s.fkey_button = r.fkeys;
        s.popup_display = r.popups;
        s.direction_button = r.pad;
        s.hint_button = r.hints;
        s.status_bar = r.status_bar;
        s.hpbar_enable = r.hp;
        s.enemy_hpbar_enable = r.enemy;
        s.exp_display = r.exp;
        s.channel_window = r.channel;
        s.login_state = r.channel ? 2 : 0;
        // The group panel's rows, from none to more than any window holds,
        // change nothing: the panel shows what fits.
        for (int group_h : {1, 80, 300, 5000}) {
            SCOPED_TRACE(testing::Message() << r.name << ", group " << group_h);
            p.group_h = group_h;
            const vask_layout_size least = compute_main_layout_minimum(s, p);
            EXPECT_EQ(least.w, r.w);
            EXPECT_EQ(least.h, r.h);
            EXPECT_EQ(layout_problems(s, p, least.w, least.h), "");
            EXPECT_EQ(layout_problems(s, p, least.w + 300, least.h + 200), "");
            EXPECT_NE(layout_problems(s, p, least.w - 1, least.h), "");
            EXPECT_NE(layout_problems(s, p, least.w, least.h - 1), "");
        }
    }
}

// Every channel share the settings allow keeps the tabs, the channel view
// and the main view whole at the least size, and a pixel less does not.
TEST(main_layout, the_smallest_window_for_every_channel_share) {
    const vask_layout_panel_sizes p = panel_sizes();
    vask_layout_settings s = bare(0);
    s.channel_window = 1;
    s.login_state = 2;
    for (int percent = 10; percent <= 80; percent++) {
        SCOPED_TRACE(testing::Message() << percent << " percent");
        s.channel_height = percent;
        const vask_layout_size least = compute_main_layout_minimum(s, p);
        EXPECT_EQ(layout_problems(s, p, least.w, least.h), "");
        EXPECT_NE(layout_problems(s, p, least.w, least.h - 1), "");
    }
}

// The floating map opens beside the main window where the display's work
// area has room, else at (48, 48); on the area either way.
TEST(main_layout, the_floating_map_opens_on_the_work_area) {
    struct row {
        const char* name;
        vask_layout_rect main_window, area, place;
    };
    const row rows[] = {
        {"beside", {0, 0, 984, 753}, {0, 0, 1280, 1024}, {984, 0, 205, 250}},
        {"beside, on a second display", {1300, 30, 600, 500}, {1280, 0, 1280, 1024}, {1900, 30, 205, 250}},
        {"no room beside", {0, 0, 800, 600}, {0, 0, 800, 600}, {48, 48, 205, 250}},
        {"beside, held above the bottom", {0, 900, 600, 300}, {0, 0, 1280, 1024}, {600, 774, 205, 250}},
        {"a window above the screen", {10, -40, 600, 300}, {0, 0, 1280, 1024}, {610, 0, 205, 250}},
        {"no room, under a top panel", {0, 30, 800, 570}, {0, 30, 800, 570}, {48, 48, 205, 250}},
        {"no room on a tiny work area", {0, 0, 100, 100}, {0, 20, 120, 100}, {0, 20, 205, 250}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        expect_rect(automap_frame_first_place(r.main_window, 205, 250, r.area), r.place.x, r.place.y, r.place.w,
                    r.place.h);
    }
}

}  // namespace
