/*
 * Layout and matching helpers for the text views that make no window calls: they compute
 * rectangles, border colours and panel placement from plain numbers and return them for the caller
 * to apply. A wildcard matcher with captures is also here.
 */
#include "text/view_layout.h"

#include <cstring>

namespace {

int at_least_1(int v) { return v < 1 ? 1 : v; }

}  // namespace

ansi_display_layout layout_ansi_display(int width, int height, int scrollbar_width, int scrollbar_min_height,
                                        int scrollbar_enabled, int border_enabled) {
    ansi_display_layout l;
    // The bar's rectangle is computed even when it is hidden. Example: 400x300, bar 16, border on,
    // bar shown: bar {384,0,16,300}, text {2,2,380,296}.
    l.scrollbar = {width - scrollbar_width, 0, at_least_1(scrollbar_width), at_least_1(height)};
    l.scrollbar_shown = scrollbar_enabled != 0 && height >= scrollbar_min_height;
    int b = border_enabled ? 2 : 0;
    int s = l.scrollbar_shown ? scrollbar_width : 0;
    l.text = {b, b, at_least_1(width - 2 * b - s), at_least_1(height - 2 * b)};
    return l;
}

void ansi_border_colors(int border_enabled, vask_flash& flash, int following, vask_color* inner, vask_color* outer) {
    const vask_color grey{128, 128, 128}, white{255, 255, 255}, black{0, 0, 0};
    *inner = grey;
    *outer = white;
    // With the border off, the colours are worked out only when the phase has changed since the
    // last call. With the border on, they are worked out on every call.
    if (!border_enabled) {
        if (flash.shown_phase == flash.phases_left) return;
        flash.shown_phase = flash.phases_left;
    }
    // An odd number of phases left gives white, an even one black. With none left and not
    // following, the border is red.
    if (flash.phases_left > 0) {
        *inner = *outer = (flash.phases_left & 1) ? white : black;
    } else if (!following) {
        *inner = {192, 0, 0};
        *outer = {255, 0, 0};
    }
}

// Example: W=1000, cell 4, automap 200x150, docked, playing and enabled: m=8, automap at (792,8),
// group at (792,168) with width 200. With no automap, the group goes at x=790, y=10 with width 200
// (W/5).
main_view_panels_layout layout_main_view_panels(const main_view_panels_state& s) {
    main_view_panels_layout l;
    int W = s.text_width;
    int gw = W / 5;
    int x, y;
    if (s.has_automap) {
        int m = 2 * s.automap_cell_size;
        x = W - s.automap_width - m;
        y = m;
        gw = s.automap_width;
        if (s.automap_docked) {
            l.place_automap = true;
            l.automap = {x, m, at_least_1(s.automap_width), at_least_1(s.automap_height)};
            if (s.login_state == 2) {
                l.automap_visibility = s.automap_enable ? panel_visibility::show : panel_visibility::hide;
                if (s.automap_enable) y = m + s.automap_height + 10;
            } else {
                l.automap_visibility = panel_visibility::hide;
            }
        }
    } else {
        x = W - 10 - W / 5;
        y = 10;
    }
    if (s.has_group && s.group_docked) {
        // The group is still placed when hidden.
        l.hide_group = s.group_status == 0 || s.group_members == 0;
        l.place_group = true;
        l.group = {x, y, at_least_1(gw), at_least_1(s.group_height)};
    }
    return l;
}

// Returns 1 on a match, 0 otherwise. Each run of '*' fills the next capture, and a fifth or later
// star captures nothing. Example: "* tells you '*'" against "Bob tells you 'hi'" gives cap1 "Bob"
// and cap2 "hi".
int iact_string_match(const char* pattern, const char* text, Buffer* cap1, Buffer* cap2, Buffer* cap3, Buffer* cap4) {
    Buffer* caps[4] = {cap1, cap2, cap3, cap4};
    const char* p = pattern;
    const char* t = text;
    while (*p && *p != '*') {
        if (!*t) return 1;
        if (*p != *t) return 0;
        p++;
        t++;
    }
    if (!*p) return *t ? 0 : 1;

    int next_cap = 0;
    while (*p == '*') {
        while (*p == '*') p++;
        Buffer* cap = next_cap < 4 ? caps[next_cap] : nullptr;
        next_cap++;
        // A trailing star clears its capture and takes the rest of the text up to a newline, and
        // the match succeeds whatever follows that newline.
        if (!*p) {
            if (cap) {
                cap->clear();
                for (; *t && *t != '\n'; t++) cap->append_char(*t);
            }
            return 1;
        }
        const char* segment_end = strchr(p, '*');
        size_t segment_len = segment_end ? static_cast<size_t>(segment_end - p) : strlen(p);
        const char* found = nullptr;
        // The first occurrence of the next literal segment is taken, and a later occurrence is
        // never tried.
        for (const char* s = t; *s; s++) {
            if (strncmp(s, p, segment_len) == 0) {
                found = s;
                break;
            }
        }
        if (!found) return 0;
        if (cap)
            for (const char* s = t; s < found; s++) cap->append_char(*s);
        t = found + segment_len;
        p += segment_len;
        if (!*p) return *t ? 0 : 1;
    }
    return 1;
}
