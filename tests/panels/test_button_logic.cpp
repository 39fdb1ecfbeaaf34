/*
 * Checks the window-free logic behind the button panels: parsing hint-button and function-key
 * tags, placing the twelve-button hint column, the direction pad table, splitting function-key
 * labels over two lines and the function-key row geometry. Each parse case goes through one parse
 * call into a fresh result struct. The read_ variants use the same tags and add a logged warning
 * for bogus numbers. The layout cases check exact pixel positions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "panels/button_logic.h"
#include "support/log_capture.h"

namespace {

// The label is the first line, with carriage returns before the break dropped. The command is
// everything after the first line feed, with later breaks kept: "Say\r\r\nsay hi\nsmile" gives
// "Say" and "say hi\nsmile". Numbers 1 to 12 apply. A trailing t ignores the tag but keeps its
// number. 0, 13 and -2 are bogus, and a number too long for int saturates at INT_MAX.
TEST(hint_button_tag, table_of_tags_and_data) {
    struct row {
        const char* tag;
        const char* data;
        button_tag_action action;
        int number;
        const char* label;
        const char* command;
    };
    const row rows[] = {
        {"b3", "Kill\nkill rat", button_tag_action::apply, 3, "Kill", "kill rat"},
        {"b12", "Say\r\r\nsay hi\nsmile", button_tag_action::apply, 12, "Say", "say hi\nsmile"},
        {"b3", "No command", button_tag_action::apply, 3, "No command", ""},
        {"b3", "Empty after\n", button_tag_action::apply, 3, "Empty after", ""},
        {"b3", "", button_tag_action::apply, 3, "", ""},
        {"b5t", "Kill\nkill", button_tag_action::ignore, 5, "", ""},
        {"b0", "x\ny", button_tag_action::bogus, 0, "", ""},
        {"b13", "x\ny", button_tag_action::bogus, 13, "", ""},
        {"b-2", "x\ny", button_tag_action::bogus, -2, "", ""},
        {"b99999999999999999999", "x\ny", button_tag_action::bogus, INT_MAX, "", ""},
    };
    for (const row& r : rows) {
        hint_button_tag t;
        parse_hint_button_tag(r.tag, r.data, t);
        EXPECT_EQ(t.action, r.action) << r.tag;
        EXPECT_EQ(t.number, r.number) << r.tag;
        EXPECT_STREQ(t.label.text(), r.label) << r.tag;
        EXPECT_STREQ(t.command, r.command) << r.tag;
    }
    hint_button_tag t;
    // Null data is read as empty, so the tag still applies with an empty command.
    parse_hint_button_tag("b1", nullptr, t);
    EXPECT_EQ(t.action, button_tag_action::apply);
    EXPECT_STREQ(t.command, "");
}

TEST(hint_button_tag, overlong_label_is_cut_to_a_buffer) {
    // With the line feed at index 7000, the label is held to 5999 characters and the command keeps
    // the 14999 - 7001 = 7998 characters after it.
    std::string data(14999, 'x');
    data[7000] = '\n';
    hint_button_tag t;
    parse_hint_button_tag("b1", data.c_str(), t);
    EXPECT_EQ(t.label.length(), 5999);
    EXPECT_EQ(std::string(t.command).size(), 14999u - 7001u);
}

TEST(hint_column, runs_of_enabled_buttons) {
    // The first lit button sits 16 below the top and the next at a pitch of 33, so 16 + 33 = 49.
    // The unlit run before button 5 adds 16 more, so 49 + 33 + 16 = 98.
    bool enabled[12] = {true, true, false, false, true};
    hint_button_place p[12];
    hint_column_layout(enabled, 900, 135, p);
    EXPECT_TRUE(p[0].shown);
    EXPECT_EQ(p[0].y, 135 + 16);
    EXPECT_EQ(p[1].y, 135 + 49);
    EXPECT_FALSE(p[2].shown);
    EXPECT_EQ(p[4].y, 135 + 98);
    EXPECT_EQ(p[4].x, 900);
    for (int i = 5; i < 12; i++) EXPECT_FALSE(p[i].shown);

    // Unlit buttons before the first lit one add no gap.
    bool last_only[12] = {};
    last_only[11] = true;
    hint_column_layout(last_only, 0, 0, p);
    EXPECT_EQ(p[11].y, 16);
}

// Whatever buttons the server lights, the column ends within its full
// height, and all twelve lit reach it.
TEST(hint_column, full_height_bounds_every_column) {
    // All 4096 masks are tried. All twelve lit puts the last button at 16 + 11 * 33 = 379, and no
    // mask may end lower than that plus the button height.
    int tallest = 0;
    for (int mask = 0; mask < 1 << 12; mask++) {
        bool enabled[12];
        for (int i = 0; i < 12; i++) enabled[i] = (mask >> i) & 1;
        hint_button_place p[12];
        hint_column_layout(enabled, 0, 0, p);
        for (const hint_button_place& b : p)
            if (b.shown) tallest = std::max(tallest, b.y + hint_button_place::height);
    }
    EXPECT_EQ(tallest, hint_column_full_height());
    EXPECT_EQ(hint_column_full_height(), 16 + 11 * 33 + 26);
}

TEST(direction_pad, table_fills_a_97_by_130_pad) {
    int exits = 0;
    // The exit bits must together cover all ten low bits (1023), and the entries at index 9 and 8
    // must reach the right and bottom edges exactly.
    for (const direction_button_spec& b : direction_buttons_table) {
        EXPECT_LE(b.x + b.w, direction_pad_width) << b.label;
        EXPECT_LE(b.y + b.h, direction_pad_height) << b.label;
        exits |= b.exit_bit;
    }
    EXPECT_EQ(exits, 1023);
    EXPECT_EQ(direction_buttons_table[9].x + direction_buttons_table[9].w, 97);
    EXPECT_EQ(direction_buttons_table[8].y + direction_buttons_table[8].h, 130);
}

TEST(fkey_button_tag, table_of_tags_and_data) {
    struct row {
        const char* tag;
        const char* data;
        button_tag_action action;
        int number;
        const char* label;
    };
    // Leading blank lines are skipped and the label stops at the next break. Keys 1 to 8 apply, 9
    // to 12 are ignored with their number kept, and 0 and 13 are bogus.
    const row rows[] = {
        {"bf2", "\n\nCast heal on self", button_tag_action::apply, 2, "Cast heal on self"},
        {"bf8", "Flee\r\nignored", button_tag_action::apply, 8, "Flee"},
        {"bf2", "", button_tag_action::apply, 2, ""},
        {"bf9", "x", button_tag_action::ignore, 9, ""},
        {"bf12", "x", button_tag_action::ignore, 12, ""},
        {"bf0", "x", button_tag_action::bogus, 0, ""},
        {"bf13", "x", button_tag_action::bogus, 13, ""},
    };
    for (const row& r : rows) {
        fkey_button_tag t;
        parse_fkey_button_tag(r.tag, r.data, t);
        EXPECT_EQ(t.action, r.action) << r.tag;
        EXPECT_EQ(t.number, r.number) << r.tag;
        EXPECT_STREQ(t.label.text(), r.label) << r.tag;
    }
}

// What the button rows do with a tag: apply it, or drop it and log a bogus
// number under the row's name.
TEST(button_tags, read_as_the_rows_take_them) {
    struct row {
        const char* tag;
        bool applies;
        const char* logged;
    };
    const row rows[] = {
        {"b3", true, ""},
        {"b3t", false, ""},
        {"b13", false, "Warning in vask_hint_buttons::setup_button(), requested button number 13 is bogus.  Ignoring.\n"},
        {"bf2", true, ""},
        {"bf9", false, ""},
        {"bf0", false, "Warning in vask_fkey_manager::setup_button(), requested button number 0 is bogus.  Ignoring.\n"},
    };
    // The second character picks the parser. Only bogus numbers log, so ignored tags such as b3t
    // or bf9 must log no warning.
    for (const row& r : rows) {
        log_capture log(2);
        bool applies;
        if (r.tag[1] == 'f') {
            fkey_button_tag t;
            applies = read_fkey_button_tag(r.tag, "x\ny", t);
        } else {
            hint_button_tag t;
            applies = read_hint_button_tag(r.tag, "x\ny", t);
        }
        EXPECT_EQ(applies, r.applies) << r.tag;
        const std::string text = log.text();
        if (!*r.logged)
            EXPECT_EQ(text.find("Warning"), std::string::npos) << r.tag << ": " << text;
        else
            EXPECT_NE(text.find(r.logged), std::string::npos) << r.tag << ": " << text;
    }
}

// Every character 6 pixels wide: a 41-pixel button fits 6 characters.
glyph_metrics six_wide() {
    glyph_metrics m;
    for (int c = 32; c < 127; c++) m.set(c, 6, 12);
    return m;
}

TEST(fkey_label, split_into_two_lines) {
    const glyph_metrics m = six_wide();
    struct row {
        const char* label;
        int w;
        const char* line1;
        const char* line2;
    };
    // Lines break at a blank that fits. A word wider than the button is cut to six characters and
    // the rest is dropped. At width 80 a line holds 13 characters.
    const row rows[] = {
        {"Cast heal on self", 41, "Cast", "heal"},
        {"Cast heal on self", 80, "Cast heal on", "self"},
        {"Flee", 41, "Flee", ""},
        {"Fireball now", 41, "Fireba", "now"},
        {"Fireballs", 41, "Fireba", ""},
        {"a\tb", 41, "a b", ""},
        // A blank near the end of the second line ends it there.
        {"ab cd ef gh", 41, "ab cd", "ef"},
        {"ab cdefghijk", 41, "ab", "cdefgh"},
        {"", 41, "", ""},
    };
    for (const row& r : rows) {
        Buffer l1, l2;
        fkey_label_lines(m, r.label, r.w, l1, l2);
        EXPECT_STREQ(l1.text(), r.line1) << r.label << " at " << r.w;
        EXPECT_STREQ(l2.text(), r.line2) << r.label << " at " << r.w;
    }
}

TEST(fkey_row, squares_at_a_pitch_of_side_plus_3) {
    // Height 46 gives a side of 46 - 5 = 41. The keys start 3 in and sit at a pitch of 44, so
    // eight keys span 3 + 8 * 44 + 3 = 358. Height 2 still gives a side of 1.
    fkey_row_place p = fkey_row_layout(164, 600, 46);
    EXPECT_EQ(p.side, 41);
    EXPECT_EQ(p.y, 603);
    EXPECT_EQ(p.x[0], 167);
    EXPECT_EQ(p.x[1], 167 + 44);
    EXPECT_EQ(p.x[7], 167 + 7 * 44);
    EXPECT_EQ(fkey_row_width(46), 358);
    EXPECT_EQ(fkey_row_layout(0, 0, 2).side, 1);
}

}  // namespace
