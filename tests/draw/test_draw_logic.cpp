/*
 * Tests of drawing logic that needs no window. They cover glyph metrics from a table, UTF-8 to
 * 7-bit text, the animation list and the flash timeline, and the transparent window's forwarding.
 * They also cover the image button state machine, bevels and borders, and fitting a window into a
 * work area. Drawing goes to a guarded test_canvas, and guard_intact catches any write outside the
 * view.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "canvas.h"
#include "draw/animation.h"
#include "draw/area_fit.h"
#include "draw/button_logic.h"
#include "draw/glyph_metrics.h"
#include "draw/transparent_window.h"
#include "draw/utf8_text.h"

namespace {

glyph_metrics fixed_metrics(int w, int h) {
    glyph_metrics m;
    // Every printable code from 32 to 126 gets the same size, so widths in the tests are simple
    // multiples.
    for (int c = 32; c <= 126; c++) m.set(c, w, h);
    return m;
}

TEST(GlyphMetrics, SizesCountOnlyCharactersWithGlyphs) {
    glyph_metrics m = fixed_metrics(7, 13);
    // A narrower, shorter 'i' shows that widths add up and that the height comes from the last
    // glyph.
    m.set('i', 3, 12);
    int w = -1, h = -1;
    m.character_size(31, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    m.character_size(127, &w, &h);
    EXPECT_EQ(w, 0);
    m.character_size('A', &w, &h);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 13);
    m.character_size('A', nullptr, nullptr);

    // Controls, tab and DEL have no glyph, so the whole text measures 0 by 0.
    m.text_size("\x01\x02\t\x7f", &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    m.text_size("Ai", &w, &h);
    // 'A' is 7 wide and 'i' is 3 wide, giving 10; the height 12 is that of 'i'.
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 12) << "the height of the last glyph";
    m.text_size("\xc1\x42", &w, &h);
    // 0xc1 measures as 'A' and 0x42 is 'B', so 7 + 7 = 14.
    EXPECT_EQ(w, 14) << "bytes of 128 or more measure as their low seven bits";
    w = h = 99;
    // Null text leaves both outputs as they were, while the empty string sets them to 0.
    m.text_size(nullptr, &w, &h);
    EXPECT_EQ(w, 99);
    m.text_size("", &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(GlyphMetrics, MaxCharCountIsTheLongestFittingPrefix) {
    glyph_metrics m = fixed_metrics(5, 10);
    std::string narrow(300, 'x');
    struct count_case {
        const char* text;
        int w;
        int expected;
    } cases[] = {
        {"hello", 100, 5}, {"hello", 27, 5}, {"hello", 26, 4}, {"hello", 12, 2},
        {"hello", 6, 1},   {"hello", 1, 1},  {"", 50, 1},      {"", 0, 1},
        {narrow.c_str(), 100000, 254},
    };
    // The count is never below 1, even for empty text or zero width, and is capped at 254 for long
    // text. With five-wide glyphs, a width of 27 admits all of "hello" but 26 only four.
    for (const auto& c : cases)
        EXPECT_EQ(m.max_char_count(c.text, c.w), c.expected) << c.text << " in " << c.w;
}

TEST(Utf8Text, ConversionTable) {
    struct text_case {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain text", "plain text"},
        {"a\tb\nc\rd", "a\tb\nc\rd"},
        {"bell\x07!", "bell.!"},
        {"\xc3\xa9\xe2\x82\xac", ".."},          // e-acute and euro: one dot a code point
        {"\xf0\x9f\x98\x80x", ".x"},              // four-byte sequence
        {"~\x7f", "~."},
        {"\xc3x", ".x"},                          // lead byte alone: its payload bits (3)
        {"\xa1x", "!x"},                          // stray continuation: its low six bits
        {"\x80z", ""},                            // ... which may be the code point 0
        {"\xc1\xa1", "a"},                        // overlong form of 'a' yields its value
        {"\xf8z", ".z"},
        {"\xe2\x82", "."},                        // cut short: bits gathered so far
    };
    for (const auto& c : cases) {
        std::string s;
        // Each case runs through both overloads: into an empty std::string and appended to a
        // Buffer already holding "[".
        utf8_append_7bit(c.in, s);
        EXPECT_EQ(s, c.out) << c.in;
        Buffer b("[");
        utf8_append_7bit(c.in, b);
        EXPECT_EQ(std::string(b.text()), std::string("[") + c.out);
    }
    std::string s = "keep";
    // Null input appends nothing and leaves the existing text.
    utf8_append_7bit(nullptr, s);
    EXPECT_EQ(s, "keep");
}

TEST(Utf8Text, BufferTakesCharactersOnlyBelow5999) {
    Buffer b;
    std::string long_text(5998, 'a');
    b.append(long_text.c_str());
    // Only one slot is left under 5999, so just 'x' is taken, the terminator sits at 5999, and
    // later appends change nothing.
    utf8_append_7bit("xyz", b);
    EXPECT_EQ(b.length(), 5999);
    EXPECT_EQ(b.text()[5998], 'x');
    EXPECT_EQ(b.text()[5999], 0);
    utf8_append_7bit("more", b);
    EXPECT_EQ(b.length(), 5999);
}

struct recorder : vask_animated {
    std::vector<std::string>* calls;
    std::string name;
    int result = 1;
    std::function<void()> action;
    recorder(std::vector<std::string>* c, std::string n) : calls(c), name(std::move(n)) {}
    // Records "name:ms" for each call, runs the optional action, then returns result; a 0 takes
    // the member off the list.
    int animation_callback(int ms) override {
        calls->push_back(name + ":" + std::to_string(ms));
        if (action) action();
        return result;
    }
};

TEST(Animation, ListAddsOnceAndRemovesOnZero) {
    std::vector<std::string> calls;
    recorder a(&calls, "a"), b(&calls, "b"), c(&calls, "c");
    // Starting twice adds b once, and stopping twice is harmless. The walk order "b" before "a"
    // shows that new members go to the head.
    a.start_animation();
    b.start_animation();
    b.start_animation();
    c.start_animation();
    c.stop_animation();
    c.stop_animation();
    b.result = 0;
    vask_animated::animation_update(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:20", "a:20"}));
    calls.clear();
    vask_animated::animation_update(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:20"}));
    EXPECT_FALSE(b.is_animating());
    // Leaving the list on a 0 result also clears the member's link.
    EXPECT_EQ(b.animation_link, nullptr);

    // Added during a walk at the head: first called on the next update.
    calls.clear();
    // c is added at the head during the walk, so it is not called until the next update.
    a.action = [&] { c.start_animation(); };
    vask_animated::animation_update(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:20"}));
    a.action = nullptr;
    a.stop_animation();
    c.stop_animation();
}

TEST(Animation, CallbacksMayStopOrDestroyOtherMembers) {
    std::vector<std::string> calls;
    auto* doomed = new recorder(&calls, "doomed");
    recorder stopped(&calls, "stopped"), first(&calls, "first"), last(&calls, "last");
    last.start_animation();
    stopped.start_animation();
    doomed->start_animation();
    first.start_animation();  // walk order: first, doomed, stopped, last
    // Deleting doomed and stopping stopped mid-walk both take them off the list; the walk still
    // reaches last.
    first.action = [&] {
        delete doomed;
        stopped.stop_animation();
    };
    vask_animated::animation_update(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:20", "last:20"}));
    EXPECT_FALSE(stopped.is_animating());
    first.stop_animation();
    last.stop_animation();
    // With every member stopped, the list head is null again.
    EXPECT_EQ(vask_animated::animation_list, nullptr);

    // A member that destroys itself and asks to leave; the next is still called.
    calls.clear();
    struct self_destroying : vask_animated {
        std::vector<std::string>* calls;
        explicit self_destroying(std::vector<std::string>* c) : calls(c) {}
        int animation_callback(int ms) override {
            calls->push_back("self:" + std::to_string(ms));
            // It deletes itself and then returns 0; the expected calls show the walk still goes on
            // to last.
            delete this;
            return 0;
        }
    };
    last.start_animation();
    (new self_destroying(&calls))->start_animation();
    vask_animated::animation_update(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"self:20", "last:20"}));
    last.stop_animation();
    EXPECT_EQ(vask_animated::animation_list, nullptr);
}

TEST(Animation, FlashTimeline) {
    vask_flash f;
    // start returns 1. Each phase lasts 200 ms, so at 20 ms a step the phase changes every 10
    // ticks. That makes the 16 phases take 160 ticks, and step reports each change for a repaint.
    EXPECT_EQ(f.start(), 1);
    EXPECT_TRUE(f.active());
    EXPECT_FALSE(f.white()) << "starts on an even, black phase";
    std::vector<int> repaint_ticks;
    int ticks = 0;
    while (f.active() && ticks < 1000) {
        ticks++;
        if (f.step(20)) repaint_ticks.push_back(ticks);
        if (ticks == 10) {
            // The first phase change, at tick 10, turns the flash white.
            EXPECT_TRUE(f.white());
        }
    }
    EXPECT_EQ(ticks, 160) << "16 phases of 200 ms";
    ASSERT_EQ(repaint_ticks.size(), 16u);
    EXPECT_EQ(repaint_ticks[0], 10);
    EXPECT_EQ(repaint_ticks[15], 160);
    EXPECT_EQ(f.phases_left, 0);

    // Restarting while running begins the 16 phases again.
    f.start();
    // One 200 ms step ends a phase, leaving 15; start again resets both the count and the elapsed
    // time.
    f.step(200);
    EXPECT_EQ(f.phases_left, 15);
    EXPECT_EQ(f.start(), 1);
    EXPECT_EQ(f.phases_left, 16);
    EXPECT_EQ(f.elapsed, 0);
}

struct group : vask_transparent_window {
    std::vector<std::string> calls;
    group() : vask_transparent_window(nullptr) {}
    void show_handler(int on) override { calls.push_back("show " + std::to_string(on)); }
    // Records x and w, so the log shows which of SetSize's arguments reached the window.
    void resize() override { calls.push_back("resize " + std::to_string(x) + " " + std::to_string(w)); }
    void change_theme() override {}
};

TEST(TransparentWindow, PassesEveryCallOn) {
    group g;
    // A new window is 10 by 10 and shown.
    EXPECT_EQ(g.w, 10);
    EXPECT_EQ(g.h, 10);
    EXPECT_EQ(g.shown, 1);
    // Identical repeated calls are each forwarded, with no check for change; the negative width is
    // passed on as given.
    g.SetSize(3, 4, -5, 6);
    g.SetSize(3, 4, -5, 6);
    g.Show(0);
    g.Show(0);
    EXPECT_EQ(g.calls, (std::vector<std::string>{"resize 3 -5", "resize 3 -5", "show 0", "show 0"}));
    EXPECT_EQ(g.shown, 0);
}

TEST(ButtonLogic, PushButtonFiresOnPressOnly) {
    image_button_logic b;
    b.has_default_hover = b.has_clicked_hover = 1;
    // With hover images set, entering shows the default hover image and asks for a repaint.
    button_reaction r = b.mouse(button_mouse::enter);
    EXPECT_EQ(b.image(), button_image_default_hover);
    EXPECT_TRUE(r.repaint);
    // A push button acts on the left press itself: it posts the event, plays the click and shows
    // the clicked hover image.
    r = b.mouse(button_mouse::left_down);
    EXPECT_TRUE(r.post_event && r.play_click && r.repaint);
    EXPECT_EQ(b.image(), button_image_clicked_hover);
    r = b.mouse(button_mouse::leave);
    EXPECT_FALSE(r.post_event);
    EXPECT_EQ(b.state, 0) << "leaving drops a held press without an event";
    r = b.mouse(button_mouse::left_up);
    EXPECT_FALSE(r.post_event || r.repaint);
    EXPECT_FALSE(b.mouse(button_mouse::other_down).post_event) << "only the left button presses";
    EXPECT_FALSE(b.mouse(button_mouse::other).repaint);
}

TEST(ButtonLogic, ToggleFlipsOnAnyPressAndDisabledIgnoresAll) {
    image_button_logic b;
    // In toggle mode any press flips the state and posts. Release and leave keep it, and the next
    // press flips it back.
    b.toggle_mode = 1;
    EXPECT_TRUE(b.mouse(button_mouse::other_down).post_event);
    EXPECT_EQ(b.state, 1);
    EXPECT_EQ(b.image(), button_image_clicked) << "no clicked hover image set";
    b.mouse(button_mouse::left_up);
    b.mouse(button_mouse::leave);
    EXPECT_EQ(b.state, 1);
    EXPECT_TRUE(b.mouse(button_mouse::left_down).play_click);
    EXPECT_EQ(b.state, 0);

    // State 2 is disabled: every event is ignored, hover stays 0 and the disabled image shows.
    b.state = 2;
    for (button_mouse e : {button_mouse::enter, button_mouse::left_down, button_mouse::other_down}) {
        button_reaction r = b.mouse(e);
        EXPECT_FALSE(r.post_event || r.play_click || r.repaint);
    }
    EXPECT_EQ(b.hover, 0);
    EXPECT_EQ(b.image(), button_image_disabled);
}

TEST(ButtonLogic, BevelColoursAndBorders) {
    // The bevel colours of this face, written out: the pixels below are
    // checked against these, not against what the functions return.
    const vask_color light{255, 198, 48}, dark{100, 50, 0};
    EXPECT_EQ(shading_light({200, 100, 0}), light);
    EXPECT_EQ(shading_dark({200, 100, 0}), dark);

    test_canvas one(1, 1);
    one.set(0, 0, {50, 50, 50}, 255);
    // On a 1 by 1 view the single pixel is a corner, so it comes out black, replacing the grey set
    // first.
    draw_thin_border_lines(one.view, {255, 255, 255}, 1, 1);
    EXPECT_EQ(one.at(0, 0), (vask_color{0, 0, 0}));

    test_canvas thin(5, 4);
    draw_thin_border_lines(thin.view, {9, 9, 9}, 5, 4);
    EXPECT_EQ(thin.at(0, 0), (vask_color{0, 0, 0}));
    EXPECT_EQ(thin.at(4, 3), (vask_color{0, 0, 0}));
    EXPECT_EQ(thin.at(2, 0), (vask_color{9, 9, 9}));
    EXPECT_EQ(thin.at(0, 2), (vask_color{9, 9, 9}));
    EXPECT_EQ(thin.at(2, 2), (vask_color{0, 0, 0}));
    EXPECT_TRUE(thin.guard_intact());

    test_canvas strong(6, 5);
    // The expected pixels: columns 0, 4 and 5 white, (1, 2) mid grey, and the top and bottom edges
    // white.
    draw_strong_border_lines(strong.view, 6, 5, 15, nullptr);
    for (int y = 0; y < 5; y++) {
        EXPECT_EQ(strong.at(0, y), (vask_color{255, 255, 255}));
        EXPECT_EQ(strong.at(5, y), (vask_color{255, 255, 255}));
        EXPECT_EQ(strong.at(4, y), (vask_color{255, 255, 255}));
    }
    EXPECT_EQ(strong.at(1, 2), (vask_color{128, 128, 128}));
    EXPECT_EQ(strong.at(1, 0), (vask_color{255, 255, 255})) << "the top edge is drawn after the left";
    EXPECT_EQ(strong.at(3, 4), (vask_color{255, 255, 255}));
    EXPECT_EQ(strong.at(2, 2), (vask_color{0, 0, 0}));
    EXPECT_TRUE(strong.guard_intact());

    test_canvas raised(6, 6);
    // Mode 1 puts the light colour on the left and top and the dark on the right and bottom. Mode
    // 2 swaps them, and mode 0 draws nothing; corner (0, 0) stays black in mode 1.
    draw_shading_lines(raised.view, 6, 6, {200, 100, 0}, 1);
    EXPECT_EQ(raised.at(0, 3), light);
    EXPECT_EQ(raised.at(3, 1), light);
    EXPECT_EQ(raised.at(5, 3), dark);
    EXPECT_EQ(raised.at(3, 4), dark);
    EXPECT_EQ(raised.at(0, 0), (vask_color{0, 0, 0}));
    test_canvas sunken(6, 6);
    draw_shading_lines(sunken.view, 6, 6, {200, 100, 0}, 2);
    EXPECT_EQ(sunken.at(0, 3), dark);
    EXPECT_EQ(sunken.at(5, 3), light);
    test_canvas flat(6, 6);
    draw_shading_lines(flat.view, 6, 6, {200, 100, 0}, 0);
    EXPECT_TRUE(flat.pixels_not({0, 0, 0}).empty());

    int x, y;
    button_text_position(41, 20, 20, 13, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 4);
    // Text larger than the button gives 0, 0 rather than a negative offset.
    button_text_position(10, 10, 31, 30, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// A top-level window fits a display's work area as a window manager fits a
// new one: shrunk to it, never below its least size, and moved onto it only
// as far as it must. The main window at start has a least size; a popup
// has none, and is shrunk only when it is larger than the area.
TEST(AreaFit, AWindowIsMovedOntoTheWorkAreaAndShrunkOnlyWhenLarger) {
    struct row {
        const char* name;
        vask_layout_rect window;
        int min_w, min_h;
        vask_layout_rect area, fit;
    };
    const row rows[] = {
        {"fits", {0, 0, 984, 728}, 700, 500, {0, 0, 1280, 1024}, {0, 0, 984, 728}},
        {"800 by 600", {0, 0, 984, 728}, 700, 500, {0, 0, 800, 600}, {0, 0, 800, 600}},
        {"under a top panel", {0, 0, 984, 728}, 700, 500, {0, 24, 800, 576}, {0, 24, 800, 576}},
        {"moved back onto the area", {500, 400, 984, 728}, 700, 500, {0, 0, 1280, 1024}, {296, 296, 984, 728}},
        {"least size first", {0, 0, 984, 728}, 700, 500, {0, 0, 640, 480}, {0, 0, 700, 500}},
        {"on a second display", {1280, 0, 984, 728}, 700, 500, {1280, 0, 800, 600}, {1280, 0, 800, 600}},
        {"a popup larger than the area", {200, 60, 1002, 921}, 1, 1, {0, 0, 800, 600}, {0, 0, 800, 600}},
        {"a popup wider than the area", {200, 60, 1002, 321}, 1, 1, {0, 0, 800, 600}, {0, 60, 800, 321}},
        {"a popup that fits, moved in", {200, 60, 702, 321}, 1, 1, {0, 0, 800, 600}, {98, 60, 702, 321}},
        {"a popup left of the area", {-150, 300, 302, 221}, 1, 1, {0, 0, 800, 600}, {0, 300, 302, 221}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Worked case "moved back onto the area": 1280 - 984 = 296 and 1024 - 728 = 296, so the
        // window moves only until its far edges meet the area's. In "least size first" the minimum
        // 700 by 500 wins over a 640 by 480 area.
        const vask_layout_rect fit = fit_into_area(r.window, r.min_w, r.min_h, r.area);
        EXPECT_EQ(fit.x, r.fit.x);
        EXPECT_EQ(fit.y, r.fit.y);
        EXPECT_EQ(fit.w, r.fit.w);
        EXPECT_EQ(fit.h, r.fit.h);
    }
}

}  // namespace
