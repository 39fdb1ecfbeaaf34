#pragma once

class wxWindow;
class vask_embedded_window;
class vask_automap_display;
class vask_group_display;

// What the text views need from the main window, which sits above them: the
// main window fills this in when it is built. A null function means "no main
// window": focus transfers fail, the rest does nothing or answers 0.
struct text_view_host {
    void* user = nullptr;
    // Hands the keyboard focus back to the input line; 1 when it moved.
    int (*transfer_focus_main)(void* user, wxWindow* from) = nullptr;
    // The status bar's padlock follows the main view's scroll lock.
    void (*repaint_status_bar)(void* user) = nullptr;
    // Opens a web page on the next main tick.
    void (*open_url)(void* user, const char* url) = nullptr;
    // 2 while a character is playing.
    int (*login_state)(void* user) = nullptr;

    // The panels that can be docked in the main view's text area.
    vask_embedded_window* (*automap_panel)(void* user, vask_automap_display* automap) = nullptr;
    int (*automap_cell_size)(void* user, vask_automap_display* automap) = nullptr;
    vask_embedded_window* (*group_panel)(void* user, vask_group_display* group) = nullptr;
    int (*group_member_count)(void* user, vask_group_display* group) = nullptr;
    int (*group_ysize)(void* user, vask_group_display* group) = nullptr;
};

extern text_view_host text_views_host;

// The calls the views make, safe while the host is empty.
int text_host_transfer_focus(wxWindow* from);
void text_host_repaint_status_bar();
