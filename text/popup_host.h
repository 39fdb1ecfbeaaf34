#pragma once

class vask_popup_button;

// What the popup windows need from the main window above them. The main
// window installs it when it is built; while it is null popups send nothing
// and keep no menu.
class popup_host {
public:
    virtual ~popup_host() = default;
    // A line whose text the server defined, sent without echo: it goes to
    // the server as it is and never runs the client's own commands.
    virtual void send_server_line(const char* line) = 0;
    // The Popups menu of the main window.
    virtual void add_popup_menu_item(vask_popup_button* button) = 0;
    virtual void check_popup_menu_item(vask_popup_button* button, int on) = 0;
    virtual void clear_popup_menu() = 0;
    // The display size taken at start-up.
    virtual int display_width() = 0;
    virtual int display_height() = 0;
};

// May be null; the object stays the caller's.
void set_popup_host(popup_host* host);
popup_host* get_popup_host();
