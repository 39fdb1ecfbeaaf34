#include "automap/automap_frame.h"

#include "automap/automap_display.h"
#include "automap/automap_host.h"
#include "text/floating_keys.h"

vask_automap_frame* global_automap_frame = nullptr;

// The plain window's table follows: the frame's own size handling would fit
// the map to the frame, where the map sets the frame's size.
wxBEGIN_EVENT_TABLE(vask_automap_frame, wxWindow)
    EVT_CLOSE(vask_automap_frame::close_handler)
wxEND_EVENT_TABLE()

vask_automap_frame::vask_automap_frame(wxWindow* parent, int id, const wxString& title)
    : vask_frame(parent, id, title, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxFRAME_FLOAT_ON_PARENT |
                     wxCLIP_CHILDREN) {
    SetBackgroundColour(*wxBLACK);
    // The map takes clicks only: every key typed here is meant for the
    // input line.
    forward_floating_keys(this, nullptr);
}

vask_automap_frame::~vask_automap_frame() {
    if (global_automap_frame == this) global_automap_frame = nullptr;
}

// A close the toolkit lets us refuse only switches the automap off; the frame
// stays for the next time. A close that cannot be refused takes the frame,
// so the map panel moves back to the main window first.
void vask_automap_frame::close_handler(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
        if (vask_automap_host* host = get_automap_host())
            host->set_automap_display_enable(0);
        else
            Hide();
        return;
    }
    if (global_automap_display && global_automap_display->GetParent() == this && GetParent()) {
        global_automap_display->Hide();
        global_automap_display->Reparent(GetParent());
    }
    Destroy();
}
