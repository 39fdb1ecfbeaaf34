#pragma once

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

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
