#pragma once

#include <chrono>
#include <thread>

#include "sound/sound_cache.h"

// Takes what the sound decoder finishes, as the window's ticks do, until it
// has nothing left; false when it is still busy after timeout.
inline bool all_sounds_decoded(std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        vask_soundpack::play_decoded_sounds();
        if (!vask_soundpack::Instance()->decoder.busy()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The sound of that name once its decode is done: what the cache holds for
// it then, or null when there is nothing to play.
inline vask_sound_effect* decoded_sound(const char* name) {
    if (!vask_soundpack::get_sound_data(name)) return nullptr;
    if (!all_sounds_decoded()) return nullptr;
    return vask_soundpack::get_sound_data(name);
}
