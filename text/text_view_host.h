#pragma once

class wxWindow;
class vask_embedded_window;
class vask_automap_display;
class vask_group_display;

// What the text views need from the main window, which sits above them: the
// main window sets it when it is built. Without one, focus transfers fail,
// the status bar is not repainted, links open nothing and no panel is docked
// in the main view.
class text_view_host {
public:
    virtual ~text_view_host() = default;
    // Hands the keyboard focus back to the input line; 1 when it moved.
    virtual int transfer_focus_main(wxWindow* from) = 0;
    // The status bar's padlock follows the main view's scroll lock.
    virtual void repaint_status_bar() = 0;
    // Opens a web page on the next main tick.
    virtual void open_url(const char* url) = 0;
    // 2 while a character is playing.
    virtual int login_state() = 0;
    // The command input line, for a key typed into a floating frame that
    // the frame does not use; with take_focus the input line first takes
    // the keyboard focus and its window comes to the front. Null when there
    // is none.
    virtual wxWindow* input_line_for_keys(int take_focus) = 0;

    // The panels that can be docked in the main view's text area.
    virtual vask_embedded_window* automap_panel(vask_automap_display* automap) = 0;
    virtual int automap_cell_size(vask_automap_display* automap) = 0;
    virtual vask_embedded_window* group_panel(vask_group_display* group) = 0;
    virtual int group_member_count(vask_group_display* group) = 0;
    virtual int group_ysize(vask_group_display* group) = 0;
};

// May be null (the default); the object stays the caller's.
void set_text_view_host(text_view_host* host);
text_view_host* get_text_view_host();

// The calls the views make, safe without a host.
int text_host_transfer_focus(wxWindow* from);
void text_host_repaint_status_bar();
