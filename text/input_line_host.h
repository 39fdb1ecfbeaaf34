#pragma once

// What the command input line reaches in the main window. The input line sits
// below the main window in the layering, so the main window fills this in at
// construction; the names are those of the main window's own operations.
class input_line_host {
public:
    virtual ~input_line_host() = default;

    // The command dispatcher: echo 1 for typed lines, 0 for composed ones.
    virtual void handle_async_control_command(const char* line, int echo) = 0;
    // 0 not logged in, 1 creating a character, 2 playing, 3 logging off.
    virtual int login_state() = 0;

    // Output into the main view.
    virtual void display_set_default_colors() = 0;
    virtual void display_write(const char* text) = 0;

    // Main view following and scrolling; the scroll operations pause it first.
    virtual int scrolling_enabled() = 0;
    virtual void enable_scrolling() = 0;
    virtual void disable_scrolling() = 0;
    virtual void handle_async_tty_start() = 0;
    virtual void handle_async_tty_stop() = 0;
    // By n lines (mouse wheel) and by half a page (page keys).
    virtual void scroll_up(int n) = 0;
    virtual void scroll_down(int n) = 0;
    virtual void scroll_up() = 0;
    virtual void scroll_down() = 0;
    virtual int has_mouse_selection() = 0;
    virtual void clear_mouse_selection() = 0;

    // The channel window's current channel.
    virtual int channel_window_scrolling_enabled() = 0;
    virtual void set_channel_window_scrolling(int on) = 0;
    virtual void clear_channel_window_selection() = 0;

    // The break and abort lines to the server.
    virtual void handle_async_control_break() = 0;
    virtual void handle_async_control_abort() = 0;
    virtual void toggle_popup_window(int n) = 0;

    // Menu operations behind the Control shortcuts.
    virtual void zoom_in() = 0;
    virtual void zoom_out() = 0;
    virtual void toggle_automap_display() = 0;
    virtual void incr_automap_size() = 0;
    virtual void decr_automap_size() = 0;
    virtual void incr_input_window_size() = 0;
    virtual void decr_input_window_size() = 0;
    virtual void incr_chan_window_size() = 0;
    virtual void decr_chan_window_size() = 0;
};
