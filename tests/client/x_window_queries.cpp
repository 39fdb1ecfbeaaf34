/*
 * Runs the X desktop tools through program_session::run and reads their text output into sizes and
 * window ids. It also wraps the window manager in a type-erased handle, so callers need neither
 * Xlib nor the toolkit's headers.
 */
#include <gtest/gtest.h>

#include "support/program_session.h"

#include <cstdio>
#include <cstdlib>

#include "x_window_queries.h"

namespace x_window_queries {

namespace {

// Reads the number after each label, skipping the label's length (7 and 8 characters); a missing
// label leaves that side 0, so "Width: 984" alone gives 984 x 0.
x_size width_and_height(const std::string& xwininfo) {
    x_size s;
    const size_t w = xwininfo.find("Width: ");
    const size_t h = xwininfo.find("Height: ");
    if (w != std::string::npos) s.w = atoi(xwininfo.c_str() + w + 7);
    if (h != std::string::npos) s.h = atoi(xwininfo.c_str() + h + 8);
    return s;
}

}  // namespace

x_size window_size(const std::string& id) {
    std::string out;
    program_session::run({"xwininfo", "-id", id}, &out);
    return width_and_height(out);
}

x_size screen_size() {
    std::string out;
    program_session::run({"xwininfo", "-root"}, &out);
    return width_and_height(out);
}

x_size minimum_hint(const std::string& id) {
    std::string out;
    program_session::run({"xprop", "-id", id, "WM_NORMAL_HINTS"}, &out);
    x_size s;
    const char* const label = "program specified minimum size: ";
    const size_t at = out.find(label);
    // A window without a minimum hint has no label, so the size stays 0 x 0.
    if (at != std::string::npos) sscanf(out.c_str() + at + strlen(label), "%d by %d", &s.w, &s.h);
    return s;
}

std::string find_window(const std::string& title) {
    std::string ids;
    program_session::run({"xdotool", "search", "--onlyvisible", "--name", title}, &ids);
    // Only the first id counts; empty output gives "".
    return ids.substr(0, ids.find('\n'));
}

bool run(const std::vector<std::string>& argv) { return program_session::run(argv); }

std::shared_ptr<void> start_window_manager() {
    auto manager = std::make_shared<program_session::window_manager>();
    // The window manager is stopped when the last copy of the returned handle goes.
    if (!manager->running()) return nullptr;
    return manager;
}

}  // namespace x_window_queries
