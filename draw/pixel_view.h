#pragma once

#include <cstdint>

#include "draw/color.h"

// A window onto 32-bit pixel memory: four bytes a pixel, the channels found
// by name at their byte offsets, rows stride bytes apart. The off-screen
// bitmap draws through these functions, and tests run them on plain arrays.
// Every function clips to [0, width) x [0, height) before it writes.
struct pixel_view {
    uint8_t* base = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int red_offset = 0;
    int green_offset = 1;
    int blue_offset = 2;
    int alpha_offset = 3;

    uint8_t* pixel(int x, int y) const { return base + (long long)y * stride + (long long)x * 4; }
};

struct vask_point {
    int x;
    int y;
};

constexpr int vask_polygon_max_points = 1000;

void pixel_view_set_alpha(const pixel_view& v, uint8_t alpha);
void pixel_view_clear(const pixel_view& v, const vask_color& c);
void pixel_view_draw_pixel(const pixel_view& v, int x, int y, int r, int g, int b);

// Glyph coverage is the glyph's green channel.
void pixel_view_draw_glyph(const pixel_view& dst, const pixel_view& glyph, int x, int y,
                           const vask_color& fg, const vask_color& bg);
void pixel_view_draw_glyph_transparent(const pixel_view& dst, const pixel_view& glyph, int x, int y,
                                       const vask_color& fg);

// Copies the colour and leaves the destination opaque.
void pixel_view_copy_ignore_alpha(const pixel_view& dst, const pixel_view& src, int x, int y);
// Each channel becomes (source channel * source alpha) >> 8.
void pixel_view_copy_use_alpha(const pixel_view& dst, const pixel_view& src, int x, int y);

void pixel_view_filled_rectangle(const pixel_view& v, int x1, int y1, int x2, int y2, const vask_color& c);
void pixel_view_filled_circle(const pixel_view& v, int cx, int cy, int r, const vask_color& c);
void pixel_view_x_gradient(const pixel_view& v, int x1, int y1, int x2, int y2, const vask_color& c1,
                           const vask_color& c2);
void pixel_view_y_gradient(const pixel_view& v, int x1, int y1, int x2, int y2, const vask_color& c1,
                           const vask_color& c2);
void pixel_view_line(const pixel_view& v, int x1, int y1, int x2, int y2, const vask_color& c);
void pixel_view_gradient_line(const pixel_view& v, int x1, int y1, int x2, int y2, const vask_color& c1,
                              const vask_color& c2);
// n from 3 to 999 points; other counts are logged and draw nothing.
void pixel_view_polygon(const pixel_view& v, int n, const vask_point* pts, int xoff, int yoff,
                        const vask_color& outline, const vask_color& fill);

// Copies the rectangle (x, y, w, h) of src, clipped to it, into 32-bit words
// of 0xFFRRGGBB in host order, the layout that the window system takes
// without conversion; dst is the word of (0, 0), rows dst_stride words apart.
void pixel_view_to_xrgb(const pixel_view& src, uint32_t* dst, int dst_stride, int x, int y, int w, int h);

// Direction of (dx, dy) in whole degrees 0 to 359, counter-clockwise from +x
// with y pointing up; (0, 0) gives 90.
int vask_calc_angle(int dx, int dy);
// The same without rounding, from 0 to 360; dx 0 gives 90 or, below the
// axis, 270.
double vask_calc_angle(double dx, double dy);
