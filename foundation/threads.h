#pragma once

#include <pthread.h>

#include <cstdint>

// Starts a detached thread that runs fn(arg); the thread is never joined and
// runs until fn returns. The name is for the reader only. Returns 1 when the
// thread was started.
int vask_thread_create(const char* name, int (*fn)(void*), void* arg);

// Entry point of every thread started by vask_thread_create: runs the start
// record's function, ignores its result and frees the record.
void* vask_thread_linkage_function(void* record);

// Counting wake-up: each unblock_thread lets exactly one block_wait through,
// whether it came before or after the wait began.
class vask_thread_blocker {
public:
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int count;  // wake-ups posted and not yet consumed

    vask_thread_blocker();
    vask_thread_blocker(const vask_thread_blocker&) = delete;
    vask_thread_blocker& operator=(const vask_thread_blocker&) = delete;
    // Pending wake-ups are reported and leave the system objects in place.
    ~vask_thread_blocker();

    void unblock_thread();
    void block_wait();
};

// Sleeps ms milliseconds, resuming after a signal with the time that remains.
// Returns nanosleep's result: 0 when slept, -1 for a negative ms.
int vask_sleep_ms(int ms);

// Wall-clock time since the epoch; 0 when the clock cannot be read.
int64_t vask_gettimeofday_seconds();
int64_t vask_gettimeofday_useconds();
