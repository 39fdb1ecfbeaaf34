/*
 * Fills the bar from the left in fg up to progress_fill's pixel count and paints the rest in bg.
 * Painting happens only when percent differs from shown_percent, the last value painted.
 */
#include "panels/progress_bar.h"

#include "panels/status_display_logic.h"

vask_progress_bar::vask_progress_bar(wxWindow* parent, int id, const wxString& name)
    : vask_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE) {}

void vask_progress_bar::resize(int) { repaint(); }

void vask_progress_bar::set_progress_percent(double p) {
    percent = p;
    if (percent != shown_percent) repaint();
}

void vask_progress_bar::display() {
    if (percent != shown_percent) repaint();
}

void vask_progress_bar::repaint_dc(vask_bitmap& bmp) {
    wxSize size = GetClientSize();
    const int W = size.GetWidth(), H = size.GetHeight();
    // Columns [0, fill) take fg and columns [fill, W) take bg, so either part may be empty.
    const int fill = progress_fill(percent, W);
    if (fill > 0) bmp.DrawFilledRectangle(0, 0, fill - 1, H - 1, fg);
    if (fill < W) bmp.DrawFilledRectangle(fill, 0, W - 1, H - 1, bg);
    // Recorded so that display and set_progress_percent skip repeats of the value already on
    // screen.
    shown_percent = percent;
}
