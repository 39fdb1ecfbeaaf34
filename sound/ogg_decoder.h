#pragma once

#include <cstdint>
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

// A sound file larger than this is refused unread: ten seconds of the best
// Vorbis quality take well under a megabyte, headers and tags included.
inline constexpr int64_t vask_ogg_max_file_bytes = 16LL * 1024 * 1024;

// What one pass over the pages of an Ogg file found, before anything of it
// is decoded.
struct vask_ogg_shape {
    // Pages that begin a logical stream; a page of another stream than the
    // first. The pass stops at the first sign of a second stream.
    int beginnings = 0;
    bool other_stream = false;
    // The granule position of the last page that has one: the stream's
    // length in samples, -1 for none.
    int64_t last_granule = -1;

    // One logical stream at most (a file of no pages is not refused here).
    bool one_stream() const { return beginnings <= 1 && !other_stream; }
};

// Reads file's pages from its start, as the decoding library meets them
// read front to back, and puts the file back at its start. The library
// walks every stream of a chained file when it may seek, which takes time
// and memory for each: a file of one stream is decoded without seeking.
// vask_oggdec_ok, vask_oggdec_too_large for a file of more than
// vask_ogg_max_file_bytes, vask_oggdec_cannot_open when it cannot be read.
int vask_ogg_read_shape(FILE* file, vask_ogg_shape* shape);

// Decodes a whole single-stream Ogg Vorbis file into out->pcm, refusing
// before any decoding when it would take more than max_bytes. Kept as the
// decoder's interface by path; the sound cache decodes files it opened
// itself through vask_ogg_decode_from_stream_to_memory.
int vask_ogg_decode_from_file_to_memory(const char* path, int max_bytes, vask_oggdec_output* out);

// The same for a file the caller opened, read from its start; the stream is
// closed in any case. What the library holds while it decodes stays that of
// one stream of a file within vask_ogg_max_file_bytes.
int vask_ogg_decode_from_stream_to_memory(FILE* file, int max_bytes, vask_oggdec_output* out);
