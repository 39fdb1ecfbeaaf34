#pragma once

#include "draw/glyph_metrics.h"
#include "foundation/buffer.h"

// What the server's button tags and the button groups' geometry come to,
// without the toolkit: the hint column, the direction pad and the
// function-key row.

// A label line without the carriage returns a server may leave at its end.
void drop_trailing_returns(Buffer& b);

enum class button_tag_action {
    apply,   // set up (or empty) the button
    bogus,   // log the bad number and ignore the tag
    ignore,  // ignore silently
};

// The "b" + number tag: the label is the data's first line, the command all
// of the data after the first line feed (empty when there is none).
struct hint_button_tag {
    static constexpr int button_count = 12;

    button_tag_action action = button_tag_action::ignore;
    int number = 0;
    Buffer label;
    const char* command = "";

    // An applied tag with a command sets its button up, enabled and lit;
    // one without empties it.
    bool enables() const { return command[0] != 0; }
};
void parse_hint_button_tag(const char* tag, const char* data, hint_button_tag& out);
// parse_hint_button_tag as the column takes the tag: true when it applies;
// a bogus number's warning goes to the debug log (level 2).
bool read_hint_button_tag(const char* tag, const char* data, hint_button_tag& out);

// The column of hint buttons: runs of enabled buttons at a 33-pixel pitch,
// each run 16 pixels below the one before.
struct hint_button_place {
    static constexpr int width = 97;
    static constexpr int height = 26;
    static constexpr int pitch = 33;
    static constexpr int run_gap = 16;

    bool shown = false;
    int x = 0;
    int y = 0;
};
void hint_column_layout(const bool enabled[hint_button_tag::button_count], int x, int y,
                        hint_button_place out[hint_button_tag::button_count]);
// The column's height with every button lit, in one run: the most the
// server can make it need.
int hint_column_full_height();

// The eleven pad buttons: label, command, exit bit (0 for "Out") and place
// relative to the pad's top left corner.
struct direction_button_spec {
    const char* label;
    const char* command;
    int exit_bit;
    int x;
    int y;
    int w;
    int h;
};
constexpr int direction_button_count = 11;
constexpr int direction_pad_width = 97;
constexpr int direction_pad_height = 130;
extern const direction_button_spec direction_buttons_table[direction_button_count];

// The "bf" + number tag: the label is the first line after any leading line
// feeds.
struct fkey_button_tag {
    static constexpr int button_count = 8;

    button_tag_action action = button_tag_action::ignore;
    int number = 0;
    Buffer label;

    // An applied tag with a label sets its button up, enabled; one without
    // empties it.
    bool enables() const { return label.length() > 0; }
};
void parse_fkey_button_tag(const char* tag, const char* data, fkey_button_tag& out);
// parse_fkey_button_tag as the row takes the tag: true when it applies; a
// bogus number's warning goes to the debug log (level 2).
bool read_fkey_button_tag(const char* tag, const char* data, fkey_button_tag& out);

// Splits a function-key label into the two lines shown on a button w pixels
// wide, measured with the large button font's glyphs.
void fkey_label_lines(const glyph_metrics& font, const char* label, int w, Buffer& line1, Buffer& line2);

// The row of square function-key buttons in a strip at (x, y) of height h.
struct fkey_row_place {
    int side = 1;
    int x[fkey_button_tag::button_count] = {};
    int y = 0;
};
fkey_row_place fkey_row_layout(int x, int y, int h);
int fkey_row_width(int h);
