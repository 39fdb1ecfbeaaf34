// The main window's layout: where each child goes for the layout setting
// and the window's size, and where the automap and group panel are docked.
#include <algorithm>

#include <wx/display.h>
#include <wx/gdicmn.h>
#include <wx/menu.h>

#include "automap/automap_display.h"
#include "automap/automap_frame.h"
#include "client/gui_app.h"
#include "client/main_layout.h"
#include "client/main_window.h"
#include "client/panels_link.h"
#include "config/brindle_config.h"
#include "text/channel_window.h"
#include "text/input_window.h"
#include "text/main_text_view.h"
#include "text/popup_manager.h"

void vask_mw::resize() {
    vask_layout_settings s;
    s.layout = BrindleConfig::GetLayout();
    s.automap_docked = BrindleConfig::GetAutomapDocked();
    s.automap_enable = BrindleConfig::GetAutomapEnable();
    s.input_height = BrindleConfig::GetInputHeight();
    s.channel_height = BrindleConfig::GetChannelHeight();
    s.channel_window = BrindleConfig::GetChannelWindow();
    s.popup_display = BrindleConfig::GetPopupDisplay();
    s.login_state = core->login_state;
    const wxRect area = display_area();
    // The menu bar, and a window manager's decorations once the window is
    // on the screen: the toolkit may not count them.
    const wxSize frame_extra = outer_rect().GetSize() - window_system_client_size();
    vask_layout_panel_sizes sizes;
    sizes.automap_w = automap_display->get_x_size();
    sizes.automap_h = automap_display->get_y_size();
    sizes.channel_min_w = channel_window->get_min_xsize();
    sizes.channel_min_h = channel_window->get_min_ysize();
    sizes.view_min_h = main_view->get_min_ysize();
    panels->layout_inputs(s, sizes, area.width - frame_extra.GetWidth());
    // Below this size the panels would overlap; the size hint keeps the
    // player from making the window smaller. Only the settings decide it:
    // the window never changes its size for what the server sends.
    vask_layout_size least = compute_main_layout_minimum(s, sizes);
    // Large fonts can ask for more than the screen has; the window must
    // still fit on it, so the minimum stops at the work area.
    if (area.width > 0 && area.height > 0) {
        least.w = std::max(1, std::min(least.w, area.width - frame_extra.GetWidth()));
        least.h = std::max(1, std::min(least.h, area.height - frame_extra.GetHeight()));
    }
    if (GetMinClientSize() != wxSize(least.w, least.h)) SetMinClientSize(wxSize(least.w, least.h));
    wxSize client = GetClientSize();
    int width = client.GetWidth();
    int height = client.GetHeight();
    if (width == 0 || height == 0) {
        width = last_client_width;
        height = last_client_height;
    }
    vask_main_layout l = compute_main_layout(width, height, s, sizes);
    redraw_background(0);
    if (l.automap_in_frame) {
        automap_frame->SetClientSize(l.automap_frame_view.w, l.automap_frame_view.h);
        automap_display->SetSize(l.automap_frame_view.x, l.automap_frame_view.y, l.automap_frame_view.w,
                                 l.automap_frame_view.h);
    }
    if (l.automap_placed) automap_display->SetSize(l.automap.x, l.automap.y, l.automap.w, l.automap.h);
    panels->place(l);
    popup_manager->Show(l.popups_shown ? 1 : 0);
    if (l.popups_shown) popup_manager->SetSize(l.popups.x, l.popups.y, l.popups.w, l.popups.h);
    input_window->SetSize(l.input.x, l.input.y, l.input.w, l.input.h);
    if (l.channel_shown) channel_window->SetSize(l.channel.x, l.channel.y, l.channel.w, l.channel.h);
    channel_window->Show(l.channel_shown ? 1 : 0);
    main_view->SetSize(l.main_view.x, l.main_view.y, l.main_view.w, l.main_view.h);
    main_view->enable_scrolling();
}

void vask_mw::set_automap_dock_state() {
    const int enabled = BrindleConfig::GetAutomapEnable();
    automap_display->Show(enabled != 0);
    if (!BrindleConfig::GetAutomapDocked()) {
        if (automap_display->GetParent() != automap_frame) automap_display->Reparent(automap_frame);
        automap_display->SetSize(0, 0, automap_display->get_x_size(), automap_display->get_y_size());
        // Sized before it is shown: the toolkit maps a frame at the size it
        // has then, and the frame fits its one child to whatever that is.
        automap_frame->SetClientSize(automap_display->get_x_size(), automap_display->get_y_size());
        show_automap_frame(enabled);
        automap_frame->Refresh(true);
        return;
    }
    wxWindow* parent = BrindleConfig::GetLayout() == 0 ? static_cast<wxWindow*>(main_view->textctrl) : this;
    if (automap_display->GetParent() != parent) automap_display->Reparent(parent);
    automap_frame->Hide();
}

void vask_mw::set_group_display_dock_state() { panels->dock_group(BrindleConfig::GetLayout()); }

// Also repaints the panel: this runs at login and logout, where its title
// and map change between "  Map  " and the area.
void vask_mw::enable_automap() {
    if (!BrindleConfig::GetAutomapEnable()) {
        automap_display->Hide();
        automap_frame->Hide();
        return;
    }
    if (!BrindleConfig::GetAutomapDocked()) show_automap_frame(1);
    automap_display->Show();
    automap_display->repaint();
    automap_display->renderer->repaint();
}

// The work area of the display that shows this window (or of the first
// display while the window is nowhere yet).
wxRect vask_mw::display_area() const {
    return display_work_area(wxDisplay::GetFromWindow(this));
}

// At start, as a window manager would: a window larger than its display's
// work area is shrunk to it, not below its least size, and moved onto it.
void vask_mw::fit_to_display() {
    const wxRect area = display_area();
    const wxPoint at = GetPosition();
    const wxSize size = GetSize();
    const wxSize least = GetMinSize();
    const vask_layout_rect fit = fit_into_area({at.x, at.y, size.GetWidth(), size.GetHeight()}, least.GetWidth(),
                                               least.GetHeight(), {area.x, area.y, area.width, area.height});
    if (fit.w != size.GetWidth() || fit.h != size.GetHeight()) SetSize(fit.w, fit.h);
    if (fit.x != at.x || fit.y != at.y) Move(fit.x, fit.y);
}

// On the screen, the window system's size less the menu bar: when the
// window maps, the toolkit's client size may not yet follow what a window
// manager made of it.
wxSize vask_mw::window_system_client_size() const {
    if (!on_screen()) return GetClientSize();
    wxMenuBar* bar = GetMenuBar();
    const int menu_h = bar && bar->IsShown() ? bar->GetSize().GetHeight() : 0;
    const wxSize own = window_system_size();
    return {own.GetWidth(), std::max(1, own.GetHeight() - menu_h)};
}

// Before the first show the decorations are unknown, and fit_to_display
// fits only the toolkit's frame: under a window manager the decorations
// would push the bottom of the window off the screen.
void vask_mw::fit_frame_to_work_area(const wxRect& outer) {
    // The least size, now that the decorations count.
    resize();
    const wxSize client = window_system_client_size();
    const wxSize extra = outer.GetSize() - client;
    fit_to_work_area(outer, client, GetMinClientSize() + extra, display_area());
}

// The work area is measured here rather than taken from the display size
// kept at start-up: the map is placed while this window is first shown,
// before that size is taken.
void vask_mw::place_automap_frame() {
    if (automap_frame_placed) return;
    automap_frame_placed = 1;
    automap_frame_placed_early = !on_screen();
    const wxRect at = outer_rect();
    const wxSize frame = automap_frame->GetSize();
    const wxRect area = display_area();
    vask_layout_rect place = automap_frame_first_place({at.x, at.y, at.width, at.height}, frame.GetWidth(),
                                                       frame.GetHeight(), {area.x, area.y, area.width, area.height});
    automap_frame->Move(place.x, place.y);
}

// A floating map shown before this window would stand below it when this
// window comes up; and a window manager only keeps a frame above the window
// it belongs to when that window was on the screen before the frame.
void vask_mw::show_automap_frame(int on) {
    if (on && !IsShown()) return;
    if (on) place_automap_frame();
    automap_frame->Show(on != 0);
}

// A window manager places this window after it is shown and before it maps
// it: a floating map placed beside it while it stood nowhere yet goes where
// an undock would put it now.
void vask_mw::on_mapped(const wxRect& outer) {
    fit_frame_to_work_area(outer);
    if (!automap_frame_placed_early) return;
    automap_frame_placed_early = 0;
    automap_frame_placed = 0;
    place_automap_frame();
}

bool vask_mw::Show(bool show) {
    if (!vask_frame::Show(show)) return false;
    if (show && BrindleConfig::GetAutomapEnable() && !BrindleConfig::GetAutomapDocked()) show_automap_frame(1);
    return true;
}

void vask_mw::menu_view_change_layout_helper() {
    set_automap_dock_state();
    set_group_display_dock_state();
    resize();
    Refresh(true);
}
