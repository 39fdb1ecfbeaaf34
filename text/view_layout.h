#pragma once

#include "draw/animation.h"
#include "draw/color.h"
#include "foundation/buffer.h"

struct view_rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Where a text view puts its scroll bar and its text store inside a client
// area of width x height; every size is at least 1. The toolkit cannot draw
// a scroll bar shorter than scrollbar_min_height, so a view lower than that
// hides its bar and gives the text the bar's room.
struct ansi_display_layout {
    view_rect scrollbar;
    view_rect text;
    bool scrollbar_shown = false;
};
ansi_display_layout layout_ansi_display(int width, int height, int scrollbar_width, int scrollbar_min_height,
                                        int scrollbar_enabled, int border_enabled);

// The two border colours of a text view. With the border off the shown phase
// first catches up with the phases left, as the view draws nothing then.
void ansi_border_colors(int border_enabled, vask_flash& flash, int following, vask_color* inner, vask_color* outer);

// What the main text view knows of the panels docked in its top-right corner.
struct main_view_panels_state {
    int text_width = 0;
    bool has_automap = false;
    int automap_cell_size = 0;
    int automap_width = 0;
    int automap_height = 0;
    bool automap_docked = false;
    int login_state = 0;
    int automap_enable = 0;
    bool has_group = false;
    bool group_docked = false;
    int group_status = 0;
    int group_members = 0;
    int group_height = 0;
};

enum class panel_visibility { unchanged, show, hide };

struct main_view_panels_layout {
    bool place_automap = false;
    view_rect automap;
    panel_visibility automap_visibility = panel_visibility::unchanged;
    bool place_group = false;
    view_rect group;
    bool hide_group = false;
};
main_view_panels_layout layout_main_view_panels(const main_view_panels_state& s);

// Wildcard match with up to four captures; see vask_main_window.
int iact_string_match(const char* pattern, const char* text, Buffer* cap1, Buffer* cap2, Buffer* cap3, Buffer* cap4);
