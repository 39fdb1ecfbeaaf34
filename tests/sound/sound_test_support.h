#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/debug_log.h"
#include "sound/audio_mixer.h"
#include "support/temp_dir.h"

// The debug log of a sound test process goes to one file, named before any
// test runs; tests read what was written after their mark.
inline const std::string& sound_test_log_path() {
    static temp_dir dir;
    static const std::string path = [] {
        std::string p = dir.file("debug.log");
        vask_client_set_debug_logfile_name(p.c_str());
        return p;
    }();
    return path;
}
inline const std::string& sound_test_log = sound_test_log_path();

class log_capture {
public:
    log_capture() : mark_(read_file(sound_test_log_path()).size()) {}
    std::string text() const { return read_file(sound_test_log_path()).substr(mark_); }

private:
    size_t mark_;
};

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
