/*
 * Places the eleven pad buttons from direction_buttons_table at the pad's x and y, and lights each
 * one whose exit bit is in the server's exits mask.
 */
#include "panels/direction_buttons.h"

vask_direction_buttons::vask_direction_buttons(wxWindow* parent, int) : vask_transparent_window(parent) {
    for (auto*& b : buttons) b = new vask_command_button(parent);
}

void vask_direction_buttons::initial_setup() {
    for (int i = 0; i < direction_button_count; i++)
        buttons[i]->setup(direction_buttons_table[i].label, direction_buttons_table[i].command, 0);
    // "Out" has no exit bit, so it stays lit; the others wait for enable(exits).
    for (int i = 0; i < direction_button_count; i++)
        if (!direction_buttons_table[i].exit_bit) buttons[i]->highlight(1);
    // All buttons start disabled until enable().
    disable();
}

void vask_direction_buttons::enable() {
    for (auto* b : buttons) b->set_enabled(1);
}

void vask_direction_buttons::disable() {
    for (auto* b : buttons) b->set_enabled(0);
}

void vask_direction_buttons::enable(int exits) {
    for (int i = 0; i < direction_button_count; i++) {
        int bit = direction_buttons_table[i].exit_bit;
        if (!bit) continue;
        // With exits 5 (bits 1 and 4) only N and E are lit; a button already in the right state is
        // not touched.
        int on = (exits & bit) ? 1 : 0;
        if (buttons[i]->highlighted != on) buttons[i]->highlight(on);
    }
}

void vask_direction_buttons::resize() {
    for (int i = 0; i < direction_button_count; i++) {
        const direction_button_spec& s = direction_buttons_table[i];
        buttons[i]->SetSize(x + s.x, y + s.y, s.w, s.h);
    }
}

void vask_direction_buttons::show_handler(int on) {
    if (on == 1) resize();
    for (auto* b : buttons) b->Show(on != 0);
}

void vask_direction_buttons::change_theme() {
    for (auto* b : buttons) b->redraw_bitmaps();
}
