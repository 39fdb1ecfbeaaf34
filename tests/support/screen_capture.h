#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Pixels as 8-bit red, green and blue, row by row.
struct rgb_image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    bool has_pixel(bool (*match)(int r, int g, int b)) const {
        for (size_t i = 0; i + 2 < pixels.size(); i += 3)
            if (match(pixels[i], pixels[i + 1], pixels[i + 2])) return true;
        return false;
    }
};

// What the X server of DISPLAY shows in a rectangle of the screen. This
// header names no Xlib type, so that window tests can include it beside the
// toolkit's headers (Xlib's macros clash with them).
bool read_screen(int x, int y, int width, int height, rgb_image& image);

// What the X server shows of one window, given by its X id.
bool read_window(unsigned long window, rgb_image& image);

// The titles of the top-level windows that the X server of DISPLAY shows,
// bottom of the stack first (without a window manager these are the
// applications' own windows).
std::vector<std::string> shown_top_level_titles();
