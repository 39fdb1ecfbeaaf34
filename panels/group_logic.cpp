/*
 * Reads the server's group tag, which holds one line per member with six numbers and a name, into
 * a singly linked list of hpbar_display_data records, and works out how the panel lays those
 * records out. group_member_list::parse reads the text line by line and rewrites the record
 * already at each position only when it differs. It takes new records from the spare chain before
 * it allocates, and truncate parks the leftover records back on that chain. take_tag skips the
 * whole read when the text matches the last text that was read cleanly. The row-height,
 * panel-height, hit-test and row-geometry functions all follow the vertical walk of
 * for_each_group_row.
 */
#include "panels/group_logic.h"

#include <algorithm>
#include <cstring>

#include "foundation/debug_log.h"
#include "foundation/words.h"

// The six numbers go into a local array and reach m only once all six have read, so a line that
// fails leaves m as it was; bad_offset gets the index (0 to 5) of the word that failed.
int parse_group_line_into(const char* line, hpbar_display_data& m, int* bad_offset) {
    if (bad_offset) *bad_offset = -1;
    // An empty line returns 0 but leaves bad_offset at -1, which parse takes as the list's end
    // rather than as a bad line.
    if (!line || !line[0] || line[0] == '\n') return 0;
    int values[6];
    const char* word = skip_blanks(line);
    for (int i = 0; i < 6; i++) {
        // A number on the next line belongs to the next member.
        if (!word || *word == '\n' || !is_int(word, &values[i])) {
            if (bad_offset) *bad_offset = i;
            return 0;
        }
        word = next_arg_eol(word);
    }
    m.hp = values[0];
    m.hp_max = values[1];
    m.mana = values[2];
    m.mana_max = values[3];
    m.move = values[4];
    m.move_max = values[5];
    m.kind = 0;
    m.name.clear();
    const char* rest = word ? word : "";
    // A leading '-' gives kind 2 and a '.' gives kind 1; one trailing '-' or '.' is dropped from
    // the name whichever mark opened it, so "-Bob-" and "-Bob." both give "Bob".
    if (*rest == '-' || *rest == '.') {
        m.kind = *rest == '-' ? 2 : 1;
        rest++;
        size_t n = strcspn(rest, "\r\n");
        if (n > 0 && (rest[n - 1] == '-' || rest[n - 1] == '.')) n--;
        for (size_t i = 0; i < n; i++) m.name.append_char(rest[i]);
    } else {
        m.name.append_first_line(rest);
    }
    while (m.name.len > 0 && m.name.data[m.name.len - 1] == '\r') m.name.data[--m.name.len] = 0;
    return 1;
}

// Reads into a stack record first, so a bad line allocates nothing; the returned record was made
// with new and belongs to the caller.
hpbar_display_data* parse_group_line(const char* line, int* bad_offset) {
    hpbar_display_data parsed;
    if (!parse_group_line_into(line, parsed, bad_offset)) return nullptr;
    auto* m = new hpbar_display_data;
    m->assign(parsed);
    return m;
}

// Copies every drawn value and the name text but not next, so a record keeps its place in its
// list.
void hpbar_display_data::assign(const hpbar_display_data& o) {
    hp = o.hp;
    hp_max = o.hp_max;
    mana = o.mana;
    mana_max = o.mana_max;
    move = o.move;
    move_max = o.move_max;
    kind = o.kind;
    name.clear();
    name.append(o.name.text());
}

bool hpbar_display_data::same_as(const hpbar_display_data& o) const {
    return hp == o.hp && hp_max == o.hp_max && mana == o.mana && mana_max == o.mana_max && move == o.move &&
           move_max == o.move_max && kind == o.kind && strcmp(name.text(), o.name.text()) == 0;
}

// clear moves each listed record onto spare, so deleting the spare chain frees every record once.
group_member_list::~group_member_list() {
    clear();
    while (spare) {
        hpbar_display_data* next = spare->next;
        delete spare;
        spare = next;
    }
}

// Dropping last_tag_kept makes the next take_tag of the same text read it again instead of
// skipping it against an empty list.
void group_member_list::clear() {
    last_tag_kept = false;
    truncate(&first);
}

void group_member_list::truncate(hpbar_display_data** link) {
    // The records beyond the end wait for the next list rather than being
    // freed: the server sends the whole list whenever a bar moves.
    while (*link) {
        hpbar_display_data* m = *link;
        *link = m->next;
        m->next = spare;
        spare = m;
        size--;
    }
}

// link always points at the slot for the next member: the record already there is reused, or a
// record is hooked in. Example: an old list of 3 and a text with the same first 2 lines adds and
// rewrites nothing, truncate parks the third, and the size change from 3 to 2 sets changed.
int group_member_list::parse(const char* text, void (*log_bad)(int offset), int* changed) {
    last_tag_kept = false;
    stopped_at_bad_line = false;
    const int old_size = size;
    int differs = 0;
    hpbar_display_data parsed;
    hpbar_display_data** link = &first;
    int count = 0;
    const char* line = text;
    // Lines past max_members are ignored and do not count as bad.
    while (line && *line && count < max_members) {
        int bad = -1;
        if (!parse_group_line_into(line, parsed, &bad)) {
            // bad stays -1 for an empty line, which ends the list quietly; only a failed number
            // marks the read as stopped early.
            if (bad >= 0) stopped_at_bad_line = true;
            if (bad >= 0 && log_bad) log_bad(bad);
            break;
        }
        hpbar_display_data* m = *link;
        if (!m) {
            if (spare) {
                m = spare;
                spare = m->next;
            } else {
                m = new hpbar_display_data;
            }
            // A record taken from spare still links to the rest of that chain, so its next is
            // cleared before it becomes the list's tail.
            m->next = nullptr;
            *link = m;
            size++;
            differs = 1;
        }
        if (!m->same_as(parsed)) {
            m->assign(parsed);
            differs = 1;
        }
        link = &m->next;
        count++;
        // A line with no newline is the last one.
        const char* lf = strchr(line, '\n');
        line = lf ? lf + 1 : nullptr;
    }
    // Cuts everything past the last line that was read, including the whole old list when the
    // first line fails.
    truncate(link);
    if (size != old_size) differs = 1;
    if (changed) *changed = differs;
    return size;
}

void log_bad_group_value(int offset) {
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("vask_group_display::parse_update_line() - bad value at offset %d.\n", offset);
}

// Null data is read as empty text, which empties the list.
int group_member_list::take_tag(const char* data, int* changed) {
    if (!data) data = "";
    // The skip is sound only while the list is still what that text made: parse and clear both
    // drop last_tag_kept.
    if (last_tag_kept && last_tag == data) {
        if (changed) *changed = 0;
        return size;
    }
    const int n = parse(data, log_bad_group_value, changed);
    // Text that stopped at a bad line is not remembered, so each repeat of it is read and logged
    // again.
    if (!stopped_at_bad_line) {
        last_tag.assign(data);
        last_tag_kept = true;
    }
    return n;
}

// Example: text height 14 gives member rows 22 pixels tall and marked rows 12; both are kept at
// least 1.
group_row_heights group_row_heights::from_text_height(int h) {
    group_row_heights r;
    r.member = std::max(2 * h - 6, 1);
    r.marked = std::max(h - 2, 1);
    return r;
}

// Each row adds its height plus a one-pixel gap; the 7 instead of 1 when any row has a nonzero
// kind leaves room for the separator. Example: two member rows of 22 give 2 + 44 + 1 = 47. The sum
// is taken in long long and capped at 2^20.
int group_panel_height(const hpbar_display_data* first, const group_row_heights& rows) {
    long long m = 0, k = 0;
    for (const hpbar_display_data* p = first; p; p = p->next) (p->kind ? k : m)++;
    long long h = m + k + m * rows.member + k * rows.marked + (k > 0 ? 7 : 1);
    return static_cast<int>(std::min<long long>(h, 1 << 20));
}

group_panel_place group_panel_in_room(const group_panel_room& room, int rows_h) {
    const int h = std::max(1, std::min(rows_h, room.h));
    return {room.x, room.from_bottom ? room.y + room.h - h : room.y, std::max(1, room.w), h};
}

// The walk stops once a row would start below y; a y in a gap or the separator line between rows
// gives null.
const hpbar_display_data* group_member_at(const hpbar_display_data* first, const group_row_heights& rows, int y) {
    const hpbar_display_data* found = nullptr;
    for_each_group_row(first, rows, y + 1, [&](const group_row& r) {
        if (y >= r.y && y < r.y + r.h) found = r.member;
    });
    return found;
}

// Bar width for w = 163 is 160*7/16 - 3 = 67 when G is 1, else 160/3 - 3 = 50. Marked rows get two
// stacked bars of height (h-3)/2. Member rows with G at 1 get three stacked bars of height
// (h-4)/3. Other member rows get three framed bars side by side, each q = h/4 tall and ending near
// the row's foot: for h = 22, q = 5 and the bars start at y + 15.
group_row_layout group_row_geometry(int kind, int x, int y, int w, int h, int placement, int G, int tw, int th) {
    group_row_layout l;
    int bw = G == 1 ? (w - 3) * 7 / 16 - 3 : (w - 3) / 3 - 3;
    bw = std::max(bw, 1);
    l.bar_w = bw;
    const bool marked = kind != 0;
    if (placement == 1) {
        if (marked) {
            l.name_x = bw + 6;
            l.name_y = std::max(y + (h - th) / 2, 1);
        } else if (G == 1) {
            l.name_x = bw + 6;
            l.name_y = std::max(y + (h - th) / 2 + 1, 1);
        } else {
            l.name_x = 3;
            l.name_y = y;
        }
    } else if (G == 1) {
        l.name_x = bw + 6;
        l.name_y = std::max(y + (h - th) / 2 + 1, 1);
    } else {
        l.name_x = w - tw;
        if (marked) {
            l.name_x = std::max(l.name_x, bw + 6);
            l.name_y = std::max(y + (h - th) / 2, 1);
        } else {
            l.name_y = y;
        }
    }
    const int bx = x + 3;
    if (marked) {
        int bh = std::max((h - 3) / 2, 1);
        int y1 = std::max(y + 1, 1);
        l.bar_count = 2;
        l.bars[0] = {bx, y1, bh, 0};
        l.bars[1] = {bx, y1 + bh + 1, bh, 0};
    } else if (G == 1) {
        int bh = std::max((h - 4) / 3, 1);
        int y1 = std::max(y + 2, 1);
        l.bar_count = 3;
        l.has_mana = 1;
        for (int i = 0; i < 3; i++) l.bars[i] = {bx, y1 + i * (bh + 1), bh, 0};
    } else {
        int q = std::max(h / 4, 1);
        int y1 = std::max(y + h - 3 * q / 2, 1);
        l.bar_count = 3;
        l.has_mana = 1;
        for (int i = 0; i < 3; i++) l.bars[i] = {bx + i * (bw + 3), y1, q, 1};
    }
    return l;
}

// Each bar has a body colour and a brighter colour for its top.
const vask_color group_hp_fill{160, 0, 0}, group_hp_top{255, 64, 128}, group_mana_fill{0, 64, 160},
    group_mana_top{64, 128, 255}, group_move_fill{192, 192, 0}, group_move_top{255, 255, 128};
