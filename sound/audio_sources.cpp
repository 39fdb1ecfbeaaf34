/*
 * Implements the concrete sources the mixer pulls from. Three synthesized sources count down a
 * fixed number of samples. Two others read 16-bit little-endian samples from caller-owned memory
 * and, while they live, count themselves in an optional vask_atomic_counter.
 */
#include "sound/audio_sources.h"

namespace {

// Synthesized sources contribute remaining - 1 samples: the mixer drops the
// samples of the call that returns 0.
int count_down(int& remaining) {
    // Example: with remaining at 352, calls 1 to 351 return 1 and call 352 returns 0.
    return remaining-- > 1 ? 1 : 0;
}

// data[position] is the low byte and data[position + 1] the high byte, so callers must check that
// both lie inside length.
short sample_at(const unsigned char* data, long position) {
    return static_cast<short>(static_cast<uint16_t>(data[position] | (data[position + 1] << 8)));
}

}  // namespace

vask_audio_white_noise::vask_audio_white_noise(int ms)
    : remaining(static_cast<int>(ms * 44100.0 / 1000.0)) {
    generator.seed(static_cast<int>(xrand()));
}

int vask_audio_white_noise::fetch_data(short* left, short* right) {
    *left = static_cast<short>(static_cast<int>(generator.rnd() & 0xFFF) - 2048);
    *right = static_cast<short>(static_cast<int>(generator.rnd() & 0xFFF) - 2048);
    return count_down(remaining);
}

int vask_audio_noise_tick::fetch_data(short* left, short* right) {
    // The envelope falls linearly, from 2048 on the first call to 1 * 2048 / 352 = 5 on the last.
    int envelope = (remaining * 2048) / total;
    seed = seed * 1103515245u + 12345u;
    // This is a leaky integrator: each step keeps 15/16 of the previous value and adds the
    // enveloped noise, smoothing the burst.
    filter = filter - (filter >> 4) + (static_cast<int>(seed & 0xFFF) - 2048) * envelope;
    short sample = static_cast<short>(filter / 4096);
    *left = sample;
    *right = sample;
    return count_down(remaining);
}

int vask_audio_wall_bump::fetch_data(short* left, short* right) {
    value += step;
    short v = static_cast<short>(value);
    // The ramp turns at the first sample that reaches the limit: 110 steps of 74 give 8140, and
    // 111 steps give 8214.
    if (v >= limit) step = -step;
    if (v <= -limit) step = -step;
    *left = v;
    *right = v;
    return count_down(remaining);
}

vask_audio_playout_mono_memory::vask_audio_playout_mono_memory(const unsigned char* data, long length,
                                                               vask_atomic_counter* counter)
    : length(length), data(data), counter(counter) {
    if (counter) counter->add(1);
}

vask_audio_playout_mono_memory::~vask_audio_playout_mono_memory() {
    if (counter) counter->add(-1);
}

int vask_audio_playout_mono_memory::fetch_data(short* left, short* right) {
    // An odd final byte is never played. With length 5, the samples at 0 and 2 play and position 4
    // ends the source.
    if (position + 1 >= length) return 0;
    short sample = sample_at(data, position);
    *left = sample;
    *right = sample;
    position += 2;
    return 1;
}

vask_audio_playout_stereo_memory::vask_audio_playout_stereo_memory(const unsigned char* data, long length,
                                                                   vask_atomic_counter* counter)
    : length(length), data(data), counter(counter) {
    if (counter) counter->add(1);
}

vask_audio_playout_stereo_memory::~vask_audio_playout_stereo_memory() {
    if (counter) counter->add(-1);
}

int vask_audio_playout_stereo_memory::fetch_data(short* left, short* right) {
    // A frame needs all four of its bytes, so with length 10 two frames play.
    if (position + 3 >= length) return 0;
    *left = sample_at(data, position);
    *right = sample_at(data, position + 2);
    position += 4;
    return 1;
}

void vask_play_click_sound() {
    vask_audio_object::create<vask_audio_noise_tick>();
}
