/*
 * Drives one popup window from its toggle button. A click on a minimised window restores it; on a
 * shown window it hides it and sends a "zqlwindow close" line; otherwise it sends "zqlwindow
 * open", shows the window and moves it to a checked corner. Each line ends in the button's label,
 * and the main window's Popups menu is ticked through the popup host. The button owns the window:
 * its destructor cuts the window's link back and destroys it, while unlink_window lets a window
 * that goes first drop the pointer.
 */
#include "text/popup_button.h"

#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "text/popup_host.h"
#include "text/popup_records.h"
#include "text/popup_window.h"
#include "text/text_view_host.h"

// The label holds a popup's whole name, which the "zqlwindow" lines send.
static_assert(popup_definition::name_max <= vask_button::name_max);

wxBEGIN_EVENT_TABLE(vask_popup_button, vask_image_button)
    EVT_BUTTON(wxID_ANY, vask_popup_button::clicked_handler)
wxEND_EVENT_TABLE()

vask_popup_button::vask_popup_button(wxWindow* parent, vask_popup_window* window)
    : vask_button(parent, -1), window(window) {
    toggle_mode = 1;
}

vask_popup_button::~vask_popup_button() {
    if (!window) return;
    // The window's link back is cut before Destroy so it no longer points at this button.
    window->controller = nullptr;
    window->Destroy();
    window = nullptr;
}

void vask_popup_button::clicked_handler(wxCommandEvent&) { toggle_state(); }

// Sends head followed by the label, as in "zqlwindow close " plus the popup's name; with no host
// installed nothing goes out.
void vask_popup_button::send(const char* head) {
    Buffer line(head);
    line.append(name);
    if (popup_host* host = get_popup_host()) host->send_server_line(line.text());
}

void vask_popup_button::toggle_state() {
    if (!window) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in vask_popup_button::toggle_state(), no target?\n");
        return;
    }
    if (window->minimised()) {
        // Open but taken off the screen by a minimise: the player asks for
        // it back, where it stood.
        window->restore();
        text_host_transfer_focus(this);
        return;
    }
    if (window->IsShown()) {
        if (popup_host* host = get_popup_host()) host->check_popup_menu_item(this, 0);
        set_button_state(0);
        close_window();
        text_host_transfer_focus(this);
        return;
    }
    if (popup_host* host = get_popup_host()) host->check_popup_menu_item(this, 1);
    set_button_state(1);
    // The server hears of the opening before the window is refreshed and shown.
    send("zqlwindow open ");
    window->cmd_refresh();
    window->Show();
    // The corner that Move takes: the toolkit's own position may be the
    // client area's.
    const wxPoint at = window->placement().corner;
    int x = at.x, y = at.y, w = window->GetSize().GetWidth();
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("vask_popup_button::toggle_state(), position %d, %d.\n", x, y);
    popup_host* host = get_popup_host();
    // Without a host the checks below assume a 640 by 480 display.
    int display_w = host ? host->display_width() : 640;
    int display_h = host ? host->display_height() : 480;
    // The window's middle, x + w/2, must fall between 1 and display_w - 1: with w 200 and
    // display_w 640, x runs from -99 to 539, and 560 is reset to 48.
    if (!(1 - w / 2 <= x && x < display_w - w / 2)) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function(
                "Warning in vask_popup_button::toggle_state(), X value %d too near display edge %d, resetting.\n", x,
                display_w);
        x = 48;
    }
    // The top edge must lie on the display and at least 20 pixels above its bottom: with display_h
    // 480, y from 0 to 459 stays.
    if (!(0 <= y && y < display_h - 20)) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function(
                "Warning in vask_popup_button::toggle_state(), Y value %d too near display edge %d, resetting.\n", y,
                display_h);
        y = 48;
    }
    window->Move(x, y);
    text_host_transfer_focus(this);
}

void vask_popup_button::close_window() {
    send("zqlwindow close ");
    if (popup_host* host = get_popup_host()) host->check_popup_menu_item(this, 0);
    set_button_state(0);
    if (window) window->Hide();
}

void vask_popup_button::unlink_window(vask_popup_window* w) {
    // Only the window this button holds is let go; any other pointer leaves it set and is only
    // logged.
    if (window == w) {
        window = nullptr;
        return;
    }
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("Error in vask_popup_button::unlink_window(), bad target?\n");
}

void vask_popup_button::change_window_font(vask_font* font) {
    if (!window) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in vask_popup_button::change_font(), no target?\n");
        return;
    }
    window->change_font(font);
}

void vask_popup_button::change_theme() {
    // The button's bitmaps follow the theme even when no window is linked.
    redraw_bitmaps();
    if (!window) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in vask_popup_button::change_theme(), no target?\n");
        return;
    }
    window->Refresh();
}
