/*
 * Adapts a toolkit window or a window-less control group to the width-and-height form of
 * resize_debug_function, reading a null window as 0 by 0.
 */
#include "draw/resize_debug.h"

#include <wx/window.h>

#include "draw/transparent_window.h"

void resize_debug_function(const char* name, int end, wxWindow* window) {
    wxSize size = window ? window->GetSize() : wxSize(0, 0);
    resize_debug_function(name, end, size.GetWidth(), size.GetHeight());
}

void resize_debug_function(const char* name, int end, const vask_transparent_window* window) {
    resize_debug_function(name, end, window ? window->w : 0, window ? window->h : 0);
}
