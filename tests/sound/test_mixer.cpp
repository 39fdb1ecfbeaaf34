/*
 * Checks how the audio mixer sums its sources, limits each channel and retires sources that
 * finish. Each test builds sources with vask_audio_object::create, mixes frames through the mix
 * helper and then inspects the play list, the delete list and a shared destruction counter.
 * Finished sources go to the delete list and are destroyed only when the queues are cleaned, which
 * happens in clear_queues or in the next create. global_audio_enabled changes this: when it is
 * off, the play list is cleaned too, and a new source is destroyed as soon as it is made.
 */
#include "sound/audio_mixer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "sound/audio_sources.h"
#include "sound_test_support.h"

namespace {

// Plays a constant frame for a number of calls (-1: for ever) and reports
// its destruction.
class constant_source : public vask_audio_object {
public:
    // calls sets how many frames play. With -1 it plays for ever, with 0 the first fetch already
    // reports the end, and with n it gives n frames before it reports the end.
    constant_source(short l, short r, int calls = -1, int* destroyed = nullptr)
        : l_(l), r_(r), calls_(calls), destroyed_(destroyed) {}
    ~constant_source() override {
        if (destroyed_) ++*destroyed_;
    }
    // The frame is written even on the call that returns 0, so the mixer's expected silence shows
    // it ignores a source's output once fetch_data reports the end.
    int fetch_data(short* left, short* right) override {
        *left = l_;
        *right = r_;
        if (calls_ == 0) return 0;
        if (calls_ > 0) calls_--;
        return 1;
    }

private:
    short l_, r_;
    int calls_;
    // Several sources may bump one counter, so a test can count every destruction together.
    int* destroyed_;
};

// Makes ten constant sources whose values add up to left and right.
void add_sources_summing_to(int left, int right) {
    // The first source takes the remainder, so the ten always add up exactly. For example, -32767
    // gives -3276 each, with the first getting -3276 + -7 = -3283, and -3283 + 9 * -3276 = -32767.
    // Splitting keeps each source within short even for sums like 300000.
    for (int i = 0; i < 10; i++) {
        vask_audio_object::create<constant_source>(static_cast<short>(left / 10 + (i == 0 ? left % 10 : 0)),
                                                   static_cast<short>(right / 10 + (i == 0 ? right % 10 : 0)));
    }
}

using sound_mixer = mixer_test;

TEST_F(sound_mixer, SoftLimiterTable) {
    struct row {
        int sum;
        int out;
    };
    // Sums up to ±16384 pass unchanged, larger ones are compressed, and from ±262143 the output
    // clamps at ±32767. Every sum appears with its negation, which the right-channel check relies
    // on.
    const row table[] = {
        {0, 0},           {1, 1},           {-1, -1},         {16383, 16383},   {-16383, -16383},
        {16384, 16384},   {-16384, -16384}, {32767, 20479},   {-32767, -20480}, {32768, 20480},
        {-32768, -20480}, {40000, 21384},   {-40000, -21384}, {65535, 24575},   {-65535, -24576},
        {65536, 24576},   {-65536, -24576}, {131071, 28671},  {-131071, -28672}, {131072, 28672},
        {-131072, -28671}, {262143, 32767}, {-262143, -32767}, {262144, 32767}, {-262144, -32767},
        {300000, 32767},  {-300000, -32767},
    };
    std::map<int, int> expected;
    // Lets the right channel, fed -sum, look up its own expected output; the table's positive and
    // negative results are not always mirror images.
    for (const row& r : table) expected[r.sum] = r.out;
    for (const row& r : table) {
        reset_mixer();
        vask_audio_object::global_audio_enabled = 1;
        // The opposite sum on the right shows that the channels are limited
        // separately.
        add_sources_summing_to(r.sum, -r.sum);
        // The mixed result must match the plain limiter function, so mixing adds no other scaling.
        std::vector<frame> out = mix(1);
        EXPECT_EQ(r.out, out[0].first) << "sum " << r.sum;
        EXPECT_EQ(expected.at(-r.sum), out[0].second) << "sum " << -r.sum;
        EXPECT_EQ(r.out, vask_audio_soft_limit(r.sum)) << "sum " << r.sum;
    }
}

TEST_F(sound_mixer, NothingPlayingIsSilence) {
    EXPECT_EQ((std::vector<frame>{{0, 0}, {0, 0}}), mix(2));
    int destroyed = 0;
    vask_audio_object::create<constant_source>(5, -7, 1, &destroyed);
    // A source with one call plays a single frame; after that the mixer gives silence without any
    // clean-up in between.
    EXPECT_EQ((std::vector<frame>{{5, -7}, {0, 0}, {0, 0}}), mix(3));
}

TEST_F(sound_mixer, FinishedSourcesRetireOnlyAtTheNextCleanUp) {
    int destroyed = 0;
    vask_audio_object::create<constant_source>(100, 200, 0, &destroyed);
    vask_audio_object::create<constant_source>(1000, 2000, 2, &destroyed);
    ASSERT_EQ(2, play_list_length());

    // The first source finishes at once and adds nothing; the second plays twice.
    EXPECT_EQ((std::vector<frame>{{1000, 2000}, {1000, 2000}, {0, 0}}), mix(3));
    // Both sources left the play list during mixing, including the one that never contributed a
    // frame.
    EXPECT_EQ(0, play_list_length());
    EXPECT_EQ(2, delete_list_length());
    EXPECT_EQ(0, destroyed);

    // Cleaning the queues is what destroys finished sources; until then they stay alive on the
    // delete list.
    vask_audio_object::clear_queues();
    EXPECT_EQ(0, delete_list_length());
    EXPECT_EQ(2, destroyed);
}

TEST_F(sound_mixer, MakingASourceCleansUpFinishedOnes) {
    int destroyed = 0;
    vask_audio_object::create<constant_source>(1, 1, 0, &destroyed);
    mix(1);
    EXPECT_EQ(0, destroyed);
    // Creating a source cleans up the delete list first, so the source that finished earlier dies
    // here.
    vask_audio_object::create<constant_source>(2, 2, -1, &destroyed);
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(1, play_list_length());
}

TEST_F(sound_mixer, CleanUpKeepsPlayingSourcesWhileOutputIsOn) {
    int destroyed = 0;
    vask_audio_object::create<constant_source>(3, 4, -1, &destroyed);
    vask_audio_object::clear_queues();
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ((std::vector<frame>{{3, 4}}), mix(1));

    // With output off, clean-up destroys sources that are still playing, not just finished ones.
    vask_audio_object::global_audio_enabled = 0;
    vask_audio_object::clear_queues();
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(0, play_list_length());
}

TEST_F(sound_mixer, SourceMadeWhileOutputIsOffIsDestroyedAtOnce) {
    vask_audio_object::global_audio_enabled = 0;
    int destroyed = 0;
    vask_audio_object::create<constant_source>(3, 4, -1, &destroyed);
    EXPECT_EQ(1, destroyed);
    // A click made while output is off leaves nothing in the play list either.
    vask_play_click_sound();
    EXPECT_EQ(0, play_list_length());
    EXPECT_EQ((std::vector<frame>{{0, 0}}), mix(1));
}

TEST_F(sound_mixer, SourceFinishingAmidTheListLeavesTheOthersPlaying) {
    int destroyed = 0;
    vask_audio_object::create<constant_source>(1, 10, -1, &destroyed);
    vask_audio_object::create<constant_source>(100, 1000, 1, &destroyed);
    vask_audio_object::create<constant_source>(10000, -10000, 3, &destroyed);
    // Frame 1 is 1+100+10000=10101 and 10+1000-10000=-8990. In frame 2 the one-call source reports
    // its end, giving 10001 and -9990. The three-call source plays frames 1 to 3 and ends at frame
    // 4, leaving {1,10}.
    EXPECT_EQ((std::vector<frame>{{10101, -8990}, {10001, -9990}, {10001, -9990}, {1, 10}}), mix(4));
    EXPECT_EQ(1, play_list_length());
    EXPECT_EQ(2, delete_list_length());
}

TEST_F(sound_mixer, ClearQueueDestroysAWholeList) {
    int destroyed = 0;
    vask_audio_object* head = nullptr;
    for (int i = 0; i < 3; i++) {
        // The list is linked by hand through next, apart from the mixer's queues, so clear_queue
        // is tested alone.
        vask_audio_object* s = new constant_source(0, 0, -1, &destroyed);
        s->next = head;
        head = s;
    }
    vask_audio_object::clear_queue(&head);
    EXPECT_EQ(nullptr, head);
    EXPECT_EQ(3, destroyed);
}

// The GUI thread makes and cleans up sources while another thread mixes, as
// the audio callback does; the sanitizers catch a source used after it died.
TEST_F(sound_mixer, SourcesComeAndGoWhileMixing) {
    std::atomic<bool> done{false};
    std::thread audio([&] {
        short l, r;
        while (!done) {
            for (int i = 0; i < 1024; i++) vask_audio_object::fetch_channel_data(&l, &r);
        }
    });
    // The memory playouts share this counter; it must be back at zero once every one of them is
    // destroyed.
    vask_atomic_counter live;
    static const unsigned char samples[64] = {};
    for (int i = 0; i < 3000; i++) {
        switch (i % 3) {
        case 0: vask_play_click_sound(); break;
        case 1: vask_audio_object::create<vask_audio_playout_mono_memory>(samples, 64L, &live); break;
        default: vask_audio_object::create<vask_audio_playout_stereo_memory>(samples, 64L, &live); break;
        }
        if (i % 50 == 0) std::this_thread::yield();
    }
    done = true;
    audio.join();
    // Runs only after the mixing thread has joined, so no source is torn down while it is being
    // fetched.
    reset_mixer();
    EXPECT_EQ(0, live.value());
    EXPECT_EQ(0, play_list_length());
    EXPECT_EQ(0, delete_list_length());
}

}  // namespace
