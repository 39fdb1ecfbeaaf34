#pragma once

#include "draw/frame.h"

// The small floating frame that holds the automap panel while it is not
// docked. Closing it switches the automap off and keeps the frame.
class vask_automap_frame : public vask_frame {
public:
    vask_automap_frame(wxWindow* parent, int id, const wxString& title);
    ~vask_automap_frame() override;

    void close_handler(wxCloseEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};

extern vask_automap_frame* global_automap_frame;
