#pragma once

#include <pthread.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

class vask_sound_effect;

// What one decode made of a sound's file.
struct vask_decoded_sound {
    // 16-bit PCM as the decoder gives it; freed with free().
    unsigned char* pcm = nullptr;
    long pcm_length = 0;
    int channels = 0;
    // The sound effect's state it leads to.
    int load_state = 0;
};

// One sound to decode away from the window: the files the GUI thread opened
// for it, and what the decode made of them. Closes its files and frees its
// samples when nobody took them.
struct vask_sound_decode_job {
    // The record it is for; only the GUI thread touches it.
    vask_sound_effect* effect = nullptr;
    // The player's replacement, tried first, and the sound pack's file; -1
    // for one that is not there. Their paths name them in the log.
    int custom_fd = -1;
    std::string custom_path;
    int pack_fd = -1;
    std::string pack_path;
    vask_decoded_sound result;

    vask_sound_decode_job() = default;
    vask_sound_decode_job(const vask_sound_decode_job&) = delete;
    vask_sound_decode_job& operator=(const vask_sound_decode_job&) = delete;
    ~vask_sound_decode_job();
};

using vask_sound_decode_jobs = std::vector<std::unique_ptr<vask_sound_decode_job>>;

// The one worker thread that decodes new sounds, so that the window never
// waits for a decode. The queue of jobs is bounded, and so is the number of
// decoded ones waiting for the GUI thread to take them (the worker waits
// for room): what the worker holds stays a few sounds' worth. The object is
// never destroyed, so that the detached thread never meets freed memory.
class vask_sound_decoder {
public:
    // Jobs queued and not yet begun.
    static constexpr int max_waiting = 32;
    // Decoded jobs not yet taken.
    static constexpr int max_finished = 4;

    using work_function = void (*)(vask_sound_decode_job& job);
    explicit vask_sound_decoder(work_function work);
    vask_sound_decoder(const vask_sound_decoder&) = delete;
    vask_sound_decoder& operator=(const vask_sound_decoder&) = delete;

    // Whether a job posted now would be taken.
    bool has_room();
    // Queues the job and starts the thread when it is not running yet. On
    // false (the queue full, the decoder stopped, no thread) the job stays
    // with the caller.
    bool post(std::unique_ptr<vask_sound_decode_job>& job);
    // The decoded jobs, oldest first; the worker may go on.
    vask_sound_decode_jobs take_finished();
    // Ends the worker for good: the queued jobs are handed back undone, and
    // the one being decoded may finish for at most timeout_ms (its result is
    // dropped). Later posts are refused.
    vask_sound_decode_jobs stop(int timeout_ms);
    // Whether a job is queued, being decoded or waiting to be taken.
    bool busy();

private:
    static int thread_main(void* self);
    void run();

    work_function work;
    pthread_mutex_t mutex;
    // The worker waits on it for a job and for room among the finished.
    pthread_cond_t work_ready;
    // stop() waits on it for the job being decoded.
    pthread_cond_t work_done;
    std::deque<std::unique_ptr<vask_sound_decode_job>> waiting;
    vask_sound_decode_jobs finished;
    bool decoding = false;
    bool started = false;
    bool stopping = false;
};
