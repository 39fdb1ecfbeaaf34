/*
 * Table-driven tests for the pure logic behind two panels. The first group covers the status bar:
 * parsing sky and icon tag data, averaging ping times, placing the padlock, ping, clock and sky,
 * hit-testing clicks, and painting the sky, sun, moon and stars. The second group covers the
 * status display: bar fills and hundred marks, experience layer colours, reading tags into
 * status_values, label texts, and the layouts that fall back to shorter texts as the panel
 * narrows. Most tables stream their input into each failure message. Within a test, one values
 * object is carried from call to call, so the change flags each row expects depend on the rows
 * before it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundation/random.h"
#include "panels/status_bar_logic.h"
#include "panels/status_display_logic.h"

namespace {

// Colours are compared channel by channel so that the colour tables below can be checked row by
// row.
bool same(const vask_color& a, const vask_color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Tag data is three flag characters, a terrain number, a minute and a clock text that ends at a
// line break. The minute is clamped to 0..1439, so -40 gives 0 and 99999 gives 1439. A number too
// large to read at all, a non-number terrain or a missing minute rejects the whole tag.
TEST(sky_state, table_of_tag_data) {
    // When ok is 0, only the error is checked, so the other fields of a failing row are left at 0.
    struct row {
        const char* data;
        int ok;
        int open, visible, overcast, terrain, minute;
        const char* clock;
    };
    const row rows[] = {
        {"110 3 720 12:00 pm", 1, 1, 1, 0, 3, 720, "12:00 pm"},
        {"011 3 720 12:00 pm\r\nmore", 1, 0, 1, 1, 3, 720, "12:00 pm"},
        {"101 0 5", 1, 1, 0, 1, 0, 5, ""},
        // A first character that is no flag gives 0 for the first two flags.
        {"x1 4 60 1:00 am", 1, 0, 0, 1, 4, 60, "1:00 am"},
        // The flags stop at the end of their word.
        {"1 2 3", 1, 1, 0, 0, 2, 3, ""},
        {"11 2 3", 1, 1, 1, 0, 2, 3, ""},
        {"110 3 -40 dawn", 1, 1, 1, 0, 3, 0, "dawn"},
        {"110 3 99999 late", 1, 1, 1, 0, 3, 1439, "late"},
        {"110 sea 720 noon", 0, 0, 0, 0, 0, 0, ""},
        {"110 3", 0, 0, 0, 0, 0, 0, ""},
        {"110 3 99999999999", 0, 0, 0, 0, 0, 0, ""},
        {"", 0, 0, 0, 0, 0, 0, ""},
    };
    for (const row& r : rows) {
        // A fresh state for each row keeps a failed parse from inheriting fields set by the row
        // before.
        sky_state s;
        parse_sky_state(r.data, s);
        EXPECT_EQ(s.ok, r.ok) << r.data;
        if (!r.ok) {
            // A rejected tag must leave an error message. Its exact text is pinned below for two
            // of the cases.
            EXPECT_NE(s.error, nullptr) << r.data;
            continue;
        }
        EXPECT_EQ(s.open_sky, r.open) << r.data;
        EXPECT_EQ(s.sky_visible, r.visible) << r.data;
        EXPECT_EQ(s.overcast, r.overcast) << r.data;
        EXPECT_EQ(s.terrain, r.terrain) << r.data;
        EXPECT_EQ(s.minute, r.minute) << r.data;
        EXPECT_STREQ(s.clock_text.text(), r.clock) << r.data;
    }
    // One state is reused here, so each call must overwrite the error left by the previous one.
    sky_state s;
    parse_sky_state("110 sea 720", s);
    EXPECT_STREQ(s.error, "vask_status_bar::update_sky_display() - bad value for terrain field.\n");
    parse_sky_state("110 1 noon", s);
    EXPECT_STREQ(s.error, "vask_status_bar::update_sky_display() - bad value for current_minute.\n");
    // A clock text of 14990 characters is cut to 5999 characters rather than rejected.
    std::string huge = "110 1 1 " + std::string(14990, 'c');
    parse_sky_state(huge.c_str(), s);
    EXPECT_EQ(s.clock_text.length(), 5999);
}

// Characters one to five map to flags: '1' gives 1 and anything else gives 0. Characters past the
// fifth are ignored, so "0000011111" gives all zeros.
TEST(icon_flags, characters_one_to_five) {
    struct row {
        const char* data;
        int flags[5];
    };
    const row rows[] = {
        {"10", {1, 0, 0, 0, 0}}, {"11111", {1, 1, 1, 1, 1}}, {"01x1", {0, 1, 0, 1, 0}},
        {"", {0, 0, 0, 0, 0}},   {"0000011111", {0, 0, 0, 0, 0}},
    };
    for (const row& r : rows) {
        int flags[5];
        parse_icon_flags(r.data, flags);
        for (int i = 0; i < 5; i++) EXPECT_EQ(flags[i], r.flags[i]) << r.data << " icon " << i;
    }
    // A null tag must still write every flag, so all five flags, preset to 1, end up 0.
    int flags[5] = {1, 1, 1, 1, 1};
    parse_icon_flags(nullptr, flags);
    for (int f : flags) EXPECT_EQ(f, 0);
}

// The counts beside the kinds are what the fuzz target and the tests walk:
// every kind below the count has a name of its own, and none comes after.
TEST(panel_tags, every_kind_is_counted_and_named) {
    // Names go into a set, so two kinds sharing a name would shrink it below the five expected.
    std::set<std::string> names;
    for (int k = 0; k < status_bar_tag_count; k++) names.insert(status_bar_tag_name(static_cast<status_bar_tag>(k)));
    for (int k = 0; k < status_display_tag_count; k++)
        names.insert(status_display_tag_name(static_cast<status_display_tag>(k)));
    EXPECT_EQ(names, (std::set<std::string>{"skystate", "icons", "hp", "enemyhp", "xpp"}));
    // One past the count is out of range and gives an empty name rather than a kind's name.
    EXPECT_STREQ(status_bar_tag_name(static_cast<status_bar_tag>(status_bar_tag_count)), "");
    EXPECT_STREQ(status_display_tag_name(static_cast<status_display_tag>(status_display_tag_count)), "");
}

// take_tag reports which parts need redrawing: sky, clock or icons. It compares the new values
// with the ones already held, so the result of each call depends on the calls before it.
TEST(status_bar_values, tags_say_what_changed) {
    status_bar_values v;
    status_bar_change c = v.take_tag(status_bar_tag::sky_state, "110 3 720 12:00 pm");
    // The first sky tag changes both the sky and the clock text but never the icons.
    EXPECT_EQ(c.sky + c.clock + c.icons, 2);
    EXPECT_TRUE(c.sky && c.clock);
    EXPECT_EQ(v.sky.open_sky + v.sky.sky_visible + v.sky.overcast, 2);
    EXPECT_EQ(v.sky.terrain, 3);
    EXPECT_EQ(v.sky.minute, 720);
    EXPECT_STREQ(v.clock_text.text(), "12:00 pm");
    // The same clock at a later minute: the sky moves, the text stays.
    c = v.take_tag(status_bar_tag::sky_state, "011 4 721 12:00 pm");
    EXPECT_TRUE(c.sky && !c.clock);
    EXPECT_EQ(v.sky.minute, 721);
    EXPECT_EQ(v.sky.open_sky, 0);
    // A dropped tag leaves everything as it was.
    c = v.take_tag(status_bar_tag::sky_state, "110 sea 1 noon");
    // "sea" is not a terrain number, so the whole tag is dropped. No flag is raised and the minute
    // and clock keep 721 and "12:00 pm".
    EXPECT_FALSE(c.sky || c.clock || c.icons);
    EXPECT_EQ(v.sky.minute, 721);
    EXPECT_STREQ(v.clock_text.text(), "12:00 pm");
    c = v.take_tag(status_bar_tag::icons, "01001");
    EXPECT_TRUE(c.icons && !c.sky && !c.clock);
    EXPECT_EQ(v.icon_flags[1] + v.icon_flags[4], 2);
    // The same icons again draw nothing; the same sky again neither.
    EXPECT_FALSE(v.take_tag(status_bar_tag::icons, "01001").icons);
    // Only the first five characters count, so trailing zeros after the same flags are no change.
    EXPECT_FALSE(v.take_tag(status_bar_tag::icons, "01001000").icons);
    c = v.take_tag(status_bar_tag::sky_state, "011 4 721 12:00 pm");
    EXPECT_FALSE(c.clock || c.icons);
    // A null icon tag clears the flags. That is a change here because flags 1 and 4 were set.
    c = v.take_tag(status_bar_tag::icons, nullptr);
    EXPECT_TRUE(c.icons);
    EXPECT_EQ(v.icon_flags[1], 0);
    v.take_tag(status_bar_tag::icons, "1");
    // reset clears the clock text and icon flags but keeps the sky state, as the minute of 721
    // shows.
    v.reset();
    EXPECT_STREQ(v.clock_text.text(), "");
    EXPECT_EQ(v.icon_flags[0], 0);
    EXPECT_EQ(v.sky.minute, 721);
}

// record returns the mean of up to the last four samples. Those five calls give 100, (100+200)/2 =
// 150, 200, 250 and then (200+300+400+500)/4 = 350 once the first sample is overwritten.
TEST(ping_ring, average_of_the_last_four) {
    ping_ring p;
    std::vector<int> averages;
    for (int ms : {100, 200, 300, 400, 500}) averages.push_back(p.record(ms));
    EXPECT_EQ(averages, (std::vector<int>{100, 150, 200, 250, 350}));
    // The count stops at 4. After five writes the next slot is 5 mod 4 = 1.
    EXPECT_EQ(p.count, 4);
    EXPECT_EQ(p.index, 1);
    // Hostile answers cannot overflow the sum.
    for (int i = 0; i < 4; i++) p.record(INT_MAX);
    // Each INT_MAX sample is held at max_ms, so the average of four of them is max_ms itself.
    EXPECT_EQ(p.average, ping_ring::max_ms);
    p.record(-5);
    // Slot (index + 3) % 4 is the one just written. A negative time is stored as 0.
    EXPECT_EQ(p.samples[(p.index + 3) % 4], 0);
}

TEST(status_bar_geometry, wide_and_narrow_bars) {
    // 21-pixel padlock, "00000 ms" 56 x 13, "00:00 pm" 56 wide.
    status_bar_geometry g = status_bar_layout(800, 19, 21, 56, 13, 56);
    EXPECT_EQ(g.lock_x, 779);
    EXPECT_EQ(g.text_y, 3);
    EXPECT_EQ(g.ping_right, 769);
    EXPECT_EQ(g.ping_x, 713);
    EXPECT_EQ(g.clock_right, 703);
    EXPECT_EQ(g.clock_x, 647);
    EXPECT_EQ(g.sky_w, 637 - 100);
    EXPECT_EQ(g.sky_h, 17);

    // At width 150 the clock would land at 150-21-10-56-10-56 = -3. Instead it is held at 131, the
    // sky shrinks to 21, and the ping and padlock shift right by 134, past the bar's width.
    status_bar_geometry n = status_bar_layout(150, 19, 21, 56, 13, 56);
    EXPECT_EQ(n.clock_x, 131);
    EXPECT_EQ(n.sky_w, 21);
    EXPECT_EQ(n.clock_right, 187);
    EXPECT_EQ(n.lock_x, 150 - 21 + (131 - (150 - 21 - 10 - 56 - 10 - 56)));
}

// Icons are 18 pixels wide from x 2: icon 0 spans 2..19, icon 1 starts at 20 and icon 4 ends at
// 91. The padlock spans 779..799 and the ping text spans 713..769 inclusive.
TEST(status_bar_geometry, hit_zones) {
    status_bar_geometry g = status_bar_layout(800, 19, 21, 56, 13, 56);
    struct row {
        int x, locked, left;
        status_bar_zone zone;
        int icon;
    };
    const row rows[] = {
        {790, 1, 1, status_bar_zone::unlock, -1}, {790, 1, 0, status_bar_zone::lock, -1},
        {790, 0, 1, status_bar_zone::none, -1},   {2, 0, 0, status_bar_zone::icon, 0},
        {19, 0, 0, status_bar_zone::icon, 0},     {20, 0, 0, status_bar_zone::icon, 1},
        {91, 0, 0, status_bar_zone::icon, 4},     {92, 0, 0, status_bar_zone::none, -1},
        {713, 0, 0, status_bar_zone::ping, -1},   {769, 0, 0, status_bar_zone::ping, -1},
        {700, 0, 0, status_bar_zone::clock, -1},  {500, 1, 0, status_bar_zone::none, -1},
    };
    for (const row& r : rows) {
        // The icon index stays -1 for every zone but an icon.
        int icon = -1;
        EXPECT_EQ(status_bar_hit(g, r.x, r.locked, r.left, &icon), r.zone) << r.x;
        EXPECT_EQ(icon, r.icon) << r.x;
    }
}

TEST(sky, tooltips) {
    // A 0 second argument means the sky can't be seen whatever the others say. The first argument
    // picks between "It is"/"The sky is" and "You can see ... from here". The third picks overcast
    // or clear.
    EXPECT_STREQ(sky_tooltip(1, 0, 1), "You can't see the sky from here.");
    EXPECT_STREQ(sky_tooltip(1, 1, 1), "It is cloudy and overcast.");
    EXPECT_STREQ(sky_tooltip(0, 1, 1), "You can see the overcast sky from here.");
    EXPECT_STREQ(sky_tooltip(1, 1, 0), "The sky is clear.");
    EXPECT_STREQ(sky_tooltip(0, 1, 0), "You can see the clear sky from here.");
}

TEST(sky, colours_and_positions_across_a_game_day) {
    // Sky colour is brightness scaled to thirds: 153 gives 51, 102, 153. Noon is 255, or 208 when
    // overcast. Glow is 1 through dawn (330..479), 2 through dusk (1140..1199) and 0 otherwise.
    const int W = 400, H = 17;
    struct row {
        int minute, open, overcast;
        int brightness;
        vask_color sky;
        int glow;
        vask_color glow_color;
    };
    const row rows[] = {
        {0, 1, 0, 0, {0, 0, 0}, 0, {0, 0, 0}},
        {330, 1, 0, 0, {0, 0, 0}, 1, {0, 0, 0}},
        {405, 1, 0, 153, {51, 102, 153}, 1, {255, 127, 153}},
        {479, 1, 0, 255, {85, 170, 255}, 1, {85, 170, 255}},
        {720, 1, 0, 255, {85, 170, 255}, 0, {0, 0, 0}},
        {720, 0, 1, 208, {69, 138, 208}, 0, {0, 0, 0}},
        {1140, 1, 0, 204, {68, 136, 204}, 2, {255, 136, 204}},
        {1199, 1, 0, 3, {1, 2, 3}, 2, {87, 43, 29}},
        {1230, 1, 0, 0, {0, 0, 0}, 0, {0, 0, 0}},
        {1439, 1, 0, 0, {0, 0, 0}, 0, {0, 0, 0}},
    };
    for (const row& r : rows) {
        sky_picture p = sky_at(r.minute, r.open, r.overcast, W, H);
        EXPECT_EQ(p.brightness, r.brightness) << r.minute;
        EXPECT_TRUE(same(p.sky, r.sky)) << r.minute;
        EXPECT_EQ(p.glow, r.glow) << r.minute;
        if (r.glow) {
            EXPECT_TRUE(same(p.glow_color, r.glow_color)) << r.minute;
        }
    }
    // Noon: the sun at 0.425 W, the moon W behind it.
    sky_picture noon = sky_at(720, 1, 0, W, H);
    EXPECT_EQ(noon.offset, W);
    EXPECT_EQ(noon.sun_x, 170);
    EXPECT_EQ(noon.moon_x, 170 + W);
    EXPECT_EQ(noon.body_y, 8);
    EXPECT_EQ(noon.outer_radius, 4);
    EXPECT_EQ(noon.inner_radius, 3);
    // Midnight: the moon in view, the sun not.
    sky_picture night = sky_at(0, 1, 0, W, H);
    EXPECT_EQ(night.moon_x, 170);
    EXPECT_EQ(night.sun_x, 570);
    EXPECT_EQ(night.star_factor, 255);
    // A body that reaches 2W exactly is back at the left edge, half in view.
    EXPECT_EQ(sky_at(414, 1, 0, W, H).sun_x, 0);
    EXPECT_EQ(sky_at(1134, 1, 0, W, H).moon_x, 0);
    // Overcast cuts the midnight star factor from 255 to 104.
    EXPECT_EQ(sky_at(0, 1, 1, W, H).star_factor, 104);
    // Out-of-range minutes and sizes stay on the picture.
    EXPECT_EQ(sky_at(5000, 1, 0, W, H).offset, sky_at(1439, 1, 0, W, H).offset);
    EXPECT_EQ(sky_at(-7, 1, 0, 0, 0).offset, 0);
}

TEST(sky, stars_are_inside_and_coloured) {
    // The stars come from the shared random generator, so resetting it first makes this test
    // repeatable.
    xrand_test_reset();
    sky_star stars[sky_star_count];
    make_sky_stars(stars);
    int reddish = 0;
    for (const sky_star& s : stars) {
        EXPECT_GE(s.x, 0.0f);
        EXPECT_LT(s.x, 1.0f);
        EXPECT_LT(s.y, 1.0f);
        EXPECT_GE(std::max({s.red, s.green, s.blue}), 192);
        EXPECT_LE(std::max({s.red, s.green, s.blue}), 255);
        if (s.red > s.blue) reddish++;
    }
    // The bounds only check that stars come in a mix of tints, without depending on exact random
    // values.
    EXPECT_GT(reddish, 10);
    EXPECT_LT(reddish, 100);

    // Star x is a fraction of the 2W band: 0.25 × 200 = 50 at midnight, when the offset is 0.
    sky_star s{0.25f, 0.25f, 200, 220, 240};
    sky_picture night = sky_at(0, 1, 0, 100, 20);
    int x = 0, y = 0;
    vask_color c;
    ASSERT_TRUE(sky_star_pixel(s, night, 100, 20, &x, &y, &c));
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 10);
    EXPECT_TRUE(same(c, vask_color{200, 220, 240}));
    // At noon the band has scrolled by W: this star is out of view, and the
    // one that wraps round fades into the sky.
    sky_picture noon = sky_at(720, 1, 0, 100, 20);
    EXPECT_FALSE(sky_star_pixel(s, noon, 100, 20, &x, &y, &c));
    sky_star wrapped{0.6f, 0.1f, 200, 220, 240};
    ASSERT_TRUE(sky_star_pixel(wrapped, noon, 100, 20, &x, &y, &c));
    EXPECT_EQ(x, 20);
    EXPECT_TRUE(same(c, noon.sky));
    sky_star at_band_end{0.5f, 0.1f, 200, 220, 240};
    ASSERT_TRUE(sky_star_pixel(at_band_end, noon, 100, 20, &x, &y, &c));
    EXPECT_EQ(x, 0);
}

// The fill is value / max × width, clamped to 0..width and cut down, so 999999.../INT_MAX of 1000
// gives 999. When max ≤ 0, a positive value fills the bar and anything else fills nothing. long
// long inputs let INT_MIN and INT_MAX pass without overflow.
TEST(bar_math, fills) {
    struct row {
        long long value, max;
        int w, fill;
    };
    const row rows[] = {
        {150, 300, 100, 50},     {300, 300, 100, 100},    {450, 300, 100, 100}, {-5, 300, 100, 0},
        {0, 0, 100, 0},          {5, 0, 100, 100},        {1, -9, 100, 100},    {INT_MAX, INT_MAX, 1000, 1000},
        {INT_MAX - 1, INT_MAX, 1000, 999}, {INT_MIN, 1, 50, 0}, {10, 20, 0, 0},
    };
    for (const row& r : rows) EXPECT_EQ(bar_fill(r.value, r.max, r.w), r.fill) << r.value << "/" << r.max;
}

// A mark is drawn at each hundred strictly below max. above_value is 1 where the mark lies beyond
// the current value: for 150 of 300 over 90 pixels, 100 falls at 30 and is not above, while 200
// falls at 60 and is.
TEST(bar_math, hundreds_marks_only_while_two_pixels_apart) {
    std::vector<std::pair<int, int>> marks;
    auto collect = [&](const bar_mark& m) { marks.push_back({m.x, m.above_value}); };
    for_each_bar_mark(150, 300, 90, collect);
    EXPECT_EQ(marks, (std::vector<std::pair<int, int>>{{30, 0}, {60, 1}}));
    marks.clear();
    // The only hundred here is max itself, which gets no mark.
    for_each_bar_mark(50, 100, 90, collect);
    EXPECT_TRUE(marks.empty());
    // 100 pixels for 5000: marks 2 pixels apart are still drawn; 5001 not.
    for_each_bar_mark(0, 5000, 100, collect);
    // 5000 over 100 pixels puts hundreds 2 pixels apart, giving marks at 100..4900, 49 in all.
    EXPECT_EQ(marks.size(), 49u);
    marks.clear();
    for_each_bar_mark(0, 5001, 100, collect);
    for_each_bar_mark(0, INT_MAX, 100, collect);
    EXPECT_TRUE(marks.empty());
}

TEST(bar_math, experience_layer_colours) {
    // The eighth layer is never darker than the seventh.
    const int fills[8] = {48, 80, 112, 144, 176, 192, 192, 192};
    const int edges[8] = {144, 176, 208, 240, 255, 255, 255, 255};
    for (int i = 0; i < 8; i++) {
        EXPECT_TRUE(same(exp_layer_fill(i), vask_color{fills[i], 0, fills[i]})) << i;
        EXPECT_TRUE(same(exp_layer_edge(i), vask_color{edges[i], 0, edges[i]})) << i;
    }
}

TEST(status_values, reset_and_sort) {
    status_values v;
    v.hp = 9;
    v.exp_values[0] = 400;
    v.exp_values[2] = 995;
    v.exp_values[5] = 7;
    // The sort is descending and pushes zeros to the end, so 400, 0, 995, 0, 0, 7 becomes 995,
    // 400, 7, 0.
    v.sort_exp_array();
    EXPECT_EQ(v.exp_values[0], 995);
    EXPECT_EQ(v.exp_values[1], 400);
    EXPECT_EQ(v.exp_values[2], 7);
    EXPECT_EQ(v.exp_values[3], 0);
    v.enemy_name.assign("rat");
    // reset sets hp to -1 over hp_max 1, zeros the experience, and puts back the "(no enemy)" name
    // with percent -1.
    v.reset();
    EXPECT_EQ(v.hp, -1);
    EXPECT_EQ(v.hp_max, 1);
    EXPECT_EQ(v.exp_values[0], 0);
    EXPECT_STREQ(v.enemy_name.text(), "(no enemy)");
    EXPECT_EQ(v.enemy_percent, -1);
}

// The panel's tags read into its values, and what each says changed.
TEST(status_values, tags_read_into_the_values) {
    struct row {
        status_display_tag tag;
        const char* data;
        int changed, complete;
    };
    status_values v;
    // Rows share v, so each changed value is judged against the row before. Five hp numbers still
    // change values but are not complete, since it takes six to complete the tag. A null tag
    // changes nothing. The enemy tag is complete only with a name. Experience is sorted before it
    // is compared, so a reordered tag is no change.
    const row rows[] = {
        {status_display_tag::hp, "10 20 30 40 50", 1, 0},
        {status_display_tag::hp, "10 20 30 40 50 60", 1, 1},
        {status_display_tag::hp, "10 20 30 40 50 60", 0, 1},
        {status_display_tag::hp, nullptr, 0, 0},
        {status_display_tag::enemy_hp, "75", 1, 0},
        {status_display_tag::enemy_hp, "75 the  grey wolf", 1, 1},
        {status_display_tag::enemy_hp, "75 the  grey wolf", 0, 1},
        {status_display_tag::xp_percentages, "5 900 30", 1, 1},
        {status_display_tag::xp_percentages, "900 30 5", 0, 1},
    };
    for (const row& r : rows) {
        status_tag_result got = v.take_tag(r.tag, r.data);
        EXPECT_EQ(got.changed, r.changed) << static_cast<int>(r.tag) << " " << (r.data ? r.data : "null");
        EXPECT_EQ(got.complete, r.complete) << static_cast<int>(r.tag) << " " << (r.data ? r.data : "null");
    }
    // The sixth hp number is move_max.
    EXPECT_EQ(v.move_max, 60);
    EXPECT_EQ(v.enemy_percent, 75);
    // The name is everything after the percent, inner double space included.
    EXPECT_STREQ(v.enemy_name.text(), "the  grey wolf");
    EXPECT_EQ(std::vector<int>(v.exp_values, v.exp_values + 4), (std::vector<int>{900, 30, 5, 0}));

    // Out-of-range numbers are clamped; empty enemy data means no enemy; a
    // name past a buffer's length is kept cut, and the same cut name again
    // is no change.
    v.take_tag(status_display_tag::hp, "99999999999999999999 -99999999999999999999 0 0 0 0");
    EXPECT_EQ(v.hp, INT_MAX);
    EXPECT_EQ(v.hp_max, INT_MIN);
    v.take_tag(status_display_tag::enemy_hp, "");
    EXPECT_EQ(v.enemy_percent, -1);
    EXPECT_STREQ(v.enemy_name.text(), "(no enemy)");
    const std::string long_enemy = "50 " + std::string(7000, 'r');
    // The 7000-character name is cut to Buffer::capacity - 1. The repeat compares equal against
    // the cut name and so reports no change.
    EXPECT_EQ(v.take_tag(status_display_tag::enemy_hp, long_enemy.c_str()).changed, 1);
    EXPECT_EQ(static_cast<int>(strlen(v.enemy_name.text())), Buffer::capacity - 1);
    EXPECT_EQ(v.take_tag(status_display_tag::enemy_hp, long_enemy.c_str()).changed, 0);
}

TEST(status_texts, levels_and_percentages) {
    Buffer b;
    // The first argument is the text level and the second picks hp, mana or move. Level 0 uses
    // long labels and pads the value to three characters, as in "  5". Level 1 uses short labels,
    // and level 2 shows the value alone, with the full INT_MIN text.
    status_hp_text(0, 0, -1, 1, b);
    EXPECT_STREQ(b.text(), " hp:  -1/1");
    status_hp_text(0, 1, 80, 120, b);
    EXPECT_STREQ(b.text(), " mana:  80/120");
    status_hp_text(1, 2, 5, 90, b);
    EXPECT_STREQ(b.text(), " mv:   5/90");
    status_hp_text(2, 1, INT_MIN, INT_MAX, b);
    EXPECT_STREQ(b.text(), " mn:-2147483648");
    struct row {
        int level, value;
        const char* text;
    };
    // Experience is in tenths of a percent: 995 shows as 99%, 1000 or more as FULL, and negatives
    // as 0%. Level 0 says "exp" and the others say "xp".
    const row rows[] = {{0, 995, " exp: 99%"}, {1, 1000, " xp: FULL"}, {0, 999999, " exp: FULL"},
                        {2, -50, " xp: 0%"},   {0, INT_MAX, " exp: FULL"}};
    for (const row& r : rows) {
        status_exp_text(r.level, r.value, b);
        EXPECT_STREQ(b.text(), r.text) << r.value;
    }
}

// Every text 6 pixels a character.
int six_per_char(const char* t) { return 6 * static_cast<int>(strlen(t)); }

TEST(status_layout, text_levels_fall_back_as_the_panel_narrows) {
    struct row {
        int W, hpbar, exp, enemy;
        int level, bar_width, hp_x, mana_x, move_x, exp_x;
    };
    // For each row the layout picks the longest text level that still fits. At 1000 pixels the
    // level-0 texts take 378, leaving (1000 - 20 - 378) / 4 = 150 per bar. At level 3 there are no
    // texts, and 50 pixels go to borders and gaps. The enemy rows have three columns, where
    // experience shares the move position.
    const row rows[] = {
        // Four columns: long texts 16+18+18+11 characters = 378 pixels.
        {1000, 1, 1, 0, 0, 150, 10, 10 + 150 + 96, 10 + 300 + 96 + 108, 10 + 450 + 96 + 108 + 108},
        {600, 1, 1, 0, 1, 68, 10, 162, 314, 466},
        {500, 1, 1, 0, 2, 61, 10, 131, 252, 373},
        // The shortest texts (39 characters) leave bars under a tenth of the
        // panel, as a large button font does at the default width: they stay,
        // with narrower bars, rather than bars alone.
        {380, 1, 1, 0, 2, 31, 10, 101, 192, 283},
        {314, 1, 1, 0, 2, 15, 10, 85, 160, 235},
        // Bars of 15 pixels no longer leave room for them.
        {313, 1, 1, 0, 3, (313 - 50) / 4, 10, 65 + 20, 130 + 30, 195 + 40},
        {300, 1, 1, 0, 3, (300 - 50) / 4, 10, 62 + 20, 124 + 30, 186 + 40},
        {100, 1, 1, 0, 3, 15, 10, 35, 60, 85},
        // Three columns with the enemy bar.
        {1000, 1, 0, 1, 0, (1000 - 20 - 6 * 52) / 3, 10, 10 + 222 + 96, 10 + 444 + 96 + 108, 10 + 444 + 96 + 108},
        {260, 1, 0, 1, 2, 20, 10, 90, 170, 170},
        {90, 0, 0, 1, 3, 15, 10, 35, 60, 60},
    };
    for (const row& r : rows) {
        status_display_geometry g;
        status_display_layout(g, r.W, 21, 13, r.hpbar, r.exp, r.enemy, six_per_char);
        EXPECT_EQ(g.text_level, r.level) << r.W;
        EXPECT_EQ(g.bar_width, r.bar_width) << r.W;
        EXPECT_EQ(g.hp_x, r.hp_x) << r.W;
        EXPECT_EQ(g.mana_x, r.mana_x) << r.W;
        EXPECT_EQ(g.move_x, r.move_x) << r.W;
        EXPECT_EQ(g.exp_x, r.exp_x) << r.W;
    }
    status_display_geometry alone;
    // A panel with only the experience bar gives it 2W/3 and leaves the preset text level
    // untouched.
    alone.text_level = 2;
    status_display_layout(alone, 600, 21, 13, 0, 1, 0, six_per_char);
    EXPECT_EQ(alone.exp_x, 10);
    EXPECT_EQ(alone.bar_width, 400);
    EXPECT_EQ(alone.text_level, 2);
}

TEST(status_layout, the_narrowest_panels_keep_their_texts_clear) {
    // Clock, ping and padlock right of x 131; one pixel less moves them out.
    EXPECT_EQ(status_bar_min_width(21, 56, 56), 131 + 56 + 10 + 56 + 10 + 21);
    EXPECT_EQ(status_bar_layout(284, 19, 21, 56, 13, 56).width, 284);
    EXPECT_GT(status_bar_layout(283, 19, 21, 56, 13, 56).width, 283);

    struct row {
        int hpbar, exp, enemy, char_w, widest, least;
    };
    const row rows[] = {
        // The enemy's name needs the shortest texts' room: (W - 20 - 180) / 3 >= 15.
        {1, 0, 1, 6, 1280, 245},
        // Without it the bars alone fit from 104 on.
        {1, 1, 0, 6, 1280, 104},
        // The experience bar alone, 2W / 3 wide, and " exp: FULL " after it.
        {0, 1, 0, 6, 1280, 235},
        {0, 0, 0, 6, 1280, 0},
        // Texts that no width the panel can get holds: the bars alone, three
        // of 15 pixels, or the experience bar inside the border.
        {1, 0, 1, 6, 240, 79},
        {1, 0, 1, 400, 1280, 79},
        {0, 1, 0, 400, 1280, 40},
        {1, 1, 0, 400, 1280, 104},
        // Not even the bars: the most the panel can have.
        {1, 0, 1, 6, 50, 50},
    };
    for (const row& r : rows) {
        // Rows vary the character width to test texts that cannot fit at any width up to the
        // widest the panel may get.
        auto width = [&r](const char* t) { return r.char_w * static_cast<int>(strlen(t)); };
        EXPECT_EQ(status_display_min_width(r.hpbar, r.exp, r.enemy, r.widest, width), r.least)
            << r.hpbar << r.exp << r.enemy << " at " << r.char_w << " per character, widest " << r.widest;
    }
    status_display_geometry g;
    // 244 is one below the 245 the enemy text needs, so the layout falls to level 3, bars alone.
    status_display_layout(g, 244, 42, 13, 1, 0, 1, six_per_char);
    EXPECT_EQ(g.text_level, 3);
}

TEST(status_layout, rows_and_tooltips) {
    status_display_geometry two;
    // Two rows of 21: enemy or experience on top at y 5, the bars at 21 + 5 = 26, and each text
    // one pixel above its bar.
    status_display_layout(two, 1000, 42, 13, 1, 1, 1, six_per_char);
    EXPECT_EQ(two.bar_height, 10);
    EXPECT_EQ(two.top_y, 5);
    EXPECT_EQ(two.bar_y, 26);
    EXPECT_EQ(two.top_text_y, 4);
    EXPECT_EQ(two.text_y, 25);
    status_display_geometry one;
    status_display_layout(one, 1000, 21, 13, 1, 1, 0, six_per_char);
    EXPECT_EQ(one.bar_height, 10);
    EXPECT_EQ(one.bar_y, 5);
    EXPECT_EQ(one.top_y, 5);
    EXPECT_EQ(one.text_y, 4);

    struct row {
        int x, y, hp, enemy, exp;
        status_display_zone zone;
    };
    // Bar edges are inclusive: mana_x + bar_width at the bar's bottom still hits mana. The top row
    // hits the enemy when one is shown, otherwise the experience bar. Without the hp bars, their
    // area hits nothing.
    const row rows[] = {
        {two.hp_x, two.bar_y, 1, 1, 1, status_display_zone::health},
        {two.mana_x + two.bar_width, two.bar_y + two.bar_height, 1, 1, 1, status_display_zone::mana},
        {two.move_x + 1, two.bar_y + 1, 1, 1, 1, status_display_zone::movement},
        {two.hp_x + 3, two.top_y, 1, 1, 1, status_display_zone::enemy},
        {two.exp_x + 3, two.top_y, 1, 0, 1, status_display_zone::experience},
        {two.hp_x + 3, two.top_y, 1, 0, 0, status_display_zone::none},
        {two.hp_x, two.bar_y, 0, 0, 0, status_display_zone::none},
    };
    for (const row& r : rows)
        EXPECT_EQ(status_display_hit(two, r.hp, r.enemy, r.exp, r.x, r.y), r.zone) << r.x << "," << r.y;
    EXPECT_STREQ(status_display_tooltip(status_display_zone::enemy), "Your current enemy's health.");
    // Zones with nothing to say give a null tooltip, not an empty one.
    EXPECT_EQ(status_display_tooltip(status_display_zone::none), nullptr);
}

TEST(progress, fill) {
    // The first argument is a percent of the width: 50 of 200 gives 100. The result is clamped to
    // 0..width, a NaN gives 0, a huge value gives the full width, and a zero width gives 0.
    EXPECT_EQ(progress_fill(50, 200), 100);
    EXPECT_EQ(progress_fill(150, 200), 200);
    EXPECT_EQ(progress_fill(-3, 200), 0);
    EXPECT_EQ(progress_fill(0.0 / 0.0, 200), 0);
    EXPECT_EQ(progress_fill(1e300, 200), 200);
    EXPECT_EQ(progress_fill(50, 0), 0);
}

}  // namespace
