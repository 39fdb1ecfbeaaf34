/*
 * Shows the player's group as a panel of rows, each a member's name and up to three bars. update
 * feeds the server's text to the member list, fits the panel to its rows (inside the room set_room
 * gave, if any) and repaints only on a change; repaint_dc walks the rows and has each member draw
 * its bars with geometry from group_row_geometry. The mouse handler keeps a tooltip naming the
 * member under the pointer.
 */
#include "panels/group_display.h"

#include <algorithm>

#include "config/brindle_config.h"
#include "draw/font.h"
#include "draw/image_button.h"
#include "draw/themes.h"
#include "panels/panels_host.h"

namespace {

const vask_color theme_border() { return current_button_theme ? current_button_theme[1] : vask_GREY; }

}  // namespace

void hpbar_display_data::draw_bar(vask_bitmap& bmp, vask_color fill_color, vask_color top, int value, int max, int x,
                                  int y, int w, int h, int anchor, int inverted, int framed) {
    // A bar where neither value nor maximum is above 0 draws nothing; a value with a maximum below
    // 1 fills the whole width.
    if (value < 1 && max < 1) return;
    // f is the filled width, worked in 64 bits so value times w cannot overflow: value 30, max 120
    // and w 80 give 20.
    const int f = std::clamp<long long>(static_cast<long long>(value) * w / std::max(max, 1), 0, w);
    const vask_color line = framed ? vask_GREY : vask_DARK_GREY;
    // The framed middle line goes down first, so the fill covers it and it shows only in the empty
    // part.
    if (framed) bmp.DrawLine(x + 1, y + h / 2 - 1, x + w - 2, y + h / 2 - 1, line);
    int black_x;
    // An empty fill draws no sliver: the corners would swap round.
    if (anchor == 1 && !inverted) {
        if (f > 0) {
            bmp.DrawFilledRectangle(x, y + 1, x + f - 1, y + h - 2, fill_color);
            bmp.DrawLine(x, y, x + f - 1, y, top);
        }
        black_x = x + f - 1;
    } else if (anchor == 1) {
        if (f <= w - 1) {
            bmp.DrawFilledRectangle(x + f - 1, y + 1, x + w - 1, y + h - 2, fill_color);
            bmp.DrawLine(x + f - 1, y, x + w - 1, y, top);
        }
        black_x = x + f - 1;
    } else if (!inverted) {
        if (f > 0) {
            bmp.DrawFilledRectangle(x + w - f, y + 1, x + w - 1, y + h - 2, fill_color);
            bmp.DrawLine(x + w - f, y, x + w - 1, y, top);
        }
        black_x = x + w - f;
    } else {
        if (w - f > 0) {
            bmp.DrawFilledRectangle(x, y + 1, x + w - f, y + h - 2, fill_color);
            bmp.DrawLine(x, y, x + w - f, y, top);
        }
        black_x = x + w - f;
    }
    bmp.DrawPixel(black_x, y, vask_BLACK);
    if (framed) {
        const int bottom_x = anchor == 1 ? (inverted ? x + w - 1 : black_x) : (inverted ? x : black_x);
        bmp.DrawPixel(bottom_x, y + h - 2, vask_BLACK);
        const int left = anchor == 1 ? x - 1 : x, right = anchor == 1 ? x + w - 1 : x + w;
        bmp.DrawLine(left, y - 1, left, y + h - 1, line);
        bmp.DrawLine(right, y - 1, right, y + h - 1, line);
        return;
    }
    // Unframed bars get a dark grey edge on the side the fill is drawn from, plus a bottom line.
    const int b = y + h - 1;
    if (anchor == 1 && !inverted) {
        bmp.DrawLine(x - 1, y - 1, x - 1, b, line);
        bmp.DrawLine(x, b, x + w - 2, b, line);
    } else if (anchor == 1) {
        bmp.DrawLine(x + w - 1, y, x + w - 1, b, line);
        bmp.DrawLine(x, b, x + w - 2, b, line);
    } else if (!inverted) {
        bmp.DrawLine(x + w, y - 1, x + w, b, line);
        bmp.DrawLine(x + 1, b, x + w - 1, b, line);
    } else {
        bmp.DrawLine(x - 1, y, x - 1, b, line);
        bmp.DrawLine(x, b, x + w - 1, b, line);
    }
}

void hpbar_display_data::draw_hp_bars(vask_bitmap& bmp, int x, int y, int w, int h, int placement) const {
    const int G = BrindleConfig::GetGroupStatus();
    const int inverted = BrindleConfig::UseGroupStatusInvertedBars() ? 1 : 0;
    vask_font* f = global_button_large_font;
    int tw = 0, th = 0;
    if (f) f->GetTextSize(name.text(), &tw, &th);
    // Without a large font the name measures 0 by 0 and is not drawn.
    const group_row_layout l = group_row_geometry(kind, x, y, w, h, placement, G, tw, th);
    if (f) bmp.RenderTextTransparent(f, name.text(), l.name_x, l.name_y, vask_WHITE);
    struct bar_values {
        int value, max;
        vask_color fill, top;
    };
    const bar_values hp_bar{hp, hp_max, group_hp_fill, group_hp_top};
    const bar_values mana_bar{mana, mana_max, group_mana_fill, group_mana_top};
    const bar_values move_bar{move, move_max, group_move_fill, group_move_top};
    // Bars go hp, then mana or move as the layout says, then move; bar_count decides how many of
    // them are drawn.
    const bar_values* order[3] = {&hp_bar, l.has_mana ? &mana_bar : &move_bar, &move_bar};
    for (int i = 0; i < l.bar_count; i++) {
        const bar_values& v = *order[i];
        const group_row_layout::bar& b = l.bars[i];
        draw_bar(bmp, v.fill, v.top, v.value, v.max, b.x, b.y, l.bar_w, b.h, placement, inverted, b.framed);
    }
}

wxBEGIN_EVENT_TABLE(vask_group_display, vask_embedded_window)
    EVT_SET_FOCUS(vask_group_display::OnFocusGot)
    VASK_EVT_MOUSE_GROUP(vask_group_display::mouse_event_handler)
wxEND_EVENT_TABLE()

vask_group_display::vask_group_display(wxWindow* parent, int id, const wxString& name)
    : vask_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE) {
    // The panel starts hidden; the first update decides whether it shows.
    pace_by_frames();
    Hide();
    measure_rows();
    reposition_window();
    repaint();
}

void vask_group_display::measure_rows() {
    int h = 0;
    // Row heights come from the large font's height for a sample text, or from 0 without the font.
    if (global_button_large_font) global_button_large_font->GetTextSize("Abcdefg", nullptr, &h);
    group_row_heights r = group_row_heights::from_text_height(h);
    member_row_height = r.member;
    marked_row_height = r.marked;
}

void vask_group_display::resize(int) {}

hpbar_display_data* vask_group_display::parse_update_line(const char* line) {
    int bad = -1;
    hpbar_display_data* m = parse_group_line(line, &bad);
    if (!m && bad >= 0) log_bad_group_value(bad);
    return m;
}

int vask_group_display::update(const char* text) {
    // The tooltip is reset before the list can change, so the next mouse move sets it again.
    tooltip_member = nullptr;
    int changed = 0;
    // A tag the list rejects hides the panel; an accepted one shows it only while the group status
    // setting is nonzero.
    if (!members.take_tag(text, &changed)) {
        Hide();
        return 0;
    }
    int moved = reposition_window();
    Show(BrindleConfig::GetGroupStatus() != 0);
    // The server repeats the list whenever any bar moves; the same list
    // draws nothing.
    if (changed || moved) repaint();
    return moved;
}

int vask_group_display::get_ysize() { return group_panel_height(members.first, rows()); }

int vask_group_display::reposition_window() {
    const wxRect r = GetRect();
    // Without a room only the height changes, keeping x, y and width; 1 is returned only when the
    // rectangle differs.
    wxRect want(r.GetX(), r.GetY(), r.GetWidth(), get_ysize());
    if (has_room) {
        const group_panel_place p = group_panel_in_room(room, want.GetHeight());
        want = wxRect(p.x, p.y, p.w, p.h);
    }
    if (want == r) return 0;
    SetSize(want.GetX(), want.GetY(), want.GetWidth(), want.GetHeight());
    return 1;
}

void vask_group_display::set_room(const group_panel_room& r) {
    room = r;
    has_room = true;
    reposition_window();
}

void vask_group_display::reset() {
    Hide();
    // The tooltip pointer is dropped before the members it may point at are cleared.
    tooltip_member = nullptr;
    members.clear();
}

void vask_group_display::change_button_font() {
    measure_rows();
    reposition_window();
    repaint();
}

void vask_group_display::OnFocusGot(wxFocusEvent& event) {
    // The event goes on to default handling only when give_focus_to_input_line returns false.
    if (!give_focus_to_input_line(this)) event.Skip();
}

void vask_group_display::repaint_dc(vask_bitmap& bmp) {
    bmp.Clear(vask_BLACK);
    wxSize size = GetSize();
    const int W = size.GetWidth(), H = size.GetHeight();
    const vask_color border = theme_border();
    // Bars are inset one pixel on each side, and the border is drawn last so it stays on top.
    for_each_group_row(members.first, rows(), H, [&](const group_row& r) {
        if (r.separator_y >= 0) bmp.DrawLine(2, r.separator_y, W - 3, r.separator_y, border);
        r.member->draw_hp_bars(bmp, 1, r.y, W - 2, r.h, placement);
    });
    draw_thin_border(bmp, border, W, H);
}

void vask_group_display::mouse_event_handler(wxMouseEvent& event) {
    const hpbar_display_data* m = group_member_at(members.first, rows(), event.GetY());
    // The tooltip changes only when the pointer moves to another member or off them all.
    if (m == tooltip_member) return;
    tooltip_member = m;
    if (!m) {
        UnsetToolTip();
        return;
    }
    Buffer tip("Status for group member '");
    tip.append(m->name.text());
    tip.append("'.");
    SetToolTip(wxString::FromUTF8(tip.text()));
}
