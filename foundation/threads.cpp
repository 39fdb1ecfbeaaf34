/*
 * Thin wrappers over POSIX threads and clocks: detached thread start-up, a counting wake-up built
 * on a mutex and condition variable, a millisecond sleep that survives signals, and wall-clock
 * reads. Failures are reported through library_code_notify, and the clock reads then yield 0.
 */
#include "foundation/threads.h"

#include <sys/time.h>

#include <cerrno>
#include <ctime>

#include "foundation/debug_log.h"

namespace {

constexpr int source_threads = 7;
constexpr int source_core = 1;

// Handed to the new thread, which owns and frees it.
struct vask_thread_start_record {
    int (*fn)(void*);
    void* arg;
};

}  // namespace

void* vask_thread_linkage_function(void* record) {
    auto* start = static_cast<vask_thread_start_record*>(record);
    start->fn(start->arg);
    delete start;
    return nullptr;
}

int vask_thread_create(const char* /*name*/, int (*fn)(void*), void* arg) {
    // The record is made before any pthread call; after a successful pthread_create the new thread
    // frees it, and on every failure it is freed below.
    auto* start = new vask_thread_start_record{fn, arg};
    pthread_attr_t attr;
    // ok chains the steps: each runs only if the earlier ones succeeded, and attr is destroyed
    // once initialised, whether or not the thread started.
    int ok = pthread_attr_init(&attr) == 0;
    if (ok) {
        ok = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0;
        pthread_t thread;
        if (ok) ok = pthread_create(&thread, &attr, vask_thread_linkage_function, start) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!ok) {
        delete start;
        library_code_notify("Error in vask_thread_create(), thread create failed?", notify_resource, source_threads);
        return 0;
    }
    return 1;
}

vask_thread_blocker::vask_thread_blocker() : count(0) {
    pthread_mutex_init(&mutex, nullptr);
    pthread_cond_init(&cond, nullptr);
}

vask_thread_blocker::~vask_thread_blocker() {
    if (count != 0) {
        library_code_notify("Error in ~vask_thread_blocker(), unblock counter was nonzero on destruct?", notify_failed,
                            source_threads);
        return;
    }
    pthread_cond_destroy(&cond);
    pthread_mutex_destroy(&mutex);
}

void vask_thread_blocker::unblock_thread() {
    pthread_mutex_lock(&mutex);
    // Signalling before the increment is harmless: the waiter cannot wake until the mutex is
    // released, and it then sees the new count.
    pthread_cond_signal(&cond);
    count++;
    pthread_mutex_unlock(&mutex);
}

void vask_thread_blocker::block_wait() {
    // The loop rechecks count after each wake-up, so spurious wake-ups are waited through.
    pthread_mutex_lock(&mutex);
    while (count < 1) pthread_cond_wait(&cond, &mutex);
    count--;
    pthread_mutex_unlock(&mutex);
}

int vask_sleep_ms(int ms) {
    struct timespec want;
    want.tv_sec = ms / 1000;
    // For 1500 ms: tv_sec 1, tv_nsec 500000000.
    want.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    struct timespec left;
    // On EINTR nanosleep has stored the unslept time in left, which becomes the next request.
    int result;
    while ((result = nanosleep(&want, &left)) == -1 && errno == EINTR) want = left;
    return result;
}

int64_t vask_gettimeofday_seconds() {
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) {
        library_code_notify("Error in vask_gettimeofday_seconds(), syscall failed.", notify_misuse, source_core);
        return 0;
    }
    return static_cast<int64_t>(tv.tv_sec);
}

int64_t vask_gettimeofday_useconds() {
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) {
        library_code_notify("Error in vask_gettimeofday_useconds(), syscall failed.", notify_misuse, source_core);
        return 0;
    }
    // tv_sec is widened first, so the microsecond product is computed in 64 bits.
    return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}
