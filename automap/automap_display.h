#pragma once

#include "automap/automap_renderer.h"
#include "draw/embedded_window.h"
#include "foundation/buffer.h"

// The automap panel: a title bar with the area name (or "Combat!", or
// "  Map  " while no character plays), a frame that can flash, and the map
// drawing area below. The main window docks it into itself, into the main
// text view, or into the floating automap frame.
class vask_automap_display : public vask_embedded_window {
public:
    static constexpr int title_height = 20;
    static constexpr int renderer_top = 22;

    vask_automap_display(wxWindow* parent, int id, const wxString& name);
    ~vask_automap_display() override;

    int get_x_size();
    int get_y_size();
    void set_size(int cell);
    void incr_size();
    void decr_size();
    void recalc_size();

    void full_clear();
    void set_combat_mode(const char* data);
    void clear_combat_mode(const char* data);
    void set_area_name(const char* name);
    void start_newbie_demo_mode_flashing();

    int animation_callback(int ms) override;
    void resize(int) override {}
    void repaint_dc(vask_bitmap& bmp) override;
    void change_theme();
    void change_button_font();
    void change_font();
    void focus_handler(wxFocusEvent& event);

    // A child window of this panel, owned by it as the toolkit wants.
    vask_automap_renderer* renderer;
    Buffer area_name;
    int combat = 0;

private:
    wxDECLARE_EVENT_TABLE();
};

extern vask_automap_display* global_automap_display;
