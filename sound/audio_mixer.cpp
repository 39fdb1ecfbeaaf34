/*
 * Mixes every registered sound source into one stereo sample at a time for the output callback,
 * and disposes of finished sources. add_global pushes sources onto the play list under play_mutex.
 * The callback pulls one sample from each source, moves finished ones to the delete list, and
 * soft-limits the summed channels. Sources are destroyed only in clear_queues, outside both locks.
 */
#include "sound/audio_mixer.h"

#include <mutex>

#include "sound/audio_output.h"

vask_audio_object* vask_audio_object::global_audio_play_list = nullptr;
vask_audio_object* vask_audio_object::global_audio_delete_list = nullptr;
vask_thread_mutex vask_audio_object::play_mutex;
vask_thread_mutex vask_audio_object::delete_mutex;
std::atomic<int> vask_audio_object::global_audio_enabled{0};
std::atomic<int> vask_audio_object::global_audio_starting{0};

namespace {

// Defined after the two mutexes, so destroyed before them: however the
// program ends, the callback thread is stopped before its locks go away.
struct audio_exit_guard {
    audio_exit_guard() = default;
    audio_exit_guard(const audio_exit_guard&) = delete;
    audio_exit_guard& operator=(const audio_exit_guard&) = delete;
    // Stops output if it is on, which also destroys every source; otherwise it only closes any
    // stream still open.
    ~audio_exit_guard() {
        if (vask_audio_object::global_audio_enabled)
            stop_audio();
        else
            release_audio();
    }
};
audio_exit_guard exit_guard;

// Returns the former head with the list emptied, so the caller owns every node and can destroy
// them without holding the lock.
vask_audio_object* take_list(vask_audio_object** head, vask_thread_mutex& mutex) {
    std::lock_guard<vask_thread_mutex> lock(mutex);
    vask_audio_object* list = *head;
    *head = nullptr;
    return list;
}

}  // namespace

void vask_audio_object::add_global(vask_audio_object* source) {
    {
        std::lock_guard<vask_thread_mutex> lock(play_mutex);
        source->next = global_audio_play_list;
        global_audio_play_list = source;
    }
    // While output is off, this destroys the source just added along with any others.
    clear_queues();
}

void vask_audio_object::clear_queues() {
    // The lists are detached under their locks and destroyed outside them;
    // the mixer no longer sees a detached source.
    if (!global_audio_enabled) {
        vask_audio_object* playing = take_list(&global_audio_play_list, play_mutex);
        clear_queue(&playing);
    }
    vask_audio_object* finished = take_list(&global_audio_delete_list, delete_mutex);
    clear_queue(&finished);
}

void vask_audio_object::clear_queue(vask_audio_object** head) {
    while (*head) {
        vask_audio_object* source = *head;
        *head = source->next;
        delete source;
    }
}

// Sums from -16383 to 16383 pass unchanged; above that, each doubling of the sum halves the slope,
// up to 32767. Example: 40000 gives (40000 >> 3) + 16384 = 21384, and 20000 gives 5000 + 12288 =
// 17288.
int vask_audio_soft_limit(int s) {
    if (s > 262143) return 32767;
    if (s >= 131072) return (s >> 5) + 24576;
    if (s >= 65536) return (s >> 4) + 20480;
    if (s >= 32768) return (s >> 3) + 16384;
    if (s >= 16384) return (s >> 2) + 12288;
    if (s >= -16383) return s;
    if (s >= -32767) return (s >> 2) - 12288;
    if (s >= -65535) return (s >> 3) - 16384;
    if (s >= -131071) return (s >> 4) - 20480;
    if (s >= -262143) return (s >> 5) - 24575;
    return -32767;
}

void vask_audio_object::fetch_channel_data(short* left, short* right) {
    int sum_left = 0;
    int sum_right = 0;
    {
        std::lock_guard<vask_thread_mutex> lock(play_mutex);
        if (!global_audio_play_list) {
            *left = 0;
            *right = 0;
            return;
        }
        // Finished sources are unlinked here directly, never through a call
        // that would take play_mutex again.
        vask_audio_object** link = &global_audio_play_list;
        while (vask_audio_object* source = *link) {
            vask_audio_object* following = source->next;
            short l = 0;
            short r = 0;
            // fetch_data runs with play_mutex held, so a source must not call add_global or
            // clear_queues from it, or the lock would be taken again.
            if (source->fetch_data(&l, &r)) {
                sum_left += l;
                sum_right += r;
                link = &source->next;
                continue;
            }
            *link = following;
            // delete_mutex is taken inside play_mutex only here and on its own elsewhere, so the
            // two locks are never taken in the opposite order.
            std::lock_guard<vask_thread_mutex> retire(delete_mutex);
            source->next = global_audio_delete_list;
            global_audio_delete_list = source;
        }
    }
    *left = static_cast<short>(vask_audio_soft_limit(sum_left));
    *right = static_cast<short>(vask_audio_soft_limit(sum_right));
}
