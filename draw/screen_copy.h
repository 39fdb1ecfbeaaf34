#pragma once

#include <wx/dc.h>
#include <wx/gdicmn.h>

#include "draw/bitmap.h"

struct _cairo_surface;

// A panel's picture as the window system takes it: an image surface in its
// own pixel layout, kept from one paint to the next, into which only the
// damaged part of the back buffer is copied before it goes to the screen.
// The toolkit's own bitmap drawing would make a new surface of the whole
// bitmap, pixel by pixel, on every paint.
class vask_screen_copy {
public:
    vask_screen_copy() = default;
    vask_screen_copy(const vask_screen_copy&) = delete;
    vask_screen_copy& operator=(const vask_screen_copy&) = delete;
    ~vask_screen_copy();

    // Shows the part of bmp inside damage at (0, 0) of dc. False when dc
    // does not draw through cairo or the bitmap's pixels cannot be read;
    // the caller then draws the bitmap the toolkit's way.
    bool paint(wxDC& dc, const vask_bitmap& bmp, const wxRect& damage);

private:
    _cairo_surface* surface = nullptr;
    int width = 0;
    int height = 0;
};
