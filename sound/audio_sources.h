#pragma once

#include <pthread.h>

#include <cstdint>

#include "foundation/random.h"
#include "sound/audio_mixer.h"

// Counts the live playouts of one cached sound.
class vask_atomic_counter {
public:
    vask_atomic_counter() { pthread_mutex_init(&mutex, nullptr); }
    ~vask_atomic_counter() { pthread_mutex_destroy(&mutex); }
    vask_atomic_counter(const vask_atomic_counter&) = delete;
    vask_atomic_counter& operator=(const vask_atomic_counter&) = delete;

    void add(int delta) {
        pthread_mutex_lock(&mutex);
        count += delta;
        pthread_mutex_unlock(&mutex);
    }
    int value() {
        pthread_mutex_lock(&mutex);
        int v = count;
        pthread_mutex_unlock(&mutex);
        return v;
    }

private:
    pthread_mutex_t mutex;
    int count = 0;
};

// Sources are made with vask_audio_object::create<...>(arguments).

// A burst of white noise; nothing in the client plays it.
class vask_audio_white_noise : public vask_audio_object {
public:
    int fetch_data(short* left, short* right) override;

private:
    friend class vask_audio_object;
    explicit vask_audio_white_noise(int ms);

    int remaining;
    // Its own generator: the global one belongs to the GUI thread, and
    // fetch_data runs on the audio thread. Seeded from the global one.
    Random generator;
};

// The button click: 351 samples of filtered noise, the same every time.
class vask_audio_noise_tick : public vask_audio_object {
public:
    int fetch_data(short* left, short* right) override;

private:
    friend class vask_audio_object;
    vask_audio_noise_tick() = default;

    int remaining = 352;
    int total = 352;
    int filter = 0;
    uint32_t seed = 689052;
};

// The bump of walking into a wall: a 99 Hz triangle of 660 samples.
class vask_audio_wall_bump : public vask_audio_object {
public:
    int fetch_data(short* left, short* right) override;

private:
    friend class vask_audio_object;
    vask_audio_wall_bump() = default;

    int remaining = 661;
    int total = 661;
    int limit = 8192;
    int step = 74;
    int value = 0;
};

// Plays 16-bit little-endian mono samples from memory the caller keeps alive.
class vask_audio_playout_mono_memory : public vask_audio_object {
public:
    int fetch_data(short* left, short* right) override;
    ~vask_audio_playout_mono_memory() override;

private:
    friend class vask_audio_object;
    vask_audio_playout_mono_memory(const unsigned char* data, long length, vask_atomic_counter* counter);

    long position = 0;
    long length;
    const unsigned char* data;
    vask_atomic_counter* counter;
};

// Plays 16-bit little-endian interleaved stereo samples from memory.
class vask_audio_playout_stereo_memory : public vask_audio_object {
public:
    int fetch_data(short* left, short* right) override;
    ~vask_audio_playout_stereo_memory() override;

private:
    friend class vask_audio_object;
    vask_audio_playout_stereo_memory(const unsigned char* data, long length, vask_atomic_counter* counter);

    long position = 0;
    long length;
    const unsigned char* data;
    vask_atomic_counter* counter;
};

// Plays one button click; what image buttons call on a mouse press.
void vask_play_click_sound();
