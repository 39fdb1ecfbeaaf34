#pragma once

#include "foundation/buffer.h"
#include "text/ansi_display.h"

class vask_automap_display;
class vask_group_display;

// The main text view: an ANSI text view that also places the docked automap
// and group panels in the top-right corner of its text area.
class vask_main_window : public vask_ansi_display {
public:
    vask_main_window(wxWindow* parent, int id, const wxString& name);

    void resize(int changed) override;
    void single_line_trigger(Buffer& line) override;
    int iact_string_match(const char* pattern, const char* text, Buffer* cap1, Buffer* cap2, Buffer* cap3,
                          Buffer* cap4);

    // Not owned; set by the main window once the panels exist.
    vask_automap_display* docked_automap = nullptr;
    vask_group_display* group_display = nullptr;
};
