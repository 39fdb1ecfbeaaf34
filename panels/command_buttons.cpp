/*
 * Command buttons keep their own copy of a command line and pass it to the main window when
 * clicked; the hint column holds twelve of them. Each server tag goes through
 * read_hint_button_tag, sets up or empties one button and is followed by a fresh layout, which
 * shows only buttons not in state 2 and places them by hint_column_layout.
 */
#include "panels/command_buttons.h"

#include <cstring>

#include "panels/panels_host.h"

wxBEGIN_EVENT_TABLE(vask_command_button, vask_image_button)
    EVT_BUTTON(wxID_ANY, vask_command_button::clicked_handler)
wxEND_EVENT_TABLE()

vask_command_button::vask_command_button(wxWindow* parent) : vask_button(parent, wxID_ANY) {
    command[0] = 0;
    set_enabled(0);
}

void vask_command_button::setup(const char* label, const char* text, int enabled, int from_server) {
    set_name(label);
    if (!text) text = "";
    // The command is cut at 400 characters and copied, since a hint tag's command only points into
    // the server's data.
    size_t n = strnlen(text, command_max);
    memcpy(command, text, n);
    command[n] = 0;
    server_defined = from_server;
    set_enabled(enabled);
}

void vask_command_button::clear() { setup("", nullptr, 0); }

void vask_command_button::clicked_handler(wxCommandEvent&) {
    panels_main_window* host = get_panels_main_window();
    if (!host) return;
    // A button in state 2, which the layout also treats as disabled, sends nothing; focus still
    // goes back to the main window.
    if (state != 2) host->handle_async_control_command(command, 1, server_defined);
    host->transfer_focus_main(this);
    host->enable_scrolling();
}

vask_hint_buttons::vask_hint_buttons(wxWindow* parent, int) : vask_transparent_window(parent) {
    for (auto*& b : buttons) b = new vask_command_button(parent);
}

void vask_hint_buttons::setup_button(const char* tag, const char* data) {
    hint_button_tag t;
    if (!read_hint_button_tag(tag, data, t)) return;
    // read_hint_button_tag applies only numbers 1 to 12, so the index is in range.
    vask_command_button* b = buttons[t.number - 1];
    if (t.enables()) {
        b->setup(t.label.text(), t.command, 1, 1);
        b->highlight(1);
    } else {
        b->setup("", nullptr, 0);
        b->highlight(0);
    }
    column_layout();
}

void vask_hint_buttons::clear() {
    for (auto* b : buttons) b->clear();
    column_layout();
}

void vask_hint_buttons::disable_cmd_buttons() {
    for (auto* b : buttons) b->setup("", nullptr, 0);
    column_layout();
}

void vask_hint_buttons::enable_disconnected_buttons() {
    // Buttons 1 and 12 become Connect and Quit, not marked as server-defined.
    buttons[0]->setup("Connect", "connect", 1);
    buttons[0]->highlight(1);
    buttons[hint_button_tag::button_count - 1]->setup("Quit", "quit", 1);
    buttons[hint_button_tag::button_count - 1]->highlight(1);
}

void vask_hint_buttons::start_newbie_demo_mode_flashing() {
    for (auto* b : buttons) b->start_newbie_demo_mode_flashing();
}

void vask_hint_buttons::show_handler(int on) {
    // Showing runs the layout so only enabled buttons appear; any other nonzero value shows all
    // twelve and 0 hides them.
    if (on == 1) {
        resize();
        return;
    }
    for (auto* b : buttons) b->Show(on != 0);
}

void vask_hint_buttons::resize() { column_layout(); }

void vask_hint_buttons::resize_lower() { column_layout(); }

void vask_hint_buttons::change_theme() {
    for (auto* b : buttons) b->redraw_bitmaps();
}

void vask_hint_buttons::column_layout() {
    // Nothing is placed while the column is not shown; show_handler(1) lays it out.
    if (!shown) return;
    bool enabled[hint_button_tag::button_count];
    for (int i = 0; i < hint_button_tag::button_count; i++) enabled[i] = buttons[i]->state != 2;
    hint_button_place places[hint_button_tag::button_count];
    hint_column_layout(enabled, x, y, places);
    // The server sends its buttons again and again: a button already where
    // it belongs is left alone, since every show, hide and move costs the
    // window system a round trip and a paint.
    for (int i = 0; i < hint_button_tag::button_count; i++) {
        vask_command_button* b = buttons[i];
        const bool was_shown = b->IsShown();
        if (was_shown != places[i].shown) b->Show(places[i].shown);
        if (!places[i].shown) continue;
        const wxRect want(places[i].x, places[i].y, hint_button_place::width, hint_button_place::height);
        if (was_shown && b->GetRect() == want) continue;
        b->SetSize(want.x, want.y, want.width, want.height);
        b->repaint();
    }
}
