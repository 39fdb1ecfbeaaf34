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
    int reposition_window();
    int get_ysize();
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

    wxDECLARE_EVENT_TABLE();
};
