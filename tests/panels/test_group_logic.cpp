/*
 * Checks the window-free group panel logic: reading a line of six numbers and a name into an
 * hpbar_display_data, and reading whole lists into a group_member_list that reuses its records and
 * reports whether anything changed. It also covers the panel heights that follow from the row
 * heights, the row walk shared by drawing and tooltip lookup, and one row's bar and name geometry.
 * Lists are parsed first, and their first pointer is then passed to the height and row functions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/group_logic.h"

namespace {

TEST(group_line, table_of_lines) {
    struct row {
        const char* line;
        bool ok;
        int bad_offset;
        int hp, hp_max, move_max, kind;
        const char* name;
    };
    // A line gives hp, hp_max and, as move_max, the sixth number. A name in dots sets kind 1 and
    // one in dashes kind 2, with the marks stripped. A failure is reported by zero-based field
    // index: the x in "1 2 x" is field 2, an overflowing first number is field 0, and an empty
    // line gives -1.
    const row rows[] = {
        {"100 100 50 80 60 60 Alice", true, -1, 100, 100, 60, 0, "Alice"},
        {"40 120 0 0 30 90 -Bob-", true, -1, 40, 120, 90, 2, "Bob"},
        {"1 2 3 4 5 6 .Cleric.\r\n7 7 7 7 7 7 x", true, -1, 1, 2, 6, 1, "Cleric"},
        {"1 2 3 4 5 6 Dan the Bold\r", true, -1, 1, 2, 6, 0, "Dan the Bold"},
        {"1 2 3 4 5 6", true, -1, 1, 2, 6, 0, ""},
        {"1 2 3 4 5 6\n7 8 9 1 2 3 Next", true, -1, 1, 2, 6, 0, ""},
        {"-5 -1 0 0 0 0 -", true, -1, -5, -1, 0, 2, ""},
        {"1 2 x 4 5 6 Eve", false, 2, 0, 0, 0, 0, ""},
        {"1 2 3 4 5", false, 5, 0, 0, 0, 0, ""},
        {"1 2 3 4 5\n6 Fay", false, 5, 0, 0, 0, 0, ""},
        {"99999999999 2 3 4 5 6 Gus", false, 0, 0, 0, 0, 0, ""},
        {"", false, -1, 0, 0, 0, 0, ""},
    };
    for (const row& r : rows) {
        // Starting at 99 shows that a success also writes the offset, as -1.
        int bad = 99;
        hpbar_display_data* m = parse_group_line(r.line, &bad);
        EXPECT_EQ(bad, r.bad_offset) << r.line;
        ASSERT_EQ(m != nullptr, r.ok) << r.line;
        if (!m) continue;
        EXPECT_EQ(m->hp, r.hp) << r.line;
        EXPECT_EQ(m->hp_max, r.hp_max) << r.line;
        EXPECT_EQ(m->move_max, r.move_max) << r.line;
        EXPECT_EQ(m->kind, r.kind) << r.line;
        EXPECT_STREQ(m->name.text(), r.name) << r.line;
        delete m;
    }
    EXPECT_EQ(parse_group_line(nullptr, nullptr), nullptr);
}

// The offsets collect across calls, so each test clears them first.
std::vector<int> bad_offsets;
void note_bad(int offset) { bad_offsets.push_back(offset); }

TEST(group_list, lines_until_a_bad_one_and_a_cap) {
    group_member_list list;
    bad_offsets.clear();
    // Reading stops at the first bad line: two members are kept, "bad" is reported at field 0 and
    // the later line is dropped.
    EXPECT_EQ(list.parse("100 100 50 80 60 60 Alice\n40 120 0 0 30 90 -Bob-\nbad\n1 1 1 1 1 1 Late", note_bad), 2);
    EXPECT_EQ(bad_offsets, std::vector<int>{0});
    ASSERT_NE(list.first, nullptr);
    EXPECT_STREQ(list.first->name.text(), "Alice");
    EXPECT_STREQ(list.first->next->name.text(), "Bob");
    EXPECT_EQ(list.first->next->next, nullptr);

    EXPECT_EQ(list.parse("", note_bad), 0);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.parse("1 2 3\n", note_bad), 0);

    std::string many;
    for (int i = 0; i < 1000; i++) many += "1 1 1 1 1 1 m" + std::to_string(i) + "\n";
    EXPECT_EQ(list.parse(many.c_str(), note_bad), group_member_list::max_members);
}

TEST(group_list, a_repeated_list_reuses_its_records_and_reports_no_change) {
    group_member_list list;
    const char* two = "100 100 50 80 60 60 Alice\n40 120 0 0 30 90 -Bob-";
    // Each parse sets the flag to 0 only when the members come out the same as before. A new
    // value, name or length, or an empty list, gives 1.
    int changed = -1;
    list.parse(two, nullptr, &changed);
    EXPECT_EQ(changed, 1);
    const hpbar_display_data* alice = list.first;
    const hpbar_display_data* bob = list.first->next;

    struct step {
        const char* text;
        int size;
        int changed;
    };
    // The server sends the whole list whenever any bar moves.
    const step steps[] = {
        {two, 2, 0},
        {"100 100 50 80 60 60 Alice\n39 120 0 0 30 90 -Bob-", 2, 1},
        {"100 100 50 80 60 60 Alice\n39 120 0 0 30 90 -Bob-", 2, 0},
        {"100 100 50 80 60 60 Alicia\n39 120 0 0 30 90 -Bob-", 2, 1},
        {"100 100 50 80 60 60 Alicia", 1, 1},
        {two, 2, 1},
        {"", 0, 1},
        {two, 2, 1},
    };
    for (const step& st : steps) {
        EXPECT_EQ(list.parse(st.text, nullptr, &changed), st.size) << st.text;
        EXPECT_EQ(changed, st.changed) << st.text;
    }
    // No record was made or freed on the way: the list took back its own.
    ASSERT_EQ(list.size, 2);
    // The reused records may come back in either order.
    const hpbar_display_data* now[2] = {list.first, list.first->next};
    EXPECT_TRUE((now[0] == alice && now[1] == bob) || (now[0] == bob && now[1] == alice));
    EXPECT_STREQ(list.first->name.text(), "Alice");
    EXPECT_EQ(list.first->next->kind, 2);
}

// The panel's tag keeps the last text it read whole: the same text again
// is the same list, any other text and a cleared list are read anew.
TEST(group_list, a_tag_read_again_gives_the_list_it_gave) {
    group_member_list list;
    const char* two = "100 100 50 80 60 60 Alice\n40 120 0 0 30 90 -Bob-";
    const char* bad = "100 100 50 80 60 60 Alice\n40 x 0 0 30 90 -Bob-";
    struct step {
        const char* text;
        int size;
        int changed;
        const char* first;
    };
    // The same text again reports no change, even a text with a bad line, which keeps only the
    // members before that line. An empty text clears the list.
    const step steps[] = {
        {two, 2, 1, "Alice"}, {two, 2, 0, "Alice"}, {"1 1 1 1 1 1 Cid", 1, 1, "Cid"}, {two, 2, 1, "Alice"},
        {bad, 1, 1, "Alice"}, {bad, 1, 0, "Alice"}, {two, 2, 1, "Alice"},   {"", 0, 1, nullptr},
        {"", 0, 0, nullptr},  {two, 2, 1, "Alice"},
    };
    int changed = -1;
    for (const step& st : steps) {
        EXPECT_EQ(list.take_tag(st.text, &changed), st.size) << st.text;
        EXPECT_EQ(changed, st.changed) << st.text;
        if (st.first) {
            EXPECT_STREQ(list.first->name.text(), st.first) << st.text;
        }
    }
    // clear() also forgets the kept text, so the same text afterwards counts as a change.
    list.clear();
    EXPECT_EQ(list.take_tag(two, &changed), 2);
    EXPECT_EQ(changed, 1);
    ASSERT_NE(list.first, nullptr);
    EXPECT_EQ(list.first->next->kind, 2);
}

TEST(group_height, member_and_marked_rows) {
    group_member_list list;
    list.parse("100 100 50 80 60 60 Alice\n40 120 0 0 30 90 -Bob-", nullptr);
    const int h = 13;
    // With text height 13 a member row is 20 and a marked row 11. Alice and marked Bob give 2 + 20
    // + 11 + 7 = 40, and two plain members give 2 + 40 + 1.
    group_row_heights rows = group_row_heights::from_text_height(h);
    EXPECT_EQ(rows.member, 2 * h - 6);
    EXPECT_EQ(rows.marked, h - 2);
    EXPECT_EQ(group_panel_height(list.first, rows), 2 + (2 * h - 6) + (h - 2) + 7);
    list.parse("1 1 1 1 1 1 a\n1 1 1 1 1 1 b", nullptr);
    EXPECT_EQ(group_panel_height(list.first, rows), 2 + 2 * (2 * h - 6) + 1);
    EXPECT_EQ(group_panel_height(nullptr, rows), 1);
}

TEST(group_rows, drawing_and_tooltips_share_the_rows) {
    group_member_list list;
    list.parse("1 1 1 1 1 1 Alice\n1 1 1 1 1 1 .Scout\n1 1 1 1 1 1 -Bob\n1 1 1 1 1 1 -Cid", nullptr);
    // Each row is followed by a one-pixel gap. Only the first kind 2 row gets a separator line,
    // which Cid's -1 confirms.
    group_row_heights rows{20, 11};
    std::vector<std::vector<int>> seen;
    for_each_group_row(list.first, rows, 1000, [&](const group_row& r) {
        seen.push_back({r.y, r.h, r.separator_y});
    });
    // Alice 1..20, Scout 22..32, the line at 35, Bob from 38, Cid after him.
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{1, 20, -1}, {22, 11, -1}, {38, 11, 35}, {50, 11, -1}}));
    EXPECT_EQ(group_panel_height(list.first, rows), 4 + 20 + 3 * 11 + 7);

    struct probe {
        int y;
        const char* name;
    };
    // A row covers y through y + h - 1, so 20 is still Alice. The gap at 21, the space around the
    // separator and anything past 60 give null.
    const probe probes[] = {{0, nullptr}, {1, "Alice"}, {20, "Alice"}, {21, nullptr}, {22, "Scout"},
                            {35, nullptr}, {37, nullptr}, {38, "Bob"}, {60, "Cid"},
                            {61, nullptr}};
    for (const probe& p : probes) {
        const hpbar_display_data* m = group_member_at(list.first, rows, p.y);
        if (!p.name)
            EXPECT_EQ(m, nullptr) << p.y;
        else
            EXPECT_STREQ(m ? m->name.text() : "(none)", p.name) << p.y;
    }

    // A separator is also counted when the marked row comes first.
    list.parse("1 1 1 1 1 1 -Bob", nullptr);
    seen.clear();
    for_each_group_row(list.first, rows, 1000, [&](const group_row& r) { seen.push_back({r.y, r.h, r.separator_y}); });
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{4, 11, -1}}));

    // Rows below the panel are not visited.
    std::string many;
    // Plain rows of 20 start at 1, 22, 43, 64 and 85, and the sixth, at 106, lies below the panel
    // height of 100.
    for (int i = 0; i < 60; i++) many += "1 1 1 1 1 1 m\n";
    list.parse(many.c_str(), nullptr);
    int visited = 0;
    for_each_group_row(list.first, rows, 100, [&](const group_row&) { visited++; });
    EXPECT_EQ(visited, 5);
}

TEST(group_rows, row_geometry) {
    // Vertical rows (setting 1) on the main window.
    group_row_layout v = group_row_geometry(0, 1, 10, 158, 20, 1, 1, 30, 13);
    // (158 - 3) * 7 / 16 - 3 = 64, and the bars are stacked 5 high with a one-pixel gap from y 12.
    EXPECT_EQ(v.bar_w, (158 - 3) * 7 / 16 - 3);
    EXPECT_EQ(v.name_x, v.bar_w + 6);
    EXPECT_EQ(v.name_y, 10 + 3 + 1);
    EXPECT_EQ(v.bar_count, 3);
    EXPECT_EQ(v.bars[0].y, 12);
    EXPECT_EQ(v.bars[1].y, 12 + 5 + 1);
    EXPECT_EQ(v.bars[2].h, 5);
    // Horizontal rows inside the text view: name at the right, framed bars in a row.
    group_row_layout h = group_row_geometry(0, 1, 10, 158, 20, 2, 2, 30, 13);
    // 155 / 3 - 3 = 48, at a pitch of 51 from x 4, set 7 above 10 + 20.
    EXPECT_EQ(h.bar_w, 155 / 3 - 3);
    EXPECT_EQ(h.name_x, 158 - 30);
    EXPECT_EQ(h.name_y, 10);
    EXPECT_EQ(h.bars[1].x, 4 + h.bar_w + 3);
    EXPECT_EQ(h.bars[0].y, 10 + 20 - 7);
    EXPECT_EQ(h.bars[0].framed, 1);
    // Marked rows: two bars, no mana.
    group_row_layout k = group_row_geometry(2, 1, 30, 158, 11, 2, 2, 300, 13);
    EXPECT_EQ(k.bar_count, 2);
    EXPECT_EQ(k.has_mana, 0);
    EXPECT_EQ(k.name_x, k.bar_w + 6);
    EXPECT_EQ(k.bars[1].y, 31 + 4 + 1);
    // Degenerate sizes stay positive.
    group_row_layout tiny = group_row_geometry(0, 1, 0, 1, 1, 1, 2, 0, 0);
    EXPECT_EQ(tiny.bar_w, 1);
    EXPECT_GE(tiny.bars[0].h, 1);
}

}  // namespace
