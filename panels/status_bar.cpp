/*
 * Draws the status strip and its child sky picture and turns server tags and mouse moves into
 * repaints and tooltips. vask_status_display_base supplies what the status panels share: the
 * flashing border, handing focus back to the input line, and two-way fill bars. vask_sky_bar keeps
 * its stars from construction and repaints only when the visible sky values change.
 * vask_status_bar measures its texts in the large button font, gets its layout from
 * status_bar_layout, passes tags through status_bar_values::take_tag and repaints only for the
 * parts reported changed. The same geometry that places the ping, clock, icons and padlock also
 * drives status_bar_hit for clicks and tooltips.
 */
#include "panels/status_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/brindle_config.h"
#include "draw/font.h"
#include "draw/frame.h"
#include "draw/image_button.h"
#include "panels/panels_host.h"

wxBEGIN_EVENT_TABLE(vask_status_display_base, vask_embedded_window)
    EVT_SET_FOCUS(vask_status_display_base::OnFocusGot)
wxEND_EVENT_TABLE()

vask_status_display_base::vask_status_display_base(wxWindow* parent, int id, const wxString& name)
    : vask_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE) {
    pace_by_frames();
}

// Repaints only when a flash step changed the border and returns 1 while the flash is still
// active.
int vask_status_display_base::animation_callback(int ms) {
    if (flash.step(ms)) repaint();
    return flash.active() ? 1 : 0;
}

void vask_status_display_base::change_theme() { repaint(); }

void vask_status_display_base::change_button_font() {
    ResetSize();
    repaint();
}

void vask_status_display_base::OnFocusGot(wxFocusEvent& event) {
    // When no main window took the focus, Skip lets the toolkit handle it as usual.
    if (!give_focus_to_input_line(this)) event.Skip();
}

// The animation is started either way; a repaint happens only when start reports a change.
void vask_status_display_base::start_newbie_demo_mode_flashing() {
    int changed = flash.start();
    start_animation();
    if (changed) repaint();
}

// While flashing, edge bit 1 is added to the configured edges and the colour alternates between
// white and black; otherwise the configured edges are drawn with no colour given.
void vask_status_display_base::draw_bottom_mode_border(vask_bitmap& bmp, int w, int h) {
    int edges = border_edges;
    if (flash.active()) {
        edges |= 1;
        const vask_color& c = flash.white() ? vask_WHITE : vask_BLACK;
        draw_strong_border(bmp, w, h, edges, &c);
    } else {
        draw_strong_border(bmp, w, h, edges, nullptr);
    }
}

// Draws two white uprights at x and x+w+1, each h+2 tall, and a white midline at y + h/2 + 1.
void vask_status_display_base::draw_large_bar_bounds(vask_bitmap& bmp, int x, int y, int w, int h) {
    bmp.DrawLine(x, y, x, y + h + 1, vask_WHITE);
    bmp.DrawLine(x + w + 1, y, x + w + 1, y + h + 1, vask_WHITE);
    bmp.DrawLine(x, y + h / 2 + 1, x + w, y + h / 2 + 1, vask_WHITE);
}

// A positive fill grows from the left and a negative one from the right, |fill| pixels wide.
// Example: x 0, w 100, fill -30 fills columns 71 to 100. The black pixels mark the front of the
// fill and are skipped when the bar is full.
void vask_status_display_base::draw_large_bar(vask_bitmap& bmp, int x, int y, int w, int h, int fill,
                                              vask_color dark, vask_color bright) {
    draw_large_bar_bounds(bmp, x, y, w, h);
    if (fill > 0) {
        bmp.DrawFilledRectangle(x + 1, y + 1, x + fill, y + h, dark);
        bmp.DrawLine(x + 1, y + 1, x + fill, y + 1, bright);
        bmp.DrawLine(x + 1, y + h, x + fill, y + h, bright);
        if (fill < w) {
            bmp.DrawPixel(x + fill, y + 1, vask_BLACK);
            bmp.DrawPixel(x + fill, y + h, vask_BLACK);
        }
    } else if (fill < 0) {
        const int left = x + w + 1 + fill;
        bmp.DrawFilledRectangle(left, y + 1, x + w, y + h, dark);
        bmp.DrawLine(left, y + 1, x + w, y + 1, bright);
        bmp.DrawLine(left, y + h, x + w, y + h, bright);
        if (w + fill != 0) {
            bmp.DrawPixel(left, y + 1, vask_BLACK);
            bmp.DrawPixel(left, y + h, vask_BLACK);
        }
    }
}

// Compares pointers, not text; the callers pass the fixed tooltip strings, so the same pointer
// means the same tip.
void vask_status_display_base::show_tooltip(const char* text) {
    if (text == tooltip_shown) return;
    tooltip_shown = text;
    if (text)
        SetToolTip(wxString::FromUTF8(text));
    else
        UnsetToolTip();
}

wxBEGIN_EVENT_TABLE(vask_sky_bar, vask_embedded_window)
    EVT_SET_FOCUS(vask_sky_bar::OnFocusGot)
wxEND_EVENT_TABLE()

vask_sky_bar::vask_sky_bar(wxWindow* parent, int id, const wxString& name)
    : vask_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE) {
    pace_by_frames();
    // Stars are placed once, so they keep their places across repaints and sky changes.
    make_sky_stars(stars);
    SetToolTip(sky_bar_tooltip);
    // Recording the tip set here lets update_time's pointer comparison skip setting it again.
    tooltip_shown = sky_bar_tooltip;
}

void vask_sky_bar::OnFocusGot(wxFocusEvent& event) {
    if (!give_focus_to_input_line(this)) event.Skip();
}

void vask_sky_bar::update_time(int open, int visible, int cloudy, int terrain_number, int minute_of_day) {
    // Keeps the minute within one day, 0 to 1439.
    minute_of_day = std::clamp(minute_of_day, 0, 1439);
    terrain = terrain_number;
    // sky_tooltip returns one of three fixed literals, so comparing pointers detects a change of
    // text.
    const char* tip = sky_tooltip(open, visible, cloudy);
    if (tip != tooltip_shown) {
        SetToolTip(tip);
        tooltip_shown = tip;
    }
    // The terrain is not drawn; a sky that looks the same draws nothing.
    if (open_sky == open && sky_visible == visible && overcast == cloudy && minute == minute_of_day) return;
    open_sky = open;
    sky_visible = visible;
    overcast = cloudy;
    minute = minute_of_day;
    repaint();
}

void vask_sky_bar::resize(int) { repaint(); }

// Repaints on every call and returns 1.
int vask_sky_bar::animation_callback(int) {
    repaint();
    return 1;
}

// With the sky hidden, the bar is black with grey side lines. Otherwise it draws the sky colour,
// then a glow over one eighth of the width (at the left for glow 1, the right for glow 2), the
// stars, the sun and moon as an outer and an inner circle each, and white side lines. Dimmer body
// colours are used when sky_at reports dim.
void vask_sky_bar::repaint_dc(vask_bitmap& bmp) {
    wxSize size = GetClientSize();
    const int W = std::max(size.GetWidth(), 1), H = std::max(size.GetHeight(), 1);
    if (!sky_visible) {
        bmp.Clear(vask_BLACK);
        const vask_color grey{160, 160, 160};
        bmp.DrawLine(0, 0, 0, H, grey);
        bmp.DrawLine(W - 1, 0, W - 1, H, grey);
        return;
    }
    const sky_picture p = sky_at(minute, open_sky, overcast, W, H);
    bmp.Clear(p.sky);
    if (p.glow == 1) bmp.DrawXGradientRectangle(0, 0, W / 8, H, p.glow_color, p.sky);
    if (p.glow == 2) bmp.DrawXGradientRectangle(W - W / 8, 0, W - 1, H, p.sky, p.glow_color);
    for (const sky_star& s : stars) {
        int x, y;
        vask_color c;
        if (sky_star_pixel(s, p, W, H, &x, &y, &c)) bmp.DrawPixel(x, y, c);
    }
    const vask_color sun_outer = p.dim ? vask_color{208, 208, 208} : vask_color{255, 255, 0};
    const vask_color sun_inner = p.dim ? vask_color{224, 224, 224} : vask_WHITE;
    const vask_color moon_outer = p.dim ? vask_color{128, 128, 128} : vask_color{192, 192, 192};
    const vask_color moon_inner = p.dim ? vask_color{192, 192, 192} : vask_WHITE;
    bmp.DrawFilledCircle(p.sun_x, p.body_y, p.outer_radius, sun_outer);
    bmp.DrawFilledCircle(p.sun_x, p.body_y, p.inner_radius, sun_inner);
    bmp.DrawFilledCircle(p.moon_x, p.body_y, p.outer_radius, moon_outer);
    bmp.DrawFilledCircle(p.moon_x, p.body_y, p.inner_radius, moon_inner);
    bmp.DrawLine(0, 0, 0, H, vask_WHITE);
    bmp.DrawLine(W - 1, 0, W - 1, H, vask_WHITE);
}

wxBEGIN_EVENT_TABLE(vask_status_bar, vask_status_display_base)
    VASK_EVT_MOUSE_GROUP(vask_status_bar::mouse_event_handler)
wxEND_EVENT_TABLE()

vask_status_bar::vask_status_bar(wxWindow* parent, int id, const wxString& name)
    : vask_status_display_base(parent, id, name), sky_bar(new vask_sky_bar(this, id, name)) {
    border_edges = 15;
    reset();
}

// Returns the bar to its state before any tag: no pings, no wait shown, clock and icons cleared,
// clock back to its pre-tag grey. The bar itself is hidden, and the sky bar's visibility follows
// the configuration.
void vask_status_bar::reset() {
    pings.reset();
    ping_wait_seconds = 0;
    status_bar_values::reset();
    clock_color = {191, 191, 191};
    Hide();
    sky_bar->Show(BrindleConfig::GetSkyBar() != 0);
}

// Measures the widest ping and clock texts in the large button font; with no font those widths are
// 0.
int vask_status_bar::get_min_xsize() {
    int lock_w = lock_bitmap && lock_bitmap->IsOk() ? lock_bitmap->GetWidth() : 0;
    int ping_w = 0, clock_w = 0;
    if (global_button_large_font) {
        global_button_large_font->GetTextSize("00000 ms", &ping_w, nullptr);
        global_button_large_font->GetTextSize("00:00 pm", &clock_w, nullptr);
    }
    return status_bar_min_width(lock_w, ping_w, clock_w);
}

void vask_status_bar::resize(int) {
    wxSize size = GetClientSize();
    int lock_w = lock_bitmap && lock_bitmap->IsOk() ? lock_bitmap->GetWidth() : 0;
    int ping_w = 0, ping_h = 0, clock_w = 0, clock_h = 0;
    if (global_button_large_font) {
        global_button_large_font->GetTextSize("00000 ms", &ping_w, &ping_h);
        global_button_large_font->GetTextSize("00:00 pm", &clock_w, &clock_h);
    }
    // The sky bar goes at the fixed sky_x and y 1, as wide as the layout leaves before the clock.
    geometry = status_bar_layout(size.GetWidth(), size.GetHeight(), lock_w, ping_w, ping_h, clock_w);
    sky_bar->SetSize(status_bar_geometry::sky_x, 1, geometry.sky_w, geometry.sky_h);
    repaint();
}

// The ping text is drawn only when status_ping_text produces one, and the clock is right-aligned
// at clock_right. The padlock shows only when a main window exists and has scrolling off. Icons
// sit 18 pixels apart from x 2, the same slots status_bar_hit tests.
void vask_status_bar::repaint_dc(vask_bitmap& bmp) {
    bmp.Clear(vask_BLACK);
    vask_font* f = global_button_large_font;
    char ping_text[32];
    vask_color ping_colour;
    if (f && status_ping_text(pings, ping_wait_seconds, ping_text, sizeof ping_text, &ping_colour))
        bmp.RenderTextTransparent(f, ping_text, geometry.ping_x, geometry.text_y, ping_colour);
    if (f) {
        int w = 0, h = 0;
        bmp.GetTextSize(f, clock_text.text(), &w, &h);
        bmp.RenderTextTransparent(f, clock_text.text(), geometry.clock_right - w, geometry.text_y, clock_color);
    }
    panels_main_window* host = get_panels_main_window();
    const int locked = host && !host->scrolling_enabled();
    if (locked && lock_bitmap && lock_bitmap->IsOk()) bmp.DrawBitmapUseAlpha(*lock_bitmap, geometry.lock_x, 0);
    for (int i = 0; i < status_icon_count; i++)
        if (icon_flags[i] && icon_bitmaps[i] && icon_bitmaps[i]->IsOk())
            bmp.DrawBitmapUseAlpha(*icon_bitmaps[i], 2 + 18 * i, 2);
    if (border_edges) {
        wxSize size = GetSize();
        draw_bottom_mode_border(bmp, size.GetWidth(), size.GetHeight());
    }
}

void vask_status_bar::update_sky_display(const char* data) { take_tag(status_bar_tag::sky_state, data); }

void vask_status_bar::update_icon_display(const char* data) { take_tag(status_bar_tag::icons, data); }

// A good sky tag always updates the sky bar, which itself skips an unchanged sky. The clock is
// repainted when its text changed or while it still has the pre-tag grey.
void vask_status_bar::take_tag(status_bar_tag tag, const char* data) {
    const status_bar_change c = status_bar_values::take_tag(tag, data);
    if (c.sky) {
        sky_bar->update_time(sky.open_sky, sky.sky_visible, sky.overcast, sky.terrain, sky.minute);
        // The clock turns from its grey before the first tag to the told one.
        const vask_color told{192, 192, 192};
        if (c.clock || clock_color != told) {
            clock_color = told;
            repaint();
        }
    }
    if (c.icons) repaint();
}

// Returns the new running average and does not repaint.
int vask_status_bar::record_ping_time(int ms) { return pings.record(ms); }

// A negative wait counts as 0; a repaint happens only when the shown value changes.
void vask_status_bar::show_ping_wait(int seconds) {
    if (seconds < 0) seconds = 0;
    if (seconds == ping_wait_seconds) return;
    ping_wait_seconds = seconds;
    repaint();
}

// The unlock zone comes back only while scrolling is locked, which needs a main window, so host is
// not null in that case. An icon's tooltip shows only while its flag is set; anywhere else the
// tooltip is removed.
void vask_status_bar::mouse_event_handler(wxMouseEvent& event) {
    panels_main_window* host = get_panels_main_window();
    const int locked = host && !host->scrolling_enabled();
    int icon = 0;
    switch (status_bar_hit(geometry, event.GetX(), locked, event.LeftDown(), &icon)) {
    case status_bar_zone::unlock:
        host->enable_scrolling();
        repaint();
        break;
    case status_bar_zone::icon: show_tooltip(icon_flags[icon] ? status_icon_tooltips[icon] : nullptr); break;
    case status_bar_zone::ping: show_tooltip(ping_tooltip); break;
    case status_bar_zone::clock: show_tooltip(clock_tooltip); break;
    case status_bar_zone::lock: show_tooltip(lock_tooltip); break;
    case status_bar_zone::none: show_tooltip(nullptr); break;
    }
}
