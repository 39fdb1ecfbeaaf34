/*
 * Tests starting, stopping, releasing and exiting audio output against a real PortAudio stream
 * whose samples land in a capture file. capture_home sets HOME once per process, before the first
 * start. wait_for polls for conditions that the audio thread changes. The click test decodes the
 * capture and compares it with click_golden. The other tests drive start_audio and stop_audio
 * through their refusal branches and check the flags afterwards. A forked child checks that exit
 * destroys a live source.
 */
#include "sound/audio_output.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "click_golden.h"
#include "sound/audio_sources.h"
#include "sound_test_support.h"

namespace {

// Every PortAudio stream of this process plays into ALSA's file plugin over
// the null device; ALSA reads its configuration once, so the HOME is made
// once per process.
class capture_home {
public:
    // Built on the first call, so the script runs and HOME is set before any fixture starts audio;
    // later calls reuse the same directory.
    static capture_home& get() {
        static capture_home home;
        return home;
    }
    std::string capture_file() const { return dir.file("capture.raw"); }
    void forget_capture() const { unlink(capture_file().c_str()); }

private:
    capture_home() {
        // A failing script only records a nonfatal failure; HOME is still pointed at the
        // directory. JACK_NO_START_SERVER keeps libjack from launching a server while PortAudio
        // probes.
        std::string command = std::string("sh '") + BRINDLE_FIXTURES_DIR + "/alsa_capture_home.sh' '" +
                              dir.file("home") + "' '" + capture_file() + "'";
        if (system(command.c_str()) != 0) ADD_FAILURE() << command;
        setenv("HOME", dir.file("home").c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
    }
    temp_dir dir;
};

// Checks done first, then sleeps 1 ms between checks; it returns false only when a check fails
// after the deadline has passed.
bool wait_for(const std::function<bool()>& done, int timeout_ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class sound_audio_output : public testing::Test {
protected:
    void SetUp() override {
        capture_home::get();
        vask_client_debug_log_level = 2;
    }
    void TearDown() override {
        // stop_audio logs an error when output is off, so it is called only while enabled.
        // Deleting the capture file keeps each test reading only its own samples.
        if (vask_audio_object::global_audio_enabled) stop_audio();
        reset_mixer();
        capture_home::get().forget_capture();
        vask_client_debug_log_level = 1;
    }
};

TEST_F(sound_audio_output, OneClickIsCapturedInBothChannels) {
    capture_home::get().forget_capture();
    log_capture log(2);
    ASSERT_EQ(1, start_audio());
    EXPECT_EQ(1, vask_audio_object::global_audio_enabled);
    vask_play_click_sound();
    // The null device takes samples faster than real time: stop as soon as
    // the click has left the play list (it may already be destroyed, since
    // adding a source clears the finished ones).
    ASSERT_TRUE(wait_for([] { return play_list_length() == 0; }));
    stop_audio();
    EXPECT_EQ(0, vask_audio_object::global_audio_enabled);
    EXPECT_EQ(0, vask_audio_object::global_audio_starting);
    EXPECT_EQ(0, delete_list_length());
    EXPECT_EQ(std::string::npos, log.text().find("Error in")) << log.text();

    // The capture is interleaved 16-bit stereo, 4 bytes per frame; for example, 4000 bytes give
    // 2000 samples and 1000 frames.
    std::string raw = read_file(capture_home::get().capture_file());
    ASSERT_EQ(0u, raw.size() % 4);
    std::vector<int16_t> samples(raw.size() / 2);
    memcpy(samples.data(), raw.data(), raw.size());
    size_t frames = samples.size() / 2;

    size_t first = 0;
    while (first < frames && samples[2 * first] == 0 && samples[2 * first + 1] == 0) first++;
    ASSERT_LE(first + 351, frames) << "no click in " << frames << " frames";
    for (size_t i = 0; i < 351; i++) {
        EXPECT_EQ(click_golden[i], samples[2 * (first + i)]) << i;
        EXPECT_EQ(click_golden[i], samples[2 * (first + i) + 1]) << i;
    }
    // The OR of the two samples is zero only when both are zero.
    for (size_t i = first + 351; i < frames; i++) ASSERT_EQ(0, samples[2 * i] | samples[2 * i + 1]) << i;
}

TEST_F(sound_audio_output, StartAndStopRefuseTheWrongState) {
    log_capture log(2);
    ASSERT_EQ(1, start_audio());
    // Waiting for the starting flag to clear makes the second start hit the already-enabled branch
    // rather than the startup-in-progress one.
    ASSERT_TRUE(wait_for([] { return vask_audio_object::global_audio_starting == 0; }));
    EXPECT_EQ(0, start_audio());
    stop_audio();
    stop_audio();
    EXPECT_NE(std::string::npos, log.text().find("Error in start_audio(), audio already enabled.\n"));
    EXPECT_NE(std::string::npos, log.text().find("Error in stop_audio(), audio not enabled.\n"));

    // A start whose first callback has not come yet.
    log_capture starting(2);
    // Setting the flag by hand reaches this branch without racing a real first callback.
    vask_audio_object::global_audio_starting = 1;
    EXPECT_EQ(0, start_audio());
    EXPECT_EQ("Error in start_audio(), startup already in progress.\n", starting.text());
    vask_audio_object::global_audio_starting = 0;

    // The library stays initialised between a stop and the next start.
    ASSERT_EQ(1, start_audio());
    stop_audio();
}

TEST_F(sound_audio_output, StoppingBeforeTheFirstCallbackEndsWithBothFlagsOff) {
    // Output started and no callback yet: the device never asked for data.
    vask_audio_object::global_audio_enabled = 1;
    vask_audio_object::global_audio_starting = 1;
    stop_audio();
    EXPECT_EQ(0, vask_audio_object::global_audio_enabled);
    EXPECT_EQ(0, vask_audio_object::global_audio_starting);

    ASSERT_EQ(1, start_audio()) << "a stale starting flag would refuse this start";
    stop_audio();
    EXPECT_EQ(0, vask_audio_object::global_audio_enabled);
    EXPECT_EQ(0, vask_audio_object::global_audio_starting);
}

TEST_F(sound_audio_output, ReleaseAtShutdownThenStop) {
    log_capture log(2);
    ASSERT_EQ(1, start_audio());
    vask_play_click_sound();
    // A second release is harmless; output stays enabled until stop_audio, after which the play
    // list is empty.
    release_audio();
    release_audio();
    EXPECT_EQ(1, vask_audio_object::global_audio_enabled);
    stop_audio();
    EXPECT_EQ(0, play_list_length());
    EXPECT_EQ(std::string::npos, log.text().find("Error in"));
}

// A source that never ends and tells a pipe when it is destroyed.
class marker_source : public vask_audio_object {
public:
    explicit marker_source(int fd) : fd_(fd) {}
    ~marker_source() override {
        // The pipe carries destruction across the fork to the parent; if the write fails, the
        // child exits with status 3.
        if (write(fd_, "gone", 4) != 4) _exit(3);
    }
    // Always returns 1 with both channels set to 1, so the source never ends and only shutdown
    // destroys it.
    int fetch_data(short* left, short* right) override {
        *left = 1;
        *right = 1;
        return 1;
    }

private:
    int fd_;
};

TEST_F(sound_audio_output, ExitStopsOutputAndDestroysTheSources) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    // The child calls exit(), which runs the process's exit handling without ending the test
    // runner.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        if (start_audio() != 1) _exit(2);
        vask_audio_object::create<marker_source>(fds[1]);
        // Waiting for the first callback makes sure output is fully running when exit begins.
        wait_for([] { return vask_audio_object::global_audio_starting == 0; });
        exit(0);
    }
    // Closing the parent's write end lets read return once the child's copy closes.
    close(fds[1]);
    int status = 0;
    // Polls with WNOHANG for up to 30 s; a hung child is killed, so read cannot block forever.
    bool ended = wait_for([&] { return waitpid(child, &status, WNOHANG) == child; }, 30000);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    // Zero-filled, and read takes at most 7 bytes, so "gone" stays NUL-terminated.
    char text[8] = {};
    ssize_t got = read(fds[0], text, sizeof text - 1);
    close(fds[0]);
    ASSERT_TRUE(ended) << "the child hung at exit";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(4, got);
    EXPECT_STREQ("gone", text);
}

}  // namespace
