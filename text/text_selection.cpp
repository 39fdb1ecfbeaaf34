// The interactive half of the text store: selecting with the mouse, link
// clicks, the wheel, the drag auto-scroll and the server's colour flash.

#include <cstdint>
#include <cstring>

#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "foundation/url_extract.h"
#include "foundation/words.h"
#include "config/brindle_config.h"
#include "text/ansi_display_core.h"
#include "text/text_store.h"

namespace {

// Gives the value of one hex digit in either case, and -1 for anything else.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Keeps a step's tick count between 1 and flash_max_ticks, so calc_colorflash_color never divides
// by a total of zero.
int clamp_ticks(int ticks) {
    if (ticks < 1) return 1;
    if (ticks > text_store::flash_max_ticks) return text_store::flash_max_ticks;
    return ticks;
}

void free_steps(vask_textctrl_flash_step* step) {
    while (step) {
        vask_textctrl_flash_step* next = step->next;
        delete step;
        step = next;
    }
}

}  // namespace

vask_textctrl_flash::~vask_textctrl_flash() { free_steps(steps); }

void text_store::free_flashes() {
    while (flash_list) {
        vask_textctrl_flash* next = flash_list->next;
        delete flash_list;
        flash_list = next;
    }
}

// Maps a point in the view to a line index and the number of characters left of x. With
// anchor_top, rows run down from display_position, taken as at least 0. Otherwise display_position
// is the line on the bottom row, whose top is at view_height() - line_height.
void text_store::translate_xy_to_line_and_offset(int x, int y, int* line, int* offset) {
    int h = line_height;
    if (h < 1) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in vask_textctrl::translate_xy_to_line_and_offset(), font height %d.\n",
                                           h);
        *line = 0;
        *offset = 0;
        return;
    }
    int base, y0;
    if (anchor_top) {
        base = display_position > 0 ? display_position : 0;
        y0 = 0;
    } else {
        base = display_position;
        y0 = view_height() - h;
    }
    // The offset of 10000 lines makes the division floor for points above y0.
    int64_t n = base + (static_cast<int64_t>(h) * 10000 + y - y0) / h - 10000;
    if (n > last_line) n = last_line;
    if (n < 0) n = 0;
    int index = static_cast<int>(n);
    vask_textctrl_line* l = line_at(index);
    if (!l) {
        if (index != 0 && vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in vask_textctrl::translate_xy_to_line_and_offset(), null line %d\n",
                                           index);
        *line = last_line;
        *offset = 0;
        return;
    }
    int target = x > 0 ? x : 0;
    int running = 0;
    int count = 0;
    bool found = false;
    // A character counts only while the running width stays below x. With widths of 8 and x 10,
    // the first character ends at 8 and counts, and the second reaches 16 and stops the count at
    // 1. A point past the text gives the line's length.
    for_each_line_piece(*l, [&](const char* t, int length, vask_textctrl_chunk*) {
        for (int i = 0; i < length && !found; i++) {
            running += char_width[static_cast<unsigned char>(t[i])];
            if (running >= target)
                found = true;
            else
                count++;
        }
    });
    *line = index;
    *offset = count;
}

// Walks the line's pieces down to the byte at offset. Returns 'x' when the line is missing, the
// offset is negative, or it lies past the line's end.
int text_store::get_char_from_line_and_offset(int line, int offset) {
    vask_textctrl_line* l = line_at(line);
    if (!l) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in get_char_from_line_and_offset(), null line %d.\n", line);
        return 'x';
    }
    int remaining = offset;
    int found = -1;
    for_each_line_piece(*l, [&](const char* t, int n, vask_textctrl_chunk*) {
        if (found >= 0 || remaining < 0) return;
        if (remaining < n)
            found = static_cast<unsigned char>(t[remaining]);
        else
            remaining -= n;
    });
    if (found >= 0) return found;
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("Error in get_char_from_line_and_offset(), remaining offset was %d for line %d.\n",
                                       remaining, line);
    return 'x';
}

int text_store::url_clicked_on(int line, int offset) {
    // With hotlinking off, a click never opens a link and the press goes on as a selection.
    if (!BrindleConfig::GetUrlHotlinking()) return 0;
    vask_textctrl_line* l = line_at(line);
    if (!l) {
        if (line != 0 && vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in url_clicked_on(), null line %d.\n", line);
        return 0;
    }
    Buffer joined;
    // The line is joined in 256-byte NUL-terminated slices, so the extractor gets it as one string
    // with offset counted from its start.
    for_each_line_piece(*l, [&](const char* t, int n, vask_textctrl_chunk*) {
        char slice[257];
        for (int at = 0; at < n; at += 256) {
            int k = n - at < 256 ? n - at : 256;
            memcpy(slice, t + at, static_cast<size_t>(k));
            slice[k] = 0;
            joined.append(slice);
        }
    });
    Buffer url;
    int start = 0, end = 0;
    // A link that is found is opened, selected from start to end on that line, and copied.
    // url_click_active then makes mouse_event_handler ignore events until the left button is
    // released.
    if (!vask_extract_url_from_string(url, joined.text(), offset, &start, &end)) return 0;
    on_open_url(url.text());
    selection_active = 1;
    sel_start_line = sel_end_line = line;
    sel_start_offset = start;
    sel_end_offset = end;
    copy_if_changed();
    on_repaint();
    url_click_active = 1;
    return 1;
}

int text_store::selection_text(std::string& out) {
    out.clear();
    // Appends the characters from..to (inclusive) of a line.
    auto take = [&](vask_textctrl_line* l, int from, int to) {
        // index is where the piece starts in the line. from and to are clipped to the piece, and
        // to is inclusive. Example: from 3 to 7 over pieces of 5 and 5 takes bytes 3 to 4 of the
        // first piece and 0 to 2 of the second.
        int index = 0;
        for_each_line_piece(*l, [&](const char* t, int n, vask_textctrl_chunk*) {
            int a = from > index ? from - index : 0;
            int b = to - index < n - 1 ? to - index : n - 1;
            if (a <= b) out.append(t + a, static_cast<size_t>(b - a + 1));
            index += n;
        });
    };
    vask_textctrl_line* first = line_at(sel_start_line);
    if (!first) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in copy_selection_to_clipboard(), line %d NULL.\n", sel_start_line);
        return 0;
    }
    if (sel_start_line == sel_end_line) {
        take(first, sel_start_offset, sel_end_offset);
        return 1;
    }
    // Lines broken only by wrapping join without a line feed. A missing first or middle line
    // returns 0 and leaves out partly filled; a missing last line is simply left out.
    take(first, sel_start_offset, INT32_MAX);
    if (first->hard_newline) out += '\n';
    for (int i = sel_start_line + 1; i < sel_end_line; i++) {
        vask_textctrl_line* l = line_at(i);
        if (!l) {
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function("Error in copy_selection_to_clipboard(), line %d NULL.\n", i);
            return 0;
        }
        take(l, 0, INT32_MAX);
        if (l->hard_newline) out += '\n';
    }
    if (vask_textctrl_line* last = line_at(sel_end_line)) take(last, 0, sel_end_offset);
    return 1;
}

void text_store::copy_selection_to_clipboard() {
    std::string text;
    if (!selection_text(text)) return;
    // The recorded range lets copy_if_changed skip handing the same selection to the clipboard
    // again.
    copied_valid = 1;
    copied[0] = sel_start_line;
    copied[1] = sel_start_offset;
    copied[2] = sel_end_line;
    copied[3] = sel_end_offset;
    on_copy_to_clipboard(text);
}

void text_store::copy_if_changed() {
    if (copied_valid && copied[0] == sel_start_line && copied[1] == sel_start_offset && copied[2] == sel_end_line &&
        copied[3] == sel_end_offset)
        return;
    copy_selection_to_clipboard();
}

void text_store::normalise_selection() {
    // Whichever of the anchor and drag points comes earlier becomes the start; when they are
    // equal, the drag point is used.
    bool anchor_first = drag_line > anchor_line || (drag_line == anchor_line && drag_offset > anchor_offset);
    if (anchor_first) {
        sel_start_line = anchor_line;
        sel_start_offset = anchor_offset;
        sel_end_line = drag_line;
        sel_end_offset = drag_offset;
    } else {
        sel_start_line = drag_line;
        sel_start_offset = drag_offset;
        sel_end_line = anchor_line;
        sel_end_offset = anchor_offset;
    }
}

// Restarts the phase counter at count. It asks for the animation to start only when join is set,
// which callers skip when phases are already running.
void text_store::start_phases(int count, int join) {
    phases->phases_left = count;
    phases->shown_phase = 0;
    phases->elapsed = 0;
    phases->interval = flash_interval_ms;
    if (join) on_start_animation();
}

void text_store::mouse_event_handler(const text_mouse_event& e) {
    // Every event stops the auto-scroll; a motion outside the view sets it again further down.
    autoscroll_speed = 0;
    int any_held = e.left_down || e.middle_down || e.right_down || e.aux1_down || e.aux2_down;
    int left_release = e.kind == text_mouse_event::release && e.button == 1;
    if (!any_held && e.wheel_rotation == 0 && !left_release) return;
    if (url_click_active) {
        if (left_release) url_click_active = 0;
        return;
    }
    // Wheel events scroll three steps after calling disable_scrolling on the owner, and never
    // touch the selection.
    if (e.wheel_rotation > 0) {
        if (owner) {
            owner->disable_scrolling();
            owner->scroll_up(3);
        }
        return;
    }
    if (e.wheel_rotation < 0) {
        if (owner) {
            owner->disable_scrolling();
            owner->scroll_down(3);
        }
        return;
    }
    if (e.right_down || e.middle_down) {
        if (owner) owner->enable_scrolling();
        return;
    }
    if (!e.left_down && !left_release) return;

    int x = e.x, y = e.y;
    // A point left of the view is taken as the right edge of the row above, so the selection
    // reaches the end of the previous line.
    if (x < 0) {
        x = view_width();
        y -= line_height;
    }
    int line = 0, offset = 0;
    translate_xy_to_line_and_offset(x, y, &line, &offset);

    if (e.kind == text_mouse_event::press && e.button == 1) {
        // A new press is a new selection: whatever was copied before, another
        // program may have taken the clipboard since.
        copied_valid = 0;
        // The first click of a double click has already asked for the link.
        if (!e.double_click && url_clicked_on(line, offset)) return;
        dragging = 1;
        selection_active = 0;
        anchor_line = drag_line = line;
        anchor_offset = drag_offset = offset;
        on_repaint();
        on_capture_mouse();
    } else if (e.kind == text_mouse_event::motion) {
        drag_line = line;
        drag_offset = offset;
        int H = view_height();
        // A view without height has nothing to scroll towards.
        if (H > 0 && (e.y < 0 || e.y > H)) {
            // Speed grows with the distance outside the view: H 400, line_height 16 and y -100
            // give -100 * 16 * 2 / 400 = -8, which scrolls up. The drag end is pinned to the top
            // row, or to a point two view heights down, which falls below the bottom row or on
            // last_line.
            int64_t speed;
            if (e.y < 0) {
                speed = static_cast<int64_t>(e.y) * line_height * 2 / H;
                translate_xy_to_line_and_offset(0, 0, &drag_line, &drag_offset);
            } else {
                speed = static_cast<int64_t>(e.y - H) * line_height * 2 / H;
                translate_xy_to_line_and_offset(0, 2 * H, &drag_line, &drag_offset);
            }
            autoscroll_speed = static_cast<int>(speed < -100000 ? -100000 : speed > 100000 ? 100000 : speed);
            // With no phases left, the counter starts together with the animation. With fewer than
            // autoscroll_phases left, it is topped up without asking again, because the animation
            // is already running.
            int left = phases->phases_left;
            if (left <= 0)
                start_phases(autoscroll_phases, 1);
            else if (left < autoscroll_phases)
                start_phases(autoscroll_phases, 0);
        } else if (drag_line != anchor_line || drag_offset != anchor_offset) {
            if (owner) owner->disable_scrolling();
        }
    } else if (left_release && dragging) {
        dragging = 0;
        drag_line = line;
        drag_offset = offset;
        on_release_mouse();
    }

    // Any difference between the anchor and drag points makes the selection active. When they are
    // equal and no selection is active, as right after a press, nothing is copied or repainted.
    if (anchor_line != drag_line || anchor_offset != drag_offset)
        selection_active = 1;
    else if (!selection_active)
        return;
    normalise_selection();
    copy_if_changed();
    on_repaint();
}

// Losing the capture mid-drag copies the selection as it stands, then clears both the drag and the
// active flag.
void text_store::mouse_capture_lost_handler() {
    if (vask_client_debug_log_level >= 2) vask_client_debug_log_function("vask_textctrl::mouse_event_handler()\n");
    if (selection_active) {
        normalise_selection();
        copy_if_changed();
        on_repaint();
    }
    dragging = 0;
    selection_active = 0;
}

void text_store::mouse_sync_and_copy_selection() {
    normalise_selection();
    copy_selection_to_clipboard();
    on_repaint();
}

void text_store::clear_mouse_selection() {
    clear_selection_fields();
    on_repaint();
}

// Reads the first six characters as RRGGBB and ignores anything after them, so ff8000 gives 255,
// 128, 0. A null, short or non-hex string gives black.
vask_color text_store::GetColorFromHexString(const char* text) {
    vask_color black{0, 0, 0};
    if (!text || strnlen(text, 6) < 6) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("vask_textctrl::GetColorFromHexString() - string too short.\n");
        return black;
    }
    int v[6];
    for (int i = 0; i < 6; i++) {
        v[i] = hex_value(text[i]);
        if (v[i] < 0) {
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function(
                    "vask_textctrl::GetColorFromHexString() - string doesn't appear to be hex.\n");
            return black;
        }
    }
    return vask_color{v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]};
}

// The arguments are the start colour, the first step's colour and ticks, and then optional pairs
// of colour and ticks. Without a valid first duration nothing is queued; a bad first colour still
// queues, as black.
void text_store::parse_colorflash(const char* args) {
    if (!args) args = "";
    args = skip_word_separators(args);
    vask_color start = GetColorFromHexString(args);
    const char* word = next_arg(args);
    vask_color first = GetColorFromHexString(word);
    const char* ticks_word = word ? next_arg(word) : nullptr;
    int ticks = 0;
    if (!ticks_word || !is_int(ticks_word, &ticks)) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("vask_textctrl::parse_colorflash() - bad duration.\n");
        return;
    }
    int waiting = 0;
    for (vask_textctrl_flash* f = flash_list; f; f = f->next) waiting++;
    // At most flash_max_waiting flashes are kept; any further one is dropped whole.
    if (waiting >= flash_max_waiting) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("vask_textctrl::parse_colorflash() - too many flashes waiting, ignored.\n");
        return;
    }

    auto* flash = new vask_textctrl_flash;
    flash->r = start.red;
    flash->g = start.green;
    flash->b = start.blue;
    vask_textctrl_flash_step** tail = &flash->steps;
    auto add_step = [&](const vask_color& c, int n) {
        auto* step = new vask_textctrl_flash_step;
        step->r = c.red;
        step->g = c.green;
        step->b = c.blue;
        step->total = clamp_ticks(n);
        *tail = step;
        tail = &step->next;
        return step->total;
    };
    // total adds one to each step's clamped ticks and decides how many phases the flash asks for.
    int total = add_step(first, ticks) + 1;
    int steps = 1;
    for (const char* colour = next_arg(ticks_word); colour; steps++) {
        vask_color c = GetColorFromHexString(colour);
        const char* n_word = next_arg(colour);
        int n = 0;
        // A bad later duration, or reaching flash_max_steps, ends the list there; the steps
        // already added stay.
        if (!n_word || !is_int(n_word, &n)) {
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function("vask_textctrl::parse_colorflash() - bad subsequent duration.\n");
            break;
        }
        if (steps >= flash_max_steps) {
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function("vask_textctrl::parse_colorflash() - too many steps, rest ignored.\n");
            break;
        }
        total += add_step(c, n) + 1;
        colour = next_arg(n_word);
    }
    flash->next = flash_list;
    flash_list = flash;

    // The background is computed at once, which also advances every queued flash by one tick.
    background_color = calc_colorflash_color();
    int left = phases->phases_left;
    // Both branches restart the counter with the animation when fewer than total phases are left;
    // with enough left, it runs on unchanged.
    if (left <= 0)
        start_phases(total, 1);
    else if (left < total)
        start_phases(total, 1);
    if (phases->shown_phase != phases->phases_left) {
        phases->shown_phase = phases->phases_left;
        on_repaint();
    }
}

// Each flash fades linearly from its current colour to its first step's colour over that step's
// total ticks: from 0 to 200 over T 4, tick 1 gives (200 * 1 + 0 * 3) / 4 = 50. Flashes combine by
// taking the largest value of each channel, and with none left the default background is returned.
vask_color text_store::calc_colorflash_color() {
    int r = 0, g = 0, b = 0;
    int computed = 0;
    for (vask_textctrl_flash** link = &flash_list; *link;) {
        vask_textctrl_flash* f = *link;
        vask_textctrl_flash_step* s = f->steps;
        if (!s) {
            // The flashes behind a finished one still count on this tick, so
            // that the background never falls back between two of theirs.
            *link = f->next;
            delete f;
            continue;
        }
        link = &f->next;
        int T = s->total, e = s->elapsed;
        int fr = (s->r * e + f->r * (T - e)) / T;
        int fg = (s->g * e + f->g * (T - e)) / T;
        int fb = (s->b * e + f->b * (T - e)) / T;
        // At the end of a step, the flash's current colour becomes the step's colour and the next
        // step fades from it.
        if (T - e <= 0) {
            f->r = s->r;
            f->g = s->g;
            f->b = s->b;
            f->steps = s->next;
            delete s;
        } else {
            s->elapsed++;
        }
        if (fr > r) r = fr;
        if (fg > g) g = fg;
        if (fb > b) b = fb;
        computed = 1;
    }
    if (!computed) return default_background;
    return vask_color{r, g, b};
}

int text_store::flash_animation_step(int elapsed_ms) {
    vask_flash& p = *phases;
    // The phase count never runs below 0, so that the next flash or drag
    // starts it afresh.
    if (p.phases_left > 0) {
        // Spent milliseconds carry over: with an interval of 50 and ticks of 30, a phase is spent
        // at 60 and 10 are kept. A tick at least as long as the interval spends just one phase and
        // restarts from 0.
        p.elapsed += elapsed_ms;
        if (p.elapsed >= p.interval) {
            p.elapsed = p.interval > elapsed_ms ? p.elapsed - p.interval : 0;
            p.phases_left--;
        }
    }
    int ran = 0;
    int background_changed = 0;
    if (flash_list) {
        vask_color before = background_color;
        background_color = calc_colorflash_color();
        background_changed = before != background_color;
        ran = 1;
    }
    // While auto-scrolling, every fourth phase scrolls by the speed. The counter is topped back up
    // to 4, so scrolling goes on until a mouse event clears the speed.
    if (autoscroll_speed != 0 && p.phases_left % 4 == 1 && owner) {
        if (p.phases_left <= 3) start_phases(4, 0);
        owner->disable_scrolling();
        if (autoscroll_speed < 0) {
            owner->scroll_up(-autoscroll_speed);
            // The drag end follows to the top row, or to a point four view heights down, which is
            // below the bottom row or on last_line.
            translate_xy_to_line_and_offset(0, 0, &drag_line, &drag_offset);
        } else {
            owner->scroll_down(autoscroll_speed);
            translate_xy_to_line_and_offset(0, 4 * view_height(), &drag_line, &drag_offset);
        }
        if (drag_line != anchor_line || drag_offset != anchor_offset) selection_active = 1;
        normalise_selection();
        copy_if_changed();
        on_repaint();
        ran = 1;
    }
    // Flashes run to their end even when a drag has used up the phases.
    int more = p.phases_left > 0 || flash_list != nullptr;
    // more tells the caller whether to keep calling. A repaint here happens only when a flash or
    // the auto-scroll ran and the phase or the background changed.
    if (!ran) return more;
    if (p.shown_phase != p.phases_left) {
        p.shown_phase = p.phases_left;
        on_repaint();
    } else if (background_changed) {
        on_repaint();
    }
    return more;
}
