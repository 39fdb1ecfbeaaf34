/*
 * Checks how the text store keeps appended text: raw bytes go into a master text of coloured
 * chunks, tabs widen to 8 columns, and lines index into that text, broken at the view width. Each
 * test builds a store with fixed character metrics (10 pixels per character in the shown cases)
 * and reads it back through helpers such as all_lines, line_text and all_master_text. A small
 * piecewise model cross-checks the store's wrapping on random text. Scrollbar clamping, painting
 * into a recording sink and the handover of cleared master text to a holder are tested separately.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "text_fixture.h"

namespace {

// A store 10 characters wide (100 pixels of 10-pixel characters), 10 lines high.
struct store_fixture {
    text_store s;
    // By default 100 by 100 pixels, which is 10 columns and 10 lines; the translation and
    // long-text tests pass 100000 so that no line ever wraps.
    explicit store_fixture(int width_px = 100, int height_px = 100) {
        set_fixed_metrics(s);
        s.set_view_size(width_px, height_px);
    }
    void append(const char* t) { s.AppendRawText(t); }
};

// Gives one flag per line from 0 through last_line inclusive, since last_line is an index and not
// a count; a line the store cannot return shows as -1.
std::vector<int> hard_newlines(const text_store& s) {
    std::vector<int> out;
    for (int i = 0; i <= s.last_line; i++) {
        const vask_textctrl_line* l = s.line_at(i);
        out.push_back(l ? static_cast<int>(l->hard_newline) : -1);
    }
    return out;
}

TEST(TextStore, LeadingLineFeedsAreDroppedOnlyRightAfterAClear) {
    store_fixture f;
    f.s.Clear();
    f.append("\n\nabc\n");
    f.append("\n\nabc");
    EXPECT_EQ(all_lines(f.s), (std::vector<std::string>{"abc", "", "", "abc"}));
    EXPECT_EQ(f.s.just_cleared, 0);
}

// Each string in appends is passed to one AppendRawText call in order; stored is the whole master
// text afterwards, line breaks included.
struct translate_case {
    std::vector<std::string> appends;
    std::string stored;  // all master text
};

class Translation : public ::testing::TestWithParam<translate_case> {};

TEST_P(Translation, BytesAndTabs) {
    store_fixture f(100000);
    for (auto& a : GetParam().appends) f.append(a.c_str());
    EXPECT_EQ(all_master_text(f.s), GetParam().stored);
}

// Tab stops are counted from the start of the line across appends: "ab" then "c\tX" is at column 3
// and gets 5 blanks, and both "\n" and "\r" reset the column. A non-ASCII byte is stored as one
// character and counts as one column before a tab.
INSTANTIATE_TEST_SUITE_P(
    Table, Translation,
    ::testing::Values(translate_case{{"abc\tX"}, "abc     X"}, translate_case{{"abcdefgh\tX"}, "abcdefgh        X"},
                      translate_case{{"ab", "c\tX"}, "abc     X"},
                      translate_case{{"abcdef\n", "a\tX"}, "abcdef\na       X"},
                      translate_case{{"abcdef\rab\tX"}, "abcdef\rab      X"},
                      translate_case{{"\xe9\x93\xe0\x80"}, "e\"aE"},
                      translate_case{{"\xe9\tX"}, "e       X"}));

// A text of any length is kept whole, plain or with tabs to widen, and the
// column follows all of it.
TEST(TextStore, LongTextsAreKeptWhole) {
    // 7000 bytes go in one append and must come back unchanged, with the column equal to their
    // length.
    store_fixture f(100000);
    std::string big(7000, 'q');
    f.append(big.c_str());
    EXPECT_EQ(all_master_text(f.s), big);
    EXPECT_EQ(f.s.column, 7000);
    store_fixture tabs(100000);
    std::string pairs, widened;
    // Each "x\t" pair widens to 8 characters, so 1200 pairs give a column of 9600.
    for (int i = 0; i < 1200; i++) {
        pairs += "x\t";
        widened += "x       ";
    }
    tabs.append(pairs.c_str());
    EXPECT_EQ(all_master_text(tabs.s), widened);
    EXPECT_EQ(tabs.s.column, 9600);
}

// lines holds the expected text of every line and hard holds its hard_newline flag, with 1 only
// where a line feed ended the line.
struct wrap_case {
    const char* name;
    std::vector<std::string> appends;
    std::vector<std::string> lines;
    std::vector<int> hard;
};

// Without this, gtest prints the whole struct when a case fails; with it, only the case name is
// shown.
void PrintTo(const wrap_case& c, std::ostream* os) { *os << c.name; }

class Wrapping : public ::testing::TestWithParam<wrap_case> {};

TEST_P(Wrapping, LinesAfterAppending) {
    const wrap_case& c = GetParam();
    store_fixture f;
    // A 150-pixel 'W' is wider than the 100-pixel view by itself, for the case that must not break
    // a line at its first character.
    f.s.char_width[(unsigned char)'W'] = 150;
    for (auto& a : c.appends) f.append(a.c_str());
    EXPECT_EQ(all_lines(f.s), c.lines) << c.name;
    EXPECT_EQ(hard_newlines(f.s), c.hard) << c.name;
}

// Breaks follow the piecewise rule further down. In "aaaa bbbb c" the tenth character is the
// second blank and takes the running width to 100, but that blank is only recorded after the
// check, so the cut falls after the first blank: "aaaa " and "bbbb c".
INSTANTIATE_TEST_SUITE_P(
    Table, Wrapping,
    ::testing::Values(
        wrap_case{"fits", {"aaaa bbb\n"}, {"aaaa bbb", ""}, {1, 0}},
        wrap_case{"break after the last blank", {"aaaa bbbb cccc\n"}, {"aaaa ", "bbbb cccc", ""}, {0, 1, 0}},
        wrap_case{"line exactly the view width breaks", {"aa bbbbbbb\n"}, {"aa ", "bbbbbbb", ""}, {0, 1, 0}},
        wrap_case{"word longer than the view",
                  {"abcdefghijklmnopqrstuvwxyz0123\n"},
                  {"abcdefghi", "jklmnopqr", "stuvwxyz0", "123", ""},
                  {0, 0, 0, 1, 0}},
        wrap_case{"first character wider than the view", {"Wxyz\n"}, {"Wxyz", ""}, {1, 0}},
        wrap_case{"tab expands before wrapping", {"ab\tcd\n"}, {"ab      ", "cd", ""}, {0, 1, 0}},
        wrap_case{"break at the end of a chunk", {"aaaa ", "bbbbbbb"}, {"aaaa ", "bbbbbbb"}, {0, 0}},
        wrap_case{"break inside a later chunk", {"aaaaaa", "bbbbbb\n"}, {"aaaaaabbb", "bbb", ""}, {0, 1, 0}},
        wrap_case{"blank before the overflowing blank", {"aaaa bbbb c"}, {"aaaa ", "bbbb c"}, {0, 0}}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in parameter names, so every other
        // character of the case name becomes '_'.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return n;
    });

TEST(TextStore, SplitKeepsChunkColours) {
    // "rrrr " plus ten g's wraps into "rrrr ", nine g's and one g. Each piece must keep the colour
    // of the chunk its characters came from, even where a line starts inside the green chunk.
    store_fixture f;
    f.s.SetTextColor({255, 0, 0}, {0, 0, 0});
    f.append("rrrr ");
    f.s.SetTextColor({0, 255, 0}, {0, 0, 0});
    f.append("gggggggggg");
    ASSERT_GE(f.s.last_line, 1);
    for (int i = 0; i <= f.s.last_line; i++)
        f.s.for_each_line_piece(*f.s.line_at(i), [&](const char* t, int n, vask_textctrl_chunk* c) {
            for (int k = 0; k < n; k++) EXPECT_EQ(rgb_of(c->color), t[k] == 'g' ? 0x00FF00 : 0xFF0000) << t[k];
        });
}

TEST(TextStore, NarrowingAndWideningReWrapsEverything) {
    store_fixture f(200);
    // Six characters fit no line of 60 pixels drawn from x 1: a word of five
    // and its blank already overflow, and the blank opens the next line.
    f.append("one two three four five six\n");
    f.append("seven eight nine\n");
    auto wide = all_lines(f.s);
    // At 60 pixels the test sets the new width and then calls recalc_line_sizes to re-wrap every
    // line from the master text.
    f.s.set_view_size(60, 100);
    f.s.recalc_line_sizes();
    EXPECT_EQ(all_lines(f.s),
              (std::vector<std::string>{"one ", "two ", "three", " ", "four ", "five ", "six", "seven", " ", "eight",
                                        " nine", ""}));
    f.s.set_view_size(200, 100);
    f.s.recalc_line_sizes();
    // Widening back must rebuild exactly the lines seen before the narrowing, and the
    // bottom-anchored view follows the last line again.
    EXPECT_EQ(all_lines(f.s), wide);
    EXPECT_EQ(f.s.display_position, f.s.last_line);
}

// Text appended after the width changed, before the re-wrap, breaks the
// current line as if it had been measured at the new width.
TEST(TextStore, AppendAfterANarrowingBreaksTheCurrentLineAtTheNewWidth) {
    // At width 50, "aaaa bbbbc" breaks at the blank (which alone reaches 50), then after that
    // blank, then before the 'c'. After the later widening, only the current line grows to "cd";
    // lines that are already broken stay as they were.
    store_fixture f;
    f.append("aaaa bbbb");
    f.s.set_view_size(50, 100);
    f.append("c");
    EXPECT_EQ(all_lines(f.s), (std::vector<std::string>{"aaaa", " ", "bbbb", "c"}));
    f.s.set_view_size(1000, 100);
    f.append("d\n");
    EXPECT_EQ(all_lines(f.s), (std::vector<std::string>{"aaaa", " ", "bbbb", "cd", ""}));
}

// Lines refer to the master text across chunks of several colours.
TEST(TextStore, LinesSpanChunksOfSeveralColours) {
    store_fixture f;
    const vask_color colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // The colour changes on every append and every fourth append ends a line, so each line spans
    // three chunks of different colours.
    for (int i = 0; i < 12; i++) {
        f.s.SetTextColor(colours[i % 3], {0, 0, 0});
        f.append(i % 4 == 3 ? "x\n" : "ab ");
    }
    EXPECT_EQ(all_lines(f.s),
              (std::vector<std::string>{"ab ab ab ", "x", "ab ab ab ", "x", "ab ab ab ", "x", ""}));
    // At 60 pixels "ab ab ab x" reaches the width at its second blank, which is not yet recorded,
    // so it breaks after the first blank into "ab ", "ab " and "ab x".
    f.s.set_view_size(60, 100);
    f.s.recalc_line_sizes();
    EXPECT_EQ(all_lines(f.s), (std::vector<std::string>{"ab ", "ab ", "ab x", "ab ", "ab ", "ab x", "ab ", "ab ",
                                                        "ab x", ""}));
}

// The wrapping rule as the lines were once kept, piece by piece: a piece is
// added to the last line and, while that line reaches the view width, it is
// broken after the last blank before the first character that reaches it
// (at that character when there is no blank, never at the first).
struct piecewise_wrap {
    // Points at the store's own width table, so a width the test changes in the store also applies
    // here.
    const int* widths;
    int view_width = 0;
    std::vector<std::string> lines{""};
    std::vector<int> hard{0};

    int width(const std::string& t) const {
        int w = 0;
        for (unsigned char c : t) w += widths[c];
        return w;
    }
    void break_last() {
        for (;;) {
            std::string& line = lines.back();
            int running = 0, blank = -1, at = -1;
            for (size_t i = 0; i < line.size(); i++) {
                running += widths[static_cast<unsigned char>(line[i])];
                if (running >= view_width) {
                    at = static_cast<int>(i);
                    break;
                }
                if (line[i] == ' ') blank = static_cast<int>(i);
            }
            // at is -1 when no character reaches the width, and 0 when the first character reaches
            // it alone; either way the line stays whole. With a view width of 0, every non-empty
            // line stops here unbroken.
            if (at <= 0) return;
            // The blank stays at the end of the first part; without a blank, the character that
            // reached the width opens the next line.
            size_t cut = blank >= 0 ? static_cast<size_t>(blank + 1) : static_cast<size_t>(at);
            std::string rest = line.substr(cut);
            line.resize(cut);
            lines.push_back(rest);
            hard.push_back(0);
            // A remainder that still reaches the width is broken again on the next pass, as the
            // new last line.
            if (width(rest) < view_width) return;
        }
    }
    void append(const std::string& text) {
        size_t from = 0;
        for (;;) {
            size_t lf = text.find('\n', from);
            std::string piece = text.substr(from, lf == std::string::npos ? std::string::npos : lf - from);
            if (!piece.empty()) {
                lines.back() += piece;
                // A line is only examined once the whole of it reaches the width, so a piece that
                // still fits never splits anything.
                if (width(lines.back()) >= view_width) break_last();
            }
            if (lf == std::string::npos) return;
            // A line feed closes the current line as hard and opens an empty one, which is why
            // text ending in "\n" leaves a trailing "".
            hard.back() = 1;
            lines.push_back("");
            hard.push_back(0);
            from = lf + 1;
        }
    }
};

// The store's one-pass wrapping gives the same lines as the piecewise rule,
// for random text, widths and views, also when the width changes between
// appends and after a re-wrap.
TEST(TextStore, WrappingMatchesThePiecewiseRuleOnRandomText) {
    // A fixed seed makes every round, and any failure, repeat the same way.
    std::mt19937 rng(7);
    // The doubled letters and the three blanks make letters and blanks common, and a line feed
    // turns up about once in 13 characters.
    const char alphabet[] = "aabbcc   Wxy\n";
    for (int round = 0; round < 300; round++) {
        store_fixture f;
        for (int c = 32; c < 127; c++) f.s.char_width[c] = 5 + static_cast<int>(rng() % 4);
        // 'W' takes 30 to 89 pixels, so that against views of 0 to 149 pixels a single character
        // may overflow by itself.
        f.s.char_width[static_cast<unsigned char>('W')] = 30 + static_cast<int>(rng() % 60);
        f.s.set_view_size(static_cast<int>(rng() % 150), 100);
        piecewise_wrap ref{f.s.char_width};
        ref.view_width = f.s.view_width();
        std::string all;
        bool first = true;
        for (int step = 0; step < 40; step++) {
            int op = static_cast<int>(rng() % 10);
            // One step in ten changes the width. Half of these also re-wrap, and the model is then
            // rebuilt from all the text so far; otherwise the old lines stay, just as the store
            // leaves them.
            if (op == 0) {
                f.s.set_view_size(static_cast<int>(rng() % 150), 100);
                ref.view_width = f.s.view_width();
                if (rng() % 2) {
                    f.s.recalc_line_sizes();
                    ref = piecewise_wrap{f.s.char_width};
                    ref.view_width = f.s.view_width();
                    ref.append(all);
                }
                continue;
            }
            std::string text;
            for (int n = static_cast<int>(rng() % 25); n > 0; n--) text += alphabet[rng() % (sizeof alphabet - 1)];
            // The foreground is chosen at random between red and black, so lines run across chunks
            // of different colours.
            f.s.SetTextColor({static_cast<int>(rng() % 2) * 255, 0, 0}, {0, 0, 0});
            f.append(text.c_str());
            // The store drops the line feeds that start its first text.
            if (first) text.erase(0, std::min(text.size(), text.find_first_not_of('\n')));
            first = false;
            all += text;
            ref.append(text);
            ASSERT_EQ(all_lines(f.s), ref.lines) << "round " << round << " step " << step;
            ASSERT_EQ(hard_newlines(f.s), ref.hard) << "round " << round << " step " << step;
        }
    }
}

TEST(TextStore, NoWrapKeepsLongLines) {
    store_fixture f;
    f.s.word_wrap = 0;
    f.append("a very long line that is much wider than the view\n");
    EXPECT_EQ(f.s.last_line, 1);
}

TEST(TextStore, VisibleLineCount) {
    store_fixture f(100, 100);
    int widths[256] = {};
    // All widths are zero, so only the 12-pixel font height matters: 100 / 12 gives 8 lines.
    f.s.set_font_metrics(widths, 12);
    EXPECT_EQ(f.s.get_visible_line_count(), 8);
    f.s.set_view_size(100, 5);
    // A view 5 pixels high holds no full 12-pixel line, but the count is still 1.
    EXPECT_EQ(f.s.get_visible_line_count(), 1);
    log_capture log(2);
    f.s.set_font_metrics(widths, 0);
    // With a font height of zero, the count is 20 and an error line is logged.
    EXPECT_EQ(f.s.get_visible_line_count(), 20);
    EXPECT_NE(log.text().find("Error in vask_textctrl::get_visible_line_count(), font height 0.\n"),
              std::string::npos);
}

// The reported width is the widest printable character: 'M' at 14 beats the fixed 10, and byte 200
// at 99 is ignored. Null output pointers are allowed and the width is still returned.
TEST(TextStore, CharacterPixelSizes) {
    store_fixture f;
    f.s.char_width['M'] = 14;
    f.s.char_width[200] = 99;  // not printable: not counted
    int w = 0, h = 0;
    EXPECT_EQ(f.s.get_character_pixel_sizes(&w, &h), 14);
    EXPECT_EQ(w, 14);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(f.s.get_character_pixel_sizes(nullptr, nullptr), 14);
}

TEST(TextStore, PausedStoreKeepsItsPosition) {
    store_fixture f;
    f.append("a\nb\n");
    // "a\nb\n" makes last_line 2, and the bottom-anchored view follows it there.
    EXPECT_EQ(f.s.display_position, 2);
    f.s.paused = 1;
    f.append("c\nd\ne e e e e e e e\n");
    // While paused, appends add lines but leave the shown line where it was.
    EXPECT_EQ(f.s.display_position, 2);
    EXPECT_GT(f.s.last_line, 5);
}

TEST(TextStore, TopAnchoredStoreDoesNotFollow) {
    store_fixture f;
    f.s.anchor_top = 1;
    f.append("a\nb\nc\n");
    EXPECT_EQ(f.s.display_position, 0);
    EXPECT_EQ(f.s.last_line, 3);
}

TEST(TextStore, ClearEmptiesLinesAndMasterList) {
    store_fixture f;
    f.append("abc\tdef\nghi\n");
    f.s.Clear();
    EXPECT_EQ(f.s.last_line, 0);
    EXPECT_EQ(f.s.column, 0);
    EXPECT_EQ(f.s.master().first(), nullptr);
    EXPECT_EQ(line_text(f.s, 0), "");
    EXPECT_EQ(f.s.line_at(1), nullptr);
    f.append("x");
    EXPECT_EQ(all_lines(f.s), (std::vector<std::string>{"x"}));
}

TEST(TextStore, LineIndexGrowsPast65536Lines) {
    store_fixture f;
    f.append("start");
    std::string many;
    for (int i = 0; i < 70000; i++) many += "\n";
    // 70000 line feeds arrive in 1000-byte appends, so the index grows across many appends and not
    // in a single call.
    for (size_t i = 0; i < many.size(); i += 1000) f.append(many.substr(i, 1000).c_str());
    f.append("end");
    EXPECT_EQ(f.s.last_line, 70000);
    EXPECT_GE(f.s.line_capacity, 70001);
    EXPECT_EQ(line_text(f.s, 0), "start");
    EXPECT_EQ(line_text(f.s, 40000), "");
    EXPECT_EQ(line_text(f.s, f.s.last_line), "end");
    // A clear keeps one page of the index and starts again from it.
    f.s.Clear();
    // line_page is the size of one page of the line index.
    EXPECT_EQ(f.s.line_capacity, text_store::line_page);
    f.append("again\nand");
    EXPECT_EQ(all_lines(f.s), (std::vector<std::string>{"again", "and"}));
}

// Positions in both anchorings.
struct position_case {
    int anchor_top;
    int request;
    int shown;     // display_position after set_scrollbar_position
    int returned;  // its result
    int sb_position, sb_range;
};

class ScrollbarPosition : public ::testing::TestWithParam<position_case> {};

TEST_P(ScrollbarPosition, ClampsAndReports) {
    const position_case& c = GetParam();
    store_fixture f(100, 100);  // 10 visible lines
    f.s.anchor_top = c.anchor_top;
    for (int i = 0; i < 49; i++) f.append("x\n");
    f.append("last");
    ASSERT_EQ(f.s.last_line, 49);
    EXPECT_EQ(f.s.set_scrollbar_position(c.request), c.returned);
    EXPECT_EQ(f.s.display_position, c.shown);
    int pos = 0, range = 0, thumb = 0;
    f.s.get_scrollbar_data(&pos, &range, &thumb);
    EXPECT_EQ(thumb, 10);
    EXPECT_EQ(pos, c.sb_position);
    EXPECT_EQ(range, c.sb_range);
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollbarPosition,
                         ::testing::Values(position_case{0, 20, 30, 30, 20, 49}, position_case{0, -15, 9, -5, -1, 49},
                                           position_case{0, 100, 49, 110, 39, 49},
                                           position_case{1, 20, 20, 20, 20, 50}, position_case{1, -3, 0, -3, 0, 50},
                                           position_case{1, 80, 40, 80, 40, 50}));

TEST(TextStore, ShowPositionClamps) {
    store_fixture f(100, 100);
    for (int i = 0; i < 30; i++) f.append("x\n");
    // Between the first full view and the last line on the bottom row.
    f.s.ShowPosition(1000);
    EXPECT_EQ(f.s.display_position, 30);
    f.s.ShowPosition(-4);
    EXPECT_EQ(f.s.display_position, 9);
    f.s.anchor_top = 1;
    f.s.ShowPosition(1000);
    EXPECT_EQ(f.s.display_position, 21);
    f.s.ShowPosition(-4);
    EXPECT_EQ(f.s.display_position, 0);
}

// One draw_text call: its text, position, colour as 0xRRGGBB, and whether it was drawn as
// selected.
struct drawn {
    std::string text;
    int x, y, rgb;
    bool selected;
    bool operator==(const drawn& o) const {
        return text == o.text && x == o.x && y == o.y && rgb == o.rgb && selected == o.selected;
    }
};

// Prints the colour in hex, so a failed comparison shows channels as they appear in the test
// values.
std::ostream& operator<<(std::ostream& os, const drawn& d) {
    return os << "{" << d.text << " " << d.x << "," << d.y << " " << std::hex << d.rgb << std::dec
              << (d.selected ? " sel" : "") << "}";
}

struct recording_sink : text_paint_sink {
    std::vector<drawn> calls;
    void draw_text(const char* t, int x, int y, const vask_color& c, bool sel) override {
        calls.push_back({t, x, y, rgb_of(c), sel});
    }
};

TEST(TextStorePaint, BottomAnchoredDrawsUpwardsFromTheBottomEdge) {
    store_fixture f(100, 35);
    f.append("l0\nl1\nl2\nl3\nl4");
    recording_sink sink;
    f.s.paint_lines(sink);
    // H 35, h 10: line 4 at 24, then 14, 4, -6; the next would start at -16.
    EXPECT_EQ(sink.calls, (std::vector<drawn>{{"l4", 1, 24, 0xFFFFFF, false},
                                              {"l3", 1, 14, 0xFFFFFF, false},
                                              {"l2", 1, 4, 0xFFFFFF, false},
                                              {"l1", 1, -6, 0xFFFFFF, false}}));
}

TEST(TextStorePaint, TopAnchoredDrawsDownwardsAndChunksAdvance) {
    store_fixture f(100, 25);
    f.s.anchor_top = 1;
    f.append("ab");
    f.s.SetTextColor({255, 0, 0}, {0, 0, 0});
    f.append("cd\nef\ngh\n");
    f.s.display_position = 1;
    recording_sink sink;
    f.s.paint_lines(sink);
    EXPECT_EQ(sink.calls, (std::vector<drawn>{{"ef", 1, 0, 0xFF0000, false}, {"gh", 1, 10, 0xFF0000, false}}));
}

// Selection offsets include both ends: 2 through 4 on "abcdefg" is "cde", drawn at x = 1 + 10 * 2
// = 21, with "fg" following at 51.
TEST(TextStorePaint, SelectionSplitsChunks) {
    store_fixture f(1000, 40);
    f.s.anchor_top = 1;
    f.append("abc");
    f.append("defg\nwhole\nxyz\n");
    f.s.selection_active = 1;
    f.s.sel_start_line = 0;
    f.s.sel_start_offset = 2;
    f.s.sel_end_line = 0;
    f.s.sel_end_offset = 4;
    recording_sink one;
    f.s.paint_lines(one);
    // "abc" and "defg" were appended in one colour: one run to cut.
    EXPECT_EQ(std::vector<drawn>(one.calls.begin(), one.calls.begin() + 3),
              (std::vector<drawn>{{"ab", 1, 0, 0xFFFFFF, false},
                                  {"cde", 21, 0, 0xFFFFFF, true},
                                  {"fg", 51, 0, 0xFFFFFF, false}}));

    f.s.sel_end_line = 2;
    f.s.sel_end_offset = 0;
    recording_sink many;
    f.s.paint_lines(many);
    EXPECT_EQ(many.calls, (std::vector<drawn>{{"ab", 1, 0, 0xFFFFFF, false},
                                              {"cdefg", 21, 0, 0xFFFFFF, true},
                                              {"whole", 1, 10, 0xFFFFFF, true},
                                              {"x", 1, 20, 0xFFFFFF, true},
                                              {"yz", 11, 20, 0xFFFFFF, false}}));
}

// A one-line selection that starts at offset 4 and ends at offset 1 is still painted, with a log
// line about the order.
TEST(TextStorePaint, InconsistentOneLineSelectionIsLogged) {
    log_capture log(2);
    store_fixture f(1000, 40);
    f.append("abcdef");
    f.s.selection_active = 1;
    f.s.sel_start_offset = 4;
    f.s.sel_end_offset = 1;
    recording_sink sink;
    f.s.paint_lines(sink);
    EXPECT_NE(log.text().find("render_partially_selected_nsn_line(), offset < start offset?"), std::string::npos);
}

// A clear leaves the old master text with the one who still refers into it:
// readable until that holder lets go, and then given back at once.
TEST(MasterText, ClearedTextLastsUntilItsHolderLetsGo) {
    const vask_color white{255, 255, 255}, red{255, 0, 0};
    master_text m;
    held_text h;
    m.keep_cleared_text_in(&h);
    // "ab" and "cd" in the same colour go into one chunk, which is why old.chunk later reads
    // "abcd".
    text_position old = m.append("ab", 2, white, true);
    master_text::mark end = m.end();
    m.append("cd", 2, white, true);
    // follows is true here because exactly 2 characters were appended after the mark.
    EXPECT_TRUE(m.follows(end, 2));

    m.clear();
    EXPECT_EQ(m.first(), nullptr);
    m.append("ab", 2, white, true);
    m.append("cd", 2, white, true);
    // The same length again, but not the same text.
    EXPECT_FALSE(m.follows(end, 2));
    EXPECT_EQ(std::string(old.chunk->text, 4), "abcd");

    h.clear();
    // The chunk went back to the pool, which hands it out next.
    EXPECT_EQ(m.append("x", 1, red, true).chunk, old.chunk);
}

// Either side may end first without the other reaching for it.
TEST(MasterText, HolderAndMasterTextMayEndInEitherOrder) {
    const vask_color white{255, 255, 255};
    master_text m;
    {
        held_text gone_first;
        // The holder ends before the master text has cleared anything, so the clear below must not
        // reach into it.
        m.keep_cleared_text_in(&gone_first);
    }
    m.append("freed at the clear", 18, white, true);
    m.clear();

    held_text h;
    text_position left;
    {
        master_text gone_first;
        gone_first.keep_cleared_text_in(&h);
        left = gone_first.append("left with h", 11, white, true);
        // The master text ends right after its clear; the chunk it gave to h stays readable
        // through h.
        gone_first.clear();
    }
    // Still h's until it lets go; then back in the pool, which hands it out next.
    EXPECT_EQ(std::string(left.chunk->text, 11), "left with h");
    h.clear();
    master_text next;
    // Once h lets go, a different master_text gets the same chunk back from the pool.
    EXPECT_EQ(next.append("y", 1, white, true).chunk, left.chunk);
}

}  // namespace
