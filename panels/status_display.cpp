/*
 * The panel window keeps the tag values and a cached layout: resize runs status_display_layout
 * over the client size with the large button font, repaint_dc draws the bars and texts from that
 * geometry and values, and the mouse handler hit-tests the same geometry to pick a tooltip.
 * Display mode 0 is the full layout; modes 1 and 2 draw through hpbar_display_data instead.
 * Because resize computes geometry only in mode 0, the other modes leave the last mode-0 layout in
 * place, and the mouse handler still tests against it.
 */
#include "panels/status_display.h"

#include <algorithm>

#include "draw/font.h"
#include "draw/image_button.h"
#include "draw/themes.h"
#include "panels/group_logic.h"

wxBEGIN_EVENT_TABLE(vask_status_display, vask_status_display_base)
    VASK_EVT_MOUSE_GROUP(vask_status_display::mouse_event_handler)
wxEND_EVENT_TABLE()

vask_status_display::vask_status_display(wxWindow* parent, int id, const wxString& name)
    : vask_status_display_base(parent, id, name) {
    // The panel starts hidden, and reset hides it again.
    Hide();
}

void vask_status_display::set_display_mode(int mode) { display_mode = mode; }

void vask_status_display::reset() {
    // Puts the bars back to a value of -1 over a maximum of 1, which bar_fill draws as empty, and
    // the enemy back to "(no enemy)".
    values.reset();
    Hide();
}

int vask_status_display::get_min_xsize(int hpbar, int exp, int enemy, int widest) {
    vask_font* f = global_button_large_font;
    return status_display_min_width(hpbar, exp, enemy, widest, [f](const char* text) {
        int w = 0;
        // Without a font every text measures 0 wide, so the minimum comes from the bar widths
        // alone.
        if (f) f->GetTextSize(text, &w, nullptr);
        return w;
    });
}

void vask_status_display::resize(int) {
    // Geometry is only computed for mode 0; the mini modes size themselves from the window in
    // repaint_mini_dc.
    if (display_mode != 0) return;
    wxSize size = GetClientSize();
    vask_font* f = global_button_large_font;
    int text_h = 0;
    // Only the height is taken, from the widest level-0 template, and it centres every text row.
    if (f) f->GetTextSize(" hp:0000/0000   ", nullptr, &text_h);
    auto width = [f](const char* text) {
        int w = 0;
        if (f) f->GetTextSize(text, &w, nullptr);
        return w;
    };
    status_display_layout(geometry, size.GetWidth(), size.GetHeight(), text_h, show_hpbar, show_exp, show_enemy,
                          width);
}

void vask_status_display::repaint_dc(vask_bitmap& bmp) {
    bmp.Clear(vask_BLACK);
    if (display_mode == 1 || display_mode == 2) {
        repaint_mini_dc(bmp);
        return;
    }
    wxSize size = GetSize();
    if (border_edges) draw_bottom_mode_border(bmp, size.GetWidth(), size.GetHeight());
    const status_display_geometry& g = geometry;
    const status_values& v = values;
    const int bw = g.bar_width;
    const int xs[3] = {g.hp_x, g.mana_x, g.move_x};
    const int value[3] = {v.hp, v.mana, v.move};
    const int max[3] = {v.hp_max, v.mana_max, v.move_max};
    int fills[3];
    // bar_fill keeps each fill within 0 .. bw, e.g. 50 of 200 on an 80-pixel bar gives 20, and the
    // -1 left by reset gives 0.
    for (int i = 0; i < 3; i++) fills[i] = bar_fill(value[i], max[i], bw);

    vask_font* f = global_button_large_font;
    Buffer text;
    // Text level 3 means the layout dropped the texts; each one starts a pixel right of its bar.
    if (f && g.text_level <= 2) {
        if (show_hpbar)
            for (int i = 0; i < 3; i++) {
                status_hp_text(g.text_level, i, value[i], max[i], text);
                bmp.RenderTextTransparent(f, text.text(), xs[i] + bw + 1, g.text_y, vask_WHITE);
            }
        if (show_exp) {
            status_exp_text(g.text_level, v.exp_values[0], text);
            // With the enemy shown the experience column sits on the top row, so its text goes on
            // the top text line.
            bmp.RenderTextTransparent(f, text.text(), g.exp_x + bw + 1, show_enemy ? g.top_text_y : g.text_y,
                                      vask_WHITE);
        }
    }
    if (f && show_enemy) {
        // The enemy's name is drawn at every text level, after a space, right of the enemy bar.
        text.assign(" ");
        text.append(v.enemy_name.text());
        bmp.RenderTextTransparent(f, text.text(), g.hp_x + bw + 1, g.top_text_y, vask_WHITE);
    }
    if (show_hpbar) {
        const vask_color dark[3] = {{128, 0, 0}, {0, 64, 160}, {160, 160, 0}};
        const vask_color bright[3] = {{255, 32, 32}, {64, 96, 255}, {255, 255, 64}};
        for (int i = 0; i < 3; i++) {
            draw_large_bar(bmp, xs[i] - 1, g.bar_y - 1, bw, g.bar_height, fills[i], dark[i], bright[i]);
            const int mid = g.bar_y + g.bar_height / 2;
            // Marks at or below the value are drawn as pixels just above and below the bar in its
            // colours; marks past the value are a short white tick across the middle.
            for_each_bar_mark(value[i], max[i], bw, [&](const bar_mark& m) {
                const int x = xs[i] + m.x;
                if (m.above_value) {
                    bmp.DrawLine(x, mid - 1, x, mid + 1, vask_WHITE);
                } else {
                    bmp.DrawPixel(x, g.bar_y - 1, bright[i]);
                    bmp.DrawPixel(x, g.bar_y + g.bar_height + 1, dark[i]);
                }
            });
        }
    }
    if (show_enemy)
        draw_large_bar(bmp, g.hp_x - 1, g.top_y - 1, bw, g.bar_height, bar_fill(v.enemy_percent, 100, bw),
                       {128, 64, 32}, {255, 128, 64});
    if (show_exp) {
        draw_large_bar_bounds(bmp, g.exp_x - 1, g.top_y - 1, bw, g.bar_height);
        // take_tag leaves the experience values sorted largest first, so each later, lighter layer
        // is shorter and paints over the start of the one before; the first 0 ends the list, and
        // anything sorted after it is not drawn.
        for (int i = 0; i < status_values::exp_count && v.exp_values[i] != 0; i++) {
            const int fill = bar_fill(v.exp_values[i], status_values::exp_full, bw);
            if (fill <= 0) continue;
            const vask_color c = exp_layer_fill(i), edge = exp_layer_edge(i);
            const int right = g.exp_x + fill - 1, bottom = g.top_y + g.bar_height - 1;
            bmp.DrawFilledRectangle(g.exp_x, g.top_y, right, bottom, c);
            bmp.DrawLine(g.exp_x, g.top_y, right, g.top_y, edge);
            bmp.DrawLine(g.exp_x, bottom, right, bottom, edge);
        }
    }
}

void vask_status_display::repaint_mini_dc(vask_bitmap& bmp) {
    hpbar_display_data health;
    health.hp = values.hp;
    health.hp_max = values.hp_max;
    health.mana = values.mana;
    health.mana_max = values.mana_max;
    health.move = values.move;
    health.move_max = values.move_max;
    health.name.assign("Health");
    wxSize size = GetSize();
    // Drawn inside a one-pixel margin, with the display mode passed on so that mode 1 and 2 can
    // differ.
    health.draw_hp_bars(bmp, 1, 1, size.GetWidth() - 2, size.GetHeight() - 2, display_mode);
    // The border takes colour 1 of the button theme, and is left out when no theme is set.
    if (current_button_theme) draw_thin_border(bmp, current_button_theme[1], size.GetWidth(), size.GetHeight());
}

void vask_status_display::mouse_event_handler(wxMouseEvent& event) {
    // A point outside every bar gives the none zone, whose tooltip is null.
    status_display_zone zone =
        status_display_hit(geometry, show_hpbar, show_enemy, show_exp, event.GetX(), event.GetY());
    show_tooltip(status_display_tooltip(zone));
}
