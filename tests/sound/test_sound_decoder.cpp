// The decoder thread of the sound cache: a bounded queue, decoded jobs handed
// back in order, and a stop at quit that hands back what was not begun and
// waits, for a bounded time, for the job under way.

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sound/sound_decoder.h"

namespace {

using namespace std::chrono_literals;

// The work waits until the gate opens; each job records its number.
std::atomic<bool> gate_open{false};
std::atomic<int> begun{0};
// The thread that ran the last job.
std::atomic<pid_t> worker{0};

void gated_work(vask_sound_decode_job& job) {
    worker = gettid();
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

// The scheduler's state of a thread of this process ('S' while it waits,
// 'R' while it runs), or 0 once it has ended.
char thread_state(pid_t tid) {
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[512];
    // A thread that ends between the open and the read reads as ended.
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return 0;
    const std::string stat(text, static_cast<size_t>(n));
    const size_t end = stat.rfind(')');
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

// The worker has run at least jobs jobs and now waits.
bool worker_rests_after(int jobs) { return begun >= jobs && worker != 0 && thread_state(worker) == 'S'; }

std::vector<intptr_t> numbers(const vask_sound_decode_jobs& jobs) {
    std::vector<intptr_t> v;
    for (const auto& job : jobs) v.push_back(reinterpret_cast<intptr_t>(job->effect));
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<intptr_t> range(intptr_t first, intptr_t last) {
    std::vector<intptr_t> v;
    for (intptr_t n = first; n <= last; n++) v.push_back(n);
    return v;
}

class sound_decoder : public testing::Test {
protected:
    void SetUp() override {
        gate_open = false;
        begun = 0;
        worker = 0;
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

// A stop waits for the job under way up to its limit, and no longer; the
// limit's milliseconds carry into its seconds.
TEST_F(sound_decoder, StopWaitsNoLongerThanItsLimit) {
    auto job = job_number(1);
    ASSERT_TRUE(decoder.post(job));
    ASSERT_TRUE(eventually([] { return begun == 1; }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(decoder.stop(1999).empty());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 1999ms);
    EXPECT_LT(waited, 20s);
    // The job under way ends by itself and goes with its thread.
    gate_open = true;
    EXPECT_TRUE(eventually([&] { return !decoder.busy(); }));
}

// Decoded jobs that nobody takes hold at most max_finished sounds' samples:
// the worker waits for room, and goes on when they are taken.
TEST_F(sound_decoder, AtMostFourFinishedJobsWait) {
    gate_open = true;
    const int posted = 2 * vask_sound_decoder::max_finished + 2;
    for (int i = 1; i <= posted; i++) {
        auto job = job_number(i);
        ASSERT_TRUE(decoder.post(job));
    }
    const int room = vask_sound_decoder::max_finished;
    ASSERT_TRUE(eventually([&] { return worker_rests_after(room); }));
    EXPECT_EQ(room, begun) << "the worker went on with no room for what it decodes";
    EXPECT_EQ(range(1, room), numbers(decoder.take_finished()));
    ASSERT_TRUE(eventually([&] { return worker_rests_after(2 * room); }));
    EXPECT_EQ(2 * room, begun);
    EXPECT_EQ(range(room + 1, 2 * room), numbers(decoder.take_finished()));
    std::vector<intptr_t> rest;
    ASSERT_TRUE(eventually([&] {
        for (intptr_t n : numbers(decoder.take_finished())) rest.push_back(n);
        return !decoder.busy();
    }));
    EXPECT_EQ(range(2 * room + 1, posted), rest);
}

// A stop while the worker waits for room wakes it and ends it: the finished
// and the waiting jobs come back, and nothing is begun after.
TEST_F(sound_decoder, StopWhileTheWorkerWaitsForRoom) {
    gate_open = true;
    const int room = vask_sound_decoder::max_finished;
    const int posted = room + 3;
    for (int i = 1; i <= posted; i++) {
        auto job = job_number(i);
        ASSERT_TRUE(decoder.post(job));
    }
    ASSERT_TRUE(eventually([&] { return worker_rests_after(room); }));
    const pid_t tid = worker;
    EXPECT_EQ(range(1, posted), numbers(decoder.stop(30000)));
    EXPECT_TRUE(eventually([&] { return thread_state(tid) == 0; })) << "the worker still waits after the stop";
    EXPECT_EQ(room, begun);
    EXPECT_FALSE(decoder.busy());
}

// The work of the race: quick, and now and then handing the processor over
// so that the window's calls meet the worker at every point.
std::mutex race_mutex;
std::set<intptr_t> race_begun;

void race_work(vask_sound_decode_job& job) {
    worker = gettid();
    {
        std::lock_guard<std::mutex> hold(race_mutex);
        race_begun.insert(reinterpret_cast<intptr_t>(job.effect));
    }
    if (reinterpret_cast<intptr_t>(job.effect) % 3 == 0) sched_yield();
    job.result.pcm_length = 1;
}

// Posts, takes and stops from the window's thread race the worker: every job
// comes back once, taken or handed back by the stop, but for the one being
// decoded when the stop came, which was begun; nothing begins after a stop.
TEST_F(sound_decoder, PostsTakesAndStopsRaceTheWorker) {
    std::mt19937 random(20261216);
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE(round);
        vask_sound_decoder& racer = *kept->emplace_back(new vask_sound_decoder(race_work));
        std::set<intptr_t> back;
        auto collect = [&](const vask_sound_decode_jobs& jobs) {
            for (const auto& job : jobs)
                EXPECT_TRUE(back.insert(reinterpret_cast<intptr_t>(job->effect)).second) << "a job came back twice";
        };
        worker = 0;
        const intptr_t base = 1000000 * (round + 1);
        intptr_t next = base;
        const int steps = static_cast<int>(random() % 400);
        for (int step = 0; step < steps; step++) {
            switch (random() % 4) {
                case 0:
                case 1: {
                    auto job = job_number(next);
                    if (racer.post(job)) next++;
                    break;
                }
                case 2:
                    collect(racer.take_finished());
                    break;
                default:
                    sched_yield();
                    break;
            }
        }
        collect(racer.stop(30000));
        size_t begun_at_stop;
        {
            std::lock_guard<std::mutex> hold(race_mutex);
            begun_at_stop = race_begun.size();
        }
        EXPECT_TRUE(racer.take_finished().empty());
        const pid_t tid = worker;
        if (tid) {
            EXPECT_TRUE(eventually([&] { return thread_state(tid) == 0; })) << "the worker outlived the stop";
        }
        std::vector<intptr_t> lost;
        for (intptr_t n = base; n < next; n++)
            if (!back.count(n)) lost.push_back(n);
        ASSERT_LE(lost.size(), 1u);
        std::lock_guard<std::mutex> hold(race_mutex);
        if (!lost.empty()) {
            EXPECT_TRUE(race_begun.count(lost[0])) << "a job was lost that was never begun";
        }
        EXPECT_EQ(begun_at_stop, race_begun.size()) << "a job was begun after the stop";
        for (intptr_t n : back) EXPECT_LT(n, next);
    }
}

}  // namespace
