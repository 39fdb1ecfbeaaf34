#pragma once

// A rectangle in pixels: where the main window's layout puts a panel, or a
// top-level window with its decorations on the screen.
struct vask_layout_rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// A window moved and shrunk into a display's work area as a window manager
// fits a new one: no larger than the area but not below its least size, and
// then moved only as far as it must to stand in the area.
vask_layout_rect fit_into_area(const vask_layout_rect& window, int min_w, int min_h, const vask_layout_rect& area);
