/*
 * Checks the layout and matching functions on their own, with no windows. layout_ansi_display is
 * tested for border insets and for when the scroll bar fits, and ansi_border_colors over a table
 * of flash and follow states. layout_main_view_panels starts from a docked state with one field
 * changed per test. iact_string_match is tested for wildcard results and captures.
 */
#include <gtest/gtest.h>

#include "text/view_layout.h"

namespace {

// Packs a colour as 0xRRGGBB for comparison with the table values.
int rgb(const vask_color& c) { return (c.red << 16) | (c.green << 8) | c.blue; }

TEST(DisplayLayout, ScrollBarAndBorderInset) {
    // 400x300 with a 15-pixel bar and the last two flags set puts the bar at 400 - 15 = 385 and
    // insets the text by 2 on each side, giving 400 - 4 - 15 = 381.
    auto l = layout_ansi_display(400, 300, 15, 46, 1, 1);
    EXPECT_EQ(l.scrollbar.x, 385);
    EXPECT_EQ(l.scrollbar.h, 300);
    EXPECT_TRUE(l.scrollbar_shown);
    EXPECT_EQ(l.text.x, 2);
    EXPECT_EQ(l.text.y, 2);
    EXPECT_EQ(l.text.w, 400 - 4 - 15);
    EXPECT_EQ(l.text.h, 296);

    l = layout_ansi_display(400, 300, 15, 46, 0, 0);
    EXPECT_FALSE(l.scrollbar_shown);
    EXPECT_EQ(l.text.x, 0);
    EXPECT_EQ(l.text.w, 400);

    // A 3x2 view would leave a negative text area; both sides stay at 1.
    l = layout_ansi_display(3, 2, 15, 1, 1, 1);
    EXPECT_EQ(l.text.w, 1);
    EXPECT_EQ(l.text.h, 1);
}

// A view lower than the smallest scroll bar the toolkit draws shows none,
// and its text takes the bar's room; from that height on the bar is back.
TEST(DisplayLayout, ScrollBarOnlyWhereItFits) {
    const struct {
        int height;
        bool shown;
        int text_w;
    } cases[] = {{1, false, 396}, {45, false, 396}, {46, true, 381}, {300, true, 381}};
    for (const auto& c : cases) {
        auto l = layout_ansi_display(400, c.height, 15, 46, 1, 1);
        EXPECT_EQ(l.scrollbar_shown, c.shown) << c.height;
        EXPECT_EQ(l.text.w, c.text_w) << c.height;
    }
}

struct border_case {
    int border_enabled, shown, left, following;
    int inner, outer;
    int shown_after;
};

class Border : public ::testing::TestWithParam<border_case> {};

TEST_P(Border, Colours) {
    const border_case& c = GetParam();
    vask_flash f;
    f.shown_phase = c.shown;
    f.phases_left = c.left;
    vask_color inner, outer;
    ansi_border_colors(c.border_enabled, f, c.following, &inner, &outer);
    EXPECT_EQ(rgb(inner), c.inner);
    EXPECT_EQ(rgb(outer), c.outer);
    EXPECT_EQ(f.shown_phase, c.shown_after);
}

// Rows 1 and 2 show a steady border, grey and white when following and red when not. Rows 3 and 4
// are flashing: phase 7 gives all white and phase 6 all black. Row 5 has the border disabled, so
// not following still gives grey and white. In row 6, shown_phase goes from 16 to 15, matching
// phases_left.
INSTANTIATE_TEST_SUITE_P(Table, Border,
                         ::testing::Values(border_case{1, 0, 0, 1, 0x808080, 0xFFFFFF, 0},
                                           border_case{1, 0, 0, 0, 0xC00000, 0xFF0000, 0},
                                           border_case{1, 7, 7, 0, 0xFFFFFF, 0xFFFFFF, 7},
                                           border_case{1, 6, 6, 1, 0x000000, 0x000000, 6},
                                           border_case{0, 0, 0, 0, 0x808080, 0xFFFFFF, 0},
                                           border_case{0, 16, 15, 1, 0xFFFFFF, 0xFFFFFF, 15}));

// A 1000-pixel-wide text area with a docked 200x150 automap while playing, and a docked group of
// three members, 60 pixels high.
main_view_panels_state docked_state() {
    main_view_panels_state s;
    s.text_width = 1000;
    s.has_automap = true;
    s.automap_cell_size = 8;
    s.automap_width = 200;
    s.automap_height = 150;
    s.automap_docked = true;
    s.login_state = 2;
    s.automap_enable = 1;
    s.has_group = true;
    s.group_docked = true;
    s.group_status = 1;
    s.group_members = 3;
    s.group_height = 60;
    return s;
}

TEST(MainViewPanels, AutomapInTheCornerAndGroupBelowIt) {
    auto l = layout_main_view_panels(docked_state());
    EXPECT_TRUE(l.place_automap);
    EXPECT_EQ(l.automap.x, 1000 - 200 - 16);
    EXPECT_EQ(l.automap.y, 16);
    EXPECT_EQ(l.automap_visibility, panel_visibility::show);
    EXPECT_TRUE(l.place_group);
    EXPECT_FALSE(l.hide_group);
    // 784 = 1000 - 200 - 16, the automap's x.
    EXPECT_EQ(l.group.x, 784);
    EXPECT_EQ(l.group.y, 16 + 150 + 10);
    EXPECT_EQ(l.group.w, 200);
    EXPECT_EQ(l.group.h, 60);
}

TEST(MainViewPanels, AutomapOffMovesTheGroupUp) {
    auto s = docked_state();
    s.automap_enable = 0;
    auto l = layout_main_view_panels(s);
    EXPECT_EQ(l.automap_visibility, panel_visibility::hide);
    EXPECT_EQ(l.group.y, 16);
}

TEST(MainViewPanels, NotPlayingHidesTheAutomap) {
    auto s = docked_state();
    s.login_state = 1;
    EXPECT_EQ(layout_main_view_panels(s).automap_visibility, panel_visibility::hide);
}

TEST(MainViewPanels, FloatingAutomapStaysButLendsItsWidth) {
    auto s = docked_state();
    s.automap_docked = false;
    s.group_members = 0;
    auto l = layout_main_view_panels(s);
    // A floating automap is neither placed nor shown or hidden, yet the group still takes its
    // 200-pixel width and moves to the top. With zero members the group is hidden.
    EXPECT_FALSE(l.place_automap);
    EXPECT_EQ(l.automap_visibility, panel_visibility::unchanged);
    EXPECT_EQ(l.group.w, 200);
    EXPECT_EQ(l.group.y, 16);
    EXPECT_TRUE(l.hide_group);
}

TEST(MainViewPanels, WithoutAutomapAFifthOfTheWidth) {
    auto s = docked_state();
    s.has_automap = false;
    s.group_status = 0;
    auto l = layout_main_view_panels(s);
    // Without an automap the group is a fifth of 1000 wide and sits 10 pixels from the right and
    // top; a group status of 0 hides it.
    EXPECT_EQ(l.group.x, 1000 - 10 - 200);
    EXPECT_EQ(l.group.y, 10);
    EXPECT_EQ(l.group.w, 200);
    EXPECT_TRUE(l.hide_group);
}

struct match_case {
    const char* pattern;
    const char* text;
    int result;
    const char* caps[4];
};

class StringMatch : public ::testing::TestWithParam<match_case> {};

TEST_P(StringMatch, ResultAndCaptures) {
    const match_case& c = GetParam();
    Buffer b[4];
    EXPECT_EQ(iact_string_match(c.pattern, c.text, &b[0], &b[1], &b[2], &b[3]), c.result) << c.pattern;
    for (int i = 0; i < 4; i++) EXPECT_STREQ(b[i].data, c.caps[i] ? c.caps[i] : "") << c.pattern << " cap " << i;
}

// Matching is case-sensitive, a lone "*" captures only up to the newline, and captures fill the
// buffers in order. "**" captures as one, a fifth "*" has no buffer, and a failed match may still
// leave a capture filled, as "a*c" does.
INSTANTIATE_TEST_SUITE_P(
    Table, StringMatch,
    ::testing::Values(match_case{"*", "abc\ndef", 1, {"abc"}}, match_case{"he", "hello", 0, {}},
                      match_case{"hello", "he", 1, {}}, match_case{"Hello", "hello", 0, {}},
                      match_case{"* tells you '*'", "Bob tells you 'hi there'", 1, {"Bob", "hi there"}},
                      match_case{"You get * from *.", "You get a sword from a corpse.", 1, {"a sword", "a corpse"}},
                      match_case{"a*c", "abcc", 0, {"b"}}, match_case{"x*y", "xzz", 0, {}},
                      match_case{"**end", "the end", 1, {"the "}},
                      match_case{"*a*b*c*d*e", "1a2b3c4d5e", 1, {"1", "2", "3", "4"}}));

TEST(StringMatchCaptures, NullBuffersTakeNothing) {
    Buffer cap2;
    // Captures whose buffer is null are skipped, and the second capture still lands in cap2.
    EXPECT_EQ(iact_string_match("*-*", "left-right", nullptr, &cap2, nullptr, nullptr), 1);
    EXPECT_STREQ(cap2.data, "right");
}

}  // namespace
