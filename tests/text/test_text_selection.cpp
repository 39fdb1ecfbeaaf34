// Selection arithmetic, link clicks, the drag auto-scroll and the colour
// flash of the text store, without a window: characters are 10 pixels wide
// and lines 10 pixels high.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/brindle_config.h"
#include "config/character_config.h"
#include "support/log_capture.h"
#include "text_fixture.h"

namespace {

// A store that records what it would hand to the window.
class recording_store : public text_store {
public:
    std::vector<std::string> copies;
    std::vector<std::string> urls;
    int captures = 0, releases = 0, animation_starts = 0, repaints = 0;

protected:
    void on_repaint() override { repaints++; }
    void on_copy_to_clipboard(const std::string& text) override { copies.push_back(text); }
    void on_open_url(const char* url) override { urls.push_back(url); }
    void on_capture_mouse() override { captures++; }
    void on_release_mouse() override { releases++; }
    void on_start_animation() override { animation_starts++; }
};

// A settings record in use, with link clicks on or off.
class scoped_record {
public:
    explicit scoped_record(int hotlinking) : previous(BrindleConfig::Instance()->current_char_cfg) {
        BrindleConfig::Instance()->current_char_cfg = &record;
        record.url_hotlinking = hotlinking;
    }
    ~scoped_record() { BrindleConfig::Instance()->current_char_cfg = previous; }
    character_config record;

private:
    character_config* previous;
};

// A display core around a recording store, which counts its own scrolling.
class owner_display : public ansi_display_core {
public:
    owner_display(int w, int h) : ansi_display_core(&store) {
        set_fixed_metrics(store);
        store.set_view_size(w, h);
        store.owner = this;
        start();
    }
    recording_store store;
};

text_mouse_event left_press(int x, int y) {
    text_mouse_event e;
    e.kind = text_mouse_event::press;
    e.button = 1;
    e.left_down = 1;
    e.x = x;
    e.y = y;
    return e;
}

text_mouse_event left_drag(int x, int y) {
    text_mouse_event e;
    e.kind = text_mouse_event::motion;
    e.left_down = 1;
    e.x = x;
    e.y = y;
    return e;
}

text_mouse_event left_release(int x, int y) {
    text_mouse_event e;
    e.kind = text_mouse_event::release;
    e.button = 1;
    e.x = x;
    e.y = y;
    return e;
}

// Presses at (x1, y1), drags to (x2, y2) and releases there.
void drag(text_store& s, int x1, int y1, int x2, int y2) {
    s.mouse_event_handler(left_press(x1, y1));
    s.mouse_event_handler(left_drag(x2, y2));
    s.mouse_event_handler(left_release(x2, y2));
}

// A bottom-anchored view 10 characters wide and 3 lines high (line i of the
// last three is drawn at y = 29 - 10 * (last_line - i) - 10 .. ), holding
// "hello world" wrapped after its blank, a tab line and a plain line.
struct view_fixture {
    scoped_record settings{1};
    owner_display d{100, 30};
    recording_store& s = d.store;
    view_fixture() {
        s.AppendRawText("hello world\n");  // lines 0 "hello " and 1 "world", wrapped
        s.AppendRawText("a\tb\n");         // line 2 "a       b"
        s.AppendRawText("xyz");            // line 3
    }
    // The y of a point in the middle of line i while line 3 is at the bottom.
    static int y_of(int i) { return 30 - 10 * (3 - i) - 5; }
};

TEST(TextSelection, PointsTranslateToLinesAndOffsetsInBothAnchorings) {
    view_fixture f;
    ASSERT_EQ(all_lines(f.s), (std::vector<std::string>{"hello ", "world", "a       b", "xyz"}));
    struct point_case {
        int anchor_top, display_position, x, y, line, offset;
    } cases[] = {
        // Bottom-anchored: line 3 at the bottom edge; y0 = H - h = 20.
        {0, 3, 0, 25, 3, 0},    // x 0: the first character
        {0, 3, 15, 25, 3, 1},   // in the second character
        {0, 3, 20, 25, 3, 1},   // on its right edge: running width 20 reaches 20
        {0, 3, 95, 25, 3, 3},   // past the end: the character count
        {0, 3, 5, 15, 2, 0},    // one line up
        {0, 3, 75, 15, 2, 7},   // inside the tab's blanks
        {0, 3, 85, 15, 2, 8},   // the b after the tab
        {0, 3, 5, -25, 0, 0},   // far above: clamped to line 0
        {0, 1, 5, 25, 1, 0},    // scrolled back: line 1 at the bottom
        {0, 3, 5, 90, 3, 0},    // below the last line: clamped
        // Top-anchored: line display_position at the top, y0 = 0.
        {1, 0, 5, 5, 0, 0},
        {1, 0, 5, 15, 1, 0},
        {1, 2, 25, 5, 2, 2},
        {1, -4, 5, 5, 0, 0},    // a negative position counts as 0
    };
    for (const point_case& c : cases) {
        f.s.anchor_top = c.anchor_top;
        f.s.display_position = c.display_position;
        int line = -1, offset = -1;
        f.s.translate_xy_to_line_and_offset(c.x, c.y, &line, &offset);
        EXPECT_EQ(line, c.line) << "top " << c.anchor_top << " pos " << c.display_position << " at " << c.x << ","
                                << c.y;
        EXPECT_EQ(offset, c.offset) << "top " << c.anchor_top << " pos " << c.display_position << " at " << c.x << ","
                                    << c.y;
    }
}

TEST(TextSelection, DraggingCopiesTheTextBetweenTheTwoPoints) {
    struct drag_case {
        const char* what;
        int x1, line1, x2, line2;
        std::string copied;
    } cases[] = {
        {"within one line", 15, 3, 25, 3, "yz"},
        {"backwards", 25, 3, 5, 3, "xyz"},
        {"across a wrap: no line break", 25, 0, 25, 1, "llo wor"},
        {"across a line feed", 45, 1, 25, 2, "d\na  "},
        {"whole middle lines", 55, 0, 5, 3, " world\na       b\nx"},
        {"from below to above", 5, 3, 55, 0, " world\na       b\nx"},
        {"left of the view: end of the line above", 15, 3, -3, 3, "\nxy"},
    };
    for (const drag_case& c : cases) {
        view_fixture f;
        drag(f.s, c.x1, view_fixture::y_of(c.line1), c.x2, view_fixture::y_of(c.line2));
        ASSERT_FALSE(f.s.copies.empty()) << c.what;
        EXPECT_EQ(f.s.copies.back(), c.copied) << c.what;
        EXPECT_EQ(f.s.selection_active, 1) << c.what;
        EXPECT_EQ(f.s.dragging, 0) << c.what;
        EXPECT_EQ(f.s.captures, 1) << c.what;
        EXPECT_EQ(f.s.releases, 1) << c.what;
    }
}

TEST(TextSelection, AClickSelectsNothingAndAnUnchangedSelectionIsCopiedOnce) {
    view_fixture f;
    f.s.mouse_event_handler(left_press(15, view_fixture::y_of(3)));
    f.s.mouse_event_handler(left_release(15, view_fixture::y_of(3)));
    EXPECT_EQ(f.s.selection_active, 0);
    EXPECT_TRUE(f.s.copies.empty());

    f.s.mouse_event_handler(left_press(5, view_fixture::y_of(3)));
    for (int i = 0; i < 5; i++) f.s.mouse_event_handler(left_drag(25, view_fixture::y_of(3)));
    f.s.mouse_event_handler(left_release(25, view_fixture::y_of(3)));
    EXPECT_EQ(f.s.copies, std::vector<std::string>{"xyz"});
    f.s.mouse_event_handler(left_drag(15, view_fixture::y_of(3)));
    EXPECT_EQ(f.s.copies.back(), "xy");

    // A release with no drag ends nothing and keeps the selection shown.
    f.s.clear_mouse_selection();
    EXPECT_EQ(f.s.has_mouse_selection(), 0);
    EXPECT_EQ(f.s.sel_end_offset, 0);
}

// Another program may have taken the clipboard between two presses.
TEST(TextSelection, EveryNewPressCopiesItsSelectionAgain) {
    view_fixture f;
    drag(f.s, 5, view_fixture::y_of(3), 25, view_fixture::y_of(3));
    drag(f.s, 5, view_fixture::y_of(3), 25, view_fixture::y_of(3));
    EXPECT_EQ(f.s.copies, (std::vector<std::string>{"xyz", "xyz"}));

    scoped_record settings(1);
    owner_display d(800, 30);
    d.store.AppendRawText("see (www.quellmoor.example/map) now");
    for (int i = 0; i < 2; i++) {
        d.store.mouse_event_handler(left_press(125, 25));
        d.store.mouse_event_handler(left_release(125, 25));
    }
    EXPECT_EQ(d.store.copies, (std::vector<std::string>{"www.quellmoor.example/map", "www.quellmoor.example/map"}));
}

TEST(TextSelection, WheelAndOtherButtonsScrollTheOwnerWithoutSelecting) {
    view_fixture f;
    for (int i = 0; i < 20; i++) f.s.AppendRawText("more\n");
    f.d.scroll_to_bottom();
    int bottom = f.s.display_position;
    text_mouse_event wheel;
    wheel.wheel_rotation = 120;
    f.s.mouse_event_handler(wheel);
    EXPECT_EQ(f.d.following, 0);
    EXPECT_EQ(f.s.display_position, bottom - 1) << "3 lines, at most half the 3 visible";
    text_mouse_event right;
    right.kind = text_mouse_event::press;
    right.button = 3;
    right.right_down = 1;
    f.s.mouse_event_handler(right);
    EXPECT_EQ(f.d.following, 1);
    EXPECT_EQ(f.s.selection_active, 0);
    EXPECT_TRUE(f.s.copies.empty());
}

TEST(TextSelection, DraggingAboveTheViewScrollsOnTheSecondTickThenEveryFourthThenEveryThird) {
    view_fixture f;
    for (int i = 0; i < 40; i++) f.s.AppendRawText("\nline");
    f.d.scroll_to_bottom();
    f.s.mouse_event_handler(left_press(15, 25));
    f.s.mouse_event_handler(left_drag(15, -30));
    EXPECT_EQ(f.s.autoscroll_speed, -20) << "(-30 * 10 * 2) / 30";
    EXPECT_EQ(f.s.animation_starts, 1);
    EXPECT_EQ(f.s.phases->phases_left, 15);
    std::vector<int> scroll_ticks;
    for (int tick = 1; tick <= 24; tick++) {
        int before = f.s.display_position;
        EXPECT_EQ(f.s.flash_animation_step(20), 1) << tick;
        if (f.s.display_position != before) scroll_ticks.push_back(tick);
    }
    EXPECT_EQ(scroll_ticks, (std::vector<int>{2, 6, 10, 14, 17, 20, 23}));
    EXPECT_EQ(f.d.following, 0);
    EXPECT_EQ(f.s.sel_start_line, f.s.display_position - 2) << "the selection follows to the top-left character";
    EXPECT_EQ(f.s.sel_start_offset, 0);
    // Any mouse event stops the auto-scroll; the phases then run out.
    f.s.mouse_event_handler(left_release(15, 5));
    int ticks = 0;
    while (f.s.flash_animation_step(20) && ticks < 100) ticks++;
    EXPECT_LT(ticks, 5);
}

TEST(TextSelection, LinkClicksOpenAndSelectTheAddressOnlyWithHotlinkingOn) {
    for (int hotlinking : {1, 0}) {
        scoped_record settings(hotlinking);
        owner_display d(800, 30);
        recording_store& s = d.store;
        s.AppendRawText("see (www.quellmoor.example/map) now");
        int y = 25;
        s.mouse_event_handler(left_press(125, y));  // inside the address
        if (hotlinking) {
            EXPECT_EQ(s.urls, std::vector<std::string>{"www.quellmoor.example/map"});
            EXPECT_EQ(s.copies, std::vector<std::string>{"www.quellmoor.example/map"});
            EXPECT_EQ(s.url_click_active, 1);
            EXPECT_EQ(s.dragging, 0);
            // The release after a link click starts no selection.
            s.mouse_event_handler(left_drag(5, y));
            s.mouse_event_handler(left_release(5, y));
            EXPECT_EQ(s.url_click_active, 0);
            EXPECT_EQ(s.copies.size(), 1u);
        } else {
            EXPECT_TRUE(s.urls.empty());
            EXPECT_EQ(s.dragging, 1) << "a plain press starts a selection";
        }
    }
}

// The toolkit reports the second click of a double click only as a double
// click: it starts a selection like any press, but the link that the first
// click asked for is not asked for again.
TEST(TextSelection, ADoubleClickOnALinkAsksForItOnce) {
    scoped_record settings(1);
    owner_display d(800, 30);
    recording_store& s = d.store;
    s.AppendRawText("see (www.quellmoor.example/map) now");
    int y = 25;
    s.mouse_event_handler(left_press(125, y));
    s.mouse_event_handler(left_release(125, y));
    text_mouse_event second = left_press(125, y);
    second.double_click = 1;
    s.mouse_event_handler(second);
    EXPECT_EQ(s.urls, std::vector<std::string>{"www.quellmoor.example/map"});
    EXPECT_EQ(s.dragging, 1) << "the second click starts a selection";
}

TEST(TextSelection, LinkDetectionInText) {
    scoped_record settings(1);
    struct link_case {
        const char* line;
        int column;
        const char* url;  // null: no link
    } cases[] = {
        {"visit http://quellmoor.example/help today", 10, "http://quellmoor.example/help"},
        {"visit http://quellmoor.example/help today", 5, nullptr},
        {"Go to https://quellmoor.example/news.", 12, "https://quellmoor.example/news"},
        {"(www.quellmoor.example)", 3, "www.quellmoor.example"},
        {"mail tester@quellmoor.example", 10, nullptr},
        {"host quellmoor.org:8080/x", 8, "quellmoor.org:8080/x"},
        {"no.dots.HERE", 2, nullptr},
        {"plain words only", 3, nullptr},
    };
    for (const link_case& c : cases) {
        recording_store s;
        set_fixed_metrics(s);
        s.set_view_size(800, 30);
        s.AppendRawText(c.line);
        EXPECT_EQ(s.url_clicked_on(0, c.column), c.url ? 1 : 0) << c.line;
        if (c.url) {
            ASSERT_EQ(s.urls.size(), 1u) << c.line;
            EXPECT_EQ(s.urls[0], c.url);
            EXPECT_EQ(line_text(s, 0).substr(s.sel_start_offset, s.sel_end_offset - s.sel_start_offset + 1), c.url);
        } else {
            EXPECT_TRUE(s.urls.empty()) << c.line;
        }
    }
}

TEST(TextSelection, HexColoursAndTheirErrors) {
    log_capture log(2);
    struct colour_case {
        const char* text;
        int rgb;
    } cases[] = {{"FF8000", 0xFF8000}, {"00ff7fxyz", 0x00FF7F}, {"12345", 0}, {"12G456", 0}, {nullptr, 0}};
    for (const colour_case& c : cases)
        EXPECT_EQ(rgb_of(text_store::GetColorFromHexString(c.text)), c.rgb) << (c.text ? c.text : "(null)");
    EXPECT_NE(log.text().find("vask_textctrl::GetColorFromHexString() - string too short.\n"), std::string::npos);
    EXPECT_NE(log.text().find("vask_textctrl::GetColorFromHexString() - string doesn't appear to be hex.\n"),
              std::string::npos);
}

// Runs the flash to its end; the background after every tick.
std::vector<int> run_flash(recording_store& s, int limit = 2000) {
    std::vector<int> seen;
    for (int i = 0; i < limit; i++) {
        int more = s.flash_animation_step(20);
        seen.push_back(rgb_of(s.background_color));
        if (!more) break;
    }
    return seen;
}

TEST(TextSelection, AFlashRisesAndFallsInEqualStepsThenRestoresTheBackground) {
    recording_store s;
    s.SetTextColor(vask_color{255, 255, 255}, vask_color{0, 0, 32});
    s.parse_colorflash("000000 FF0000 10 000000 10");
    EXPECT_EQ(s.phases->phases_left, 22);
    EXPECT_EQ(s.animation_starts, 1);
    std::vector<int> reds = {rgb_of(s.background_color) >> 16};
    std::vector<int> seen = run_flash(s);
    for (int rgb : seen) reds.push_back(rgb >> 16);
    std::vector<int> expected;
    for (int e = 0; e <= 10; e++) expected.push_back(255 * e / 10);
    for (int e = 0; e <= 10; e++) expected.push_back(255 * (10 - e) / 10);
    expected.push_back(0);  // the tick that removes the finished flash
    EXPECT_EQ(reds, expected);
    EXPECT_EQ(rgb_of(s.background_color), 0x000020) << "back to the default background";
    EXPECT_EQ(s.flash_list, nullptr);
}

TEST(TextSelection, OverlappingFlashesShowTheBrighterChannels) {
    recording_store s;
    s.parse_colorflash("FF0000 FF0000 50");
    s.parse_colorflash("0000FF 0000FF 5");
    EXPECT_EQ(rgb_of(s.background_color), 0xFF00FF);
    EXPECT_EQ(s.phases->phases_left, 51) << "the longer flash's total stays";
}

TEST(TextSelection, AFinishedFlashLeavesTheOlderOnesShowingOnTheSameTick) {
    recording_store s;
    s.SetTextColor(vask_color{255, 255, 255}, vask_color{0, 0, 32});
    s.parse_colorflash("FF0000 FF0000 20");
    s.parse_colorflash("000000 000000 2");
    std::vector<int> seen = run_flash(s);
    ASSERT_GT(seen.size(), 20u);
    EXPECT_EQ(seen.back(), 0x000020) << "the default background once both are over";
    // Red on every tick until the red flash itself ends.
    size_t red = 0;
    while (red < seen.size() && seen[red] == 0xFF0000) red++;
    EXPECT_EQ(red, 19u) << "the red flash's 21 ticks, less the two that the parses took";
    EXPECT_EQ(std::vector<int>(seen.begin() + static_cast<long>(red), seen.end()),
              std::vector<int>(seen.size() - red, 0x000020));
}

TEST(TextSelection, FlashClamps) {
    struct clamp_case {
        const char* args;
        int phases;    // phases left after the parse
        bool message;  // a log line about it
        const char* logged;
    } cases[] = {
        {"000000 FFFFFF 0", 2, false, ""},
        {"000000 FFFFFF -50", 2, false, ""},
        {"000000 FFFFFF 2147483647", text_store::flash_max_ticks + 1, false, ""},
        {"000000 FFFFFF x", 0, true, "bad duration"},
        {"000000 FFFFFF", 0, true, "bad duration"},
        {"000000 FFFFFF 3 00FF00 y", 4, true, "bad subsequent duration"},
        {"000000 FFFFFF 3 FF", 4, true, "string too short"},
    };
    for (const clamp_case& c : cases) {
        log_capture log(2);
        recording_store s;
        s.parse_colorflash(c.args);
        EXPECT_EQ(s.phases->phases_left, c.phases) << c.args;
        if (c.message) {
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.args;
        }
        std::vector<int> seen = run_flash(s);
        EXPECT_LE(seen.size(), static_cast<size_t>(text_store::flash_max_ticks + 3)) << c.args;
        EXPECT_EQ(s.flash_list, nullptr) << c.args;
    }

    // Many steps and many waiting flashes are bounded.
    recording_store s;
    std::string many = "000000";
    for (int i = 0; i < 100; i++) many += " FFFFFF 1";
    s.parse_colorflash(many.c_str());
    int steps = 0;
    for (auto* step = s.flash_list->steps; step; step = step->next) steps++;
    EXPECT_LE(steps, text_store::flash_max_steps);
    for (int i = 0; i < 20; i++) s.parse_colorflash("000000 FFFFFF 5");
    int waiting = 0;
    for (auto* f = s.flash_list; f; f = f->next) waiting++;
    EXPECT_GT(waiting, 1);
    EXPECT_LE(waiting, text_store::flash_max_waiting);
}

TEST(TextSelection, AFlashKeepsAnimatingWhenADragUsedUpThePhases) {
    view_fixture f;
    f.s.parse_colorflash("000000 FFFFFF 40");
    // A drag resets the shared phase counter lower than the flash needs.
    f.s.phases->phases_left = 2;
    std::vector<int> seen = run_flash(f.s);
    EXPECT_GE(seen.size(), 40u);
    EXPECT_EQ(f.s.flash_list, nullptr);
    EXPECT_EQ(rgb_of(f.s.background_color), 0);
}

}  // namespace
