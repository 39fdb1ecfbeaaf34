/*
 * Runs one worker thread that takes sound decode jobs from a bounded queue, runs the work function
 * on each with the mutex released, and parks the results until the GUI thread takes them. post
 * starts the thread on the first job it accepts. take_finished hands back the decoded jobs and
 * wakes the worker, which stops while four results wait. stop hands back every queued and finished
 * job and waits, against a monotonic deadline, for the one under way. One mutex guards the queues
 * and the three flags: work_ready wakes the worker, and work_done wakes stop.
 */
#include "sound/sound_decoder.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "foundation/threads.h"

// Closes whichever file is still open and frees the samples; free on a null pcm does nothing.
vask_sound_decode_job::~vask_sound_decode_job() {
    if (custom_fd >= 0) close(custom_fd);
    if (pack_fd >= 0) close(pack_fd);
    free(result.pcm);
}

vask_sound_decoder::vask_sound_decoder(work_function work) : work(work) {
    pthread_mutex_init(&mutex, nullptr);
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // The monotonic clock makes stop's deadline immune to changes of the wall clock.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&work_ready, &attr);
    pthread_cond_init(&work_done, &attr);
    pthread_condattr_destroy(&attr);
}

bool vask_sound_decoder::has_room() {
    pthread_mutex_lock(&mutex);
    bool room = !stopping && waiting.size() < static_cast<size_t>(max_waiting);
    pthread_mutex_unlock(&mutex);
    return room;
}

bool vask_sound_decoder::post(std::unique_ptr<vask_sound_decode_job>& job) {
    pthread_mutex_lock(&mutex);
    bool taken = !stopping && waiting.size() < static_cast<size_t>(max_waiting);
    // The thread is started under the lock, so two posts cannot both start it. A zero return from
    // vask_thread_create refuses the job and leaves started false, so a later post tries again.
    if (taken && !started) taken = started = vask_thread_create("sound decoder", thread_main, this) != 0;
    if (taken) {
        waiting.push_back(std::move(job));
        pthread_cond_signal(&work_ready);
    }
    pthread_mutex_unlock(&mutex);
    return taken;
}

vask_sound_decode_jobs vask_sound_decoder::take_finished() {
    vask_sound_decode_jobs done;
    pthread_mutex_lock(&mutex);
    done.swap(finished);
    // The worker may be waiting for finished to fall below max_finished; taking the results makes
    // that room.
    if (!done.empty()) pthread_cond_signal(&work_ready);
    pthread_mutex_unlock(&mutex);
    return done;
}

bool vask_sound_decoder::busy() {
    pthread_mutex_lock(&mutex);
    bool any = decoding || !waiting.empty() || !finished.empty();
    pthread_mutex_unlock(&mutex);
    return any;
}

vask_sound_decode_jobs vask_sound_decoder::stop(int timeout_ms) {
    vask_sound_decode_jobs undone;
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    // Splits the timeout into seconds and nanoseconds. For 2500 ms with tv_nsec at 700000000, the
    // nanoseconds reach 1200000000 and are carried as one more second and 200000000.
    until.tv_sec += timeout_ms / 1000;
    until.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec++;
        until.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&mutex);
    stopping = true;
    // The job under way is not in either queue, so it is never handed back.
    for (auto& job : waiting) undone.push_back(std::move(job));
    waiting.clear();
    for (auto& job : finished) undone.push_back(std::move(job));
    finished.clear();
    pthread_cond_broadcast(&work_ready);
    // The loop covers spurious wakeups. A nonzero return (the deadline passed) leaves the job
    // still decoding; the worker drops its result later.
    while (decoding)
        if (pthread_cond_timedwait(&work_done, &mutex, &until) != 0) break;
    pthread_mutex_unlock(&mutex);
    return undone;
}

int vask_sound_decoder::thread_main(void* self) {
    static_cast<vask_sound_decoder*>(self)->run();
    return 0;
}

void vask_sound_decoder::run() {
    pthread_mutex_lock(&mutex);
    for (;;) {
        // The worker also waits while max_finished (4) results are untaken, so decoded samples
        // cannot pile up.
        while (!stopping && (waiting.empty() || finished.size() >= static_cast<size_t>(max_finished)))
            pthread_cond_wait(&work_ready, &mutex);
        if (stopping) break;
        std::unique_ptr<vask_sound_decode_job> job = std::move(waiting.front());
        waiting.pop_front();
        decoding = true;
        // Unlocked during the decode, so post, take_finished and stop never wait for it.
        pthread_mutex_unlock(&mutex);
        work(*job);
        pthread_mutex_lock(&mutex);
        decoding = false;
        // After a stop nobody takes it: it goes with this thread.
        if (!stopping) finished.push_back(std::move(job));
        // Wakes stop, which may be waiting for this job to end.
        pthread_cond_broadcast(&work_done);
        if (stopping) break;
    }
    pthread_mutex_unlock(&mutex);
}
