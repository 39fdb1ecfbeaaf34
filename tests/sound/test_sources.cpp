/*
 * Tests the mixer's sound sources by playing each one to its end and checking the samples it
 * mixed. Each test makes sources with vask_audio_object::create, drains them through play_out, and
 * then checks that finished sources sit on the delete list. clear_queues empties the queues
 * between cases. It destroys the sources, which the counter test observes.
 */
#include "sound/audio_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "click_golden.h"
#include "foundation/random.h"
#include "sound_test_support.h"

namespace {

using sound_sources = mixer_test;

// Mixes until the play list has run dry, returning the frames in which a
// source still played.
std::vector<frame> play_out(int limit = 100000) {
    std::vector<frame> frames;
    // The limit stops a source that never ends from hanging the test: with the default, at most
    // 100000 frames are mixed.
    while (play_list_length() > 0 && limit-- > 0) {
        std::vector<frame> one = mix(1);
        // The mix after which the list is empty is not kept, so the result holds only frames in
        // which some source was still listed.
        if (play_list_length() > 0) frames.push_back(one[0]);
    }
    return frames;
}

TEST_F(sound_sources, ClickIsTheSameSequenceEveryTime) {
    std::vector<int> played;
    // The second round replays after clear_queues and must match the same table, so the click
    // carries no state from one play to the next.
    for (int round = 0; round < 2; round++) {
        vask_play_click_sound();
        std::vector<frame> frames = play_out();
        ASSERT_EQ(351u, frames.size());
        played.clear();
        for (size_t i = 0; i < frames.size(); i++) {
            EXPECT_EQ(click_golden[i], frames[i].first) << i;
            EXPECT_EQ(click_golden[i], frames[i].second) << i;
            played.push_back(frames[i].first);
        }
        EXPECT_EQ(1, delete_list_length());
        vask_audio_object::clear_queues();
    }
    // A few landmarks of what was played, written out apart from the table.
    EXPECT_EQ(-813, played[0]);
    EXPECT_EQ(-574, played[1]);
    EXPECT_EQ(-898, played[2]);
    EXPECT_EQ(-2015, *std::min_element(played.begin(), played.end()));
    EXPECT_EQ(3103, *std::max_element(played.begin(), played.end()));
}

TEST_F(sound_sources, WallBumpIsATriangleOf660Samples) {
    vask_audio_object::create<vask_audio_wall_bump>();
    std::vector<frame> frames = play_out();
    ASSERT_EQ(660u, frames.size());
    std::vector<int> v;
    for (const frame& f : frames) {
        EXPECT_EQ(f.first, f.second);
        v.push_back(f.first);
    }
    // Rises by 74 to 8214, turns, falls to -8214, turns; period 444.
    const std::pair<int, int> points[] = {
        {0, 74},       {1, 148},      {110, 8214}, {111, 8140},   {221, 0},     {332, -8214},
        {333, -8140},  {443, 0},      {444, 74},   {554, 8214},   {659, 444},
    };
    // Each step is 74, and 8214 is 111 steps: index 0 is one step and index 110 is the 111th. Four
    // runs of 111 make the period 444.
    for (auto [i, value] : points) EXPECT_EQ(value, v[i]) << i;
    for (size_t i = 1; i < v.size(); i++) EXPECT_EQ(74, std::abs(v[i] - v[i - 1])) << i;
    EXPECT_EQ(8214, *std::max_element(v.begin(), v.end()));
    EXPECT_EQ(-8214, *std::min_element(v.begin(), v.end()));
}

TEST_F(sound_sources, MemoryPlayoutsPlayWholeSamplesOnly) {
    // Little-endian: 0x1234, -2, then an odd trailing byte.
    const unsigned char mono[5] = {0x34, 0x12, 0xFE, 0xFF, 0x77};
    vask_audio_object::create<vask_audio_playout_mono_memory>(mono, 5L, nullptr);
    // The odd fifth byte is not a whole sample and is dropped. Mono puts each sample on both
    // channels.
    EXPECT_EQ((std::vector<frame>{{0x1234, 0x1234}, {-2, -2}}), play_out());
    vask_audio_object::clear_queues();

    // Two frames and an incomplete third.
    const unsigned char stereo[10] = {0x02, 0x01, 0xFD, 0xFF, 0x00, 0x30, 0x00, 0xD0, 0x11, 0x22};
    vask_audio_object::create<vask_audio_playout_stereo_memory>(stereo, 10L, nullptr);
    // The last two bytes are too few for a frame of two samples, so only two frames play.
    EXPECT_EQ((std::vector<frame>{{0x0102, -3}, {0x3000, -0x3000}}), play_out());
    vask_audio_object::clear_queues();

    const unsigned char none[3] = {1, 2, 3};
    // Neither source holds one whole frame, so nothing plays, yet both still end on the delete
    // list.
    vask_audio_object::create<vask_audio_playout_stereo_memory>(none, 3L, nullptr);
    vask_audio_object::create<vask_audio_playout_mono_memory>(none, 1L, nullptr);
    EXPECT_TRUE(play_out().empty());
    EXPECT_EQ(2, delete_list_length());
}

TEST_F(sound_sources, PlayoutCounterCountsUntilDestruction) {
    vask_atomic_counter counter;
    const unsigned char data[8] = {};
    vask_audio_object::create<vask_audio_playout_mono_memory>(data, 8L, &counter);
    vask_audio_object::create<vask_audio_playout_stereo_memory>(data, 8L, &counter);
    EXPECT_EQ(2, counter.value());
    play_out();
    EXPECT_EQ(2, delete_list_length());
    // Finished playouts wait undestroyed on the delete list and keep their count until
    // clear_queues destroys them.
    EXPECT_EQ(2, counter.value());
    vask_audio_object::clear_queues();
    EXPECT_EQ(0, counter.value());

    vask_audio_object::global_audio_enabled = 0;
    vask_audio_object::create<vask_audio_playout_mono_memory>(data, 8L, &counter);
    // With audio disabled, create leaves nothing counted.
    EXPECT_EQ(0, counter.value());
}

TEST_F(sound_sources, WhiteNoiseLeavesTheGlobalGeneratorToTheGuiThread) {
    vask_audio_object::create<vask_audio_white_noise>(10);
    // The snapshot is taken after creation, so the byte comparison checks that mixing alone leaves
    // the global generator untouched.
    Random before = system_random_generator;
    std::vector<frame> frames = play_out();
    ASSERT_EQ(440u, frames.size());
    int differing = 0;
    for (const frame& f : frames) {
        EXPECT_GE(f.first, -2048);
        EXPECT_LE(f.first, 2047);
        EXPECT_GE(f.second, -2048);
        EXPECT_LE(f.second, 2047);
        differing += f.first != f.second;
    }
    // The channels differ in most of the 440 frames, so each channel draws its own noise values.
    EXPECT_GT(differing, 400);
    EXPECT_EQ(0, memcmp(&before, &system_random_generator, sizeof before));
}

}  // namespace
