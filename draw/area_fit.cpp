#include "draw/area_fit.h"

#include <algorithm>

namespace {

// v moved into [low, high - size], or to low when that is empty.
int clamp_into(int v, int size, int low, int high) { return std::max(low, std::min(v, high - size)); }

}  // namespace

vask_layout_rect fit_into_area(const vask_layout_rect& window, int min_w, int min_h, const vask_layout_rect& area) {
    vask_layout_rect out = window;
    out.w = std::max(std::min(window.w, area.w), min_w);
    out.h = std::max(std::min(window.h, area.h), min_h);
    out.x = clamp_into(window.x, out.w, area.x, area.x + area.w);
    out.y = clamp_into(window.y, out.h, area.y, area.y + area.h);
    return out;
}
