#pragma once

#include <cstdio>

// 16-bit PCM decoded from an Ogg Vorbis file.
struct vask_oggdec_output {
    // Signed little-endian samples, interleaved by channel; the caller frees
    // it with free().
    unsigned char* pcm = nullptr;
    int pcm_length = 0;
    int rate = 0;
    int channels = 0;

    // Ramp the first or last ms milliseconds so the sound neither starts nor
    // stops with a click. Too short a buffer is left alone.
    void apply_audio_fadein(int ms);
    void apply_audio_fadeout(int ms);
};

// Result codes of vask_ogg_decode_from_file_to_memory.
enum {
    vask_oggdec_ok = 0,
    vask_oggdec_cannot_open = 1,
    vask_oggdec_bad_stream = 2,
    vask_oggdec_too_large = 3,
    vask_oggdec_out_of_memory = 4,
};

// Decodes a whole single-link Ogg Vorbis file into out->pcm, refusing
// before any decoding when it would take more than max_bytes.
int vask_ogg_decode_from_file_to_memory(const char* path, int max_bytes, vask_oggdec_output* out);

// The same for a file the caller opened; the stream is closed in any case.
int vask_ogg_decode_from_stream_to_memory(FILE* file, int max_bytes, vask_oggdec_output* out);
