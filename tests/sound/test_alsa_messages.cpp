#include "sound/alsa_messages.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "sound_test_support.h"

namespace {

// Opens a device that no configuration names, which makes ALSA report an
// error, and returns what reached standard error meanwhile.
std::string stderr_of_failed_open(const temp_dir& dir) {
    std::string path = dir.file("stderr.txt");
    fflush(stderr);
    int saved = dup(2);
    FILE* capture = fopen(path.c_str(), "w");
    dup2(fileno(capture), 2);
    snd_pcm_t* pcm = nullptr;
    int result = snd_pcm_open(&pcm, "brindle_no_such_device", SND_PCM_STREAM_PLAYBACK, 0);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fclose(capture);
    EXPECT_LT(result, 0);
    return read_file(path);
}

TEST(sound_alsa_messages, GoToTheDebugLogAtTheVerboseLevelOnly) {
    temp_dir dir;
    // Without the handler ALSA writes to standard error: the check below
    // would see nothing if the device name stopped producing an error.
    snd_lib_error_set_handler(nullptr);
    EXPECT_NE(std::string::npos, stderr_of_failed_open(dir).find("brindle_no_such_device"));

    route_alsa_messages_to_debug_log();
    {
        log_capture log(3);
        EXPECT_EQ("", stderr_of_failed_open(dir));
        std::string text = log.text();
        EXPECT_EQ(0u, text.find("ALSA: ")) << text;
        EXPECT_NE(std::string::npos, text.find("brindle_no_such_device\n")) << text;
    }
    {
        log_capture log(2);
        EXPECT_EQ("", stderr_of_failed_open(dir));
        EXPECT_EQ("", log.text());
    }
}

}  // namespace
