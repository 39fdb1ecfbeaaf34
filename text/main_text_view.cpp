/*
 * Lays out the main text view and its docked panels. On resize it first brings the scrollbar in
 * line with the configuration. It then gathers the docked automap's and group panel's sizes and
 * settings from the text view host into one state record. layout_main_view_panels works out their
 * rectangles and visibility from that record, and the result is applied. A panel takes part only
 * when its pointer is set and the host returns a window for it.
 */
#include "text/main_text_view.h"

#include "config/brindle_config.h"
#include "text/text_view_host.h"
#include "text/view_layout.h"

vask_main_window::vask_main_window(wxWindow* parent, int id, const wxString& name)
    : vask_ansi_display(parent, id, name) {
    // The main view keeps the long scrollback; channels and popups less.
    textctrl->bound = text_store::main_view_bound;
}

// Does nothing: the main view adds no per-line trigger of its own.
void vask_main_window::single_line_trigger(Buffer&) {}

int vask_main_window::iact_string_match(const char* pattern, const char* text, Buffer* cap1, Buffer* cap2,
                                        Buffer* cap3, Buffer* cap4) {
    // The :: prefix reaches the global matcher; without it this member would call itself.
    return ::iact_string_match(pattern, text, cap1, cap2, cap3, cap4);
}

void vask_main_window::resize(int changed) {
    int setting = BrindleConfig::GetMwScrollbar();
    // The base resize runs only when the scrollbar setting differs from the view's or the caller
    // reports a change; the panels are placed again on every call.
    if (scrollbar_enabled != setting || changed) {
        set_scrollbar_enable(setting);
        vask_ansi_display::resize(changed);
    }

    text_view_host* host = get_text_view_host();
    main_view_panels_state s;
    s.text_width = textctrl->GetSize().GetWidth();
    vask_embedded_window* automap = nullptr;
    if (docked_automap && host) automap = host->automap_panel(docked_automap);
    if (automap) {
        s.has_automap = true;
        s.automap_cell_size = host->automap_cell_size(docked_automap);
        s.automap_width = automap->GetSize().GetWidth();
        s.automap_height = automap->GetSize().GetHeight();
        // A panel counts as docked when its parent is the text control itself.
        s.automap_docked = automap->GetParent() == textctrl;
        s.login_state = host->login_state();
        s.automap_enable = BrindleConfig::GetAutomapEnable();
    }
    vask_embedded_window* group = nullptr;
    if (group_display && host) group = host->group_panel(group_display);
    if (group) {
        s.has_group = true;
        s.group_docked = group->GetParent() == textctrl;
        s.group_status = BrindleConfig::GetGroupStatus();
        s.group_members = host->group_member_count(group_display);
        s.group_height = host->group_ysize(group_display);
    }

    main_view_panels_layout l = layout_main_view_panels(s);
    if (l.place_automap) {
        automap->SetSize(l.automap.x, l.automap.y, l.automap.w, l.automap.h);
        if (l.automap_visibility == panel_visibility::show) automap->Show();
        if (l.automap_visibility == panel_visibility::hide) automap->Hide();
    }
    if (l.place_group) {
        if (l.hide_group) group->Hide();
        group->SetSize(l.group.x, l.group.y, l.group.w, l.group.h);
    }
}
