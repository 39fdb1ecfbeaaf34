/*
 * Turns the server's "b" and "bf" button tags into checked records and works out the pixel places
 * of the hint column, direction pad and function-key row, with no toolkit calls. The parse
 * functions reset the record and class the tag as apply, bogus or ignore, and the read wrappers
 * log a bogus number and reduce the result to yes or no. fkey_label_lines splits a label into two
 * lines by measured glyph widths.
 */
#include "panels/button_logic.h"

#include <cstring>

#include "foundation/debug_log.h"
#include "foundation/words.h"

// Strips every trailing carriage return; a buffer already at its capacity is left as it is.
void drop_trailing_returns(Buffer& b) {
    while (b.len > 0 && b.len < Buffer::capacity && b.data[b.len - 1] == '\r') b.data[--b.len] = 0;
}

void parse_hint_button_tag(const char* tag, const char* data, hint_button_tag& out) {
    // Field by field: a fresh record assigned whole would copy the label
    // buffer's full capacity at every tag.
    out.action = button_tag_action::ignore;
    out.number = 0;
    out.label.clear();
    out.command = "";
    if (!tag || !tag[0]) return;
    if (!data) data = "";
    const char* after = nullptr;
    // The number starts after the tag's first character and after ends up past it, so "b3" gives
    // 3; a number outside 1 to 12 is bogus.
    out.number = clamped_atoi(tag + 1, &after);
    if (out.number < 1 || out.number > hint_button_tag::button_count) {
        out.action = button_tag_action::bogus;
        return;
    }
    // A "t" right after the number leaves the tag ignored silently, with its number kept.
    if (*after == 't') return;
    out.action = button_tag_action::apply;
    out.label.append_first_line(data);
    drop_trailing_returns(out.label);
    const char* lf = strchr(data, '\n');
    // With data "Look\r\nlook around" the label is "Look" and the command "look around", which
    // points into data rather than being copied.
    out.command = lf ? lf + 1 : "";
}

namespace {

// Whether a parsed button tag applies; a bogus number is logged for the
// button group named.
bool tag_applies(button_tag_action action, int number, const char* group) {
    if (action == button_tag_action::bogus && vask_client_debug_log_level >= 2)
        vask_client_debug_log_function(
            "Warning in %s::setup_button(), requested button number %d is bogus.  Ignoring.\n", group, number);
    return action == button_tag_action::apply;
}

}  // namespace

bool read_hint_button_tag(const char* tag, const char* data, hint_button_tag& out) {
    parse_hint_button_tag(tag, data, out);
    return tag_applies(out.action, out.number, "vask_hint_buttons");
}

void hint_column_layout(const bool enabled[hint_button_tag::button_count], int x, int y,
                        hint_button_place out[hint_button_tag::button_count]) {
    // previous_enabled marks being inside a run: a disabled button takes no space but ends the
    // run, so the next enabled one starts 16 pixels lower. From y 0 with buttons 1, 2 and 4
    // enabled they land at 16, 49 and 98.
    bool previous_enabled = false;
    for (int i = 0; i < hint_button_tag::button_count; i++) {
        out[i] = hint_button_place();
        if (!enabled[i]) {
            previous_enabled = false;
            continue;
        }
        if (!previous_enabled) y += hint_button_place::run_gap;
        out[i].shown = true;
        out[i].x = x;
        out[i].y = y;
        y += hint_button_place::pitch;
        previous_enabled = true;
    }
}

int hint_column_full_height() {
    return hint_button_place::run_gap + (hint_button_tag::button_count - 1) * hint_button_place::pitch +
           hint_button_place::height;
}

// Eight compass buttons, each 31 pixels square at 33-pixel steps, sit below the 48-wide Down and
// Up pair; the far corner, 66 + 31 by 99 + 31, gives the 97 by 130 pad.
const direction_button_spec direction_buttons_table[direction_button_count] = {
    {"NW", "nwest", 128, 0, 33, 31, 31},  {"N", "north", 1, 33, 33, 31, 31},   {"NE", "neast", 2, 66, 33, 31, 31},
    {"W", "west", 64, 0, 66, 31, 31},     {"Out", "out", 0, 33, 66, 31, 31},   {"E", "east", 4, 66, 66, 31, 31},
    {"SW", "swest", 32, 0, 99, 31, 31},   {"S", "south", 16, 33, 99, 31, 31},  {"SE", "seast", 8, 66, 99, 31, 31},
    {"Up", "up", 256, 49, 0, 48, 31},     {"Down", "down", 512, 0, 0, 48, 31},
};

void parse_fkey_button_tag(const char* tag, const char* data, fkey_button_tag& out) {
    out.action = button_tag_action::ignore;
    out.number = 0;
    out.label.clear();
    if (!tag || !tag[0] || !tag[1]) return;
    if (!data) data = "";
    out.number = clamped_atoi(tag + 2);
    if (out.number < 1 || out.number > 12) {
        out.action = button_tag_action::bogus;
        return;
    }
    // Numbers 9 to 12 are valid but have no button in the row of eight, so they are ignored
    // without a warning.
    if (out.number > fkey_button_tag::button_count) return;
    out.action = button_tag_action::apply;
    while (*data == '\n') data++;
    out.label.append_first_line(data);
    drop_trailing_returns(out.label);
}

bool read_fkey_button_tag(const char* tag, const char* data, fkey_button_tag& out) {
    parse_fkey_button_tag(tag, data, out);
    return tag_applies(out.action, out.number, "vask_fkey_manager");
}

namespace {

// Copies at most n characters of text, line feeds and tabs turned into blanks.
void copy_blanked(Buffer& out, const char* text, int n) {
    for (int i = 0; i < n && text[i]; i++) out.append_char(is_word_separator(text[i]) ? ' ' : text[i]);
}

}  // namespace

void fkey_label_lines(const glyph_metrics& font, const char* label, int w, Buffer& line1, Buffer& line2) {
    line1.clear();
    line2.clear();
    if (!label || !label[0]) return;
    const int length = static_cast<int>(strlen(label));
    const int n = font.max_char_count(label, w);
    int first_word = 0;
    while (label[first_word] && !is_word_separator(label[first_word])) first_word++;

    const char* rest;
    // When the first word fits, line1 breaks at the last separator at or before index n;
    // label[first_word] is such a separator, so brk is never before it. Trailing separators are
    // trimmed off line1.
    if (first_word <= n) {
        if (n >= length) {
            copy_blanked(line1, label, length);
            return;
        }
        int brk = 0;
        for (int i = n; i >= 0; i--)
            if (is_word_separator(label[i])) {
                brk = i;
                break;
            }
        int end = brk;
        while (end > 0 && is_word_separator(label[end - 1])) end--;
        copy_blanked(line1, label, end);
        rest = label + brk;
    } else {
        // A first word too wide for the button is cut at n characters and its remainder dropped:
        // line2 starts at the next word.
        copy_blanked(line1, label, n);
        rest = label + first_word;
    }

    rest = skip_word_separators(rest);
    if (!*rest) return;
    int m = font.max_char_count(rest, w);
    copy_blanked(line2, rest, m < 98 ? m : 98);
    if (m >= 2) {
        // The lowest blank within the last three fitted positions (never below index 1) ends
        // line2, dropping what follows it; with m 10, "abcdefg hi" becomes "abcdefg".
        int low = (m - 2 > 2 ? m - 2 : 2) - 1;
        for (int i = m - 1; i >= low; i--)
            if (i < line2.len && line2.data[i] == ' ') {
                line2.data[i] = 0;
                line2.len = i;
            }
    }
}

fkey_row_place fkey_row_layout(int x, int y, int h) {
    fkey_row_place p;
    // Each square is h - 5 on a side (at least 1), 3 pixels below the strip's top with 3 before
    // each; h 30 gives sides of 25 starting at x + 3, x + 31 and so on.
    p.side = h - 5 < 1 ? 1 : h - 5;
    p.y = y + 3;
    for (int i = 0; i < fkey_button_tag::button_count; i++) p.x[i] = x + 3 + i * (p.side + 3);
    return p;
}

int fkey_row_width(int h) { return 8 * h - 10; }
