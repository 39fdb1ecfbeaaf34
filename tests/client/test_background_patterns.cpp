#include "client/background_patterns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

namespace {

const vask_color theme[3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};

// Pixel memory of the same layout as the toolkit's 32-bit bitmaps.
struct pixels {
    int width, height;
    std::vector<uint8_t> bytes;
    pixel_view view;
    pixels(int w, int h) : width(w), height(h), bytes(size_t(w) * h * 4, 0xEE) {
        view.base = bytes.data();
        view.width = w;
        view.height = h;
        view.stride = w * 4;
    }
    std::tuple<int, int, int> at(int x, int y) const {
        const uint8_t* p = view.pixel(x, y);
        return {p[0], p[1], p[2]};
    }
    std::set<std::tuple<int, int, int>> colours() const {
        std::set<std::tuple<int, int, int>> out;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) out.insert(at(x, y));
        return out;
    }
};

std::tuple<int, int, int> rgb(const vask_color& c) { return {c.red, c.green, c.blue}; }

pixels painted(int style, int w, int h) {
    pixels p(w, h);
    paint_background_pattern(p.view, style, w, h, theme);
    return p;
}

TEST(background_patterns, each_style_uses_its_colours) {
    const auto black = rgb(vask_BLACK), c0 = rgb(theme[0]), c1 = rgb(theme[1]), c2 = rgb(theme[2]);
    struct row {
        int style;
        std::set<std::tuple<int, int, int>> colours;
    };
    const std::vector<row> rows = {
        {background_style_none, {black}},
        {background_style_solid, {c2}},
        {background_style_maze1, {black, c1}},
        {background_style_maze2, {black, c0, c1}},
        {background_style_bubbles, {black, c0, c1, c2}},
        {background_style_maze3, {black, c0, c1}},
    };
    for (const row& r : rows) EXPECT_EQ(painted(r.style, 300, 200).colours(), r.colours) << r.style;
}

TEST(background_patterns, out_of_range_styles_paint_maze2) {
    pixels maze2 = painted(background_style_maze2, 120, 90);
    for (int style : {7, -1, 6}) EXPECT_EQ(painted(style, 120, 90).bytes, maze2.bytes) << style;
}

// Every row restarts the generator, so a larger picture holds the smaller
// one in its top-left corner: a resize never shifts the pattern.
TEST(background_patterns, patterns_agree_in_the_common_area_of_two_sizes) {
    for (int style = 0; style <= 5; style++) {
        pixels small = painted(style, 256, 256);
        pixels large = painted(style, 512, 300);
        int differing = 0;
        // Rings of the cells beyond the small picture's edge reach a few
        // pixels back into it; compare the area they cannot reach.
        for (int y = 0; y < 240; y++)
            for (int x = 0; x < 240; x++)
                if (small.at(x, y) != large.at(x, y)) differing++;
        EXPECT_EQ(differing, 0) << style;
    }
}

TEST(background_patterns, repainting_gives_the_same_picture) {
    for (int style = 2; style <= 5; style++) EXPECT_EQ(painted(style, 200, 150).bytes, painted(style, 200, 150).bytes);
}

TEST(background_patterns, maze1_cells_follow_the_generator) {
    // The first cell of row 0: the generator restarted and stirred with 0.
    background_prng.reset();
    background_prng.stir(0);
    uint32_t r = background_prng.rnd();
    // A picture of one cell: directions 0 and 1 draw right and down from
    // (0, 0); 2 and 3 point off the picture and leave only the start pixel.
    pixels p = painted(background_style_maze1, 5, 5);
    const auto c1 = rgb(theme[1]);
    EXPECT_EQ(p.at(0, 0), c1);
    EXPECT_EQ(p.at(3, 0) == c1, (r & 3) == 0);
    EXPECT_EQ(p.at(0, 3) == c1, (r & 3) == 1);
}

TEST(background_patterns, cache_grows_in_steps_of_256_and_never_shrinks) {
    EXPECT_EQ(background_cache_round_up(700), 768);
    EXPECT_EQ(background_cache_round_up(768), 1024);
    EXPECT_EQ(background_cache_round_up(0), 256);
    EXPECT_EQ(background_cache_round_up(-1), 0);

    background_cache_state s;
    EXPECT_TRUE(background_cache_update(s, false, 0, 1000, 700, 2, 3));
    EXPECT_EQ(std::make_pair(s.width, s.height), std::make_pair(1024, 768));
    EXPECT_FALSE(background_cache_update(s, true, 0, 1000, 700, 2, 3));
    EXPECT_TRUE(background_cache_update(s, true, 0, 1030, 700, 2, 3));
    EXPECT_EQ(std::make_pair(s.width, s.height), std::make_pair(1280, 1024));
    EXPECT_FALSE(background_cache_update(s, true, 0, 400, 300, 2, 3));
    EXPECT_EQ(std::make_pair(s.width, s.height), std::make_pair(1280, 1024));
    // A new style, colour code or a forced rebuild redraws at the same size:
    // theme changes never grow the cache.
    EXPECT_TRUE(background_cache_update(s, true, 0, 400, 300, 4, 3));
    EXPECT_TRUE(background_cache_update(s, true, 0, 400, 300, 4, 1));
    for (int i = 0; i < 5; i++) EXPECT_TRUE(background_cache_update(s, true, 1, 1280, 1024, 4, 1));
    EXPECT_EQ(std::make_pair(s.width, s.height), std::make_pair(1280, 1024));
    EXPECT_EQ(std::make_pair(s.last_style, s.last_color), std::make_pair(4, 1));
    // Without a cache there is always something to build.
    EXPECT_TRUE(background_cache_update(s, false, 0, 10, 10, 4, 1));
}

TEST(background_patterns, web_link_corner_by_layout) {
    // Host name 80 by 12, logo 120 by 40, window 900 by 600.
    struct row {
        int layout;
        web_link_corner_geometry expected;
    };
    const std::vector<row> rows = {
        {0, {780, 558, 800, 588, 780, 553, 120, 47}},
        {7, {780, 558, 800, 588, 780, 553, 120, 47}},
        {1, {0, 558, 20, 588, 0, 553, 120, 47}},
        {2, {0, 0, 20, 35, 0, 0, 120, 47}},
    };
    for (const row& r : rows) {
        web_link_corner_geometry g = compute_web_link_corner(r.layout, 900, 600, 80, 12, 120, 40);
        const web_link_corner_geometry& e = r.expected;
        EXPECT_EQ(std::vector<int>({g.logo_x, g.logo_y, g.text_x, g.text_y, g.x, g.y, g.width, g.height}),
                  std::vector<int>({e.logo_x, e.logo_y, e.text_x, e.text_y, e.x, e.y, e.width, e.height}))
            << r.layout;
    }
}

TEST(background_patterns, web_link_corner_is_hit_strictly_inside) {
    web_link_corner_geometry g = compute_web_link_corner(2, 900, 600, 80, 12, 120, 40);
    EXPECT_TRUE(web_link_corner_hit(g, 1, 1));
    EXPECT_TRUE(web_link_corner_hit(g, 119, 46));
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 5}, {5, 0}, {120, 5}, {5, 47}, {200, 200}})
        EXPECT_FALSE(web_link_corner_hit(g, x, y)) << x << "," << y;
    // Before the first paint the corner is empty.
    EXPECT_FALSE(web_link_corner_hit(web_link_corner_geometry{}, 0, 0));
}

}  // namespace
