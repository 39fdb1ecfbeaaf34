#pragma once

#include "panels/command_buttons.h"

// The eleven movement buttons; the server switches them on and off and marks
// the directions that have exits with "dirs".
class vask_direction_buttons : public vask_transparent_window {
public:
    vask_direction_buttons(wxWindow* parent, int id);

    void initial_setup();
    void enable();
    void disable();
    void enable(int exits);
    void resize() override;
    void show_handler(int on) override;
    void change_theme() override;
    int get_min_xsize() { return direction_pad_width; }
    int get_min_ysize() { return direction_pad_height; }

    vask_command_button* buttons[direction_button_count];
};
