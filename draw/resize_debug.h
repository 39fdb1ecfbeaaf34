#pragma once

#include "foundation/debug_log.h"

class wxWindow;
class vask_transparent_window;

// Layout tracer forms that take the size from a toolkit window (its full
// size) or from a window-less control group.
void resize_debug_function(const char* name, int end, wxWindow* window);
void resize_debug_function(const char* name, int end, const vask_transparent_window* window);
