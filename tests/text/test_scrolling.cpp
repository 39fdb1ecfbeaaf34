/*
 * Checks how a recording display scrolls its text view, in a 100-pixel view of 10-pixel lines, so
 * 10 visible lines. Each test fills the view through fill, then drives one entry point: paging,
 * scroll_amount, the wheel, the scroll bar, the scroll lock or a resize. It then reads the
 * recorded display_position, scroll_position, scroll-bar values, follow and pause flags, and
 * repaint counts. Bottom-anchored views (anchor_top 0) keep the last shown line as the position,
 * while top-anchored views differ in their limits and bar range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "text_fixture.h"

namespace {

// A view of 10 visible lines (100 pixels of 10-pixel lines) holding lines
// 0 to last.
void fill(recording_display& d, int last) {
    for (int i = 0; i < last; i++) d.write("line\n");
    d.write("last");
    d.scroll_to_bottom();
}

TEST(BottomAnchored, PageUpMovesHalfAViewAndTheScrollBarFollows) {
    recording_display d(800, 100);
    fill(d, 99);
    ASSERT_EQ(d.text.last_line, 99);
    d.scroll_up();
    // A page step is half of the 10 visible lines: 99 - 5 = 94.
    EXPECT_EQ(d.text.display_position, 94);
    EXPECT_EQ(d.scroll_position, 94);
    // The bar tracks the top line, the shown bottom line minus the view height: 94 - 10 = 84,
    // while its range is the last line, 99.
    EXPECT_EQ(d.scrollbar_position, 84);
    EXPECT_EQ(d.scrollbar_range, 99);
    EXPECT_EQ(d.scrollbar_thumb, 10);
    EXPECT_EQ(d.scrollbar_page, 10);
    EXPECT_EQ(d.following, 1);  // scrolling alone does not pause
}

TEST(BottomAnchored, ScrollingToTheHighLimitResumesFollowing) {
    recording_display d(800, 100);
    fill(d, 99);
    d.disable_scrolling();
    EXPECT_EQ(d.following, 0);
    EXPECT_EQ(d.text.paused, 1);
    EXPECT_EQ(d.status_repaints, 1);
    d.scroll_up(3);
    EXPECT_EQ(d.text.display_position, 96);
    d.write("more\nand more\n");
    EXPECT_EQ(d.text.display_position, 96);  // paused: new text collects below
    // The two writes end on a new empty line, so last_line is now 101. The 1000-line step clamps
    // to it, and reaching the high limit clears the pause.
    d.scroll_amount(1000);
    EXPECT_EQ(d.following, 1);
    EXPECT_EQ(d.text.paused, 0);
    EXPECT_EQ(d.text.display_position, 101);
    EXPECT_EQ(d.scroll_position, 101);
}

// One row of the scroll_amount table: the anchoring, text length, starting position, signed step
// and the clamped result expected.
struct step_case {
    int anchor_top;
    int last_line;
    int start;  // scroll_position before
    int delta;
    int expected;
};

class ScrollAmount : public ::testing::TestWithParam<step_case> {};

TEST_P(ScrollAmount, ClampsToTheLimitsOfEachAnchoring) {
    const step_case& c = GetParam();
    recording_display d(800, 100);
    d.text.anchor_top = c.anchor_top;
    fill(d, c.last_line);
    d.scroll_position = c.start;
    d.scroll_amount(c.delta);
    EXPECT_EQ(d.scroll_position, c.expected);
}

// Bottom-anchored limits are 9 (visible - 1) to last_line. Top-anchored limits are 0 to last_line
// - 9, for example 99 - 10 + 1 = 90, or 3 - 10 + 1 = -6 for a 4-line text, where the high limit
// again overrides the low one.
INSTANTIATE_TEST_SUITE_P(Table, ScrollAmount,
                         ::testing::Values(step_case{0, 99, 99, -200, 9},  // low limit is visible - 1
                                           step_case{0, 99, 50, 7, 57}, step_case{0, 99, 50, 500, 99},
                                           step_case{0, 3, 3, -5, 3},  // high below low: high wins
                                           step_case{1, 99, 0, -5, 0}, step_case{1, 99, 20, 500, 90},
                                           step_case{1, 3, 0, 5, -6}));

TEST(ScrollSteps, HalfAViewAtMostAndAtLeastOneLine) {
    recording_display d(800, 100);
    fill(d, 99);
    // A request of 100 lines is capped at half the view, 5; a request of 0 still moves one line.
    d.scroll_up(100);
    EXPECT_EQ(d.scroll_position, 94);
    d.scroll_down(2);
    EXPECT_EQ(d.scroll_position, 96);
    d.scroll_up(0);
    EXPECT_EQ(d.scroll_position, 95);

    // Half of one visible line rounds to zero, so each step here is the one-line minimum.
    recording_display tiny(800, 10);  // one visible line
    fill(tiny, 20);
    tiny.scroll_up();
    EXPECT_EQ(tiny.scroll_position, 19);
    tiny.scroll_down();
    EXPECT_EQ(tiny.scroll_position, 20);
}

TEST(TopAnchored, ScrollToBottomShowsTheLastFullView) {
    recording_display d(800, 100);
    d.text.anchor_top = 1;
    fill(d, 30);
    // Top-anchored bottom is the last full view, 30 - 10 + 1 = 21. The bar's position is that same
    // value, and its range is the line count, 31.
    EXPECT_EQ(d.scroll_position, 21);
    EXPECT_EQ(d.text.display_position, 21);
    EXPECT_EQ(d.scrollbar_position, 21);
    EXPECT_EQ(d.scrollbar_range, 31);
    d.scroll_up();
    EXPECT_EQ(d.text.display_position, 16);
}

TEST(Wheel, PausesAndScrollsThreeLines) {
    recording_display d(800, 100);
    fill(d, 50);
    // A wheel delta of 120 moves three lines up and pauses; a delta of 0 does nothing; -120 comes
    // back down to the last line and resumes.
    d.mouse_wheel(120);
    EXPECT_EQ(d.following, 0);
    EXPECT_EQ(d.text.display_position, 47);
    d.mouse_wheel(0);
    EXPECT_EQ(d.text.display_position, 47);
    d.mouse_wheel(-120);
    EXPECT_EQ(d.text.display_position, 50);
    EXPECT_EQ(d.following, 1);
}

TEST(Wheel, NeverPausingViewScrollsButKeepsFollowing) {
    recording_display d(800, 100);
    // Must be set before fill so the whole run uses it; the wheel still moves the view and
    // repaints it, but follow is kept on.
    d.never_pause = 1;
    fill(d, 50);
    int repaints = d.display_repaints;
    d.mouse_wheel(120);
    EXPECT_EQ(d.following, 1);
    EXPECT_EQ(d.text.paused, 0);
    EXPECT_EQ(d.text.display_position, 47);
    EXPECT_GT(d.display_repaints, repaints);
}

TEST(ScrollBar, MoveAboveTheBottomPausesAndToTheBottomResumes) {
    recording_display d(800, 100);
    fill(d, 99);
    d.disable_and_set_scroll_position_i(40);
    EXPECT_EQ(d.following, 0);
    EXPECT_EQ(d.text.paused, 1);
    EXPECT_EQ(d.text.display_position, 50);
    EXPECT_EQ(d.focus_returns, 1);
    d.disable_and_set_scroll_position_i(89);
    EXPECT_EQ(d.following, 1);
    EXPECT_EQ(d.text.paused, 0);
    EXPECT_EQ(d.focus_returns, 2);
}

// Positions at the ends of the int range clamp instead of wrapping around.
TEST(ScrollBar, ExtremePositionsClampToTheText) {
    struct Case {
        int anchor_top;
        int position;
        int display_position;
    };
    const Case cases[] = {
        {0, INT_MAX, 99}, {0, INT_MAX - 5, 99}, {0, INT_MIN, 9}, {0, INT_MIN + 5, 9},
        {1, INT_MAX, 90}, {1, INT_MIN, 0},
    };
    // Each case feeds one extreme value to both bar setters and expects the same clamped line. The
    // scroll_amount and ShowPosition calls carry no expectation, so only their returning is
    // checked.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.anchor_top) + " " + std::to_string(c.position));
        recording_display d(800, 100);
        d.text.anchor_top = c.anchor_top;
        fill(d, 99);
        d.disable_and_set_scroll_position(c.position);
        EXPECT_EQ(d.text.display_position, c.display_position);
        d.disable_and_set_scroll_position_i(c.position);
        EXPECT_EQ(d.text.display_position, c.display_position);
        d.scroll_amount(c.position);
        d.text.ShowPosition(c.position);
    }
}

// The bar's last place, and a page step past it, show the last line on the
// bottom row; a text shorter than the view does not move.
TEST(ScrollBar, StopsWhereTheLastLineIsTheBottomRow) {
    struct Case {
        int anchor_top;
        int last_line;
        int range;
        int display_position;
    };
    // Top-anchored ranges here are the larger of the line count and the 10 rows, and
    // bottom-anchored ranges are last_line.
    const Case cases[] = {
        {1, 5, 10, 0},    // a popup of 6 lines in 10 rows: the thumb fills the bar
        {1, 30, 31, 21},  // lines 21 to 30 at the last place
        {0, 5, 5, 5},
        {0, 30, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.anchor_top) + " " + std::to_string(c.last_line));
        recording_display d(800, 100);
        d.text.anchor_top = c.anchor_top;
        fill(d, c.last_line);
        EXPECT_EQ(d.scrollbar_range, c.range);
        EXPECT_EQ(d.scrollbar_thumb, 10);
        // The bar's last place is the range minus the thumb, floored at 0, for example 31 - 10 =
        // 21. A page past it must show the same lines.
        int last_place = std::max(c.range - d.scrollbar_thumb, 0);
        for (int position : {last_place, last_place + d.scrollbar_page}) {
            d.disable_and_set_scroll_position_i(position);
            EXPECT_EQ(d.text.display_position, c.display_position) << position;
            d.disable_and_set_scroll_position(position);
            EXPECT_EQ(d.text.display_position, c.display_position) << position;
        }
    }
}

TEST(ScrollBar, ShortTextKeepsFollowing) {
    recording_display d(800, 100);
    fill(d, 5);
    // A 6-line text is shorter than the view, so moving the bar to 0 leaves follow on and the
    // position at 0.
    d.disable_and_set_scroll_position_i(0);
    EXPECT_EQ(d.following, 1);
    EXPECT_EQ(d.scroll_position, 0);
}

TEST(ScrollBar, PutBackAfterADivertKeepsTheFollowFlag) {
    recording_display d(800, 100);
    fill(d, 99);
    // Unlike the _i setter, which pauses above the bottom, this call shows 20 + 10 = 30 and leaves
    // follow set.
    d.disable_and_set_scroll_position(20);
    EXPECT_EQ(d.text.display_position, 30);
    EXPECT_EQ(d.scroll_position, 30);
    EXPECT_EQ(d.following, 1);
}

TEST(ScrollLock, ResizeEndsIt) {
    recording_display d(800, 100);
    fill(d, 99);
    d.disable_scrolling();
    d.scroll_up();
    d.resize_resume();
    EXPECT_EQ(d.following, 1);
    EXPECT_EQ(d.text.display_position, 99);
}

TEST(ScrollLock, EnableAndDisableActOnlyOnAChange) {
    recording_display d(800, 100);
    fill(d, 20);
    int status = d.status_repaints;
    // The view already scrolls, so enabling adds no status repaint; the second disable is likewise
    // a no-op.
    d.enable_scrolling();
    EXPECT_EQ(d.status_repaints, status);
    d.disable_scrolling();
    d.disable_scrolling();
    EXPECT_EQ(d.status_repaints, status + 1);
}

}  // namespace
