/*
 * Tests the pixel_view drawing primitives on small test_canvas bitmaps, whose last four
 * constructor arguments give the byte position of red, green, blue and alpha. Fixed cases check
 * exact pixel sets and the 8.8 fixed-point colour steps, worked out by hand. Reference walkers
 * redo the line rules in long long arithmetic and are compared against the drawn lines, including
 * endpoints far outside the bitmap. Randomised runs call every primitive with wild coordinates and
 * use guard_intact() to check that nothing was written outside the pixels. The last test checks
 * conversion to 0xFF-prefixed RGB words for each byte layout and clipped area.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "canvas.h"
#include "draw/pixel_view.h"
#include "support/log_capture.h"

namespace {

using point_list = std::vector<std::pair<int, int>>;

constexpr vask_color black = {0, 0, 0};
constexpr vask_color white = {255, 255, 255};
constexpr vask_color red = {255, 0, 0};
constexpr vask_color green = {0, 255, 0};

// Orders the points by row, then by column, which is the order pixels_not() lists them in.
point_list sorted(point_list p) {
    std::sort(p.begin(), p.end(), [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
    return p;
}

TEST(PixelView, LinesSetExactlyTheBresenhamPixels) {
    struct line_case {
        int x1, y1, x2, y2;
        point_list expected;
    } cases[] = {
        {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        {4, 1, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}}},
        {5, 5, 5, 5, {{5, 5}}},
        {-3, 2, 3, 2, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        {1, 0, 2, 5, {{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}, {2, 5}}},
        {0, 4, 4, 0, {{4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}}},
        {-1, -1, -1, -1, {}},
    };
    // For (0, 0) to (4, 1): error starts at 4 / 2 = 2 and loses 1 per column, going negative at x
    // = 2, so y steps to 1 from column 3.
    for (const auto& c : cases) {
        test_canvas canvas(12, 12);
        pixel_view_line(canvas.view, c.x1, c.y1, c.x2, c.y2, white);
        EXPECT_EQ(canvas.pixels_not(black), sorted(c.expected)) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST(PixelView, DrawingWritesColourOnlyAndClearMakesOpaque) {
    test_canvas canvas(4, 4);
    canvas.set(1, 1, black, 77);
    // Filling writes only the colour channels, leaving alpha at 77.
    pixel_view_filled_rectangle(canvas.view, 0, 0, 3, 3, {1, 2, 3});
    EXPECT_EQ(canvas.at(1, 1), (vask_color{1, 2, 3}));
    EXPECT_EQ(canvas.alpha(1, 1), 77);
    // 300 keeps its low byte 44, 256 + 7 keeps 7, and -1 becomes 255.
    pixel_view_draw_pixel(canvas.view, 1, 1, 300, 256 + 7, -1);
    EXPECT_EQ(canvas.at(1, 1), (vask_color{44, 7, 255})) << "only the low byte of a channel reaches the pixel";
    EXPECT_EQ(canvas.alpha(1, 1), 77);

    canvas.set(2, 3, black, 0);
    // Clearing also overwrites alpha, so the pixel set to alpha 0 becomes opaque too.
    pixel_view_clear(canvas.view, {9, 8, 7});
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            EXPECT_EQ(canvas.at(x, y), (vask_color{9, 8, 7}));
            EXPECT_EQ(canvas.alpha(x, y), 255);
        }
}

TEST(PixelView, RectanglesTakeCornersInAnyOrderAndClip) {
    struct rect_case {
        int x1, y1, x2, y2;
        int left, top, right, bottom;  // expected filled area; right < left means none
    } cases[] = {
        {5, 5, 2, 2, 2, 2, 5, 5},
        {2, 5, 5, 2, 2, 2, 5, 5},
        {-5, -5, 1, 1, 0, 0, 1, 1},
        {8, 8, 30, 30, 8, 8, 9, 9},
        {3, 3, 3, 3, 3, 3, 3, 3},
        {-5, 0, -1, 9, 0, 0, -1, -1},
        {10, 0, 12, 9, 0, 0, -1, -1},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 9, 9},
    };
    // Each case's expected area is built row by row, matching the order of pixels_not(); the full
    // int range must fill the whole 10 x 10 canvas with no overflow.
    for (const auto& c : cases) {
        test_canvas canvas(10, 10);
        pixel_view_filled_rectangle(canvas.view, c.x1, c.y1, c.x2, c.y2, white);
        point_list expected;
        for (int y = c.top; y <= c.bottom && c.right >= c.left; y++)
            for (int x = c.left; x <= c.right; x++) expected.push_back({x, y});
        EXPECT_EQ(canvas.pixels_not(black), expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_TRUE(canvas.guard_intact());
    }
}

TEST(PixelView, CirclesHaveTheSquareRootHalfWidths) {
    auto row_widths = [](int r, int cx, int cy) {
        test_canvas canvas(21, 21);
        pixel_view_filled_circle(canvas.view, cx, cy, r, white);
        std::vector<std::pair<int, int>> rows;  // (first x, count) of each row that has pixels
        for (int y = 0; y < 21; y++) {
            int first = -1, count = 0;
            for (int x = 0; x < 21; x++)
                if (canvas.at(x, y) == white) {
                    if (first < 0) first = x;
                    count++;
                }
            if (count) rows.push_back({first, count});
        }
        return rows;
    };
    // Radius 2 at (10, 10) gives rows 3, 5, 5, 5 and 3 wide, centred on column 10.
    EXPECT_EQ(row_widths(2, 10, 10), (std::vector<std::pair<int, int>>{{9, 3}, {8, 5}, {8, 5}, {8, 5}, {9, 3}}));
    // A radius of zero or below draws the single centre pixel.
    EXPECT_EQ(row_widths(0, 10, 10), (std::vector<std::pair<int, int>>{{10, 1}}));
    EXPECT_EQ(row_widths(-4, 10, 10), (std::vector<std::pair<int, int>>{{10, 1}}));
    // Centred at the corner, the rows run from x = -2 or -1 and are cut at column 0, leaving 3, 3
    // and 2 pixels.
    EXPECT_EQ(row_widths(2, 0, 0), (std::vector<std::pair<int, int>>{{0, 3}, {0, 3}, {0, 2}}));
    // A centre 10 rows below the canvas, with radius 2, touches no row.
    EXPECT_TRUE(row_widths(2, 10, 30).empty());
}

TEST(PixelView, GradientRectanglesFollowTheFixedPointRule) {
    // Span 11, red step 65280 / 11 = 5934, advanced before every column.
    test_canvas canvas(12, 3);
    // The corners are given right to left and bottom up; the fill still covers columns 0 to 9 on
    // rows 0 to 2 and leaves column 10 black.
    pixel_view_x_gradient(canvas.view, 9, 2, 0, 0, black, red);
    for (int x = 0; x <= 9; x++) {
        EXPECT_EQ(canvas.at(x, 0), (vask_color{(x + 1) * 5934 >> 8, 0, 0})) << x;
        EXPECT_EQ(canvas.at(x, 2), canvas.at(x, 0));
    }
    EXPECT_EQ(canvas.red(0, 1), 23);
    EXPECT_EQ(canvas.red(9, 1), 231);
    EXPECT_EQ(canvas.at(10, 1), black);

    // Falling values truncate towards zero: step -5934.
    test_canvas falling(12, 1);
    pixel_view_x_gradient(falling.view, 0, 0, 9, 0, red, black);
    // 65280 - 5934 = 59346, which shifts to 231 in the first column.
    EXPECT_EQ(falling.red(0, 0), (65280 - 5934) >> 8);
    EXPECT_EQ(falling.red(9, 0), (65280 - 10 * 5934) >> 8);

    // Columns cut off at the left edge do not advance the value: span 14,
    // step 4662, and column 0 gets the first step.
    test_canvas clipped(12, 1);
    pixel_view_x_gradient(clipped.view, -3, 0, 9, 0, black, red);
    // 4662 >> 8 is 18, and ten steps, 46620, shift to 182.
    EXPECT_EQ(clipped.red(0, 0), 4662 >> 8);
    EXPECT_EQ(clipped.red(9, 0), 10 * 4662 >> 8);

    test_canvas rows(3, 12);
    // The y gradient steps the same way, down the rows.
    pixel_view_y_gradient(rows.view, 0, 0, 2, 9, black, {0, 0, 255});
    for (int y = 0; y <= 9; y++) EXPECT_EQ(rows.at(1, y), (vask_color{0, 0, (y + 1) * 5934 >> 8})) << y;
    EXPECT_EQ(rows.at(1, 10), black);

    test_canvas outside(5, 5);
    // One rectangle lies wholly right of the 5-wide canvas and the other wholly above it, so
    // nothing is drawn.
    pixel_view_x_gradient(outside.view, 5, 0, 9, 4, black, red);
    pixel_view_y_gradient(outside.view, 0, -9, 4, -1, black, red);
    EXPECT_TRUE(outside.pixels_not(black).empty());
}

TEST(PixelView, GradientLineRunsFromTheFirstColourInSteps) {
    test_canvas canvas(6, 6);
    // Drawn from (3, 0) leftwards; the values 0, 16320, 32640 and 48960 shift to 0, 63, 127 and
    // 191.
    pixel_view_gradient_line(canvas.view, 3, 0, 0, 0, black, white);
    // x-major, four pixels: step 65280 / 4 = 16320, the first pixel exactly c1.
    EXPECT_EQ(canvas.at(3, 0), black);
    EXPECT_EQ(canvas.at(2, 0), (vask_color{63, 63, 63}));
    EXPECT_EQ(canvas.at(1, 0), (vask_color{127, 127, 127}));
    EXPECT_EQ(canvas.at(0, 0), (vask_color{191, 191, 191}));

    test_canvas steep(6, 6);
    // y-major walk: error starts at -2; at rows 0 and 2, error + 2 >= 0 steps x, giving (1, 1) and
    // (2, 3); the walk_line rule would put (0, 1) second instead.
    pixel_view_gradient_line(steep.view, 0, 0, 2, 4, red, red);
    EXPECT_EQ(steep.pixels_not(black), (point_list{{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}));
}

TEST(PixelView, GlyphsBlendByGreenCoverage) {
    // A 3 x 1 glyph whose green channel gives the coverage.
    test_canvas glyph(3, 1, 0, 1, 2, 3);
    glyph.set(0, 0, {0, 255, 0}, 255);
    glyph.set(1, 0, {255, 0, 255}, 255);  // only green counts: coverage 0
    glyph.set(2, 0, {0, 128, 0}, 255);
    const vask_color bg = {10, 20, 30};

    test_canvas canvas(4, 2);
    pixel_view_draw_glyph(canvas.view, glyph.view, 0, 0, white, bg);
    // 255 * 255 >> 8 = 254, so full coverage ends one below the colour.
    EXPECT_EQ(canvas.at(0, 0), (vask_color{254, 254, 254})) << "full coverage is one below the colour";
    // The blend would give 10 * 255 >> 8 = 9 for red 10, so the expected value shows that zero
    // coverage writes the background unchanged.
    EXPECT_EQ(canvas.at(1, 0), bg) << "zero coverage is the background exactly";
    EXPECT_EQ(canvas.at(2, 0), (vask_color{(255 * 128 + 10 * 127) >> 8, (255 * 128 + 20 * 127) >> 8,
                                           (255 * 128 + 30 * 127) >> 8}));
    // The glyph is only three columns wide, so column 3 stays black.
    EXPECT_EQ(canvas.at(3, 0), black);

    test_canvas over(4, 1);
    over.set(1, 0, {40, 50, 60}, 255);
    over.set(2, 0, {100, 100, 100}, 255);
    // The transparent form blends with the pixel already there and leaves zero-coverage pixels
    // untouched.
    pixel_view_draw_glyph_transparent(over.view, glyph.view, 0, 0, red);
    EXPECT_EQ(over.at(0, 0), (vask_color{254, 0, 0}));
    EXPECT_EQ(over.at(1, 0), (vask_color{40, 50, 60}));
    EXPECT_EQ(over.at(2, 0), (vask_color{(255 * 128 + 100 * 127) >> 8, (100 * 127) >> 8, (100 * 127) >> 8}));

    // Entered at column -x when the glyph starts left of the bitmap.
    test_canvas left(4, 1);
    // Placed at x = -2, the glyph's column 2, coverage 128, lands in canvas column 0, and canvas
    // column 1 lies past the glyph.
    pixel_view_draw_glyph(left.view, glyph.view, -2, 0, white, bg);
    EXPECT_EQ(left.at(0, 0), (vask_color{(255 * 128 + 10 * 127) >> 8, (255 * 128 + 20 * 127) >> 8,
                                         (255 * 128 + 30 * 127) >> 8}));
    EXPECT_EQ(left.at(1, 0), black);
    EXPECT_TRUE(left.guard_intact());
}

TEST(PixelView, BitmapCopiesWithAndWithoutAlpha) {
    test_canvas src(2, 1, 0, 1, 2, 3);
    src.set(0, 0, white, 128);
    src.set(1, 0, {200, 100, 50}, 0);

    test_canvas use(3, 1);
    use.set(1, 0, {9, 9, 9}, 200);
    // Alpha 128 turns white into 255 * 128 >> 8 = 127; the destination's own colour does not show
    // through.
    pixel_view_copy_use_alpha(use.view, src.view, 0, 0);
    EXPECT_EQ(use.at(0, 0), (vask_color{127, 127, 127}));
    EXPECT_EQ(use.at(1, 0), black) << "a transparent source pixel gives black";
    EXPECT_EQ(use.alpha(1, 0), 200);

    test_canvas ignore(3, 1);
    ignore.set(1, 0, {9, 9, 9}, 17);
    // Copied at x = 1, the source's alpha is ignored, and the destination's alpha 17 becomes 255.
    pixel_view_copy_ignore_alpha(ignore.view, src.view, 1, 0);
    EXPECT_EQ(ignore.at(1, 0), white);
    EXPECT_EQ(ignore.at(2, 0), (vask_color{200, 100, 50}));
    EXPECT_EQ(ignore.alpha(1, 0), 255);
    EXPECT_EQ(ignore.alpha(2, 0), 255) << "the destination stays opaque";
    EXPECT_TRUE(ignore.guard_intact());
}

TEST(PixelView, PolygonFillsBelowTheTopVertexAndOutlinesOver) {
    test_canvas canvas(12, 12);
    vask_point triangle[] = {{5, 0}, {0, 10}, {10, 10}};
    // The outline is red and the fill green.
    pixel_view_polygon(canvas.view, 3, triangle, 0, 0, red, green);
    EXPECT_EQ(canvas.at(5, 0), red);
    EXPECT_EQ(canvas.at(4, 0), black);
    EXPECT_EQ(canvas.at(6, 0), black);
    // Row 3, for example, is bounded by int(3.5) = 3 and int(6.5) = 6.
    for (int y = 1; y <= 9; y++) {
        // Edges at 5 - y / 2 and 5 + y / 2, truncated.
        int l = (int)(5 - 0.5 * y), r = (int)(5 + 0.5 * y);
        for (int x = 0; x < 12; x++) {
            vask_color c = canvas.at(x, y);
            if (x < l || x > r)
                EXPECT_EQ(c, black) << x << "," << y;
            else
                EXPECT_TRUE(c == green || c == red) << x << "," << y;
        }
        if (y >= 2) {
            EXPECT_EQ(canvas.at(5, y), green) << y;
        }
    }
    for (int x = 0; x <= 10; x++) EXPECT_EQ(canvas.at(x, 10), red) << "the bottom edge is outline";

    // Offsets move every point; the same triangle one step right and down.
    test_canvas moved(12, 12);
    // The offsets are added to every vertex, so the result is the first picture moved one pixel
    // right and down.
    pixel_view_polygon(moved.view, 3, triangle, 1, 1, red, green);
    for (int y = 0; y < 11; y++)
        for (int x = 0; x < 11; x++) EXPECT_EQ(moved.at(x + 1, y + 1), canvas.at(x, y));
}

TEST(PixelView, PolygonRefusesBadCountsWithMessages) {
    log_capture log(1);
    test_canvas canvas(8, 8);
    std::vector<vask_point> many(1000, vask_point{1, 1});
    many[1] = {6, 1};
    many[2] = {6, 6};
    // Two points and 1000 points are both refused with a log line and draw nothing; 999 points do
    // draw.
    pixel_view_polygon(canvas.view, 2, many.data(), 0, 0, red, green);
    pixel_view_polygon(canvas.view, 1000, many.data(), 0, 0, red, green);
    EXPECT_TRUE(canvas.pixels_not(black).empty());
    EXPECT_EQ(log.text(),
              "Error in vask_bitmap::DrawPolygon(), only got 2 points, need a minimum of 3.\n"
              "Error in vask_bitmap::DrawPolygon(), got 1000 points, max is 1000.\n");
    pixel_view_polygon(canvas.view, 999, many.data(), 0, 0, red, green);
    EXPECT_FALSE(canvas.pixels_not(black).empty());
}

TEST(PixelView, PolygonFarBeyondTheBitmapFillsOnlyTheBitmap) {
    test_canvas canvas(10, 10);
    vask_point square[] = {{-100000, -100000}, {100000, -100000}, {100000, 100000}, {-100000, 100000}};
    // The square covers the whole bitmap and its outline lies far outside, so every pixel is fill
    // green.
    pixel_view_polygon(canvas.view, 4, square, 0, 0, red, green);
    EXPECT_TRUE(canvas.pixels_not(green).empty());
    EXPECT_TRUE(canvas.guard_intact());

    test_canvas extreme(10, 10);
    vask_point huge[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}};
    // Offsets of INT_MAX added to extreme vertices; only the guard is checked, so no writes may
    // land outside the bitmap.
    pixel_view_polygon(extreme.view, 3, huge, INT_MAX, INT_MAX, red, green);
    EXPECT_TRUE(extreme.guard_intact());
}

TEST(PixelView, AnglesInWholeDegrees) {
    struct angle_case {
        int dx, dy, degrees;
    } cases[] = {{0, 0, 90},    {1, 0, 0},      {1, 1, 45},   {0, 1, 90},    {-1, 0, 180},
                 {0, -1, 270},  {1, -1, 315},   {5, 2, 22},   {-5, -2, 202}, {-1, -1, 225},
                 {-1, 1, 135},  {100, -1, 359}, {1000, 1, 0}};
    for (const auto& c : cases) EXPECT_EQ(vask_calc_angle(c.dx, c.dy), c.degrees) << c.dx << "," << c.dy;

    EXPECT_DOUBLE_EQ(vask_calc_angle(0.0, 0.0), 90.0);
    EXPECT_DOUBLE_EQ(vask_calc_angle(0.0, -2.0), 270.0);
    EXPECT_NEAR(vask_calc_angle(1.0, 1.0), 45.0, 1e-6);
    EXPECT_NEAR(vask_calc_angle(-1.0, -1.0), 225.0, 1e-6);
    EXPECT_NEAR(vask_calc_angle(1.0, -1.0), 315.0, 1e-6);
}

// The two forms differ only in their rounding: all around the circle the
// whole degrees lie within a degree of the exact angle.
TEST(PixelView, WholeAndExactAnglesAgreeAllAround) {
    // Every integer vector in a 61 x 61 grid, the zero vector included.
    for (int dx = -30; dx <= 30; dx++)
        for (int dy = -30; dy <= 30; dy++) {
            double apart = std::fabs(vask_calc_angle(dx, dy) - vask_calc_angle((double)dx, (double)dy));
            // Taking the smaller of the difference and 360 minus it lets 359.6 and 0 count as one
            // degree or less apart.
            EXPECT_LE(std::min(apart, 360.0 - apart), 1.0) << dx << "," << dy;
        }
}

// The line rules walked step by step over every point, keeping the points
// inside a w x h bitmap with their colour.
using drawn_points = std::vector<std::pair<std::pair<int, int>, vask_color>>;

// Reference plain line in long long, so differences between extreme int endpoints cannot overflow;
// points outside the bitmap are walked but not kept.
drawn_points walk_line(int w, int h, long long x1, long long y1, long long x2, long long y2) {
    drawn_points out;
    auto put = [&](long long x, long long y) {
        if (x >= 0 && y >= 0 && x < w && y < h) out.push_back({{(int)x, (int)y}, white});
    };
    long long dx = std::llabs(x1 - x2), dy = std::llabs(y1 - y2);
    // Equal endpoints give one point.
    if (dx == 0 && dy == 0) {
        put(x1, y1);
    } else if (dy < dx) {
        // x-major walks left to right, swapping the ends, so both directions give the same pixels;
        // error starts at dx / 2, loses dy per column and steps y when it goes negative.
        if (x2 < x1) std::swap(x1, x2), std::swap(y1, y2);
        long long error = dx / 2, y = y1;
        for (long long x = x1; x <= x2; x++) {
            put(x, y);
            error -= dy;
            if (error < 0) error += dx, y += y2 < y1 ? -1 : 1;
        }
    } else {
        // Ties with dx == dy and steep lines are walked top to bottom by the same rule with the
        // axes exchanged.
        if (y2 < y1) std::swap(x1, x2), std::swap(y1, y2);
        long long error = dy / 2, x = x1;
        for (long long y = y1; y <= y2; y++) {
            put(x, y);
            error -= dx;
            if (error < 0) error += dy, x += x2 < x1 ? -1 : 1;
        }
    }
    return out;
}

// Reference gradient line: the ends are never swapped, so the first point is (x1, y1) in c1; ties
// dx == dy walk y-major.
drawn_points walk_gradient_line(int w, int h, long long x1, long long y1, long long x2, long long y2, vask_color c1,
                                vask_color c2) {
    drawn_points out;
    long long dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
    bool y_major = dx <= dy;
    long long major = y_major ? dy : dx, minor = y_major ? dx : dy;
    // Colours are held in 8.8 fixed point, and each step is the difference divided by major + 1,
    // truncated towards zero.
    long long r = c1.red * 256LL, g = c1.green * 256LL, b = c1.blue * 256LL;
    long long dr = (c2.red * 256LL - r) / (major + 1), dg = (c2.green * 256LL - g) / (major + 1),
              db = (c2.blue * 256LL - b) / (major + 1);
    // The minor axis steps whenever error + minor >= 0; error starts at -(major / 2) and drops by
    // major at each step.
    long long x = x1, y = y1, error = -(major / 2);
    for (long long i = 0; i <= major; i++) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            out.push_back({{(int)x, (int)y}, {(int)((r >> 8) & 255), (int)((g >> 8) & 255), (int)((b >> 8) & 255)}});
        bool side = error + minor >= 0;
        error += side ? minor - major : minor;
        if (side) (y_major ? x : y) += (y_major ? x2 < x1 : y2 < y1) ? -1 : 1;
        (y_major ? y : x) += (y_major ? y2 < y1 : x2 < x1) ? -1 : 1;
        r += dr, g += dg, b += db;
    }
    return out;
}

// Paints the expected points over black, later points over earlier ones.
test_canvas painted(int w, int h, const drawn_points& points) {
    test_canvas c(w, h);
    for (const auto& [p, colour] : points) c.set(p.first, p.second, colour, 255);
    return c;
}

TEST(PixelView, LinesFromFarOutsideGiveTheWalkedPixels) {
    // A fixed seed makes a failing case repeat.
    std::mt19937 rng(77);
    auto coordinate = [&](int size, int reach) { return (int)(rng() % (2 * reach + size)) - reach; };
    for (int i = 0; i < 1500; i++) {
        // Every 50th case draws from up to 1,000,000 outside, other odd cases from 3000 and even
        // ones from 12, so ends range from far off to just beside the bitmap.
        int reach = i % 50 == 0 ? 1000000 : i % 2 ? 3000 : 12;
        int w = 9 + (int)(rng() % 8), h = 7 + (int)(rng() % 8);
        // Each coordinate falls in [-reach, size + reach).
        int x1 = coordinate(w, reach), y1 = coordinate(h, reach), x2 = coordinate(w, reach), y2 = coordinate(h, reach);
        vask_color c1 = {(int)(rng() % 256), (int)(rng() % 256), (int)(rng() % 256)}, c2 = {255, 0, 128};

        test_canvas line(w, h);
        pixel_view_line(line.view, x1, y1, x2, y2, white);
        ASSERT_EQ(line.pixels_not(black), painted(w, h, walk_line(w, h, x1, y1, x2, y2)).pixels_not(black))
            << x1 << "," << y1 << " to " << x2 << "," << y2;

        test_canvas gradient(w, h);
        pixel_view_gradient_line(gradient.view, x1, y1, x2, y2, c1, c2);
        test_canvas expected = painted(w, h, walk_gradient_line(w, h, x1, y1, x2, y2, c1, c2));
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                ASSERT_EQ(gradient.at(x, y), expected.at(x, y))
                    << x1 << "," << y1 << " to " << x2 << "," << y2 << " at " << x << "," << y;
    }

    // The far ends of the int range.
    test_canvas row(10, 10);
    // Row 3, column 5 and the diagonal, 10 pixels each, overlap at (3, 3), (5, 5) and (5, 3),
    // leaving 27 set pixels.
    pixel_view_line(row.view, INT_MIN, 3, INT_MAX, 3, white);
    pixel_view_line(row.view, 5, INT_MAX, 5, INT_MIN, white);
    pixel_view_line(row.view, INT_MIN, INT_MIN, INT_MAX, INT_MAX, red);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(row.at(i, 3), i == 3 ? red : white) << i;
        EXPECT_EQ(row.at(5, i), i == 5 ? red : white) << i;
        EXPECT_EQ(row.at(i, i), red) << i;
    }
    EXPECT_EQ(row.pixels_not(black).size(), 27u);

    test_canvas fade(10, 1);
    pixel_view_gradient_line(fade.view, INT_MAX, 0, INT_MIN, 0, white, black);
    // 2^32 steps of -65280 / 2^32, truncated to 0: the colour stays white.
    EXPECT_TRUE(fade.pixels_not(white).empty());
    EXPECT_TRUE(fade.guard_intact());
}

TEST(PixelView, RandomShapesFarOutsideWriteNothingOutside) {
    // A fixed seed makes a failing primitive repeat.
    std::mt19937 rng(20240611);
    auto coordinate = [&](int size) {
        // Coordinates are chosen four ways: within one size of the bitmap, up to 10000 away, 1 to
        // 4 beyond an edge, or from -1 to size.
        switch (rng() % 4) {
        case 0: return (int)(rng() % (size * 3)) - size;
        case 1: return (int)(rng() % 20001) - 10000;
        case 2: return (int)(rng() % 2) ? size + (int)(rng() % 4) : -1 - (int)(rng() % 4);
        default: return (int)(rng() % (size + 2)) - 1;
        }
    };
    // A reversed byte order, so writes that use the wrong channel positions would show.
    test_canvas canvas(17, 13, 3, 2, 1, 0);
    test_canvas glyph(5, 7);
    for (int i = 0; i < 4000; i++) {
        int x1 = coordinate(17), y1 = coordinate(13), x2 = coordinate(17), y2 = coordinate(13);
        vask_color c = {(int)(rng() % 256), (int)(rng() % 256), (int)(rng() % 256)};
        // The ten primitive kinds take turns by i % 10, each run against the same canvas.
        switch (i % 10) {
        case 0: pixel_view_filled_rectangle(canvas.view, x1, y1, x2, y2, c); break;
        case 1: pixel_view_filled_circle(canvas.view, x1, y1, (int)(rng() % 40) - 5, c); break;
        case 2: pixel_view_x_gradient(canvas.view, x1, y1, x2, y2, c, white); break;
        case 3: pixel_view_y_gradient(canvas.view, x1, y1, x2, y2, white, c); break;
        case 4: pixel_view_line(canvas.view, x1, y1, x2, y2, c); break;
        case 5: pixel_view_gradient_line(canvas.view, x1, y1, x2, y2, c, black); break;
        case 6: pixel_view_draw_glyph(canvas.view, glyph.view, x1, y1, c, black); break;
        case 7: pixel_view_copy_ignore_alpha(canvas.view, glyph.view, x1, y1); break;
        case 8: pixel_view_copy_use_alpha(canvas.view, glyph.view, x1, y1); break;
        default: {
            vask_point pts[6];
            int n = 3 + (int)(rng() % 4);
            for (int k = 0; k < n; k++) pts[k] = {coordinate(17), coordinate(13)};
            // 3 to 6 vertices, with offsets from -20 to 20.
            pixel_view_polygon(canvas.view, n, pts, (int)(rng() % 41) - 20, (int)(rng() % 41) - 20, c, white);
        }
        }
        // A raw pixel write at the first point follows each primitive, and that coordinate may lie
        // outside too.
        pixel_view_draw_pixel(canvas.view, x1, y1, c.red, c.green, c.blue);
        ASSERT_TRUE(canvas.guard_intact()) << "after primitive " << i;
    }
}

TEST(PixelView, ScreenWordsHoldRedGreenBlueWhateverTheByteOrder) {
    struct layout {
        int r, g, b, a;
    } layouts[] = {{0, 1, 2, 3}, {2, 1, 0, 3}, {3, 2, 1, 0}};
    struct area {
        int x, y, w, h;
        int x0, y0, x1, y1;  // what is copied: [x0, x1) x [y0, y1)
    } areas[] = {
        {0, 0, 9, 6, 0, 0, 9, 6},      {2, 1, 3, 4, 2, 1, 5, 5},  {-3, -2, 6, 4, 0, 0, 3, 2},
        {7, 4, 100, 100, 7, 4, 9, 6}, {9, 0, 5, 5, 0, 0, 0, 0},  {3, 3, 0, 2, 0, 0, 0, 0},
    };
    // Any word that keeps this value was not written.
    const uint32_t untouched = 0x12345678u;
    for (const layout& l : layouts) {
        test_canvas canvas(9, 6, l.r, l.g, l.b, l.a);
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 9; x++) canvas.set(x, y, {x * 29 + 1, y * 41 + 2, (x * y * 7 + 200) & 255}, 255);
        for (const area& a : areas) {
            std::vector<uint32_t> words(11 * 6, untouched);
            // The words have a stride of 11 and use canvas coordinates, so word (x, y) corresponds
            // to canvas pixel (x, y).
            pixel_view_to_xrgb(canvas.view, words.data(), 11, a.x, a.y, a.w, a.h);
            for (int y = 0; y < 6; y++)
                for (int x = 0; x < 11; x++) {
                    bool inside = x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1;
                    uint32_t expected = untouched;
                    if (inside) {
                        vask_color c = canvas.at(x, y);
                        expected = 0xFF000000u | (uint32_t)c.red << 16 | (uint32_t)c.green << 8 | (uint32_t)c.blue;
                    }
                    ASSERT_EQ(words[y * 11 + x], expected)
                        << "layout " << l.r << l.g << l.b << l.a << ", area " << a.x << "," << a.y << " " << a.w << "x"
                        << a.h << ", pixel " << x << "," << y;
                }
        }
        EXPECT_TRUE(canvas.guard_intact());
    }
}

}  // namespace
