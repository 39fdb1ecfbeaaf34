#pragma once

#include "draw/color.h"
#include "draw/pixel_view.h"
#include "foundation/random.h"

// The main window's decorative background, drawn into pixel memory without
// the toolkit. Every row restarts the pattern generator from its saved state
// and stirs it with the row, so a pattern is the same at any size and on
// every redraw.
extern Random background_prng;

enum {
    background_style_none = 0,
    background_style_solid = 1,
    background_style_maze1 = 2,
    background_style_maze2 = 3,
    background_style_bubbles = 4,
    background_style_maze3 = 5,
};

// theme holds the three colours c0, c1, c2 of a background theme. The
// painters clear the whole area first.
void paint_maze1_pattern(const pixel_view& v, int width, int height, const vask_color* theme);
void paint_maze2_pattern(const pixel_view& v, int width, int height, const vask_color* theme);
void paint_maze3_pattern(const pixel_view& v, int width, int height, const vask_color* theme);
void paint_circles_pattern(const pixel_view& v, int width, int height, const vask_color* theme);
// Any style: 0 black, 1 solid c2, 2 maze 1, 4 bubbles, 5 maze 3, anything
// else maze 2.
void paint_background_pattern(const pixel_view& v, int style, int width, int height, const vask_color* theme);

// The next multiple of 256 strictly above n: 700 gives 768, 768 gives 1024.
int background_cache_round_up(int n);

// The background cache: grows with the window in steps of 256 pixels and
// never shrinks; redrawn when the style or colour code changes or when asked.
struct background_cache_state {
    int width = -1;
    int height = -1;
    int last_style = -1;
    int last_color = -1;
};

// Whether the cache must be rebuilt for a window of w by h; when it must,
// the new width and height are stored in the state along with the style and
// colour code. A cache that must grow takes the next multiple of 256 above
// both the window and its old size; one that is only redrawn keeps its size.
bool background_cache_update(background_cache_state& state, bool have_cache, int force, int w, int h, int style,
                             int color);

// Where the logo and the web host name are drawn, and the rectangle that a
// click opens the game's web page from, for a window of W by H in a layout.
struct web_link_corner_geometry {
    int logo_x, logo_y;
    int text_x, text_y;
    int x, y, width, height;
};
web_link_corner_geometry compute_web_link_corner(int layout, int W, int H, int text_w, int text_h, int logo_w,
                                                 int logo_h);

// Strictly inside the rectangle: a point on its edge is outside.
bool web_link_corner_hit(const web_link_corner_geometry& corner, int x, int y);
