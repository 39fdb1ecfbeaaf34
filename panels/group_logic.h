#pragma once

#include <string>

#include "draw/color.h"
#include "foundation/buffer.h"

class vask_bitmap;

// One member row of the group panel (and the compact view of the character
// status panel). The drawing members live with the panels' windows.
class hpbar_display_data {
public:
    hpbar_display_data() = default;
    hpbar_display_data(const hpbar_display_data&) = delete;
    hpbar_display_data& operator=(const hpbar_display_data&) = delete;

    int hp = 0, hp_max = 0, mana = 0, mana_max = 0, move = 0, move_max = 0;
    // 0 a member row, 1 a row marked with ".", 2 a row marked with "-".
    int kind = 0;
    Buffer name;
    hpbar_display_data* next = nullptr;

    void assign(const hpbar_display_data& other);
    bool same_as(const hpbar_display_data& other) const;

    void draw_hp_bars(vask_bitmap& bmp, int x, int y, int w, int h, int placement) const;
    static void draw_bar(vask_bitmap& bmp, vask_color fill, vask_color top, int value, int max, int x, int y, int w,
                         int h, int anchor, int inverted, int framed);
};

// One group line: six numbers and the name. Null for an empty or bad line;
// bad_offset (when not null) gets the number of the word that was not a
// number, else -1.
hpbar_display_data* parse_group_line(const char* line, int* bad_offset);
// The same into a record of the caller's; 0 (the record half written) for
// an empty or bad line.
int parse_group_line_into(const char* line, hpbar_display_data& m, int* bad_offset);

// The panel's debug log line for a bad number, by its offset in the line.
void log_bad_group_value(int offset);

// The member list of one "group" tag, owned.
class group_member_list {
public:
    // A group larger than this is cut: the server cannot make the panel
    // grow without bound.
    static constexpr int max_members = 64;

    group_member_list() = default;
    group_member_list(const group_member_list&) = delete;
    group_member_list& operator=(const group_member_list&) = delete;
    ~group_member_list();

    void clear();
    // Replaces the list from the tag data; the lines after a bad line are
    // ignored. Returns the number of members; log_bad (when not null) is
    // called with the offset of a bad number; changed (when not null) gets 1
    // when the list differs from the one before. The records are reused, so
    // a list of the same length or shorter allocates nothing.
    int parse(const char* text, void (*log_bad)(int offset), int* changed = nullptr);
    // parse as the panel takes a "group" tag: a bad number goes to the debug
    // log (level 2) with log_bad_group_value. The server sends the list
    // again whenever any bar moves: the very text of the last tag, read
    // whole, is not read again.
    int take_tag(const char* data, int* changed = nullptr);

    hpbar_display_data* first = nullptr;
    int size = 0;

private:
    void truncate(hpbar_display_data** link);

    // Records no longer in the list, kept for the next one.
    hpbar_display_data* spare = nullptr;
    // The text of the last tag when it was read to its end without a bad
    // line and the list is still what it made.
    std::string last_tag;
    bool last_tag_kept = false;
    bool stopped_at_bad_line = false;
};

// Heights of the two kinds of rows from the height h of the text "Abcdefg".
struct group_row_heights {
    int member = 1;
    int marked = 1;
    static group_row_heights from_text_height(int h);
};

int group_panel_height(const hpbar_display_data* first, const group_row_heights& rows);

// The room the main window's layout gives the panel in its left column, and
// whether the panel stands on the room's bottom (rather than hanging from
// its top).
struct group_panel_room {
    int x = 0, y = 0, w = 0, h = 0;
    int from_bottom = 0;
};
// Where the panel stands in its room: as tall as its rows need and no taller
// than the room (at least a pixel), so that however long the list, the
// panel shows its first rows inside the room.
struct group_panel_place {
    int x = 0, y = 0, w = 0, h = 0;
};
group_panel_place group_panel_in_room(const group_panel_room& room, int rows_h);

// The rows as the panel draws them: the separator line (when there is one)
// and each row's top and height, walked in order. The walk stops below
// max_y, so a long list costs only what fits.
struct group_row {
    const hpbar_display_data* member;
    int y;
    int h;
    int separator_y;  // -1 when no line precedes the row
};
template <typename F>
void for_each_group_row(const hpbar_display_data* first, const group_row_heights& rows, int max_y, F f) {
    int y = 1;
    int drawn = 0;
    bool separated = false;
    for (const hpbar_display_data* m = first; m && y < max_y; m = m->next) {
        int separator_y = -1;
        if (m->kind == 2 && !separated) {
            separated = true;
            if (drawn) {
                y += 1;
                separator_y = y;
            }
            y += 3;
        }
        int rh = m->kind ? rows.marked : rows.member;
        f(group_row{m, y, rh, separator_y});
        y += rh + 1;
        drawn++;
    }
}

// The member whose row holds the panel's y, or null.
const hpbar_display_data* group_member_at(const hpbar_display_data* first, const group_row_heights& rows, int y);

// Where one row puts its name and bars.
struct group_row_layout {
    int bar_w = 1;
    int name_x = 0;
    int name_y = 0;
    // Up to three bars: x, y, height, and whether it is framed.
    int bar_count = 0;
    struct bar {
        int x, y, h;
        int framed;
    } bars[3] = {};
    // The bars' order: hit points, then mana (member rows only), then movement.
    int has_mana = 0;
};
group_row_layout group_row_geometry(int kind, int x, int y, int w, int h, int placement, int group_setting,
                                    int name_w, int name_h);

extern const vask_color group_hp_fill, group_hp_top, group_mana_fill, group_mana_top, group_move_fill,
    group_move_top;
