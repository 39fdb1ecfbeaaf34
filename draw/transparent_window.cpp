/*
 * Records the rectangle or visibility that the layout gives the group, then calls the subclass's
 * resize or show_handler to act on it.
 */
#include "draw/transparent_window.h"

vask_transparent_window::vask_transparent_window(wxWindow* parent) : parent(parent) {}

vask_transparent_window::~vask_transparent_window() = default;

void vask_transparent_window::SetSize(int x_, int y_, int w_, int h_) {
    x = x_;
    y = y_;
    w = w_;
    h = h_;
    resize();
}

void vask_transparent_window::Show(int on) {
    shown = on;
    show_handler(on);
}
