#pragma once

// Xlib only; its macros clash with the toolkit's headers, so a file that
// uses both includes this one after them.
#include <X11/Xlib.h>

// The child of the root that holds window: the window itself without a
// window manager, the manager's frame around it with one; 0 when it is gone.
inline Window x_top_level_of(Display* display, Window window) {
    // Frames nest a few levels at most.
    for (int depth = 0; depth < 16; depth++) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
    return 0;
}
