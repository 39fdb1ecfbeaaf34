#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/memory_pool.h"
#include "text_fixture.h"

namespace {

std::string export_text(recording_display& d) {
    char* data = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&data, &size);
    d.render_text_to_file(memory);
    fclose(memory);
    std::string out(data, size);
    free(data);
    return out;
}

long long render_list_bytes(const recording_display& d) {
    long long n = d.pending_text.length;
    for (const vask_render_list* node = d.render_list; node; node = node->next) n += node->text.length;
    return n;
}

std::string numbered(int i) { return "line " + std::to_string(i); }

// Past the line bound the oldest lines go; what is kept is the newest lines
// in order, and the log export holds the same lines.
TEST(ScrollbackBound, OldestLinesGoFirst) {
    recording_display d;
    d.text.bound = scrollback_bound{100, 1 << 20, 1000};
    for (int i = 0; i < 1000; i++) {
        d.write((numbered(i) + "\n").c_str());
        ASSERT_LE(d.text.last_line, 100);
    }
    std::vector<std::string> lines = all_lines(d.text);
    ASSERT_GE(lines.size(), 50u);
    EXPECT_EQ(lines.back(), "");
    const int first = 1000 - static_cast<int>(lines.size()) + 1;
    std::string expected;
    for (int i = 0; i + 1 < static_cast<int>(lines.size()); i++) {
        EXPECT_EQ(lines[i], numbered(first + i));
        expected += numbered(first + i) + "\n";
    }
    EXPECT_EQ(export_text(d), expected);
}

// Past the byte bound the oldest lines go too, in colour and with tabs (which
// the store widens); the render list is cut at the same line.
TEST(ScrollbackBound, BytesBoundKeepsTheStoreAndTheLogSmall) {
    recording_display d;
    d.text.bound = scrollback_bound{1000000, 4096, 1000};
    for (int i = 0; i < 2000; i++) {
        d.display_socket_data(i % 2 ? "\x1b[31m" : "\x1b[32m", 5);
        d.write((numbered(i) + "\tend\n").c_str());
        ASSERT_LE(d.text.master().size(), 4096 + 64);
        ASSERT_LE(render_list_bytes(d), 4096 + 64);
    }
    std::vector<std::string> lines = all_lines(d.text);
    ASSERT_GE(lines.size(), 10u);
    const std::string kept = export_text(d);
    const int first = 2000 - static_cast<int>(lines.size()) + 1;
    EXPECT_EQ(kept.substr(0, numbered(first).size() + 1), numbered(first) + "\t");
    EXPECT_EQ(lines[0].substr(0, numbered(first).size()), numbered(first));
    // The store shows the tab as blanks to the next tab stop.
    EXPECT_EQ(lines[lines.size() - 2], numbered(1999) + std::string(7, ' ') + "end");
}

// A line that never ends is cut into lines as it grows, with wrapping off
// (as a popup may have it) and on, and the oldest of them go.
TEST(ScrollbackBound, LineThatNeverEndsIsCut) {
    for (int wrap : {0, 1}) {
        recording_display d(300, 100);
        d.text.bound = scrollback_bound{40, 1 << 20, 50};
        if (!wrap) d.set_line_wrap_enable(0);
        const std::string piece = "abcdefg";
        for (int i = 0; i < 10000; i++) d.write(piece.c_str());
        EXPECT_LE(d.text.text_lines(), 40);
        EXPECT_LE(d.text.master().size(), 41 * 50);
        EXPECT_LE(render_list_bytes(d), 41 * 50 + 7);
        for (int i = 0; i <= d.text.last_line; i++) EXPECT_LE(line_text(d.text, i).size(), wrap ? 30u : 50u);
        // What is kept is the newest text, whole.
        std::string sent, kept;
        for (int i = 0; i < 10000; i++) sent += piece;
        for (const std::string& l : all_lines(d.text)) kept += l;
        EXPECT_GE(kept.size(), 20u * 29u);
        EXPECT_EQ(sent.substr(sent.size() - kept.size()), kept);
    }
}

// A view scrolled back and a selection stay on the lines they showed while
// the oldest lines go beneath them; what fell out of the bound is clamped.
TEST(ScrollbackBound, ScrolledViewAndSelectionStayOnTheirLines) {
    recording_display d(800, 100);
    d.text.bound = scrollback_bound{100, 1 << 20, 1000};
    for (int i = 0; i < 90; i++) d.write((numbered(i) + "\n").c_str());
    d.disable_scrolling();
    d.scroll_amount(-30);
    ASSERT_EQ(d.following, 0);
    const int shown = d.text.display_position;
    const std::string shown_text = line_text(d.text, shown);
    text_store& s = d.text;
    s.selection_active = 1;
    s.sel_start_line = shown - 2;
    s.sel_start_offset = 2;
    s.sel_end_line = shown;
    s.sel_end_offset = 3;
    std::string selected;
    ASSERT_EQ(s.selection_text(selected), 1);

    for (int i = 90; i < 140; i++) d.write((numbered(i) + "\n").c_str());
    ASSERT_LT(s.last_line, 100);
    ASSERT_LT(s.display_position, shown);
    EXPECT_EQ(line_text(s, s.display_position), shown_text);
    EXPECT_EQ(s.selection_active, 1);
    std::string still;
    EXPECT_EQ(s.selection_text(still), 1);
    EXPECT_EQ(still, selected);

    // Once the shown lines themselves go, the view rests on the oldest line
    // it can show and the selection is gone.
    for (int i = 140; i < 400; i++) d.write((numbered(i) + "\n").c_str());
    int position = 0, range = 0, thumb = 0;
    s.get_scrollbar_data(&position, &range, &thumb);
    EXPECT_GE(s.display_position, 0);
    EXPECT_LE(s.display_position, s.last_line);
    EXPECT_EQ(s.selection_active, 0);
    EXPECT_EQ(d.following, 0);
}

// The same where blank lines lie between the lines, so that the cut lands on
// a blank line (the store drops the line feeds its text opens with) or on a
// line of text: the view and the selection still stay on their text.
TEST(ScrollbackBound, ScrolledViewAndSelectionStayOnTheirLinesAcrossBlankLines) {
    for (const char* prefix : {"", "first\n"}) {
        SCOPED_TRACE(std::string("prefix '") + prefix + "'");
        recording_display d(800, 100);
        d.text.bound = scrollback_bound{100, 1 << 20, 1000};
        d.write(prefix);
        for (int i = 0; i < 45; i++) d.write((numbered(i) + "\n\n").c_str());
        d.disable_scrolling();
        d.scroll_amount(-20);
        ASSERT_EQ(d.following, 0);
        text_store& s = d.text;
        // Rest the view on a line of text, and select from it into the next.
        if (line_text(s, s.display_position).empty()) d.scroll_amount(-1);
        const int shown = s.display_position;
        const std::string shown_text = line_text(s, shown);
        ASSERT_FALSE(shown_text.empty());
        s.selection_active = 1;
        s.sel_start_line = shown;
        s.sel_start_offset = 2;
        s.sel_end_line = shown + 2;
        s.sel_end_offset = 4;
        std::string selected;
        ASSERT_EQ(s.selection_text(selected), 1);

        // Every cut from here on leaves the shown line in the store.
        for (int i = 45; i < 70; i++) {
            d.write((numbered(i) + "\n\n").c_str());
            ASSERT_EQ(line_text(s, s.display_position), shown_text) << "after line " << i;
            ASSERT_EQ(s.selection_active, 1);
            std::string still;
            ASSERT_EQ(s.selection_text(still), 1);
            ASSERT_EQ(still, selected) << "after line " << i;
        }
        EXPECT_LT(s.display_position, shown);
    }
}

// What a drop must leave alone: every kept line where it was (the same
// chunks and text, not a copy), the render list's kept runs, a scrolled-back
// view on the text it showed and the selection on its text.
struct kept_state {
    std::vector<std::string> texts;
    std::vector<const char*> places;
    std::vector<const vask_render_list*> nodes;
};

kept_state kept_of(const recording_display& d) {
    kept_state k;
    for (int i = 0; i <= d.text.last_line; i++) {
        const vask_textctrl_line* l = d.text.line_at(i);
        k.texts.push_back(line_text(d.text, i));
        k.places.push_back(l->first ? l->first->text + l->offset : nullptr);
    }
    for (const vask_render_list* n = d.render_list; n; n = n->next) k.nodes.push_back(n);
    return k;
}

TEST(ScrollbackBound, DropLeavesKeptLinesViewAndSelectionInPlace) {
    // Coloured lines long enough to wrap, some with tabs, a few blank.
    auto line = [](int i) {
        std::string text = i % 3 ? "\x1b[31m" : "\x1b[1m\x1b[32m";
        text += numbered(i) + (i % 4 ? " word" : "\tafter a tab") + "\x1b[0m and the rest of a line that wraps\n";
        return i % 7 == 6 ? text + "\n" : text;
    };
    for (bool paused : {true, false}) {
        SCOPED_TRACE(paused ? "scrolled back" : "following");
        recording_display d(300, 100);
        d.text.bound = scrollback_bound{200, 1 << 20, 1000};
        int i = 0;
        auto send = [&](int n) {
            const std::string text = line(n);
            d.display_socket_data(text.data(), static_cast<int>(text.size()));
        };
        while (d.text.text_lines() < 190) send(i++);
        text_store& s = d.text;
        if (paused) {
            d.disable_scrolling();
            d.scroll_amount(-60);
            ASSERT_EQ(d.following, 0);
        }
        // A selection over the newest lines, which every drop keeps.
        s.selection_active = 1;
        s.sel_start_line = s.last_line - 20;
        s.sel_start_offset = 3;
        s.sel_end_line = s.last_line - 5;
        s.sel_end_offset = 4;
        std::string selected;
        ASSERT_EQ(s.selection_text(selected), 1);
        const int shown = s.display_position;
        const std::string shown_text = line_text(s, shown) + "|" + line_text(s, shown - 1);

        // Up to the first drop, which the next line brings about.
        int before_last = 0;
        kept_state before;
        do {
            before = kept_of(d);
            before_last = s.last_line;
            send(i++);
        } while (s.last_line > before_last);
        const kept_state after = kept_of(d);
        // Where the first kept line with text was before the drop.
        size_t k0 = 0;
        while (k0 < after.places.size() && !after.places[k0]) k0++;
        ASSERT_LT(k0, after.places.size());
        const auto was = std::find(before.places.begin(), before.places.end(), after.places[k0]);
        ASSERT_NE(was, before.places.end()) << "the kept text moved";
        const int dropped = static_cast<int>(was - before.places.begin()) - static_cast<int>(k0);
        ASSERT_GT(dropped, 0);
        ASSERT_LE(s.text_lines(), 150);
        // The lines kept are the same lines, at the same places in memory
        // (the last line before went on growing).
        for (size_t k = 0; k + dropped + 1 < before.texts.size(); k++) {
            ASSERT_EQ(after.texts[k], before.texts[k + dropped]) << "line " << k;
            ASSERT_EQ(after.places[k], before.places[k + dropped]) << "line " << k;
        }
        // The render list's runs from the first kept one on are the same runs.
        const auto node = std::find(before.nodes.begin(), before.nodes.end(), after.nodes[0]);
        ASSERT_NE(node, before.nodes.end());
        for (size_t k = 0; node + k != before.nodes.end(); k++) ASSERT_EQ(after.nodes[k], *(node + k));

        std::string still;
        ASSERT_EQ(s.selection_active, 1);
        ASSERT_EQ(s.selection_text(still), 1);
        EXPECT_EQ(still, selected);
        if (paused) {
            EXPECT_EQ(d.following, 0);
            EXPECT_EQ(s.display_position, shown - dropped);
            EXPECT_EQ(line_text(s, s.display_position) + "|" + line_text(s, s.display_position - 1), shown_text);
        } else {
            EXPECT_EQ(s.display_position, s.last_line);
        }
        // The log export starts on the line the store starts on (up to the
        // tab that the store widens).
        const std::string exported = export_text(d);
        auto head = [](const std::string& t) { return t.substr(0, t.find_first_of("\t\n ")); };
        EXPECT_EQ(head(exported), head(after.texts[0]));
    }
}

// Beyond either figure a quarter of the bound goes at once, not a line: at
// the first drop at most three quarters remain.
TEST(ScrollbackBound, AQuarterOfTheBoundGoesAtOnce) {
    struct bound_case {
        const char* name;
        scrollback_bound bound;
    };
    for (const bound_case& c : {bound_case{"lines", {400, 1 << 20, 1000}}, bound_case{"bytes", {1000000, 16384, 1000}}}) {
        SCOPED_TRACE(c.name);
        recording_display d;
        d.text.bound = c.bound;
        long long lines_before = 0, memory_before = 0;
        for (int i = 0; i < 100000; i++) {
            lines_before = d.text.text_lines();
            memory_before = d.text.kept_memory();
            d.write((numbered(i) + " of the flood\n").c_str());
            if (d.text.text_lines() < lines_before) break;
        }
        ASSERT_LT(d.text.text_lines(), lines_before) << "no drop";
        EXPECT_LE(d.text.text_lines(), c.bound.lines / 4 * 3);
        EXPECT_LE(d.text.kept_memory(), c.bound.bytes / 4 * 3);
        // The drop came at the bound, not before it.
        EXPECT_TRUE(lines_before + 1 >= c.bound.lines || memory_before + 64 > c.bound.bytes);
    }
}

// The bound counts the server's lines, however the view wraps them: a
// narrow view keeps as many lines as a wide one, and a resize of a full view
// keeps every line.
TEST(ScrollbackBound, WidthChangesNothingThatIsKept) {
    const std::string words = " and a tail of words that wraps in a narrow view";
    for (int width : {800, 200, 60}) {
        SCOPED_TRACE("width " + std::to_string(width));
        recording_display d(width, 100);
        d.text.bound = scrollback_bound{100, 1 << 20, 1000};
        int first_drop = -1;
        for (int i = 0; i < 150 && first_drop < 0; i++) {
            const int lines = d.text.text_lines();
            d.write((numbered(i) + words + "\n").c_str());
            if (d.text.text_lines() <= lines) first_drop = i;
        }
        EXPECT_EQ(first_drop, 99);
    }
    // A full view made narrower, then fed: nothing goes before the bound.
    recording_display d(800, 100);
    d.text.bound = scrollback_bound{100, 1 << 20, 1000};
    for (int i = 0; i < 95; i++) d.write((numbered(i) + words + "\n").c_str());
    d.text.set_view_size(60, 100);
    d.text.recalc_line_sizes();
    ASSERT_GT(d.text.last_line, 300);
    for (int i = 95; i < 99; i++) d.write((numbered(i) + words + "\n").c_str());
    std::string expected;
    for (int i = 0; i < 99; i++) expected += numbered(i) + words + "\n";
    EXPECT_EQ(export_text(d), expected);
    EXPECT_EQ(d.text.text_lines(), 99);
    std::string shown;
    for (int i = 0; i <= d.text.last_line; i++) {
        shown += line_text(d.text, i);
        if (d.text.line_at(i)->hard_newline) shown += "\n";
    }
    EXPECT_EQ(shown, expected);
}

// Text that arrives while the view is suspended is bounded by the render
// list's bytes, and the store shows the newest of it on resume.
TEST(ScrollbackBound, SuspendedViewStaysWithinTheBound) {
    recording_display d;
    d.text.bound = scrollback_bound{1000, 8192, 1000};
    d.suspend_updates();
    for (int i = 0; i < 5000; i++) {
        d.write((numbered(i) + "\n").c_str());
        ASSERT_LE(render_list_bytes(d), 8192 + 16);
        ASSERT_LE(d.own_text.size(), 2 * 8192 + 16);
    }
    d.resume_updates_core();
    EXPECT_LE(d.text.master().size(), 8192);
    std::vector<std::string> lines = all_lines(d.text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], numbered(4999));
}

// The memory a view keeps of its text, counted object by object: the
// store's text and chunks, the render list's nodes and the text it holds
// itself.
long long kept_memory(const recording_display& d) {
    long long memory = d.text.master().size() + d.own_text.size();
    for (const vask_textctrl_chunk* c = d.text.master().first(); c; c = c->next)
        memory += static_cast<long long>(sizeof(vask_textctrl_chunk));
    for (const vask_render_list* node = d.render_list; node; node = node->next)
        memory += static_cast<long long>(sizeof(vask_render_list));
    return memory;
}

// A colour change on every character makes a chunk and a render node of
// each: the bound holds what they take as well as the text, live and while
// suspended, and the newest text is what stays.
TEST(ScrollbackBound, ColourChangeOnEveryCharacterStaysWithinTheBound) {
    const long long bound = 256 << 10;
    std::string block;
    std::string line;
    for (int i = 0; i < 20; i++) {
        block += i % 2 ? "\x1b[31mx" : "\x1b[32my";
        line += i % 2 ? "x" : "y";
    }
    block += "\n";
    for (bool suspended : {false, true}) {
        SCOPED_TRACE(suspended ? "suspended" : "live");
        recording_display d;
        d.text.bound = scrollback_bound{1000000, bound, 1000};
        int pool_before = 0;
        vask_bulk_allocate_get_chunk_statistics(&pool_before, nullptr);
        if (suspended) d.suspend_updates();
        // 800,000 characters, each in a colour of its own.
        for (int i = 0; i < 40000; i++) {
            d.display_socket_data(block.data(), static_cast<int>(block.size()));
            if (i % 1000 == 999) {
                ASSERT_LE(kept_memory(d), bound + bound / 8) << "after line " << i;
            }
        }
        if (suspended) d.resume_updates_core();
        EXPECT_LE(kept_memory(d), bound + bound / 8);
        EXPECT_LE(d.text.kept_memory(), bound);
        // The pools grew by no more than a few blocks for it.
        int pool_after = 0;
        vask_bulk_allocate_get_chunk_statistics(&pool_after, nullptr);
        EXPECT_LE(pool_after - pool_before, 8 * bound);
        std::vector<std::string> lines = all_lines(d.text);
        ASSERT_GE(lines.size(), 100u);
        EXPECT_EQ(lines[lines.size() - 2], line);
        EXPECT_EQ(lines[1], line);
    }
}

// Blink and reverse switched on and off on every character change nothing
// a run shows (the colour stays; reverse greys the whole view, whichever
// run it came in): they make no run of each, and the bound holds.
TEST(ScrollbackBound, AttributeChangeOnEveryCharacterStaysWithinTheBound) {
    const long long bound = 256 << 10;
    std::string block;
    for (int i = 0; i < 20; i++) block += i % 4 == 1 ? "\x1b[5mx" : i % 4 == 3 ? "\x1b[7mx" : "\x1b[22mx";
    block += "\n";
    for (bool suspended : {false, true}) {
        SCOPED_TRACE(suspended ? "suspended" : "live");
        recording_display d;
        d.text.bound = scrollback_bound{1000000, bound, 1000};
        if (suspended) d.suspend_updates();
        for (int i = 0; i < 40000; i++) {
            d.display_socket_data(block.data(), static_cast<int>(block.size()));
            if (i % 1000 == 999) {
                ASSERT_LE(kept_memory(d), bound + bound / 8) << "after line " << i;
            }
        }
        if (suspended) d.resume_updates_core();
        EXPECT_LE(kept_memory(d), bound + bound / 8);
        std::vector<std::string> lines = all_lines(d.text);
        ASSERT_GE(lines.size(), 100u);
        EXPECT_EQ(lines[lines.size() - 2], std::string(20, 'x'));
        // The log export ends on the same newest line.
        const std::string exported = export_text(d);
        EXPECT_EQ(exported.substr(exported.size() - 21), std::string(20, 'x') + "\n");
    }
}

// The chunks of dropped lines go back to their pool and serve new text: a
// second flood as long as the first takes no more pool memory.
TEST(ScrollbackBound, DroppedChunksAreReused) {
    recording_display d;
    d.text.bound = scrollback_bound{500, 1 << 20, 1000};
    auto flood = [&] {
        for (int i = 0; i < 20000; i++) {
            d.display_socket_data(i % 2 ? "\x1b[31mred " : "\x1b[32mgreen ", i % 2 ? 9 : 11);
            if (i % 4 == 3) d.write("\n");
        }
    };
    flood();
    int bytes_after_first = 0;
    vask_bulk_allocate_get_chunk_statistics(&bytes_after_first, nullptr);
    flood();
    flood();
    int bytes_after_third = 0;
    vask_bulk_allocate_get_chunk_statistics(&bytes_after_third, nullptr);
    EXPECT_EQ(bytes_after_third, bytes_after_first);
    EXPECT_LE(d.text.last_line, 500);
}

// What the store holds, as its lines tell it: each line's text, and a line
// feed after each line that ended with one.
std::string lines_text(const text_store& s) {
    std::string out;
    for (int i = 0; i <= s.last_line; i++) {
        out += line_text(s, i);
        if (const auto* l = s.line_at(i); l && l->hard_newline) out += "\n";
    }
    return out;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1) out.push_back(text.substr(at, lf - at));
    if (at < text.size()) out.push_back(text.substr(at));
    return out;
}

// The first word of a text, past the blanks, tabs and line feeds it opens
// with (the store widens a tab, and drops the line feeds a clear leaves
// at its start).
std::string first_word(const std::string& text) {
    const size_t from = text.find_first_not_of(" \t\n");
    if (from == std::string::npos) return "";
    return text.substr(from, text.find_first_of(" \t\n", from) - from);
}

// Runs of the render list that refer to the store's text refer to text the
// store still holds.
bool shared_runs_in_store(const recording_display& d) {
    std::set<const vask_textctrl_chunk*> kept;
    for (const vask_textctrl_chunk* c = d.text.master().first(); c; c = c->next) kept.insert(c);
    for (const vask_render_list* n = d.render_list; n; n = n->next) {
        if (n->own || n->text.empty()) continue;
        if (!kept.count(n->text.start.chunk)) return false;
        if (n->text.start.chunk == d.text.master().first() && n->text.start.offset < d.text.master().start().offset)
            return false;
    }
    return true;
}

// A client line whose tabs widen it far past what the store translates at
// once, then enough lines for drops: the store and the render list are cut
// at the same line, and what stays is the newest of what was sent.
TEST(ScrollbackBound, TabsThatWidenALongLineThenDrops) {
    recording_display d(800, 100);
    d.text.bound = scrollback_bound{200, 1 << 20, 100000};
    std::string sent;
    for (int i = 0; i < 800; i++) sent += "x\t";
    sent += "\n";
    d.write(sent.c_str());
    for (int i = 0; i < 600; i++) {
        const std::string line = numbered(i) + "\n";
        d.write(line.c_str());
        sent += line;
        ASSERT_TRUE(shared_runs_in_store(d)) << "after line " << i;
    }
    const std::string exported = export_text(d);
    ASSERT_GT(exported.size(), 100u);
    EXPECT_EQ(sent.substr(sent.size() - exported.size()), exported);
    EXPECT_EQ(lines_text(d.text), exported);
}

// At the bound, with blank lines at the start (the store drops those right
// after a clear) and between the lines, in colour and written by the client
// itself: every line kept is whole in the store, in the log export and in
// what a re-render shows.
TEST(ScrollbackBound, EveryKeptLineIsWholeAtTheBound) {
    auto line = [](int i) {
        char text[32];
        snprintf(text, sizeof text, "Zq%05d abc def", i);
        return std::string(text);
    };
    for (int variant = 0; variant < 3; variant++) {
        SCOPED_TRACE(variant == 0 ? "plain" : variant == 1 ? "coloured" : "written");
        recording_display d(800, 100);
        d.text.bound = scrollback_bound{100, 1 << 20, 1000};
        d.display_socket_data("\n\n", 2);
        for (int i = 0; i < 1000; i++) {
            std::string text = line(i) + "\n";
            if (i % 7 == 3) text += "\n";
            if (variant == 2) {
                d.write(text.c_str());
                continue;
            }
            if (variant == 1) text = (i % 2 ? "\x1b[31m" : "\x1b[1m\x1b[32m") + text;
            d.display_socket_data(text.data(), static_cast<int>(text.size()));
        }
        auto whole = [&](const std::vector<std::string>& lines) {
            for (const std::string& l : lines)
                if (!l.empty() && (l.size() != line(0).size() || l.substr(0, 2) != "Zq")) return l;
            return std::string();
        };
        EXPECT_EQ(whole(all_lines(d.text)), "");
        const std::string exported = export_text(d);
        EXPECT_EQ(whole(split_lines(exported)), "") << exported.substr(0, 40);
        EXPECT_EQ(first_word(exported), first_word(lines_text(d.text)));
        d.set_line_wrap_enable(1);
        EXPECT_EQ(whole(all_lines(d.text)), "");
        EXPECT_EQ(export_text(d), exported);
    }
}

// Text blocks that hold only dropped text are given back: over many drops
// the blocks held stay near what the bound keeps.
TEST(ScrollbackBound, BlocksOfDroppedTextAreFreed) {
    recording_display d;
    d.text.bound = scrollback_bound{1000000, 64 << 10, 1000};
    const std::string words(90, 'w');
    long long most = 0;
    for (int i = 0; i < 60000; i++) {
        d.write((numbered(i) + words + "\n").c_str());
        most = std::max(most, d.text.master().held_bytes());
    }
    // The text kept lies in at most two blocks of the largest size.
    EXPECT_LE(most, 2 * text_blocks::largest_block + (64 << 10));
}

// A tab in the first line kept, which starts at a column that is not a tab
// stop (the line goes on from a line cut at its length), across two drops:
// the render list stays cut where the store is, and what stays is what was
// sent.
TEST(ScrollbackBound, TabInTheFirstKeptLineAcrossTwoDrops) {
    recording_display d(2000, 100);
    d.text.bound = scrollback_bound{20, 1 << 20, 13};
    std::string sent;
    int drops = 0;
    for (int i = 0; drops < 2 && i < 1000; i++) {
        // Two lines in the store: 13 characters, then 3, the tab's 8 blanks
        // and the digit.
        const std::string text = "abcdefghijklmnop\t" + std::to_string(i % 10) + "\n";
        const long long before = d.dropped_bytes();
        d.write(text.c_str());
        sent += text;
        if (d.dropped_bytes() > before) drops++;
        ASSERT_TRUE(shared_runs_in_store(d));
        const std::string exported = export_text(d);
        ASSERT_EQ(sent.substr(sent.size() - exported.size()), exported) << "after line " << i;
        ASSERT_EQ(first_word(exported), first_word(lines_text(d.text))) << "after line " << i;
    }
    EXPECT_EQ(drops, 2);
}

// A selection that ends at the start of the first line kept stays, cut to
// what is kept.
TEST(ScrollbackBound, SelectionEndingAtTheStartOfTheFirstKeptLine) {
    recording_display d(800, 100);
    d.text.bound = scrollback_bound{100, 1 << 20, 1000};
    for (int i = 0; i < 99; i++) d.write((numbered(i) + "\n").c_str());
    text_store& s = d.text;
    // The lines that the next line's drop keeps start at line `first`: the
    // line feed ends one more line for it to count.
    d.write("line 99");
    const int first = s.first_kept_line(nullptr) + 1;
    ASSERT_GT(first, 2);
    const std::string kept = line_text(s, first);
    s.selection_active = 1;
    s.sel_start_line = first - 2;
    s.sel_start_offset = 1;
    s.sel_end_line = first;
    s.sel_end_offset = 0;
    d.write("\n");
    ASSERT_EQ(line_text(s, 0), kept);
    EXPECT_EQ(s.selection_active, 1);
    EXPECT_EQ(s.sel_end_line, 0);
    std::string selected;
    ASSERT_EQ(s.selection_text(selected), 1);
    EXPECT_EQ(selected, kept.substr(0, 1));
}

// A resume fills the store from the render list within the store's bound,
// however much the list held: tabs widen it there.
TEST(ScrollbackBound, ResumeKeepsTheBound) {
    recording_display d;
    d.text.bound = scrollback_bound{300, 1 << 20, 1000};
    d.suspend_updates();
    for (int i = 0; i < 400; i++) d.write((numbered(i) + "\t\t\tend\n").c_str());
    d.resume_updates_core();
    EXPECT_LT(d.text.text_lines(), 300);
    EXPECT_LE(d.text.kept_memory(), 1 << 20);
    std::vector<std::string> lines = all_lines(d.text);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(first_word(lines[lines.size() - 2]), "line");
    EXPECT_EQ(lines_text(d.text).substr(lines_text(d.text).size() - 4), "end\n");
    const std::string exported = export_text(d);
    EXPECT_EQ(first_word(exported), first_word(lines_text(d.text)));
    EXPECT_TRUE(shared_runs_in_store(d));
}

// Random writes with colours, tabs and lines cut at their length, resizes,
// re-renders, suspend and resume, clears and selections, at a small bound:
// after every step the store's lines are its text, the render list refers
// only to text the store holds and starts where the store does, and the log
// export is the newest of what was sent.
TEST(ScrollbackBound, RandomStepsKeepTheRenderListAndTheStoreTogether) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        recording_display d(300, 100);
        d.text.bound = scrollback_bound{40, 4096, 60};
        std::string sent;
        // Whether the store was cleared on its own since the list and the
        // store last started together.
        bool store_cleared_alone = false;
        long long dropped = 0;
        for (int step = 0; step < 1500; step++) {
            const int op = pick(20);
            if (op < 10) {
                // Server text: words, tabs, blank lines, bytes the parser
                // shows as '.', colour codes, a line that runs on.
                std::string data, shown;
                for (int k = 1 + pick(6); k > 0; k--) {
                    switch (pick(9)) {
                        case 0: data += "\t"; shown += "\t"; break;
                        case 1: data += "\n"; shown += "\n"; break;
                        case 2: data += "\x1b[3" + std::to_string(1 + pick(7)) + "m"; break;
                        case 3: data += pick(2) ? "\x1b[1m" : "\x1b[0m"; break;
                        case 4: data += "\xe9"; shown += "."; break;
                        case 5: {
                            const std::string run(20 + pick(80), static_cast<char>('a' + pick(26)));
                            data += run;
                            shown += run;
                            break;
                        }
                        default: {
                            const std::string word = "w" + std::to_string(step) + " ";
                            data += word;
                            shown += word;
                        }
                    }
                }
                d.display_socket_data(data.data(), static_cast<int>(data.size()));
                sent += shown;
            } else if (op < 12) {
                std::string text = "client " + std::to_string(step) + (pick(2) ? "\t" : " ") + "said\n";
                if (pick(4) == 0) text = "\n" + text;
                d.write(text.c_str());
                sent += text;
            } else if (op == 12) {
                d.text.set_view_size(30 + 10 * pick(60), 100);
                d.text.recalc_line_sizes();
            } else if (op == 13) {
                d.set_line_wrap_enable(pick(2));
                store_cleared_alone = false;
            } else if (op == 14) {
                if (d.updates_suspended) {
                    d.resume_updates_core();
                    store_cleared_alone = false;
                    EXPECT_LT(d.text.text_lines(), d.text.bound.lines);
                    EXPECT_LE(d.text.kept_memory(), d.text.bound.bytes);
                } else {
                    d.suspend_updates();
                }
            } else if (op == 15 && pick(8) == 0) {
                d.clear_scrollback();
                sent.clear();
                if (!d.updates_suspended) store_cleared_alone = false;
            } else if (op == 16 && pick(8) == 0) {
                d.text.Clear();
                store_cleared_alone = true;
            } else if (op == 17 && d.text.last_line > 0) {
                text_store& s = d.text;
                s.selection_active = 1;
                s.sel_start_line = pick(s.last_line + 1);
                s.sel_end_line = s.sel_start_line + pick(s.last_line + 1 - s.sel_start_line);
                s.sel_start_offset = pick(5);
                s.sel_end_offset = pick(5);
            } else if (op == 18) {
                d.scroll_amount(pick(40) - 20);
            }
            if (d.dropped_bytes() > dropped) store_cleared_alone = false;
            dropped = d.dropped_bytes();

            ASSERT_EQ(lines_text(d.text), all_master_text(d.text)) << "step " << step;
            if (!d.updates_suspended) {
                // A clear of the store alone leaves its old text with the
                // list, which refers to it until the next drop.
                if (!store_cleared_alone) {
                    ASSERT_TRUE(shared_runs_in_store(d)) << "step " << step;
                }
                ASSERT_LE(d.text.kept_memory(), d.text.bound.bytes) << "step " << step;
            }
            if (d.text.selection_active) {
                std::string selected;
                ASSERT_EQ(d.text.selection_text(selected), 1) << "step " << step;
            }
            const std::string exported = export_text(d);
            ASSERT_LE(exported.size(), sent.size()) << "step " << step;
            ASSERT_EQ(sent.substr(sent.size() - exported.size()), exported) << "step " << step;
            if (!d.updates_suspended && !store_cleared_alone) {
                ASSERT_EQ(first_word(exported), first_word(all_master_text(d.text))) << "step " << step;
            }
        }
    }
}

}  // namespace
