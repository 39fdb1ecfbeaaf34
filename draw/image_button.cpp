/*
 * Implements a wxWidgets button window that paints one of five stored bitmaps, and a subclass that
 * renders those bitmaps from a text label and the current button theme. Mouse events are reduced
 * to a button_mouse value and passed to the inherited mouse logic, whose reaction decides whether
 * to queue a click event, play the click sound and repaint. Image drawing is deferred: label and
 * highlight changes only mark the images stale, and repaint_dc draws them through draw_images
 * before choosing the one image() selects. A flash started for the newbie demo overlays a white or
 * black thin border.
 */
#include "draw/image_button.h"

#include <algorithm>
#include <cstring>

#include "draw/click_sound.h"
#include "draw/themes.h"

namespace {

// The lines clip themselves and fail silently, like every line.
template <typename Draw>
void with_lines(vask_bitmap& bmp, Draw draw) {
    vask_bitmap_pixels px(bmp);
    if (px.ok()) draw(px.view());
}

// Leave and enter are tested first, and a left press before any other press, so a left press is
// never reported as other_down.
button_mouse classify(const wxMouseEvent& e) {
    if (e.Leaving()) return button_mouse::leave;
    if (e.Entering()) return button_mouse::enter;
    if (e.LeftDown()) return button_mouse::left_down;
    if (e.LeftUp()) return button_mouse::left_up;
    if (e.ButtonDown()) return button_mouse::other_down;
    return button_mouse::other;
}

}  // namespace

wxBEGIN_EVENT_TABLE(vask_image_button, vask_embedded_window)
    VASK_EVT_MOUSE_GROUP(vask_image_button::mouse_event_handler)
wxEND_EVENT_TABLE()

vask_image_button::vask_image_button(wxWindow* parent, int id)
    : vask_embedded_window(parent, id, "image button", wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE) {
    pace_by_frames();
}

void vask_image_button::set_image_default(const vask_bitmap& bmp) {
    image_default = bmp;
    show_new_images();
}

void vask_image_button::set_image_default_hover(const vask_bitmap& bmp) {
    image_default_hover = bmp;
    has_default_hover = 1;
    show_new_images();
}

void vask_image_button::set_image_clicked(const vask_bitmap& bmp) {
    image_clicked = bmp;
    show_new_images();
}

void vask_image_button::set_image_clicked_hover(const vask_bitmap& bmp) {
    image_clicked_hover = bmp;
    has_clicked_hover = 1;
    show_new_images();
}

void vask_image_button::set_image_disabled(const vask_bitmap& bmp) {
    image_disabled = bmp;
    show_new_images();
}

void vask_image_button::set_enabled(int on) {
    // Enabling maps to state 0 and disabling to 2; even when the state is unchanged, a set hover
    // is still cleared and repainted.
    const int new_state = on ? 0 : 2;
    if (state == new_state && !hover) return;
    hover = 0;
    state = new_state;
    repaint();
}

void vask_image_button::set_button_state(int new_state) {
    if (state == new_state) return;
    state = new_state;
    repaint();
}

void vask_image_button::invalidate_images() {
    images_stale = 1;
    repaint();
}

void vask_image_button::update_images() {
    if (!images_stale) return;
    images_stale = 0;
    // The flag stays set only while draw_images runs, so its call to show_new_images does not ask
    // for another paint from inside this one.
    drawing_marked_images = 1;
    draw_images();
    drawing_marked_images = 0;
}

void vask_image_button::show_new_images() {
    if (!drawing_marked_images) repaint();
}

bool vask_image_button::Show(bool show) {
    // Hover is dropped on every show or hide, whatever the argument.
    hover = 0;
    return vask_embedded_window::Show(show);
}

void vask_image_button::mouse_event_handler(wxMouseEvent& event) {
    button_reaction r = mouse(classify(event));
    if (r.post_event) {
        // The event is queued with id 0 rather than the window's id, and is handled after this
        // handler returns.
        wxCommandEvent clicked(wxEVT_BUTTON, 0);
        clicked.SetEventObject(this);
        AddPendingEvent(clicked);
    }
    if (r.play_click) play_click_sound();
    if (r.repaint) repaint();
}

void vask_image_button::repaint_dc(vask_bitmap& bmp) {
    // Marked images must be redrawn before one is chosen, or a stale label would be shown for a
    // frame.
    update_images();
    // Falls back to the disabled image if image() returns a value not listed below.
    const vask_bitmap* shown = &image_disabled;
    switch (image()) {
    case button_image_default: shown = &image_default; break;
    case button_image_default_hover: shown = &image_default_hover; break;
    case button_image_clicked: shown = &image_clicked; break;
    case button_image_clicked_hover: shown = &image_clicked_hover; break;
    case button_image_disabled: shown = &image_disabled; break;
    }
    bmp.DrawBitmapIgnoreAlpha(*shown, 0, 0);
    if (flash.active()) {
        wxSize size = GetSize();
        draw_thin_border(bmp, flash.white() ? vask_WHITE : vask_BLACK, size.GetWidth(), size.GetHeight());
    }
}

void vask_image_button::start_newbie_demo_mode_flashing() {
    // The animation is started even when start reports no change; only a change forces the
    // repaint.
    int changed = flash.start();
    start_animation();
    if (changed) repaint();
}

int vask_image_button::animation_callback(int ms) {
    if (flash.step(ms)) repaint();
    // Returns 1 while the flash is still active and 0 once it has ended.
    return flash.active() ? 1 : 0;
}

// The second colour is not used here; only the face colour and bevel reach the drawing.
void vask_image_button::draw_button_background(vask_bitmap& bmp, const vask_color& face, const vask_color&,
                                               int bevel) {
    bmp.Clear(face);
    wxSize size = GetSize();
    // Shading uses the window's current size rather than the bitmap's.
    draw_shading(bmp, size.GetWidth(), size.GetHeight(), face, bevel);
}

void vask_image_button::draw_shading(vask_bitmap& bmp, int w, int h, const vask_color& face, int bevel) {
    with_lines(bmp, [&](const pixel_view& v) { draw_shading_lines(v, w, h, face, bevel); });
}

int vask_image_button::get_max_char_count(vask_font* f, const char* text, int w, int) {
    // With a null font, every width counts as zero, so the result is the text length, capped at
    // 254, whenever w is at least 2.
    static const glyph_metrics no_glyphs;
    return (f ? f->metrics() : no_glyphs).max_char_count(text, w);
}

vask_button::vask_button(wxWindow* parent, int id) : vask_image_button(parent, id) { name[0] = 0; }

void vask_button::set_name(const char* text) {
    if (!text) text = "";
    // name holds name_max + 1 bytes, so a label longer than 400 characters is cut to 400.
    size_t n = strnlen(text, name_max);
    // An identical label leaves the images unmarked; this checks both the first n characters and
    // that name ends at n.
    if (strncmp(name, text, n) == 0 && name[n] == 0) return;
    memcpy(name, text, n);
    name[n] = 0;
    invalidate_images();
}

void vask_button::highlight(int on) {
    if (highlighted == on) return;
    highlighted = on;
    invalidate_images();
}

void vask_button::resize(int changed) {
    if (changed) redraw_bitmaps();
}

void vask_button::redraw_bitmaps() {
    // Nothing to draw with until a theme is selected.
    const vask_color* t = current_button_theme;
    // Without a theme the existing images are kept unchanged.
    if (!t) return;
    wxSize size = GetSize();
    // Each side is at least one pixel, so a zero-size window still yields drawable images.
    const int w = std::max(size.GetWidth(), 1), h = std::max(size.GetHeight(), 1);
    const int raised = 1, sunken = 2;
    for (vask_bitmap* image : {&image_clicked, &image_clicked_hover, &image_default, &image_default_hover,
                               &image_disabled})
        image->ensure_size(w, h);

    // Toggle mode takes different theme entries for both clicked images.
    if (toggle_mode) {
        draw_button_background(image_clicked, t[18], t[17], sunken);
        draw_button_text(image_clicked, name, t[19]);
    } else {
        draw_button_background(image_clicked, t[15], t[14], sunken);
        draw_button_text(image_clicked, name, t[16]);
    }

    if (toggle_mode) {
        draw_button_background(image_clicked_hover, t[21], t[20], sunken);
        // Each hover image is its plain image plus a thin border in the second colour.
        draw_thin_border(image_clicked_hover, t[20], w, h);
        draw_button_text(image_clicked_hover, name, t[22]);
    } else {
        draw_button_background(image_clicked_hover, t[15], t[14], sunken);
        draw_thin_border(image_clicked_hover, t[14], w, h);
        draw_button_text(image_clicked_hover, name, t[16]);
    }
    has_clicked_hover = 1;

    if (highlighted) {
        draw_button_background(image_default, t[3], t[2], raised);
        draw_button_text(image_default, name, t[4]);
    } else {
        draw_button_background(image_default, t[9], t[8], raised);
        draw_button_text(image_default, name, t[10]);
    }

    if (highlighted) {
        draw_button_background(image_default_hover, t[6], t[5], raised);
        draw_thin_border(image_default_hover, t[5], w, h);
        draw_button_text(image_default_hover, name, t[7]);
    } else {
        draw_button_background(image_default_hover, t[12], t[11], raised);
        draw_thin_border(image_default_hover, t[11], w, h);
        draw_button_text(image_default_hover, name, t[13]);
    }
    has_default_hover = 1;

    draw_button_background(image_disabled, t[24], t[23], raised);
    draw_button_text(image_disabled, name, t[25]);
    // When reached through update_images during a paint this asks for no repaint; when reached
    // from resize it does.
    show_new_images();
}

void vask_button::draw_button_text(vask_bitmap& bmp, const char* text, const vask_color& c) {
    vask_font* font = global_button_large_font;
    if (!font || !text) return;
    wxSize size = GetSize();
    int w = size.GetWidth(), h = size.GetHeight();
    // n is at most 254, so the truncated label and its terminator fit in shown.
    int n = get_max_char_count(font, text, w, h);
    char shown[255];
    size_t len = strnlen(text, (size_t)n);
    memcpy(shown, text, len);
    shown[len] = 0;
    int tw = 0, th = 0;
    // The truncated text is measured, not the full label, so the position centres what is actually
    // drawn.
    font->GetTextSize(shown, &tw, &th);
    int x, y;
    button_text_position(w, h, tw, th, &x, &y);
    bmp.RenderTextTransparent(font, shown, x, y, c);
}

void draw_thin_border(vask_bitmap& bmp, const vask_color& c, int w, int h) {
    with_lines(bmp, [&](const pixel_view& v) { draw_thin_border_lines(v, c, w, h); });
}

void draw_strong_border(vask_bitmap& bmp, int w, int h, int edges, const vask_color* c) {
    with_lines(bmp, [&](const pixel_view& v) { draw_strong_border_lines(v, w, h, edges, c); });
}
