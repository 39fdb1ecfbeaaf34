#pragma once

#include <wx/event.h>

#include "draw/image_button.h"

class vask_popup_window;

// The toggle button of one popup window: it opens and closes the window,
// tells the server, and owns the window. Its label is the popup's name.
class vask_popup_button : public vask_button {
public:
    vask_popup_button(wxWindow* parent, vask_popup_window* window);
    ~vask_popup_button() override;

    void clicked_handler(wxCommandEvent& event);
    void toggle_state();
    void close_window();
    void unlink_window(vask_popup_window* w);
    void change_window_font(vask_font* font);
    void change_theme();

    vask_popup_window* window;
    vask_popup_button* next = nullptr;

private:
    void send(const char* head);

    wxDECLARE_EVENT_TABLE();
};
