#include "text/popup_window.h"

#include <algorithm>
#include <cstring>

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/pen.h>

#include "draw/themes.h"
#include "foundation/debug_log.h"
#include "text/popup_button.h"
#include "text/popup_host.h"

namespace {
popup_host* installed_host = nullptr;
}  // namespace

void set_popup_host(popup_host* host) { installed_host = host; }

popup_host* get_popup_host() { return installed_host; }

wxBEGIN_EVENT_TABLE(vask_popup_window, wxFrame)
    EVT_SIZE(vask_popup_window::OnResize)
    EVT_CLOSE(vask_popup_window::OnClose)
    EVT_ICONIZE(vask_popup_window::OnIconize)
    EVT_PAINT(vask_popup_window::repaint_handler)
    EVT_ERASE_BACKGROUND(vask_popup_window::discard_erase_event_handler)
wxEND_EVENT_TABLE()

vask_popup_window::vask_popup_window(wxWindow* parent, int id, const wxString& title)
    : vask_frame(parent, id, title, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT) {
    SetName("popup window " + title);
    display = new vask_ansi_display(this, id, "popup window " + title + " display");
    display->set_initial_font(global_font);
    refresh_command[0] = 0;
    forward_floating_keys(this, [this](floating_key key) { return own_key(key); });
}

vask_popup_window::~vask_popup_window() {
    if (controller) controller->unlink_window(this);
}

void vask_popup_window::set_refresh_command(const char* command) {
    size_t n = command ? strnlen(command, refresh_command_max) : 0;
    if (n) memcpy(refresh_command, command, n);
    refresh_command[n] = 0;
}

void vask_popup_window::cmd_refresh() {
    if (popup_host* host = get_popup_host()) host->send_server_line(refresh_command);
}

void vask_popup_window::set_text_size(int cols, int rows) {
    if (cols < 1) cols = 1;
    if (rows < 1) rows = 1;
    int cw = 0, ch = 0;
    display->textctrl->get_character_pixel_sizes(&cw, &ch);
    long long w = static_cast<long long>(cols) * cw + 4;
    long long h = static_cast<long long>(rows) * ch + ch / 2 + 2;
    // However many characters the server asks for, the window fits the screen.
    if (popup_host* host = get_popup_host()) {
        w = std::min<long long>(w, std::max(host->display_width(), 1));
        h = std::min<long long>(h, std::max(host->display_height(), 1));
    }
    SetClientSize(static_cast<int>(w), static_cast<int>(h));
}

void vask_popup_window::change_font(vask_font* font) { display->change_font(font); }

void vask_popup_window::on_mapped(const wxRect& outer) {
    int number = wxDisplay::GetFromPoint(outer.GetPosition() + outer.GetSize() / 2);
    if (number == wxNOT_FOUND && GetParent()) number = wxDisplay::GetFromWindow(GetParent());
    // A popup has no menu bar: its window is its client area. The size the
    // fit gives is not the one the player or the server asked for.
    fitting = true;
    const std::optional<work_area_fit> fit =
        fit_to_work_area(outer, window_system_size(), wxSize(1, 1), display_work_area(number));
    fitting = false;
    if (!fit) return;
    const frame_placement now{fit->corner, fit->client};
    // Opened again where the fit put it: still the program's place.
    if (fitted && now.corner == fitted_placement.corner && now.client == fitted_placement.client) return;
    // A window manager may have shrunk it before it mapped.
    fitted = fit->moved || fit->shrunk || fit->client != asked_client;
    fitted_placement = now;
}

bool vask_popup_window::fitted_by_program() const {
    if (!fitted) return false;
    const frame_placement now = placement();
    return now.corner == fitted_placement.corner && now.client == fitted_placement.client;
}

void vask_popup_window::DoSetClientSize(int width, int height) {
    vask_frame::DoSetClientSize(width, height);
    if (!fitting) asked_client = wxSize(width, height);
}

void vask_popup_window::on_destroyed_outside() { close_request(); }

int vask_popup_window::own_key(floating_key key) {
    switch (key) {
    case floating_key::page_up:
    case floating_key::page_down:
        // As the wheel does: a popup's view never pauses.
        if (display->following) display->disable_scrolling();
        if (key == floating_key::page_up)
            display->scroll_up();
        else
            display->scroll_down();
        return 1;
    case floating_key::copy:
        // The selection went to the clipboard when it was made, but another
        // program may have taken the clipboard since. Without a selection
        // the keys do nothing: in the input line they would send a break.
        if (display->textctrl->has_mouse_selection()) display->textctrl->copy_selection_to_clipboard();
        return 1;
    case floating_key::other: break;
    }
    return 0;
}

bool vask_popup_window::Show(bool show) {
    // A popup the player moved or resized since the fit is theirs again,
    // at the size they gave it.
    if (!show && IsShown() && !fitted_by_program()) {
        fitted = false;
        asked_client = placement().client;
    }
    if (show && IsIconized()) Iconize(false);
    return vask_frame::Show(show);
}

void vask_popup_window::resize() {
    wxSize client = GetClientSize();
    int w = client.GetWidth(), h = client.GetHeight();
    display->SetSize(2, 0, std::max(w - 4, 1), h < 24 ? 22 : h - 2);
    Refresh();
}

void vask_popup_window::OnResize(wxSizeEvent&) { resize(); }

void vask_popup_window::close_request() {
    if (controller) {
        controller->close_window();
        return;
    }
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("Error in vask_popup_window::close_handler(), no controller?\n");
    Hide();
}

void vask_popup_window::OnClose(wxCloseEvent& event) {
    // The window stays; only deleting its button destroys it.
    if (event.CanVeto()) event.Veto();
    close_request();
}

void vask_popup_window::close_handler(wxCommandEvent&) { close_request(); }

void vask_popup_window::OnIconize(wxIconizeEvent& event) { event.Skip(); }

void vask_popup_window::repaint_handler(wxPaintEvent&) {
    wxPaintDC dc(this);
    const vask_color* t = current_button_theme;
    if (!t) return;
    wxSize client = GetClientSize();
    int w = client.GetWidth(), h = client.GetHeight();
    auto pen = [](const vask_color& c) { return wxPen(wxColour(c.red & 255, c.green & 255, c.blue & 255), 1); };
    dc.SetPen(pen(t[3]));
    dc.DrawLine(1, 0, 1, h);
    dc.DrawLine(w - 2, 0, w - 2, h);
    dc.DrawLine(0, h - 2, w, h - 2);
    dc.SetPen(pen(t[0]));
    dc.DrawLine(0, 0, 0, h);
    dc.DrawLine(w - 1, 0, w - 1, h);
    dc.DrawLine(0, h - 1, w, h - 1);
}

void vask_popup_window::discard_erase_event_handler(wxEraseEvent&) {
    if (vask_client_debug_log_level >= 2) vask_client_debug_log_function("vask_popup_window::discard_erase_event()\n");
}
