#pragma once

#include "draw/embedded_window.h"
#include "text/line_edit.h"

// The thin custom-drawn frame at the bottom of the main window that holds the
// command input line.
class vask_input_window : public vask_embedded_window {
public:
    vask_input_window(wxWindow* parent, int id, const wxString& name);

    void resize(int changed) override;
    void repaint_dc(vask_bitmap& bmp) override;
    void start_newbie_demo_mode_flashing();
    int animation_callback(int ms) override;
    void SetFocus() override;

    vask_line_edit line_edit;
};
