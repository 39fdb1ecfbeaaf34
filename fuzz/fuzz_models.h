/*
 * Gives each client surface a model that hands server data to its real logic, then aborts on any
 * state that breaks the logic's invariants. Layout and paint arithmetic runs with sizes chosen by
 * one byte through fuzz_panel_sizes and widths measured with a fixed font. The channel and popup
 * models also keep their own record of what exists and check the logic's lists against it after
 * each step. Most entry methods end by calling their model's paint, layout, check or show step, so
 * every tag is followed by the checks a redraw would see.
 */
#pragma once

// The toolkit-free halves of the panels, the automap, the popups and the
// channel window put together the way their windows use them: each model
// takes the tag data through the real parser and then runs the arithmetic a
// paint or a mouse move would run on the result, with a made-up font. The
// panel, map, popup and channel targets drive these directly; the
// whole-stream targets reach them through the main window's seams
// (fuzz_core_seams.h). Every model checks what must hold whatever the server
// sent and aborts otherwise.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "automap/automap_model.h"
#include "automap/automap_rules.h"
#include "config/brindle_config.h"
#include "config/character_config.h"
#include "draw/glyph_metrics.h"
#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "panels/button_logic.h"
#include "panels/group_logic.h"
#include "panels/status_bar_logic.h"
#include "panels/status_display_logic.h"
#include "text/channel_list.h"
#include "text/popup_records.h"

// Only the name is needed, since find_display returns it as a pointer type.
class vask_ansi_display;

// Stays active in every build, unlike assert: it prints file, line and the condition text, then
// aborts so the fuzzer records a crash. The do/while(0) makes it a single statement after an
// unbraced if.
#define FUZZ_CHECK(condition)                                                                            \
    do {                                                                                                 \
        if (!(condition)) {                                                                              \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            abort();                                                                                     \
        }                                                                                                \
    } while (0)

// A font of fixed-width glyphs (narrower for blanks and punctuation), so that
// label splitting and text placement see realistic widths.
inline const glyph_metrics& fuzz_font() {
    // Built once on first use: blank, period and comma are 3 wide, capitals 8, every other
    // printable ASCII character 6, all 13 high.
    static glyph_metrics font = [] {
        glyph_metrics g;
        for (int c = 32; c < 127; c++) g.set(c, c == ' ' || c == '.' || c == ',' ? 3 : c >= 'A' && c <= 'Z' ? 8 : 6, 13);
        return g;
    }();
    return font;
}

// Only the width is returned; the height text_size also reports is dropped.
inline int fuzz_text_width(const char* text) {
    int w = 0, h = 0;
    fuzz_font().text_size(text, &w, &h);
    return w;
}

// The panel sizes one input uses, picked by one byte.
struct fuzz_panel_sizes {
    int W = 300;
    int H = 60;
    int text_h = 13;

    // pick is read as three digits: pick % 7 picks the width, (pick / 7) % 7 the height, (pick /
    // 49) % 5 times 7 the text height. For pick 60: width index 4 gives 2000, height index 1 gives
    // 0, text_h is 7. The tables include 0, 1 and tiny sizes so degenerate layouts are reached.
    explicit fuzz_panel_sizes(unsigned char pick = 0) {
        static const int widths[] = {300, 0, 1, 97, 2000, 131, 9};
        static const int heights[] = {60, 0, 1, 22, 700, 13, 5};
        W = widths[pick % 7];
        H = heights[(pick / 7) % 7];
        text_h = (pick / 49) % 5 * 7;
    }
};

// The status bar and its sky bar.
struct fuzz_status_bar_model {
    fuzz_panel_sizes sizes;
    status_bar_values values;
    ping_ring pings;
    sky_star stars[sky_star_count];

    // The stars are made once per model, so every paint places the same set.
    fuzz_status_bar_model() { make_sky_stars(stars); }

    void take_tag(status_bar_tag tag, const char* data) {
        const int minute_before = values.sky.minute;
        status_bar_change c = values.take_tag(tag, data);
        // A clock change must always come with a sky change.
        FUZZ_CHECK(!c.clock || c.sky);
        // The tag is parsed again on its own to confirm the refusal came from the parser.
        if (tag == status_bar_tag::sky_state && !c.sky) {
            // A dropped tag says why and changes nothing.
            sky_state s;
            parse_sky_state(data, s);
            FUZZ_CHECK(!s.ok && s.error);
            FUZZ_CHECK(values.sky.minute == minute_before);
        }
        // 1439 is 23:59, the last minute of a day.
        FUZZ_CHECK(values.sky.minute >= 0 && values.sky.minute <= 1439);
        // The stored length must match the text up to its first NUL, so no embedded NUL is kept.
        FUZZ_CHECK(static_cast<int>(strlen(values.clock_text.text())) == values.clock_text.length());
        FUZZ_CHECK(!strchr(values.clock_text.text(), '\n'));
        for (int f : values.icon_flags) FUZZ_CHECK(f == 0 || f == 1);
        // Every flag combination the tags can leave must have tooltip text.
        FUZZ_CHECK(sky_tooltip(values.sky.open_sky, values.sky.sky_visible, values.sky.overcast));
        paint();
    }

    void record_ping_time(int ms) {
        // The running average must stay within 0 and the ring's maximum whatever times are
        // recorded.
        int average = pings.record(ms);
        FUZZ_CHECK(average >= 0 && average <= ping_ring::max_ms);
        char text[32];
        // Formats the average as a bar label would; the text itself is not used.
        snprintf(text, sizeof text, "%5d ms", average);
    }

    void reset() {
        pings.reset();
        values.reset();
    }

    void paint() {
        status_bar_geometry g = status_bar_layout(sizes.W, sizes.H, 16, fuzz_text_width("00000 ms"), sizes.text_h,
                                                  fuzz_text_width("00:00 pm"));
        FUZZ_CHECK(g.clock_x >= status_bar_geometry::min_clock_x);
        int w = fuzz_text_width(values.clock_text.text());
        (void)(g.clock_right - w);
        // Probes cover negative, zero, each zone's left edge, the far edge and a huge x; x & 1 and
        // x & 2 vary the two flag arguments with the probe.
        for (int x : {-1, 0, 5, 40, 99, g.ping_x, g.clock_x, g.lock_x, g.width - 1, g.width, 1 << 30}) {
            int icon = -1;
            status_bar_zone z = status_bar_hit(g, x, x & 1, x & 2, &icon);
            if (z == status_bar_zone::icon) FUZZ_CHECK(icon >= 0 && icon < status_icon_count);
        }
        if (!values.sky.sky_visible) return;
        // Clamped to at least 1 so the sky functions get a positive size even when the layout
        // gives the sky no room.
        const int SW = g.sky_w < 1 ? 1 : g.sky_w, SH = g.sky_h < 1 ? 1 : g.sky_h;
        sky_picture p = sky_at(values.sky.minute, values.sky.open_sky, values.sky.overcast, SW, SH);
        for (const sky_star& s : stars) {
            int x, y;
            vask_color c;
            // Only the horizontal range of a drawn star is checked.
            if (sky_star_pixel(s, p, SW, SH, &x, &y, &c)) FUZZ_CHECK(x >= 0 && x < SW);
        }
    }
};

// The character status panel.
struct fuzz_status_display_model {
    fuzz_panel_sizes sizes;
    status_values values;
    int show_enemy = 1, show_exp = 1, show_hpbar = 1;
    status_display_geometry geometry;

    // What every tag leaves: the experience list sorted, largest first.
    void check_values() const {
        for (int i = 1; i < status_values::exp_count; i++)
            FUZZ_CHECK(values.exp_values[i - 1] >= values.exp_values[i]);
    }

    void take_tag(status_display_tag tag, const char* data) {
        status_tag_result r = values.take_tag(tag, data);
        // The changed flag must be a plain 0 or 1.
        FUZZ_CHECK(r.changed == 0 || r.changed == 1);
        check_values();
        FUZZ_CHECK(static_cast<int>(strlen(values.enemy_name.text())) == values.enemy_name.length());
        paint();
    }

    void paint() {
        // The lambda measures text with the fixed font, so label fitting sees realistic widths.
        status_display_layout(geometry, sizes.W, sizes.H, sizes.text_h, show_hpbar, show_exp, show_enemy,
                              [](const char* t) { return fuzz_text_width(t); });
        const status_display_geometry& g = geometry;
        // At level 3 no value text is drawn, which is why the text calls below need a level under
        // 3.
        FUZZ_CHECK(g.text_level >= 0 && g.text_level <= 3);
        const int bw = g.bar_width;
        const int value[3] = {values.hp, values.mana, values.move};
        const int max[3] = {values.hp_max, values.mana_max, values.move_max};
        Buffer text;
        for (int i = 0; i < 3; i++) {
            int fill = bar_fill(value[i], max[i], bw);
            // Fill stays within 0 and bw; when bw is below 1 it must be 0.
            FUZZ_CHECK(fill >= 0 && (bw < 1 ? fill == 0 : fill <= bw));
            if (g.text_level < 3) {
                status_hp_text(g.text_level, i, value[i], max[i], text);
                FUZZ_CHECK(static_cast<int>(strlen(text.text())) == text.length());
            }
            int marks = 0;
            for_each_bar_mark(value[i], max[i], bw, [&](const bar_mark& m) {
                FUZZ_CHECK(m.x >= 0 && m.x <= bw);
                marks++;
            });
            // Marks are at least two pixels apart in effect: bw = 10 allows at most 6.
            FUZZ_CHECK(marks <= bw / 2 + 1);
        }
        if (g.text_level < 3) status_exp_text(g.text_level, values.exp_values[0], text);
        // Enemy fill is capped at bw, or 0 when the bar width is negative.
        FUZZ_CHECK(bar_fill(values.enemy_percent, 100, bw) <= (bw < 0 ? 0 : bw));
        // Stops at the first zero entry, since the sorted list holds its values first.
        for (int i = 0; i < status_values::exp_count && values.exp_values[i] != 0; i++) {
            int fill = bar_fill(values.exp_values[i], status_values::exp_full, bw);
            FUZZ_CHECK(fill >= 0);
            exp_layer_fill(i);
            exp_layer_edge(i);
        }
        // Hit tests run at each edge and just outside it, and every result must have a tooltip
        // lookup.
        for (int x : {-1, 0, g.hp_x, g.exp_x, sizes.W / 2, sizes.W})
            for (int y : {-1, 0, g.bar_y, g.top_y, sizes.H})
                status_display_tooltip(status_display_hit(g, show_hpbar, show_enemy, show_exp, x, y));
    }
};

// The group panel: its member list, height, rows and each row's layout.
struct fuzz_group_model {
    fuzz_panel_sizes sizes;
    group_member_list members;
    int placement = 0;
    int group_setting = 1;

    int update(const char* data) {
        int n = members.take_tag(data);
        // The returned count must equal the list's size and stay within the member limit.
        FUZZ_CHECK(n == members.size && n >= 0 && n <= group_member_list::max_members);
        int counted = 0;
        for (const hpbar_display_data* m = members.first; m; m = m->next) {
            FUZZ_CHECK(m->kind >= 0 && m->kind <= 2);
            FUZZ_CHECK(!strchr(m->name.text(), '\n'));
            FUZZ_CHECK(static_cast<int>(strlen(m->name.text())) == m->name.length());
            counted++;
        }
        // The linked list must hold exactly as many members as were reported.
        FUZZ_CHECK(counted == n);
        paint();
        return n;
    }

    void paint() {
        group_row_heights rows = group_row_heights::from_text_height(sizes.text_h);
        const int height = group_panel_height(members.first, rows);
        // Even an empty group gets a panel at least one pixel high.
        FUZZ_CHECK(height >= 1);
        int drawn = 0, last_y = 0;
        for_each_group_row(members.first, rows, sizes.H, [&](const group_row& r) {
            // Rows must come in top-to-bottom order and each be at least one pixel high.
            FUZZ_CHECK(r.y >= last_y && r.h >= 1);
            last_y = r.y;
            drawn++;
            int tw = fuzz_text_width(r.member->name.text());
            group_row_layout l =
                group_row_geometry(r.member->kind, 1, r.y, sizes.W - 2, r.h, placement, group_setting, tw, sizes.text_h);
            // bar_count at most 3 keeps the loop below inside the three value pairs.
            FUZZ_CHECK(l.bar_count >= 0 && l.bar_count <= 3 && l.bar_w >= 1);
            const int values[3][2] = {{r.member->hp, r.member->hp_max},
                                      {r.member->mana, r.member->mana_max},
                                      {r.member->move, r.member->move_max}};
            for (int i = 0; i < l.bar_count; i++) {
                int fill = bar_fill(values[i][0], values[i][1], l.bar_w);
                FUZZ_CHECK(fill >= 0 && fill <= l.bar_w);
            }
        });
        FUZZ_CHECK(drawn <= members.size);
        // Probes include the full panel height, which may lie below the last row; any member found
        // must have a name.
        for (int y : {-1, 0, 1, 20, sizes.H / 2, sizes.H, height})
            if (const hpbar_display_data* m = group_member_at(members.first, rows, y)) FUZZ_CHECK(m->name.text());
    }

    void reset() { members.clear(); }
};

// The hint button column: which buttons the tags leave enabled (the
// buttons' windows) and where the column puts them.
struct fuzz_hint_model {
    // Indexed by button number minus one.
    bool enabled[hint_button_tag::button_count] = {};

    void setup_button(const char* tag, const char* data) {
        hint_button_tag t;
        // A tag that does not read as a hint button is ignored.
        if (!read_hint_button_tag(tag, data, t)) return;
        FUZZ_CHECK(t.number >= 1 && t.number <= hint_button_tag::button_count);
        FUZZ_CHECK(!strchr(t.label.text(), '\n'));
        FUZZ_CHECK(t.command);
        enabled[t.number - 1] = t.enables();
        layout();
    }

    void layout() {
        hint_button_place places[hint_button_tag::button_count];
        hint_column_layout(enabled, 0, 0, places);
        // The column must show exactly the enabled buttons.
        for (int i = 0; i < hint_button_tag::button_count; i++) FUZZ_CHECK(places[i].shown == enabled[i]);
    }

    void clear() {
        for (bool& e : enabled) e = false;
        layout();
    }

    void enable_disconnected_buttons() {
        // Turns on the first and last button only, leaving the others as they were.
        enabled[0] = enabled[hint_button_tag::button_count - 1] = true;
        layout();
    }
};

// The function-key row: each label split into the two lines of its button.
struct fuzz_fkey_model {
    fuzz_panel_sizes sizes;

    void setup_button(const char* tag, const char* data) {
        fkey_button_tag t;
        if (!read_fkey_button_tag(tag, data, t)) return;
        FUZZ_CHECK(t.number >= 1 && t.number <= fkey_button_tag::button_count);
        FUZZ_CHECK(!strchr(t.label.text(), '\n'));
        fkey_row_place row = fkey_row_layout(0, 0, sizes.H);
        // The row keeps a side of at least 1 even for a panel height of 0.
        FUZZ_CHECK(row.side >= 1);
        // Widths from 0 to 500 reach both a label too wide for one line and one that fits whole.
        for (int w : {row.side, 0, 1, 41, 500}) {
            Buffer line1, line2;
            fkey_label_lines(fuzz_font(), t.label.text(), w, line1, line2);
            // Splitting may drop characters but never adds any to either line.
            FUZZ_CHECK(line1.length() <= t.label.length() && line2.length() <= t.label.length());
            FUZZ_CHECK(!strchr(line1.text(), '\n') && !strchr(line2.text(), '\n'));
            FUZZ_CHECK(static_cast<int>(strlen(line2.text())) == line2.length());
        }
    }
};

// The automap: the model with a sink that counts, plus what a redraw reads
// from the grid and what a repaint and the mouse compute.
struct fuzz_automap_model : vask_automap_model_sink {
    // The model reports to this object, so its redraw, repaint and bump calls land in the
    // overrides below.
    vask_automap_model model{this, 11};
    int redraws = 0;
    int repaints = 0;
    int bumps = 0;
    Buffer area_name;
    int combat = 0;

    void redraw() override {
        redraws++;
        for (int x = 0; x < vask_automap_model::grid_size; x++)
            for (int y = 0; y < vask_automap_model::grid_size; y++) {
                vask_color shadow, base, hilite;
                automap_terrain_color(shadow, base, hilite, model.cell(x, y, vask_automap_model::field_terrain));
                // Every field before field_link must lie in 0..63.
                for (int f = 0; f < vask_automap_model::field_link; f++) {
                    int v = model.cell(x, y, f);
                    FUZZ_CHECK(v >= 0 && v < 64);
                }
                int link = model.cell(x, y, vask_automap_model::field_link);
                // The link field packs two values, each below 64, in its low 16 bits and above
                // them: 0x30005 holds 5 and 3.
                FUZZ_CHECK((link & 0xffff) < 64 && (link >> 16) < 64 && link >= 0);
            }
        const int c = model.cell_size;
        FUZZ_CHECK(automap_speckle_count(c) >= 0);
    }
    void repaint() override {
        repaints++;
        automap_exit_arrow arrows[10];
        automap_exit_arrows(model.view_size, arrows);
        for (const automap_exit_arrow& a : arrows) {
            vask_point points[7];
            automap_arrow_points(a.direction, a.size, points);
            automap_arrow_state_colors(model.hovered_sector == a.sector, (model.exit_mask & a.bit) != 0);
        }
        // The queue must stay within its cap after any repaint.
        FUZZ_CHECK(model.queued_count() <= vask_automap_model::queue_cap);
    }
    void play_wall_bump() override { bumps++; }

    void check() const {
        FUZZ_CHECK(model.queued_count() <= vask_automap_model::queue_cap);
        for (int i = 0; i < model.queued_count(); i++)
            FUZZ_CHECK(static_cast<int>(model.queued_text(i).size()) <= vask_automap_model::queued_text_max);
        FUZZ_CHECK(model.speed_up >= 0);
        FUZZ_CHECK(model.cell_size >= vask_automap_model::min_cell_size &&
                   model.cell_size <= vask_automap_model::max_cell_size);
        // The slide stays within two cells either way: cell size 11 allows -22 to 22.
        const int room = 2 * model.cell_size;
        FUZZ_CHECK(model.slide_x >= -room && model.slide_x <= room && model.slide_y >= -room && model.slide_y <= room);
    }

    // The animation timer: ticks until the model is idle or the budget ends.
    void run_animation(int ticks) {
        // Stops as soon as the model is idle, so a large budget costs nothing once the animation
        // ends.
        for (int i = 0; i < ticks && model.animating; i++) {
            model.periodic_update();
            check();
        }
    }

    void mouse(int kind, int x, int y, int playing) {
        bool repaint_needed = false;
        const char* word = model.mouse_event(kind, x, y, playing, &repaint_needed);
        // A word comes back only for a left press while playing.
        if (word) FUZZ_CHECK(playing && kind == vask_automap_model::mouse_left_down);
        const int s = model.calc_mouseover_sector(x, y);
        // Every point, even far outside the view, maps to a sector from 0 to 10.
        FUZZ_CHECK(s >= 0 && s <= 10);
    }
};

// The channel window's list driven as the window drives it; the tabs and
// views are left out, the bytes each channel received are counted.
struct fuzz_channel_model {
    channel_list list;
    fuzz_panel_sizes sizes;
    // Total bytes routed to channels, counted once per receiving channel.
    long long routed = 0;

    void set_divert_channel(const char* name) {
        // The callback runs resize whenever the list asks for one; the returned entry must be the
        // divert channel and be in the list.
        vask_channel_entry* e = list.set_divert(name, [this](vask_channel_entry*, int) { resize(); });
        FUZZ_CHECK(e == list.divert_channel && (!e || contains(e)));
        check();
    }

    void clear_divert_channel() { list.clear_divert(); }

    void display_socket_data(const char* text, int n) {
        (void)text;
        channel_route r = list.route_text();
        // A second target only ever comes with a first.
        FUZZ_CHECK(!r.second || r.first);
        for (vask_channel_entry* e : {r.first, r.second})
            if (e) {
                FUZZ_CHECK(contains(e));
                // Text goes only to the current channel or to one marked to notify.
                FUZZ_CHECK(e == list.current_channel || e->notify);
                routed += n;
            }
    }

    void show_handler() {
        list.fix_current();
        list.update_active_flags();
        check();
    }

    void resize() {
        int tw = fuzz_text_width("123456789012345678");
        // Only channels on the current page count toward the tab layout.
        int n = list.count_on_page(list.current_page);
        channel_window_layout l = compute_channel_layout(0, 0, sizes.W, sizes.H, tw, sizes.text_h, n);
        // The tab step must be at least 3 even for zero-sized panels.
        FUZZ_CHECK(l.tab_width >= 1 && l.tab_height >= 1 && l.tab_step >= 3);
        show_handler();
    }

    void click_tab(int i) {
        // nth may return null past the end; the list receives it as is.
        list.click_tab(nth(i));
        show_handler();
    }

    void click_paging(int i) {
        list.click_paging(nth(i));
        resize();
    }

    void page_flip() {
        int state = list.page_flip();
        // page_flip must return the page it switched to.
        FUZZ_CHECK(state == list.current_page);
        resize();
    }

    void switch_tab(const char* name) {
        list.switch_to(name);
        show_handler();
    }

    void clear() {
        // take_all detaches every entry; this model then owns and deletes them before the empty
        // list is checked.
        vask_channel_entry* e = list.take_all();
        while (e) {
            vask_channel_entry* next = e->next;
            delete e;
            e = next;
        }
        show_handler();
    }

    vask_channel_entry* nth(int i) {
        vask_channel_entry* e = list.channel_list_head;
        // Walks i links from the head; a negative i returns the head, and running off the end
        // returns null.
        for (; e && i > 0; i--) e = e->next;
        return e;
    }

    bool contains(const vask_channel_entry* p) const {
        for (vask_channel_entry* e = list.channel_list_head; e; e = e->next)
            if (e == p) return true;
        return false;
    }

    void check() const {
        int n = 0, active = 0;
        const vask_channel_entry* previous = nullptr;
        for (vask_channel_entry* e = list.channel_list_head; e; e = e->next, n++) {
            // Each name must be NUL-terminated inside its array.
            FUZZ_CHECK(strnlen(e->name, sizeof e->name) < sizeof e->name);
            // Sorted and unique: find_channel must find every tab by its name.
            if (previous) FUZZ_CHECK(strcmp(previous->name, e->name) < 0);
            FUZZ_CHECK(list.find_channel(e->name) == e);
            FUZZ_CHECK(e->page == 0 || e->page == 1);
            active += e->active;
            previous = e;
        }
        FUZZ_CHECK(n <= channel_list::max_channels);
        // At most one channel may be active.
        FUZZ_CHECK(active <= 1);
        for (const vask_channel_entry* p :
             {list.current_channel, list.divert_channel, list.all_channel, list.other_page_channel})
            FUZZ_CHECK(!p || contains(p));
        // When the current page has any channel, the current channel must be on that page.
        if (list.first_on_page(list.current_page))
            FUZZ_CHECK(list.current_channel && list.current_channel->page == list.current_page);
    }

    // Frees every entry the list still holds.
    ~fuzz_channel_model() { clear(); }
};

// The popup manager's bookkeeping: the records, the Popups menu entries and
// the placements kept in the current character's settings. Buttons and
// views are tokens; a popup's window exists or not (a window the window
// system destroyed leaves its button behind) and is shown or hidden.
struct fuzz_popup_model {
    popup_records records;
    popups_menu_model menu;
    // The addresses of these bytes serve as distinct button handles; index_of maps a handle back
    // to its slot.
    char button_tokens[popup_records::max_popups] = {};
    bool open[popup_records::max_popups] = {};
    bool exists[popup_records::max_popups] = {};
    // Counts popups made since the last clear; it is also the next free slot.
    int made = 0;

    int index_of(const vask_popup_button* b) const {
        return static_cast<int>(reinterpret_cast<const char*>(b) - button_tokens);
    }

    void create_window(const char* text) {
        popup_definition d;
        // Text that does not parse as a window definition is ignored.
        if (!parse_window_create(text, d)) return;
        FUZZ_CHECK(!d.name.empty() && static_cast<int>(d.name.size()) <= popup_definition::name_max);
        for (unsigned char c : d.name) FUZZ_CHECK(c >= 32 && c != 127);
        for (unsigned char c : d.title) FUZZ_CHECK(c >= 32 && c < 127);
        FUZZ_CHECK(d.cols >= 1 && d.cols <= popup_definition::max_cols);
        FUZZ_CHECK(d.rows >= 1 && d.rows <= popup_definition::max_rows);
        FUZZ_CHECK(static_cast<int>(d.refresh_command.size()) <= popup_definition::refresh_max);
        FUZZ_CHECK(d.refresh_command.find('\n') == std::string::npos);
        // A name that already has a live window, or a full record table, creates nothing.
        if (find_with_window(d.name.c_str()) || !records.room_for(d.name.c_str())) return;
        FUZZ_CHECK(made < popup_records::max_popups);
        popup_data placement = opening_placement(d);
        // The placement keeps the name cut to its buffer, with room for the terminator.
        FUZZ_CHECK(placement.name == d.name.substr(0, sizeof placement.name - 1));
        FUZZ_CHECK(placement.cols == d.cols && placement.rows == d.rows);
        BrindleConfig::SavePopupData(placement);
        auto* button = reinterpret_cast<vask_popup_button*>(&button_tokens[made]);
        exists[made] = true;
        open[made++] = true;
        int id = menu.add(button);
        // A zero id skips the menu checks, since no entry is tied to it.
        if (id) {
            FUZZ_CHECK(menu.button_for_id(id) == button && menu.id_for_button(button) == id);
            std::string label = popups_menu_model::menu_label(d.name);
            FUZZ_CHECK(label.size() >= d.name.size());
        }
        records.add(d.name, d.menuonly, button);
        check();
    }

    popup_record* find_with_window(const char* name) {
        // The lambda tells the records whether a record's window still exists.
        return records.find_with_window(name, [this](const popup_record& r) { return exists[index_of(r.button)]; });
    }

    vask_ansi_display* find_display(const char* name) {
        popup_record* r = find_with_window(name);
        if (!r) return nullptr;
        FUZZ_CHECK(r->name == name && exists[index_of(r->button)]);
        // Returns the record's button handle in the display pointer type.
        return reinterpret_cast<vask_ansi_display*>(r->button);
    }

    void toggle_window(int n) {
        popup_record* r = records.nth(n);
        // Records are numbered from 1; any number outside 1..count must give null.
        if (n < 1 || n > records.count())
            FUZZ_CHECK(!r);
        else
            FUZZ_CHECK(r);
        // Only a popup whose window still exists can be shown or hidden.
        if (r && exists[index_of(r->button)]) open[index_of(r->button)] ^= true;
    }

    // The window system destroyed the n-th popup's window.
    void destroy_window(int n) {
        // The record and its button stay; only the window flags are cleared.
        if (popup_record* r = records.nth(n)) exists[index_of(r->button)] = open[index_of(r->button)] = false;
    }

    void menu_select(int id) {
        if (vask_popup_button* b = menu.button_for_id(id)) {
            FUZZ_CHECK(records.find_button(b));
            if (exists[index_of(b)]) open[index_of(b)] ^= true;
        }
    }

    void save_positions() {
        for (auto* list : {&records.button_list, &records.menu_only_list})
            for (popup_record& r : *list) {
                if (!exists[index_of(r.button)]) continue;
                popup_data placement = BrindleConfig::GetPopupData(r.name.c_str());
                // Moves each live popup's stored placement 7 to the right and resizes it to 320 by
                // 200 before storing it again.
                placement.x += 7;
                placement.width = 320;
                placement.height = 200;
                BrindleConfig::SavePopupData(placement);
            }
    }

    void clear() {
        // Placements are saved before the records go, so the settings keep them.
        save_positions();
        records.clear();
        menu.clear();
        // Resetting made lets the next popups reuse the same handles.
        made = 0;
    }

    void check() {
        const int n = records.count();
        // Every popup made since the last clear must still have a record.
        FUZZ_CHECK(n <= popup_records::max_popups && n == made);
        FUZZ_CHECK(menu.popup_menu_count <= popups_menu_model::capacity);
        for (int i = 1; i <= n; i++) {
            popup_record* r = records.nth(i);
            // Each record must be found again by its name and be one of the handles in use.
            FUZZ_CHECK(r && records.find(r->name.c_str()) && index_of(r->button) < made);
            FUZZ_CHECK(records.find_button(r->button) == r);
        }
        // Numbers 0 and count + 1 must both give null.
        FUZZ_CHECK(!records.nth(n + 1) && !records.nth(0));
    }
};
