#pragma once

#include <wx/event.h>

#include "draw/embedded_window.h"
#include "panels/group_logic.h"

// The members of the player's group, one row each with name and bars.
class vask_group_display : public vask_embedded_window {
public:
    vask_group_display(wxWindow* parent, int id, const wxString& name);

    void resize(int changed) override;
    void repaint_dc(vask_bitmap& bmp) override;
    virtual void reset();
    int update(const char* text);
    hpbar_display_data* parse_update_line(const char* line);
    // Fits the panel to its rows, within the room set_room gave it while it
    // stands on the main window; returns 1 when it moved or changed size.
    int reposition_window();
    int get_ysize();
    // The room the main window's layout gives the panel; it stands in it at
    // the height its rows need, no taller.
    void set_room(const group_panel_room& room);
    // Back into the main view's text area, which places the panel itself.
    void clear_room() { has_room = false; }
    void change_button_font();
    void OnFocusGot(wxFocusEvent& event);
    void mouse_event_handler(wxMouseEvent& event);

    int placement = 0;
    group_member_list members;
    int member_row_height = 1;
    int marked_row_height = 1;

private:
    void measure_rows();
    group_row_heights rows() const { return {member_row_height, marked_row_height}; }

    const hpbar_display_data* tooltip_member = nullptr;
    bool has_room = false;
    group_panel_room room;

    wxDECLARE_EVENT_TABLE();
};
