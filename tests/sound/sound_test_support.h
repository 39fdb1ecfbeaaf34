/*
 * Helpers for tests of the mixer's static state. reset_mixer turns output off and empties both
 * lists. The two length functions count the play and delete lists while holding their mutexes. mix
 * pulls frames through fetch_channel_data, as the audio thread would. mixer_test resets the mixer
 * before and after each test and turns output on for the test body.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sound/audio_mixer.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

// Output off, both lists emptied and destroyed.
inline void reset_mixer() {
    vask_audio_object::global_audio_enabled = 0;
    vask_audio_object::global_audio_starting = 0;
    vask_audio_object::clear_queues();
}

inline int list_length(vask_audio_object* head) {
    int n = 0;
    for (; head; head = head->next) n++;
    return n;
}

inline int play_list_length() {
    // The count is taken under play_mutex, so the walk cannot interleave with another holder of
    // that lock changing the list.
    vask_audio_object::play_mutex.lock();
    int n = list_length(vask_audio_object::global_audio_play_list);
    vask_audio_object::play_mutex.unlock();
    return n;
}

inline int delete_list_length() {
    vask_audio_object::delete_mutex.lock();
    int n = list_length(vask_audio_object::global_audio_delete_list);
    vask_audio_object::delete_mutex.unlock();
    return n;
}

using frame = std::pair<int, int>;

inline std::vector<frame> mix(int frames) {
    std::vector<frame> out;
    for (int i = 0; i < frames; i++) {
        short l = 1;
        short r = 1;
        vask_audio_object::fetch_channel_data(&l, &r);
        out.emplace_back(l, r);
    }
    return out;
}

// Mixer state for tests that drive the mixer by hand, as the audio thread
// would while output is on.
class mixer_test : public testing::Test {
protected:
    void SetUp() override {
        reset_mixer();
        vask_audio_object::global_audio_enabled = 1;
    }
    void TearDown() override { reset_mixer(); }
};
