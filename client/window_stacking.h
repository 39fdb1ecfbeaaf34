#pragma once

#include <vector>

class wxWindow;

// Orders top-level windows bottom first, as the screen stacks them now: a
// window manager's frame stands for the window it holds. Windows that are
// not on the screen keep their order and go last. Where the display is not
// an X display the order stays as it is.
void sort_by_screen_stacking(std::vector<wxWindow*>& windows);
