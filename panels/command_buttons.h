#pragma once

#include <wx/event.h>

#include "draw/image_button.h"
#include "draw/transparent_window.h"
#include "panels/button_logic.h"

// A themed text button that sends a fixed command line when clicked, as if
// the player had typed it.
class vask_command_button : public vask_button {
public:
    static constexpr int command_max = 400;

    explicit vask_command_button(wxWindow* parent);

    // server_defined marks a command whose text came from the server.
    void setup(const char* label, const char* command, int enabled, int server_defined = 0);
    void clear();
    void clicked_handler(wxCommandEvent& event);

    char command[command_max + 1];
    int server_defined = 0;

    wxDECLARE_EVENT_TABLE();
};

// The column of twelve buttons that the server labels with "b1" to "b12";
// while disconnected it offers "Connect" and "Quit".
class vask_hint_buttons : public vask_transparent_window {
public:
    vask_hint_buttons(wxWindow* parent, int id);

    void setup_button(const char* tag, const char* data);
    void clear();
    void disable_cmd_buttons();
    void enable_disconnected_buttons();
    void start_newbie_demo_mode_flashing();
    void show_handler(int on) override;
    void resize() override;
    void resize_lower();
    void change_theme() override;
    int get_min_xsize() { return hint_button_place::width; }
    int get_min_ysize() { return hint_column_full_height(); }

    vask_command_button* buttons[hint_button_tag::button_count];

private:
    void column_layout();
};
