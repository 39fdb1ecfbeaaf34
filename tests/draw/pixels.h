/*
 * Pixel readers for bitmap tests. pixel_at reads one pixel through the bitmap's raw view and uses
 * the view's channel offsets, so the result is in red, green, blue, alpha order whatever the
 * memory layout. same_pixels compares two bitmaps pixel by pixel.
 */
#pragma once

#include "draw/bitmap.h"

// Reads a pixel of a bitmap through the toolkit's raw access.
struct rgba {
    int red, green, blue, alpha;
    bool operator==(const rgba&) const = default;
};

inline rgba pixel_at(const vask_bitmap& bmp, int x, int y) {
    vask_bitmap_pixels px(bmp);
    // A failed raw access gives all -1, which no stored byte can equal.
    if (!px.ok()) return {-1, -1, -1, -1};
    const pixel_view& v = px.view();
    const uint8_t* p = v.pixel(x, y);
    return {p[v.red_offset], p[v.green_offset], p[v.blue_offset], p[v.alpha_offset]};
}

inline bool same_pixels(const vask_bitmap& a, const vask_bitmap& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    for (int y = 0; y < a.GetHeight(); y++)
        for (int x = 0; x < a.GetWidth(); x++)
            if (!(pixel_at(a, x, y) == pixel_at(b, x, y))) return false;
    return true;
}
