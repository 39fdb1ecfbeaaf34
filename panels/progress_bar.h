/*
 * Declares the progress bar panel. set_progress_percent_nodisplay only stores a value; display
 * paints it later when it differs from what was last drawn.
 */
#pragma once

#include "draw/embedded_window.h"

// A plain horizontal progress bar panel.
class vask_progress_bar : public vask_embedded_window {
public:
    vask_progress_bar(wxWindow* parent, int id, const wxString& name);

    void resize(int changed) override;
    void repaint_dc(vask_bitmap& bmp) override;
    void set_fg_color(int r, int g, int b) { fg = {r, g, b}; }
    void set_bg_color(int r, int g, int b) { bg = {r, g, b}; }
    void set_progress_percent(double p);
    void set_progress_percent_nodisplay(double p) { percent = p; }
    void display();

    // -1 makes the first display paint even at 0 percent.
    double shown_percent = -1.0;
    double percent = 0.0;
    vask_color fg{0, 255, 0};
    vask_color bg{0, 0, 0};
};
