#pragma once

class wxWindow;

// What the automap needs from the main window, which sits above it: the main
// window sets it when it is built. Without one the map counts as "not
// playing", clicks walk nowhere and focus stays where it is.
class vask_automap_host {
public:
    virtual ~vask_automap_host() = default;
    // 2 while a character is playing.
    virtual int login_state() = 0;
    // The command dispatcher, as for a typed line.
    virtual void handle_async_control_command(const char* line, int echo) = 0;
    // Hands the keyboard focus back to the input line; 1 when it moved.
    virtual int transfer_focus_main(wxWindow* from) = 0;
    // Switches the automap on or off with everything that follows from it.
    virtual void set_automap_display_enable(int on) = 0;
};

// May be null (the default); the object stays the caller's.
void set_automap_host(vask_automap_host* host);
vask_automap_host* get_automap_host();
