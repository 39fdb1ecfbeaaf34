#pragma once

#include <pthread.h>

#include <atomic>
#include <utility>

// One POSIX mutex; usable with std::lock_guard.
class vask_thread_mutex {
public:
    vask_thread_mutex() { pthread_mutex_init(&mutex, nullptr); }
    ~vask_thread_mutex() { pthread_mutex_destroy(&mutex); }
    vask_thread_mutex(const vask_thread_mutex&) = delete;
    vask_thread_mutex& operator=(const vask_thread_mutex&) = delete;

    void lock() { pthread_mutex_lock(&mutex); }
    void unlock() { pthread_mutex_unlock(&mutex); }

private:
    pthread_mutex_t mutex;
};

// Base of every sound source. The mixer owns a source from the moment it is
// made: sources are made only through create(), which hands the new object
// to the play list; the creator keeps no pointer. A finished source waits on
// the delete list until the GUI thread's next clear_queues().
class vask_audio_object {
public:
    vask_audio_object* next = nullptr;

    // Writes the next sample of each channel; 0 means finished, and the
    // samples written by that call are not used.
    virtual int fetch_data(short* left, short* right) = 0;
    virtual ~vask_audio_object() { next = nullptr; }

    // Makes a source and registers it. While output is off the source is
    // destroyed again before this returns.
    template <class T, class... Args>
    static void create(Args&&... args) {
        add_global(new T(std::forward<Args>(args)...));
    }

    static vask_audio_object* global_audio_play_list;
    static vask_audio_object* global_audio_delete_list;
    static vask_thread_mutex play_mutex;
    static vask_thread_mutex delete_mutex;
    // Read by the audio callback thread.
    static std::atomic<int> global_audio_enabled;
    static std::atomic<int> global_audio_starting;

    static void add_global(vask_audio_object* source);
    static void clear_queues();
    static void clear_queue(vask_audio_object** head);
    static void fetch_channel_data(short* left, short* right);

protected:
    vask_audio_object() = default;
    vask_audio_object(const vask_audio_object&) = delete;
    vask_audio_object& operator=(const vask_audio_object&) = delete;
};

// The mixer's piecewise-linear soft limiter for one channel's sum.
int vask_audio_soft_limit(int sum);
