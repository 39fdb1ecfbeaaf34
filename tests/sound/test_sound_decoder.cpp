// The decoder thread of the sound cache: a bounded queue, decoded jobs handed
// back in order, and a stop at quit that hands back what was not begun and
// waits, for a bounded time, for the job under way.

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "sound/sound_decoder.h"

namespace {

using namespace std::chrono_literals;

// The work waits until the gate opens; each job records its number.
std::atomic<bool> gate_open{false};
std::atomic<int> begun{0};

void gated_work(vask_sound_decode_job& job) {
    begun++;
    for (int i = 0; i < 60000 && !gate_open; i++) usleep(1000);
    job.result.pcm_length = 1;
}

// A job for the n-th sound; the decoder never looks at its record.
std::unique_ptr<vask_sound_decode_job> job_number(intptr_t n) {
    auto job = std::make_unique<vask_sound_decode_job>();
    job->effect = reinterpret_cast<vask_sound_effect*>(n);
    return job;
}

template <typename F>
bool eventually(F check) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!check()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class sound_decoder : public testing::Test {
protected:
    void SetUp() override {
        gate_open = false;
        begun = 0;
    }
    // The decoders are never destroyed, as the cache's is not: their
    // threads may outlive a test.
    static inline auto* kept = new std::vector<vask_sound_decoder*>;
    vask_sound_decoder& decoder = *kept->emplace_back(new vask_sound_decoder(gated_work));
};

TEST_F(sound_decoder, QueueIsBoundedAndJobsComeBackInOrder) {
    auto first = job_number(1);
    ASSERT_TRUE(decoder.post(first));
    ASSERT_TRUE(eventually([] { return begun == 1; }));
    for (int i = 0; i < vask_sound_decoder::max_waiting; i++) {
        auto job = job_number(2 + i);
        ASSERT_TRUE(decoder.post(job)) << i;
        EXPECT_EQ(nullptr, job);
    }
    EXPECT_FALSE(decoder.has_room());
    auto refused = job_number(99);
    EXPECT_FALSE(decoder.post(refused));
    ASSERT_NE(nullptr, refused) << "a refused job stays with the caller";

    gate_open = true;
    std::vector<intptr_t> order;
    ASSERT_TRUE(eventually([&] {
        for (const auto& job : decoder.take_finished()) {
            EXPECT_EQ(1, job->result.pcm_length);
            order.push_back(reinterpret_cast<intptr_t>(job->effect));
        }
        return !decoder.busy();
    }));
    ASSERT_EQ(static_cast<size_t>(1 + vask_sound_decoder::max_waiting), order.size());
    for (size_t i = 0; i < order.size(); i++) EXPECT_EQ(static_cast<intptr_t>(i + 1), order[i]);
    EXPECT_TRUE(decoder.has_room());
}

TEST_F(sound_decoder, StopHandsBackTheWaitingJobsAndWaitsForTheOneUnderWay) {
    for (int i = 1; i <= 3; i++) {
        auto job = job_number(i);
        ASSERT_TRUE(decoder.post(job));
    }
    ASSERT_TRUE(eventually([] { return begun == 1; }));
    std::thread opener([] {
        std::this_thread::sleep_for(200ms);
        gate_open = true;
    });
    vask_sound_decode_jobs undone = decoder.stop(30000);
    EXPECT_TRUE(gate_open) << "stop did not wait for the job under way";
    opener.join();
    ASSERT_EQ(2u, undone.size());
    EXPECT_EQ(2, reinterpret_cast<intptr_t>(undone[0]->effect));
    EXPECT_EQ(3, reinterpret_cast<intptr_t>(undone[1]->effect));
    EXPECT_EQ(1, begun) << "a waiting job was begun after the stop";
    EXPECT_FALSE(decoder.busy());
    EXPECT_TRUE(decoder.take_finished().empty()) << "the job under way came back after the stop";

    auto late = job_number(4);
    EXPECT_FALSE(decoder.post(late));
    EXPECT_FALSE(decoder.has_room());
}

TEST_F(sound_decoder, StopWaitsNoLongerThanItsLimit) {
    auto job = job_number(1);
    ASSERT_TRUE(decoder.post(job));
    ASSERT_TRUE(eventually([] { return begun == 1; }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(decoder.stop(100).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    // The job under way ends by itself and goes with its thread.
    gate_open = true;
    EXPECT_TRUE(eventually([&] { return !decoder.busy(); }));
}

}  // namespace
