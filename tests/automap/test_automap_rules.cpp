/*
 * Tests the automap helper functions on fixed inputs and compares each result with hand-worked
 * numbers. The helpers covered are terrain colours, corner blending, marker colour, the wobble
 * steps, speckle counts and offsets, exit-arrow layout and arrow shapes. No test builds a window
 * or shares state with another.
 */
#include <gtest/gtest.h>

#include "automap/automap_rules.h"

namespace {

// Compares only the red, green and blue fields, so a failing check reports true or false and the
// streamed terrain or index names the row.
bool same(const vask_color& a, const vask_color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST(AutomapRules, TerrainColours) {
    struct row {
        int terrain;
        vask_color shadow, base, hilite;
    };
    // Terrain -1 and 0 expect the same grey triple as 35, so negative and zero codes share that
    // colour set.
    const row rows[] = {
        {35, {54, 54, 54}, {64, 64, 64}, {76, 76, 76}},
        {-1, {54, 54, 54}, {64, 64, 64}, {76, 76, 76}},
        {0, {54, 54, 54}, {64, 64, 64}, {76, 76, 76}},
        {25, {224, 0, 0}, {255, 32, 0}, {255, 160, 0}},
        {3, {0, 216, 0}, {0, 255, 0}, {0, 255, 0}},
        {19, {0, 192, 240}, {0, 240, 240}, {128, 255, 255}},
        {24, {192, 255, 255}, {216, 216, 216}, {216, 255, 255}},
        {31, {216, 216, 216}, {255, 255, 255}, {255, 255, 255}},
        {34, {0, 81, 0}, {0, 96, 0}, {0, 115, 0}},
    };
    for (const row& r : rows) {
        vask_color shadow, base, hilite;
        automap_terrain_color(shadow, base, hilite, r.terrain);
        EXPECT_TRUE(same(r.shadow, shadow)) << r.terrain;
        EXPECT_TRUE(same(r.base, base)) << r.terrain;
        EXPECT_TRUE(same(r.hilite, hilite)) << r.terrain;
    }
}

TEST(AutomapRules, CornerBlendTakesQuartersOnce) {
    const vask_color tl = {0, 0, 0}, tr = {100, 0, 0}, bl = {0, 7, 0}, br = {0, 0, -9};
    // Row 1: left = tl + (bl - tl) / 4 = (0, 1, 0); right = tr + (br - tr) / 4 = (75, 0, -2).
    EXPECT_TRUE(same(vask_color{18, 1, 0}, automap_corner_blend(tl, tr, bl, br, 1, 1)));
    // Each quarter step is taken once and then multiplied, with truncation toward zero. Red is 0 +
    // 3 * ((75 - 0) / 4) = 3 * 18 = 54, not 225 / 4 = 56. Blue is 3 * (-2 / 4) = 0.
    EXPECT_TRUE(same(vask_color{54, 1, 0}, automap_corner_blend(tl, tr, bl, br, 1, 3)));
    // Row 3 gives left = (0, 3 * (7 / 4), 0) = (0, 3, 0) and right = (100 + 3 * (-100 / 4), 0, 3 *
    // (-9 / 4)) = (25, 0, -6). Column 1 then gives (25 / 4, 3 + (-3 / 4), -6 / 4) = (6, 3, -1).
    EXPECT_TRUE(same(vask_color{6, 3, -1}, automap_corner_blend(tl, tr, bl, br, 3, 1)));
}

// Without the flag the marker is white on any background. With it, the rows expect white, grey 64,
// the terrain-19 base and a yellowish colour to give black, white, red and magenta.
TEST(AutomapRules, MarkerColour) {
    EXPECT_TRUE(same(vask_color{255, 255, 255}, automap_marker_color(false, {0, 0, 0})));
    EXPECT_TRUE(same(vask_color{0, 0, 0}, automap_marker_color(true, {255, 255, 255})));
    EXPECT_TRUE(same(vask_color{255, 255, 255}, automap_marker_color(true, {64, 64, 64})));
    EXPECT_TRUE(same(vask_color{255, 0, 0}, automap_marker_color(true, {0, 240, 240})));
    EXPECT_TRUE(same(vask_color{255, 0, 255}, automap_marker_color(true, {175, 176, 10})));
}

TEST(AutomapRules, WobbleSkipsStatesAndStaysInRange) {
    struct row {
        int from;
        unsigned r;
        int to;
    };
    const row rows[] = {{3, 0, 2}, {2, 0, 0}, {5, 3, 3}, {6, 0, 5}, {0, 0, 0},  {3, 12, 4}, {4, 15, 6},
                        {1, 12, 3}, {6, 12, 6}, {3, 4, 3}, {3, 11, 3}, {3, 16, 2}};
    for (const row& r : rows) {
        automap_wobble w;
        w.state = r.from;
        w.step(r.r);
        EXPECT_EQ(r.to, w.state) << r.from << " " << r.r;
    }
    // Seven wobble states, 0 to 6, map onto only three offsets.
    const int offsets[7] = {0, 0, 1, 1, 1, 2, 2};
    for (int s = 0; s < 7; s++) {
        automap_wobble w;
        w.state = s;
        EXPECT_EQ(offsets[s], w.offset());
    }
}

TEST(AutomapRules, SpeckleCountAndSpread) {
    EXPECT_EQ(11, automap_speckle_count(11));
    EXPECT_EQ(0, automap_speckle_offset(11, 0));
    // The all-ones 32-bit input gives the same 18 as 0x7FFF, so large random values stay in range.
    EXPECT_EQ(18, automap_speckle_offset(11, 0x7FFF));
    EXPECT_EQ(18, automap_speckle_offset(11, 0xFFFFFFFFu));
}

TEST(AutomapRules, ExitArrowsAtCellSizeEleven) {
    automap_exit_arrow a[10];
    // A view of 201 has its centre at 100. Straight arrows sit 82 from it, NW sits 58 in on x, and
    // the bits of all ten arrows OR to 1023, so each arrow has its own bit.
    automap_exit_arrows(201, a);
    const char* order[10] = {"N", "S", "E", "W", "D", "U", "NW", "NE", "SW", "SE"};
    for (int i = 0; i < 10; i++) EXPECT_STREQ(order[i], a[i].label);
    EXPECT_EQ(100 - 82, a[0].y);
    EXPECT_EQ(100 + 82, a[2].x);
    EXPECT_EQ(184, a[4].x);
    EXPECT_EQ(184, a[4].y);
    EXPECT_EQ(184, a[5].x);
    EXPECT_EQ(16, a[5].y);
    EXPECT_EQ(100 - 58, a[6].x);
    EXPECT_EQ(16, a[0].size);
    EXPECT_EQ(20, a[6].size);
    int bits = 0;
    for (const auto& arrow : a) bits |= arrow.bit;
    EXPECT_EQ(1023, bits);
}

TEST(AutomapRules, ArrowShapes) {
    vask_point p[7];
    // At direction 0 the seven points trace an upward arrow with its tip at (0, -size). At
    // direction 90 the tip turns to (size, 0).
    automap_arrow_points(0, 16, p);
    const vask_point up[7] = {{0, -16}, {16, 0}, {8, 0}, {8, 12}, {-8, 12}, {-8, 0}, {-16, 0}};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(up[i].x, p[i].x) << i;
        EXPECT_EQ(up[i].y, p[i].y) << i;
    }
    automap_arrow_points(90, 16, p);
    EXPECT_EQ(16, p[0].x);
    EXPECT_EQ(0, p[0].y);
    automap_arrow_points(135, 20, p);
    // q = 5: u = (-4, 4), v = (-4, -4): the tip points south-east.
    EXPECT_EQ(16, p[0].x);
    EXPECT_EQ(16, p[0].y);

    const auto hovered_exit = automap_arrow_state_colors(true, true);
    EXPECT_TRUE(same(vask_color{64, 160, 64}, hovered_exit.fill));
    const auto neither = automap_arrow_state_colors(false, false);
    EXPECT_TRUE(same(vask_color{96, 96, 96}, neither.label));
    EXPECT_TRUE(same(vask_color{64, 32, 32}, automap_arrow_state_colors(true, false).fill));
}

}  // namespace
