#include "client/main_layout.h"

#include <algorithm>

#include "panels/group_logic.h"

namespace {

int at_least_1(int v) { return v < 1 ? 1 : v; }

vask_layout_rect rect(int x, int y, int w, int h) { return {x, y, at_least_1(w), at_least_1(h)}; }

// The group panel where it stands in its room, as the panel fits itself.
vask_layout_rect group_in_room(const vask_layout_rect& room, bool from_bottom, int rows_h) {
    const group_panel_place p = group_panel_in_room({room.x, room.y, room.w, room.h, from_bottom ? 1 : 0}, rows_h);
    return {p.x, p.y, p.w, p.h};
}

}  // namespace

int layout_status_row_height(const vask_layout_panel_sizes& p) {
    return std::max(vask_main_layout::status_row_height, p.button_text_h + 4);
}

int layout_strip_height(const vask_layout_panel_sizes& p) {
    // As high as a function key's name and the two label lines under it
    // reach on its button, which the default fonts make 46.
    return std::max(vask_main_layout::strip_height, p.button_small_text_h + 2 * p.button_text_h);
}

vask_main_layout compute_main_layout(int W, int H, const vask_layout_settings& s, const vask_layout_panel_sizes& p) {
    using L = vask_main_layout;
    L out;
    const bool automap_docked_on = s.automap_docked && s.automap_enable;
    const int ax = p.automap_w;
    const int ay = p.automap_h;
    const bool bottom_strip = s.fkey_button || s.popup_display;
    const int strip_h = layout_strip_height(p);
    const int row_h = layout_status_row_height(p);

    if (!s.automap_docked) {
        out.automap_in_frame = true;
        out.automap_frame_view = rect(0, 0, ax, ay);
    }

    // Right column: the direction pad on top, the hint buttons down to the bottom.
    out.pad_shown = s.direction_button != 0;
    out.hints_shown = s.hint_button != 0;
    int R = W;
    if (s.hint_button || s.direction_button) {
        const int mx = p.pad_w;
        const int my = p.pad_h;
        R = W - mx - 4;
        int y = L::margin;
        if (s.direction_button) {
            out.pad = rect(W - mx - L::margin, L::margin, mx, my);
            y = my + 4;
        }
        if (s.hint_button) out.hints = rect(W - mx - L::margin, y, mx, H - y);
    }

    // Left column.
    if (s.layout == 1) {
        int gy = L::margin;
        int gw = L::left_column_width;
        if (automap_docked_on) {
            out.automap_placed = true;
            out.automap = rect(L::margin, L::margin, ax, ay);
            gw = ax;
            gy = ay + L::margin + L::automap_group_gap;
        }
        if (s.group_status) {
            out.group_placed = true;
            out.group_room = {L::margin, gy, gw, H - L::margin - gy};
            out.group = group_in_room(out.group_room, false, p.group_h);
        }
    } else if (s.layout == 2) {
        int bottom;
        int gw;
        if (automap_docked_on) {
            out.automap_placed = true;
            out.automap = rect(L::margin, H - L::margin - ay, ax, ay);
            bottom = H - L::margin - ay - L::automap_group_gap;
            gw = ax;
        } else {
            bottom = bottom_strip ? H - strip_h - L::margin : H - L::margin;
            gw = L::left_column_width;
        }
        if (s.group_status) {
            out.group_placed = true;
            out.group_room = {L::margin, L::margin, gw, bottom - L::margin};
            out.group_from_bottom = true;
            out.group = group_in_room(out.group_room, true, p.group_h);
        }
    }

    int left = 0;
    if (s.layout == 1 || s.layout == 2) {
        if (automap_docked_on)
            left = ax + 4;
        else if (s.group_status)
            left = L::left_column_width + 4;
    }
    if (R <= left) R = left + 1;
    out.left = left;
    out.right = R;

    // Bottom strip: function keys, then the popup buttons to the right edge.
    int y = bottom_strip ? H - strip_h : H;
    int x = left;
    out.fkeys_shown = s.fkey_button != 0;
    if (s.fkey_button) {
        out.fkeys = rect(left, y, p.fkey_w, strip_h);
        x = left + p.fkey_w;
    }
    out.popups_shown = s.popup_display != 0;
    if (s.popup_display) out.popups = rect(x, y, W - x, strip_h);

    if (s.status_bar) {
        y -= row_h;
        out.status_bar_placed = true;
        out.status_bar = rect(left, y, R - left, row_h);
    }

    const int cw = at_least_1(R - left);
    const int y_in = y - s.input_height;
    out.input = rect(left, y_in, cw, s.input_height);

    out.status_border_edges = 15;
    out.status_show_hpbar = s.hpbar_enable != 0;
    out.status_show_exp = s.exp_display != 0;
    int sy = y_in;
    if (s.enemy_hpbar_enable) {
        out.status_show_enemy = 1;
        const int h = s.hpbar_enable ? 2 * row_h : row_h;
        sy = y_in - h;
        out.status_placed = true;
        out.status = rect(left, sy, cw, h);
    } else {
        out.status_show_enemy = 0;
        if (s.hpbar_enable || s.exp_display) {
            sy = y_in - row_h;
            out.status_placed = true;
            out.status = rect(left, sy, cw, row_h);
        }
    }

    int ch = 0;
    if (s.login_state == 2 && s.channel_window) {
        ch = at_least_1(static_cast<int>(static_cast<long long>(s.channel_height) * sy / 100));
        out.channel_shown = true;
        out.channel = rect(left, 0, cw, ch);
    }
    out.main_view = rect(left, ch, cw, sy - ch);
    return out;
}

vask_layout_size compute_main_layout_minimum(const vask_layout_settings& s, const vask_layout_panel_sizes& p) {
    using L = vask_main_layout;
    const bool automap_docked_on = s.automap_docked && s.automap_enable;
    const bool side_layout = s.layout == 1 || s.layout == 2;
    const bool bottom_strip = s.fkey_button || s.popup_display;
    const bool channels = s.login_state == 2 && s.channel_window;
    const int ay = p.automap_h;
    const int view = std::max(1, p.view_min_h);
    const int strip_h = layout_strip_height(p);
    const int row_h = layout_status_row_height(p);
    vask_layout_size out;

    // Across: the side columns and the central column's widest row.
    int central = 1;
    if (s.fkey_button) central = std::max(central, p.fkey_w);
    if (s.status_bar) central = std::max(central, p.status_bar_min_w);
    if (s.enemy_hpbar_enable || s.hpbar_enable || s.exp_display) central = std::max(central, p.status_min_w);
    if (channels) central = std::max(central, p.channel_min_w);
    out.w = side_columns_width(s, p) + central;

    // Down the central column: the strip, status bar, input line and status
    // rows under the main view (and the channel window, which takes its
    // share of the room above the status rows).
    int status_rows = 0;
    if (s.enemy_hpbar_enable)
        status_rows = s.hpbar_enable ? 2 * row_h : row_h;
    else if (s.hpbar_enable || s.exp_display)
        status_rows = row_h;
    int views = view;
    if (channels) {
        const long long percent = s.channel_height;
        const int channel = std::max(1, p.channel_min_h);
        views = channel + view;
        auto share = [&](int room) { return static_cast<int>(std::max(1LL, percent * room / 100)); };
        while (views < 100000 && (share(views) < channel || views - share(views) < view)) views++;
    }
    out.h = (bottom_strip ? strip_h : 0) + (s.status_bar ? row_h : 0) +
            std::max(1, s.input_height) + status_rows + views;

    // The right column: the pad, then the hint column with every button lit
    // down to the popup strip that runs under it, or to the bottom margin.
    if (s.direction_button || s.hint_button) {
        int column = s.direction_button ? p.pad_h + 4 : L::margin;
        if (s.hint_button) column += p.hints_h + (s.popup_display ? strip_h : L::margin);
        out.h = std::max(out.h, column);
    }

    // The left column, between its margins, with a pixel of room for the
    // group panel: it shows what of its rows fits.
    if (side_layout) {
        int column = automap_docked_on ? ay + 2 * L::margin : 0;
        if (s.group_status) {
            if (automap_docked_on)
                column = ay + L::automap_group_gap + 1 + 2 * L::margin;
            else if (s.layout == 2 && bottom_strip)
                column = 1 + L::margin + strip_h + L::margin;
            else
                column = 1 + 2 * L::margin;
        }
        out.h = std::max(out.h, column);
    }
    return out;
}

int side_columns_width(const vask_layout_settings& s, const vask_layout_panel_sizes& p) {
    using L = vask_main_layout;
    int left = 0;
    if (s.layout == 1 || s.layout == 2) {
        if (s.automap_docked && s.automap_enable)
            left = p.automap_w + 4;
        else if (s.group_status)
            left = L::left_column_width + 4;
    }
    const int right = s.direction_button || s.hint_button ? p.pad_w + 4 : 0;
    return left + right;
}

vask_layout_rect automap_frame_first_place(const vask_layout_rect& main_window, int frame_w, int frame_h,
                                           const vask_layout_rect& area) {
    const int beside = main_window.x + main_window.w;
    vask_layout_rect place{48, 48, frame_w, frame_h};
    if (beside >= area.x && beside + frame_w <= area.x + area.w) place = {beside, main_window.y, frame_w, frame_h};
    // Moved onto the area, never shrunk.
    return fit_into_area(place, frame_w, frame_h, area);
}
