/*
 * Tests the thread helpers: a blocker that counts wake-ups so each unblock lets one block_wait
 * through, thread creation that runs a function on its argument, a millisecond sleep that keeps
 * sleeping after signals, and the microsecond wall clock. Every test that waits on another thread
 * goes through wait_until, so a broken helper makes the test fail instead of hang.
 */
#include "foundation/threads.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

#include "support/log_capture.h"

namespace {

using namespace std::chrono_literals;

// Polls pred for at most limit; the bound keeps a broken build from hanging.
bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds limit = 10s) {
    // Uses steady_clock so that a wall-clock change during the test cannot stretch or cut the
    // bound.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        // This is checked only after pred failed, so a false return means pred was still false
        // when the deadline had passed.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(ThreadBlocker, EachUnblockLetsOneWaitThrough) {
    vask_thread_blocker blocker;
    // Both wake-ups are banked before any thread waits, so the test shows that unblocks are
    // counted rather than lost when nobody is waiting yet.
    blocker.unblock_thread();
    blocker.unblock_thread();

    std::atomic<int> passed{0};
    std::thread waiter([&] {
        for (int i = 0; i < 3; i++) {
            blocker.block_wait();
            passed++;
        }
    });

    // Two waits pass on the banked wake-ups, and the third then blocks.
    EXPECT_TRUE(wait_until([&] { return passed >= 2; }));
    // The third wait must not get through on the two earlier wake-ups.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(passed, 2);

    // This unblock arrives while the waiter sleeps inside block_wait, so it tests the wake path
    // rather than the banked one.
    blocker.unblock_thread();
    EXPECT_TRUE(wait_until([&] { return passed == 3; }));

    // Release a waiter stuck by a fault so that the join cannot hang.
    for (int i = passed; i < 3; i++) blocker.unblock_thread();
    waiter.join();
    // Three unblocks matched by three waits bring count back to zero, which is the state the
    // destructor checks.
    EXPECT_EQ(blocker.count, 0);
}

TEST(ThreadBlocker, DestroyedWithPendingWakeUpsIsReported) {
    // Only the blocker deleted with one unused wake-up should log; clean balances its unblock with
    // a wait and must add nothing.
    std::string log = logged_by(1, [] {
        vask_thread_blocker clean;
        clean.unblock_thread();
        clean.block_wait();
        // Heap-allocated so that its destructor runs at a chosen point inside the captured block.
        auto* pending = new vask_thread_blocker;
        pending->unblock_thread();
        delete pending;
    });
    EXPECT_EQ(log, "Error in ~vask_thread_blocker(), unblock counter was nonzero on destruct?\n");
}

struct Job {
    int input;
    std::atomic<int> output{0};
};

int run_job(void* arg) {
    auto* job = static_cast<Job*>(arg);
    // Atomic so that the polling test thread can read it without a race; for example, input 3
    // gives 6.
    job->output = job->input * 2;
    return 17;  // ignored by the thread layer
}

TEST(ThreadCreate, RunsTheFunctionOnItsArgument) {
    // Static so that the workers, which the test never joins, write into storage that outlives the
    // test body.
    static Job jobs[4];
    for (int i = 0; i < 4; i++) {
        jobs[i].input = i + 1;
        EXPECT_EQ(vask_thread_create("test worker", run_job, &jobs[i]), 1);
    }
    for (int i = 0; i < 4; i++) {
        // Inputs start at 1, so an output of zero means the worker has not run yet.
        EXPECT_TRUE(wait_until([&] { return jobs[i].output != 0; })) << i;
        EXPECT_EQ(jobs[i].output, (i + 1) * 2);
    }
}

// Global because a signal handler cannot capture state, and atomic so that the handler's increment
// is seen by the test thread.
std::atomic<int> signals_seen{0};

void count_signal(int) { signals_seen++; }

TEST(SleepMs, ResumesAfterASignal) {
    // No SA_RESTART: the signal interrupts nanosleep with EINTR.
    struct sigaction action = {};
    struct sigaction old_action = {};
    action.sa_handler = count_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    // The old action is kept so that the previous handler can be put back once the sleeper has
    // joined.
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old_action), 0);

    std::atomic<bool> started{false};
    int result = -2;
    std::chrono::steady_clock::duration slept{};
    std::thread sleeper([&] {
        started = true;
        auto t0 = std::chrono::steady_clock::now();
        result = vask_sleep_ms(1500);
        slept = std::chrono::steady_clock::now() - t0;
    });
    // Signals are sent only once the thread is running, so pthread_kill targets a live thread.
    ASSERT_TRUE(wait_until([&] { return started.load(); }));
    // The four signals come about 100ms apart and all land within the 1500ms sleep, the last one
    // near 400ms.
    for (int i = 0; i < 4; i++) {
        std::this_thread::sleep_for(100ms);
        pthread_kill(sleeper.native_handle(), SIGUSR1);
    }
    sleeper.join();
    sigaction(SIGUSR1, &old_action, nullptr);

    EXPECT_GT(signals_seen, 0);
    EXPECT_EQ(result, 0);
    // A sleep that gave up at the first interruption would end near 100ms; at least 1500ms shows
    // that the remaining time was also slept.
    EXPECT_GE(slept, 1500ms);
}

TEST(SleepMs, ReturnsTheResultOfNanosleep) {
    // Zero is expected to return at once with 0, and negative durations are expected to fail with
    // -1 rather than sleep.
    EXPECT_EQ(vask_sleep_ms(0), 0);
    EXPECT_EQ(vask_sleep_ms(-5), -1);
    EXPECT_EQ(vask_sleep_ms(-1500), -1);
}

// The precise wall clock; time() may lag it by a tick.
int64_t realtime_seconds() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec;
}

TEST(WallClock, MicrosecondsRiseAcrossASecondBoundary) {
    // before and after bracket the run in whole CLOCK_REALTIME seconds, so the seconds part of the
    // microsecond value can be checked against them.
    int64_t before = realtime_seconds();
    int64_t first = vask_gettimeofday_useconds();
    int64_t previous = first;
    bool crossed = wait_until(
        [&] {
            int64_t now = vask_gettimeofday_useconds();
            // Each reading is checked against the previous one, so the clock must not step back
            // when the microseconds roll into a new second.
            EXPECT_GE(now, previous);
            previous = now;
            // Dividing by 1000000 keeps whole seconds; for example, 5999999 gives 5 and 6000000
            // gives 6, which ends the wait.
            return now / 1000000 > first / 1000000;
        },
        3s);
    int64_t after = realtime_seconds();
    EXPECT_TRUE(crossed);
    int64_t seconds = vask_gettimeofday_seconds();

    // The seconds part is not cut to 32 bits on the way.
    EXPECT_GE(first / 1000000, before);
    EXPECT_LE(previous / 1000000, after);
    // vask_gettimeofday_seconds is read after the loop, so it must be no less than the last
    // reading's seconds and no more than the wall clock read after it.
    EXPECT_GE(seconds, previous / 1000000);
    EXPECT_LE(seconds, realtime_seconds());
}

}  // namespace
