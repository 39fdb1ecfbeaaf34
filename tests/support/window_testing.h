#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include "support/screen_capture.h"

// Runs the toolkit's event loop (timers, pending events, paints) until done()
// holds or timeout_ms pass; false on the time-out.
inline bool pump_until(const std::function<bool()>& done, int timeout_ms = 20000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline void pump_for(int ms) {
    pump_until([] { return false; }, ms);
}

// Runs xdotool with these arguments, as a player's mouse and keyboard, and
// waits for it; the toolkit sees what it did on the next pumps. Every
// xdotool command ends by itself.
inline bool xdotool(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>("xdotool")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A left click at a point of the screen.
inline bool click_screen(const wxPoint& at) {
    return xdotool({"mousemove", "--sync", std::to_string(at.x), std::to_string(at.y), "click", "1"});
}

// What the X server shows in a rectangle of the screen, saved as a PNG file
// and, when out is given, kept as an image.
inline bool save_screen_png(const wxRect& r, const std::string& path, wxImage* out = nullptr) {
    rgb_image shot;
    if (!read_screen(r.x, r.y, r.width, r.height, shot)) return false;
    wxImage image(shot.width, shot.height);
    memcpy(image.GetData(), shot.pixels.data(), shot.pixels.size());
    if (out) *out = image;
    return image.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
}
