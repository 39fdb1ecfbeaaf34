#pragma once

class wxWindow;

// What the panels need from the main window, which sits above them: it
// fills this in when it is built. Without it a click sends nothing and the
// focus stays where it is.
class panels_main_window {
public:
    virtual ~panels_main_window() = default;

    // The main window's command dispatcher; server_defined marks a line
    // whose text the server set, which never runs the client's own commands.
    virtual void handle_async_control_command(const char* line, int echo, int server_defined) = 0;
    // Hands the keyboard focus back to the input line; 1 when it moved.
    virtual int transfer_focus_main(wxWindow* from) = 0;
    // The main text view following new text.
    virtual void enable_scrolling() = 0;
    virtual int scrolling_enabled() = 0;
    // 2 while a character is playing.
    virtual int login_state() = 0;
};

// May be null; the object stays the caller's.
void set_panels_main_window(panels_main_window* host);
panels_main_window* get_panels_main_window();

// A panel that takes no keys hands a focus it got back to the input line;
// 0 when nothing took it (no main window yet), so the toolkit goes on.
int give_focus_to_input_line(wxWindow* panel);
