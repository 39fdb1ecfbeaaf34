#pragma once

#include "panels/status_bar.h"
#include "panels/status_display_logic.h"

// The strip above the input line with the character's hit points, mana and
// movement, the current enemy's health and the experience towards the next
// levels.
class vask_status_display : public vask_status_display_base {
public:
    vask_status_display(wxWindow* parent, int id, const wxString& name);

    void resize(int changed) override;
    // The narrowest width the layout may give the panel with these columns,
    // when it can be given at most widest.
    int get_min_xsize(int hpbar, int exp, int enemy, int widest);
    void repaint_dc(vask_bitmap& bmp) override;
    virtual void set_display_mode(int mode);
    virtual void reset();
    void sort_exp_array() { values.sort_exp_array(); }
    void repaint_mini_dc(vask_bitmap& bmp);
    void mouse_event_handler(wxMouseEvent& event);

    status_values values;
    int show_hpbar = 0;
    int show_exp = 0;
    int show_enemy = 0;
    status_display_geometry geometry;

    wxDECLARE_EVENT_TABLE();
};
