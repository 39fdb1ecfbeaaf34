#include "sound/audio_output.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sound/audio_sources.h"
#include "sound_test_support.h"

namespace {

// A HOME without an ALSA configuration on a machine without a sound card:
// ALSA offers no default output device.
TEST(sound_audio_no_device, StartFailsAndLeavesOutputOff) {
    temp_dir home;
    setenv("HOME", home.path().c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    vask_client_debug_log_level = 2;
    log_capture log(2);

    EXPECT_EQ(0, start_audio());
    EXPECT_EQ("Error in start_audio_internal() - no device available.\n", log.text());
    EXPECT_EQ(0, vask_audio_object::global_audio_enabled);
    EXPECT_EQ(0, vask_audio_object::global_audio_starting);

    // Nothing plays: a click made now is destroyed at once.
    vask_play_click_sound();
    EXPECT_EQ(0, play_list_length());

    log_capture again(2);
    EXPECT_EQ(0, start_audio());
    stop_audio();
    EXPECT_EQ("Error in start_audio_internal() - no device available.\n"
              "Error in stop_audio(), audio not enabled.\n",
              again.text());
    vask_client_debug_log_level = 1;
}

}  // namespace
