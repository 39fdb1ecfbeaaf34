/*
 * Frames the command input line: resize insets the line edit in the client area and fits its
 * scroll bar, and repaint_dc draws a border whose colour alternates while a flash runs.
 * animation_callback steps the flash, repaints on change and reports whether it still runs.
 */
#include "text/input_window.h"

#include <algorithm>

#include "draw/image_button.h"

vask_input_window::vask_input_window(wxWindow* parent, int id, const wxString& name)
    : vask_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      line_edit(this, id, name + " input window") {}

void vask_input_window::resize(int) {
    wxSize client = GetClientSize();
    // Leaves 2 pixels at each side and 1 above and below; max keeps both sizes at least 1.
    const int height = std::max(client.GetHeight() - 2, 1);
    line_edit.fit_scroll_bar(height);
    line_edit.SetSize(2, 1, std::max(client.GetWidth() - 4, 1), height, wxSIZE_AUTO);
}

void vask_input_window::repaint_dc(vask_bitmap& bmp) {
    wxSize client = GetClientSize();
    bmp.Clear(vask_BLACK);
    if (flash.active())
        draw_strong_border(bmp, client.GetWidth(), client.GetHeight(), 15, flash.white() ? &vask_WHITE : &vask_BLACK);
    else
        draw_strong_border(bmp, client.GetWidth(), client.GetHeight(), 15, nullptr);
}

void vask_input_window::start_newbie_demo_mode_flashing() {
    int changed = flash.start();
    start_animation();
    if (changed) repaint();
}

int vask_input_window::animation_callback(int ms) {
    if (flash.step(ms)) repaint();
    return flash.active() ? 1 : 0;
}

void vask_input_window::SetFocus() { line_edit.SetFocus(); }
