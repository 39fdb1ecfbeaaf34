#pragma once

// The main window's absolute-pixel layout without the toolkit: from the
// client size, the display settings and the panels' own sizes to the place
// of every panel. A panel that does not exist is passed as switched off.

#include "draw/area_fit.h"

struct vask_layout_settings {
    int layout = 0;
    int automap_enable = 0;
    int automap_docked = 0;
    int direction_button = 0;
    int hint_button = 0;
    int fkey_button = 0;
    int popup_display = 0;
    int status_bar = 0;
    int group_status = 0;
    int input_height = 0;
    int hpbar_enable = 0;
    int exp_display = 0;
    int enemy_hpbar_enable = 0;
    int channel_window = 0;
    int channel_height = 0;
    int login_state = 0;
};

// The panels' own sizes: the direction pad's, the function-key row's width
// at the strip height, the group panel's height and the automap view's size.
struct vask_layout_panel_sizes {
    int pad_w = 0;
    int pad_h = 0;
    int fkey_w = 0;
    // What the group panel's rows ask for; the server decides it, so the
    // panel gets no more than the room its column has.
    int group_h = 0;
    int automap_w = 0;
    int automap_h = 0;
    // The narrowest status bar and character status panel (for the switched
    // on columns) whose texts stand clear of their pictures and bars.
    int status_bar_min_w = 0;
    int status_min_w = 0;
    // The hint column with every button lit.
    int hints_h = 0;
    // The channel window's least room (whole tabs over a text view) and a
    // text view's least height.
    int channel_min_w = 0;
    int channel_min_h = 0;
    int view_min_h = 0;
    // The line heights of the large and the small button font: the status
    // rows and the bottom strip grow with them (0 leaves them at their
    // least).
    int button_text_h = 0;
    int button_small_text_h = 0;
};

struct vask_main_layout {
    static constexpr int margin = 2;
    // The least heights of the bottom strip, and of the status bar and a row
    // of the character status panel; a large button font makes them taller.
    static constexpr int strip_height = 46;
    static constexpr int status_row_height = 21;
    static constexpr int left_column_width = 160;
    static constexpr int automap_group_gap = 10;

    bool pad_shown = false;
    bool hints_shown = false;
    vask_layout_rect pad;
    vask_layout_rect hints;

    // The undocked automap: its frame's client size and the view inside it.
    bool automap_in_frame = false;
    vask_layout_rect automap_frame_view;
    // The docked automap in the left column.
    bool automap_placed = false;
    vask_layout_rect automap;
    bool group_placed = false;
    vask_layout_rect group;
    // The room the group panel has in the left column, and whether it stands
    // on the room's bottom (layout 2) rather than hanging from its top.
    vask_layout_rect group_room;
    bool group_from_bottom = false;

    bool fkeys_shown = false;
    vask_layout_rect fkeys;
    bool popups_shown = false;
    vask_layout_rect popups;
    bool status_bar_placed = false;
    vask_layout_rect status_bar;

    vask_layout_rect input;

    // The character status panel's switches and place.
    int status_border_edges = 15;
    int status_show_hpbar = 0;
    int status_show_exp = 0;
    int status_show_enemy = 0;
    bool status_placed = false;
    vask_layout_rect status;

    bool channel_shown = false;
    vask_layout_rect channel;
    vask_layout_rect main_view;

    // The central column.
    int left = 0;
    int right = 0;
};

// The height of the status bar and of each row of the character status
// panel: the large button font's line with a little room above and below.
int layout_status_row_height(const vask_layout_panel_sizes& p);
// The height of the bottom strip: a function key's name in the small button
// font over two label lines in the large one, on a square button.
int layout_strip_height(const vask_layout_panel_sizes& p);

// width and height are the client size to lay out (the caller substitutes
// the last real size for a zero one).
vask_main_layout compute_main_layout(int width, int height, const vask_layout_settings& s,
                                     const vask_layout_panel_sizes& p);

struct vask_layout_size {
    int w = 0;
    int h = 0;
};

// The smallest client size at which compute_main_layout places no panel over
// another, none past the window's edge or its margins, and none narrower
// than its texts need: the hint column with every button lit clears the
// popup strip, the channel window has its tabs whole over a text view, and
// each text view shows a line. The popup strip running under the right
// column is the layout's own; the panels that layout 0 docks inside the
// main view are the view's business. Only the settings count, never what
// the server sent (the group panel's rows, the lit hint buttons): what the
// server sends must not change the window's size.
vask_layout_size compute_main_layout_minimum(const vask_layout_settings& s, const vask_layout_panel_sizes& p);

// The width the left and right columns take with their gaps: what a client
// area of some width leaves to the central column is that width less this.
int side_columns_width(const vask_layout_settings& s, const vask_layout_panel_sizes& p);

// Where the floating automap frame opens the first time it is shown, on a
// display whose work area is given: beside the main window's right edge when
// the area has room there, else at (48, 48) as the popups do, below the main
// window's menu bar; within the area either way. The main window and the
// frame are given by their outer positions and sizes.
vask_layout_rect automap_frame_first_place(const vask_layout_rect& main_window, int frame_w, int frame_h,
                                           const vask_layout_rect& area);
