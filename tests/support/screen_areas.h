#pragma once

// Rectangles on the X display of DISPLAY: the work area a window manager
// gives and a window's place with and without its frame. Include it after
// support/program_session.h.

#include <ostream>
#include <string>
#include <vector>

#include "support/program_session.h"

namespace program_session {

struct screen_rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const screen_rect&) const = default;
    bool inside(const screen_rect& area) const {
        return x >= area.x && y >= area.y && x + w <= area.x + area.w && y + h <= area.y + area.h;
    }
};

inline std::ostream& operator<<(std::ostream& out, const screen_rect& r) {
    return out << r.w << "x" << r.h << " at " << r.x << "," << r.y;
}

// The work area a window manager gives, or the whole screen without one.
inline screen_rect work_area() {
    screen_rect area;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return area;
    area = {0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
    const std::vector<long> a = four_cardinals(display, DefaultRootWindow(display), "_NET_WORKAREA");
    if (a.size() == 4)
        area = {static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[2]), static_cast<int>(a[3])};
    XCloseDisplay(display);
    return area;
}

// A window's own area and, with a window manager's decorations around it,
// its whole frame on the screen, as the X server has them; -1 everywhere
// when it cannot tell.
struct frame_geometry {
    screen_rect client{-1, -1, -1, -1};
    screen_rect outer{-1, -1, -1, -1};
};

inline frame_geometry geometry_of(const std::string& window) {
    frame_geometry g;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return g;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window id = std::stoul(window);
    XWindowAttributes a;
    Window child = 0;
    if (XGetWindowAttributes(display, id, &a) &&
        XTranslateCoordinates(display, id, a.root, 0, 0, &g.client.x, &g.client.y, &child)) {
        g.client.w = a.width;
        g.client.h = a.height;
        g.outer = g.client;
        const std::vector<long> e = four_cardinals(display, id, "_NET_FRAME_EXTENTS");
        if (e.size() == 4) {
            g.outer.x -= static_cast<int>(e[0]);
            g.outer.y -= static_cast<int>(e[2]);
            g.outer.w += static_cast<int>(e[0] + e[1]);
            g.outer.h += static_cast<int>(e[2] + e[3]);
        }
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return g;
}

}  // namespace program_session
