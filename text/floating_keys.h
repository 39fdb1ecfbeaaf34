#pragma once

#include <functional>

class wxTopLevelWindow;

// The keys a floating frame may keep for itself.
enum class floating_key { page_up, page_down, copy, other };

// Keys typed into a floating frame (a popup, the floating map) that the
// frame does not use itself go on to the command input line, which takes
// the keyboard focus from then on: a click in the frame leaves the focus
// there for selecting and scrolling, but no typed key is lost. own_key is
// offered Page Up, Page Down and Control+C and returns 1 for a key it used;
// without it every key goes on. Nothing goes on while no text view host is
// installed.
void forward_floating_keys(wxTopLevelWindow* frame, std::function<int(floating_key)> own_key);
