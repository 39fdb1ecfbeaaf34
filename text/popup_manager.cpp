/*
 * Builds the server's popup windows and their strip buttons from "window_create" text, and keeps
 * their records in records, newest first. create_window parses the text and refuses a name that
 * still has a live window or a full record set. It then sizes and places the window from the saved
 * placement, sets the window's controller to the new button, and adds the button to the host's
 * menu. Name lookups go through find_with_window, which skips records whose button has lost its
 * window. save_positions, reset_positions and clear walk both lists; clear saves placements before
 * it destroys the buttons and empties the records.
 */
#include "text/popup_manager.h"

#include <algorithm>

#include "config/brindle_config.h"
#include "text/popup_button.h"
#include "text/popup_host.h"
#include "text/popup_window.h"

vask_popup_manager::vask_popup_manager(wxWindow* parent, int) : vask_transparent_window(parent) {}

vask_popup_manager::~vask_popup_manager() {
    // The buttons are the main window's children; it destroys them, and
    // each button its window.
    records.clear();
}

void vask_popup_manager::create_window(const char* text) {
    popup_definition d;
    if (!parse_window_create(text, d)) return;
    // A name whose popup still has a window is not made twice. A name whose window is gone may be
    // made again, and its new record is found first because it sits at the head of its list.
    if (find_with_window(d.name.c_str()) || !records.room_for(d.name.c_str())) return;
    auto* window = new vask_popup_window(parent, -1, wxString::FromAscii(d.title.c_str()));
    popup_data placement = opening_placement(d);
    // A saved size is the client area's, as saving reads it.
    if (placement.width != 0) {
        // A saved size is capped to the host's display, at least 1 each way; for example, a saved
        // 2500x900 on a 1920x1080 display becomes 1920x900.
        int w = placement.width, h = placement.height;
        if (popup_host* host = get_popup_host()) {
            w = std::min(w, std::max(host->display_width(), 1));
            h = std::min(h, std::max(host->display_height(), 1));
        }
        window->SetClientSize(std::max(w, 1), std::max(h, 1));
    } else {
        // Width 0 means no saved size, so the window is sized from the definition's text grid
        // instead.
        window->set_text_size(d.cols, d.rows);
    }
    window->set_refresh_command(d.refresh_command.c_str());
    vask_ansi_display* view = window->display;
    view->border_enabled = 0;
    view->never_pause = 1;
    view->resize(1);
    view->textctrl->anchor_top = 1;
    window->Move(placement.x, placement.y);
    // The placement is written back at once, so the settings now hold this name's current columns
    // and rows.
    BrindleConfig::SavePopupData(placement);
    if (d.noscroll) view->set_scrollbar_enable(0);
    if (d.nowrap) view->set_line_wrap_enable(0);

    auto* button = new vask_popup_button(parent, window);
    window->controller = button;
    button->set_name(d.name.c_str());
    if (popup_host* host = get_popup_host()) host->add_popup_menu_item(button);
    records.add(d.name, d.menuonly, button);
    // Menu-only popups are reached through the Popups menu and toggle_window. They take no room in
    // the strip, so there is no relayout.
    if (d.menuonly) {
        button->Hide();
        return;
    }
    // A strip button follows the strip's own shown state, then every strip button is laid out
    // again.
    button->Show(shown != 0);
    resize();
}

popup_record* vask_popup_manager::find_with_window(const char* name) {
    return records.find_with_window(name, [](const popup_record& r) { return r.button->window != nullptr; });
}

vask_popup_window* vask_popup_manager::find_window(const char* name) {
    popup_record* r = find_with_window(name);
    return r ? r->button->window : nullptr;
}

vask_ansi_display* vask_popup_manager::find_display(const char* name) {
    vask_popup_window* w = find_window(name);
    return w ? w->display : nullptr;
}

// n counts from 1 over strip popups, then menu-only ones; an n out of range does nothing.
void vask_popup_manager::toggle_window(int n) {
    if (popup_record* r = records.nth(n)) r->button->toggle_state();
}

void vask_popup_manager::save_positions() {
    for (auto* list : {&records.button_list, &records.menu_only_list})
        for (popup_record& r : *list) {
            vask_popup_window* w = r.button->window;
            // A popup the program moved onto a smaller screen keeps the
            // place the player gave it on the larger one.
            if (!w || w->fitted_by_program()) continue;
            popup_data placement = BrindleConfig::GetPopupData(r.name.c_str());
            // The frame's corner and the client size, as the popup is made
            // again from them, whether it is open or closed.
            const frame_placement at = w->placement();
            placement.x = at.corner.x;
            placement.y = at.corner.y;
            placement.width = at.client.GetWidth();
            placement.height = at.client.GetHeight();
            BrindleConfig::SavePopupData(placement);
        }
}

void vask_popup_manager::reset_positions() {
    for (auto* list : {&records.button_list, &records.menu_only_list})
        for (popup_record& r : *list) {
            vask_popup_window* w = r.button->window;
            if (!w) continue;
            popup_data placement = BrindleConfig::GetPopupData(r.name.c_str());
            w->forget_fit();
            // Every popup goes to the same corner at its definition's text size. The saved corner
            // and size are zeroed, so the next create_window sizes it from the text again.
            w->Move(48, 48);
            w->set_text_size(placement.cols, placement.rows);
            placement.x = placement.y = placement.width = placement.height = 0;
            BrindleConfig::SavePopupData(placement);
        }
}

void vask_popup_manager::clear() {
    // Placements are saved first, while the windows still exist to be read.
    save_positions();
    for (auto* list : {&records.button_list, &records.menu_only_list})
        for (popup_record& r : *list) r.button->Destroy();
    records.clear();
    if (popup_host* host = get_popup_host()) host->clear_popup_menu();
}

void vask_popup_manager::resize() {
    if (records.button_list.empty()) return;
    // Buttons are squares of side h - 7 (at least 1), spaced 4 pixels apart from x + 4; for
    // example, h 30 at x 0 puts them at 4, 31 and 58 with side 23.
    int side = std::max(h - 7, 1);
    int left = x + 4;
    for (popup_record& r : records.button_list) {
        r.button->SetSize(left, y + 4, side, side);
        left += side + 4;
    }
}

// Only strip buttons follow the strip; menu-only buttons stay hidden.
void vask_popup_manager::show_handler(int on) {
    for (popup_record& r : records.button_list) r.button->Show(on != 0);
}

void vask_popup_manager::change_font(vask_font* font) {
    for (auto* list : {&records.button_list, &records.menu_only_list})
        for (popup_record& r : *list) r.button->change_window_font(font);
}

// A button font change is handled by re-theming every button.
void vask_popup_manager::change_button_font() { change_theme(); }

void vask_popup_manager::change_theme() {
    for (auto* list : {&records.button_list, &records.menu_only_list})
        for (popup_record& r : *list) r.button->change_theme();
}

void vask_popup_manager::start_newbie_demo_mode_flashing() {
    for (popup_record& r : records.button_list) r.button->start_newbie_demo_mode_flashing();
}
