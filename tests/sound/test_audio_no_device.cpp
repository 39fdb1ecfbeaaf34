#include "sound/audio_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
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

struct standard_streams {
    std::string out;
    std::string err;
};

// Runs fn with standard output and standard error sent to files, and
// returns what reached each.
standard_streams streams_of(const temp_dir& dir, const std::function<void()>& fn) {
    const int fds[2] = {1, 2};
    const std::string paths[2] = {dir.file("stdout.txt"), dir.file("stderr.txt")};
    int saved[2];
    fflush(nullptr);
    for (int i = 0; i < 2; i++) {
        saved[i] = dup(fds[i]);
        int fd = open(paths[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(fd, fds[i]);
        close(fd);
    }
    fn();
    fflush(nullptr);
    for (int i = 0; i < 2; i++) {
        dup2(saved[i], fds[i]);
        close(saved[i]);
    }
    return {read_file(paths[0]), read_file(paths[1])};
}

// Without a JACK server, PortAudio's probing for one is quiet: libjack's
// complaints go to the debug log at the verbose level only.
TEST(sound_audio_no_device, ProbingForJackPrintsNothing) {
    temp_dir home;
    setenv("HOME", home.path().c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    const char* jack_lines[] = {"Cannot connect to server socket", "jack server is not running or cannot be started",
                                "JackShmReadWritePtr"};
    for (int level : {3, 1}) {
        SCOPED_TRACE(level);
        log_capture log(level);
        standard_streams streams = streams_of(home, [] { EXPECT_EQ(0, start_audio()); });
        EXPECT_EQ("", streams.out);
        for (const char* line : jack_lines) {
            EXPECT_EQ(std::string::npos, streams.err.find(line)) << streams.err;
            if (level == 3)
                EXPECT_NE(std::string::npos, log.text().find(std::string("JACK: ") + line)) << log.text();
            else
                EXPECT_EQ(std::string::npos, log.text().find(line)) << log.text();
        }
    }
}

}  // namespace
