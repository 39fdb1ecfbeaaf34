#pragma once

// What the X server and the window manager say of a window, through
// xwininfo, xprop and xdotool as a player's desktop tools see it, and a
// window manager for the display; neither Xlib's nor the toolkit's headers
// are needed to use them (their macros clash).

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace x_window_queries {

struct x_size {
    int w = 0;
    int h = 0;
    bool operator==(const x_size&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const x_size& s) { return out << s.w << " x " << s.h; }

// The size of a window (the client's own X window, inside the manager's
// frame when there is one), of the whole screen, and the smallest size the
// window's size hints ask for; 0 x 0 when unknown.
x_size window_size(const std::string& id);
x_size screen_size();
x_size minimum_hint(const std::string& id);

// The first shown window whose title matches the regular expression, or "".
std::string find_window(const std::string& title);

// Runs a command without a shell; false when it could not start or did not
// end in time.
bool run(const std::vector<std::string>& argv);

// openbox on the display of DISPLAY while the handle lives; null when it
// did not take the screen.
std::shared_ptr<void> start_window_manager();

}  // namespace x_window_queries
