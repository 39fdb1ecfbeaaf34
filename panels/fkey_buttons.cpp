/*
 * Draws the eight function-key buttons and hands their clicks to the main window. Each button
 * keeps its label, splits it into two lines with fkey_label_lines at its current width and paints
 * five state images from the button theme; the manager routes "bf" tags to buttons 1 to 8 and
 * places the row with fkey_row_layout.
 */
#include "panels/fkey_buttons.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "draw/themes.h"
#include "panels/panels_host.h"

wxBEGIN_EVENT_TABLE(vask_fkey_button, vask_image_button)
    EVT_BUTTON(wxID_ANY, vask_fkey_button::clicked_handler)
wxEND_EVENT_TABLE()

vask_fkey_button::vask_fkey_button(wxWindow* parent, int n) : vask_image_button(parent, n), number(n) {
    label[0] = 0;
    // Button 3 sends "f03" and is named "F3".
    snprintf(command, sizeof command, "f%02d", number);
    key_name.append("F");
    key_name.append_int(number);
    construct_formatted_display_string(label);
    invalidate_images();
}

void vask_fkey_button::setup(const char* text, int on) {
    if (!text) text = "";
    size_t n = strnlen(text, label_max);
    // The server repeats labels; one that changes nothing draws nothing.
    if (enabled == on && strncmp(label, text, n) == 0 && label[n] == 0) return;
    memcpy(label, text, n);
    label[n] = 0;
    enabled = on;
    construct_formatted_display_string(label);
    invalidate_images();
}

void vask_fkey_button::clear() { setup(nullptr, 0); }

void vask_fkey_button::set_enable(int on) {
    if (enabled == on) return;
    enabled = on;
    // Only the images change; the label lines stay as split.
    invalidate_images();
}

void vask_fkey_button::resize(int) {
    construct_formatted_display_string(label);
    redraw_bitmaps();
}

void vask_fkey_button::clicked_handler(wxCommandEvent&) {
    panels_main_window* host = get_panels_main_window();
    if (!host) return;
    // A click sends the key's word only when login_state() is 2; focus goes back to the main
    // window either way.
    if (host->login_state() == 2) host->handle_async_control_command(command, 0, 0);
    host->transfer_focus_main(this);
    host->enable_scrolling();
}

void vask_fkey_button::construct_formatted_display_string(const char* text) {
    static const glyph_metrics no_glyphs;
    // Without a large font the label is measured with default glyph metrics.
    const glyph_metrics& m = global_button_large_font ? global_button_large_font->metrics() : no_glyphs;
    fkey_label_lines(m, text, GetSize().GetWidth(), line1, line2);
}

int vask_fkey_button::draw_button_fkey_string(vask_bitmap& bmp) {
    int w = 0, h = 0;
    if (!global_button_small_font) return 1;
    bmp.GetTextSize(global_button_small_font, key_name.text(), &w, &h);
    bmp.RenderTextTransparent(global_button_small_font, key_name.text(), 2, 2, vask_WHITE);
    // The label lines start one pixel below the key name, or at 1 when there is no small font.
    return h + 1;
}

void vask_fkey_button::draw_button_text(vask_bitmap& bmp, int y, const vask_color& c) {
    vask_font* f = global_button_large_font;
    if (!f) return;
    int w = 0, h = 0;
    bmp.GetTextSize(f, line1.text(), &w, &h);
    bmp.RenderTextTransparent(f, line1.text(), 2, y, c);
    // The second line starts h - 1 below the first, h being the first line's measured height.
    bmp.RenderTextTransparent(f, line2.text(), 2, y + h - 1, c);
}

void vask_fkey_button::redraw_bitmaps() {
    const vask_color* t = current_button_theme;
    if (!t) return;
    wxSize size = GetSize();
    const int w = std::max(size.GetWidth(), 1), h = std::max(size.GetHeight(), 1);
    struct image {
        int fill, mode, border, line;
        vask_bitmap& bmp;
    };
    // Each entry gives theme colour indexes for fill, border and text plus the background mode;
    // border -1 means none. A disabled button draws only the key name, and its default images use
    // fill 24.
    const image images[] = {
        {15, 2, 14, 16, image_clicked},
        {15, 2, 14, 16, image_clicked_hover},
        {enabled ? 3 : 24, 1, -1, 4, image_default},
        {enabled ? 6 : 9, 1, enabled ? 5 : 11, 7, image_default_hover},
        {24, 1, -1, 25, image_disabled},
    };
    // Drawn straight into the kept images.
    for (const image& im : images) {
        im.bmp.ensure_size(w, h);
        draw_button_background(im.bmp, t[im.fill], t[im.fill], im.mode);
        if (im.border >= 0) draw_thin_border(im.bmp, t[im.border], w, h);
        int y = draw_button_fkey_string(im.bmp);
        if (enabled) draw_button_text(im.bmp, y, t[im.line]);
    }
    has_clicked_hover = 1;
    has_default_hover = 1;
    show_new_images();
}

vask_fkey_manager::vask_fkey_manager(wxWindow* parent, int) : vask_transparent_window(parent) {
    for (int i = 0; i < fkey_button_tag::button_count; i++) buttons[i] = new vask_fkey_button(parent, i + 1);
}

void vask_fkey_manager::setup_button(const char* tag, const char* data) {
    fkey_button_tag t;
    if (!read_fkey_button_tag(tag, data, t)) return;
    // read_fkey_button_tag applies only numbers 1 to 8, so the index is in range.
    vask_fkey_button* b = buttons[t.number - 1];
    if (t.enables())
        b->setup(t.label.text(), 1);
    else
        b->clear();
}

void vask_fkey_manager::enable_buttons(bool on) {
    for (auto* b : buttons) b->set_enable(on ? 1 : 0);
}

void vask_fkey_manager::clear_buttons() {
    for (auto* b : buttons) b->clear();
}

void vask_fkey_manager::show_handler(int on) {
    for (auto* b : buttons) b->Show(on != 0);
}

void vask_fkey_manager::resize() {
    fkey_row_place p = fkey_row_layout(x, y, h);
    for (int i = 0; i < fkey_button_tag::button_count; i++) buttons[i]->SetSize(p.x[i], p.y, p.side, p.side);
}

// The lines are split again too: the button font may have changed.
void vask_fkey_manager::change_theme() {
    for (auto* b : buttons) b->resize(0);
}
