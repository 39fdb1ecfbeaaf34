#pragma once

#include "draw/transparent_window.h"
#include "text/popup_records.h"

class wxWindow;
class vask_ansi_display;
class vask_font;
class vask_popup_window;

// The popup button strip: it makes the server's popup windows with their
// buttons, finds them by name, lays out the strip, keeps their placements
// in the character's settings and forgets them all when the connection
// ends. Strip and menu-only popups are kept newest first.
class vask_popup_manager : public vask_transparent_window {
public:
    vask_popup_manager(wxWindow* parent, int id);
    ~vask_popup_manager() override;

    void show_handler(int on) override;
    void resize() override;
    void change_theme() override;

    void create_window(const char* text);
    vask_popup_window* find_window(const char* name);
    vask_ansi_display* find_display(const char* name);
    void toggle_window(int n);
    void save_positions();
    void reset_positions();
    void clear();
    void change_font(vask_font* font);
    void change_button_font();
    void start_newbie_demo_mode_flashing();

    popup_records records;

private:
    // The first popup of that exact name that has a window, strip first.
    popup_record* find_with_window(const char* name);
};
