#pragma once

#include <cstdint>
#include <vector>

#include "draw/pixel_view.h"

// Pixel memory for headless drawing tests: a w x h view inside a band of
// guard pixels that no primitive may touch. The channel order is chosen by
// the test, so that code addressing bytes by position shows up.
class test_canvas {
public:
    static constexpr int guard = 8;
    static constexpr uint8_t guard_byte = 0xA5;

    test_canvas(int w, int h, int r = 2, int g = 1, int b = 0, int a = 3)
        : full_w_(w + 2 * guard), full_h_(h + 2 * guard), memory_((size_t)full_w_ * full_h_ * 4, guard_byte) {
        view.base = memory_.data() + ((size_t)guard * full_w_ + guard) * 4;
        view.width = w;
        view.height = h;
        view.stride = full_w_ * 4;
        view.red_offset = r;
        view.green_offset = g;
        view.blue_offset = b;
        view.alpha_offset = a;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) set(x, y, {0, 0, 0}, 255);
    }

    void set(int x, int y, vask_color c, int alpha) {
        uint8_t* p = view.pixel(x, y);
        p[view.red_offset] = (uint8_t)c.red;
        p[view.green_offset] = (uint8_t)c.green;
        p[view.blue_offset] = (uint8_t)c.blue;
        p[view.alpha_offset] = (uint8_t)alpha;
    }
    vask_color at(int x, int y) const {
        const uint8_t* p = view.pixel(x, y);
        return {p[view.red_offset], p[view.green_offset], p[view.blue_offset]};
    }
    int alpha(int x, int y) const { return view.pixel(x, y)[view.alpha_offset]; }
    int red(int x, int y) const { return at(x, y).red; }

    // Every pixel that differs from the colour, in row order.
    std::vector<std::pair<int, int>> pixels_not(vask_color c) const {
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < view.height; y++)
            for (int x = 0; x < view.width; x++) {
                vask_color p = at(x, y);
                if (p.red != c.red || p.green != c.green || p.blue != c.blue) out.push_back({x, y});
            }
        return out;
    }

    bool guard_intact() const {
        for (int y = 0; y < full_h_; y++)
            for (int x = 0; x < full_w_; x++) {
                bool inside = x >= guard && x < full_w_ - guard && y >= guard && y < full_h_ - guard;
                if (inside) continue;
                for (int k = 0; k < 4; k++)
                    if (memory_[((size_t)y * full_w_ + x) * 4 + k] != guard_byte) return false;
            }
        return true;
    }

    pixel_view view;

private:
    int full_w_, full_h_;
    std::vector<uint8_t> memory_;
};
