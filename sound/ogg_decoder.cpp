/*
 * Decodes an Ogg Vorbis file of one logical stream into 16-bit little-endian PCM in memory, and
 * ramps its ends against clicks. The file is first walked page by page with libogg
 * (vask_ogg_read_shape) to count its streams and take its length from the last granule position.
 * Tremor then reads it front to back without seeking, into a buffer sized from that length and
 * checked against max_bytes before any allocation. The by-path entry opens the player's own file
 * and passes the stream on; the stream entry closes it on every path. Problems go to
 * library_code_notify under notify_source_ogg.
 */
#include "sound/ogg_decoder.h"

#include <fcntl.h>
#include <ogg/ogg.h>
#include <sys/stat.h>
#include <tremor/ivorbisfile.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "foundation/own_files.h"

namespace {

constexpr int notify_source_ogg = 8;

// Formats at most two long long numbers, so each conversion in format must be %lld; snprintf cuts
// text past 255 characters.
void notify(int kind, const char* format, long long a = 0, long long b = 0) {
    char text[256];
    snprintf(text, sizeof text, format, a, b);
    library_code_notify(text, kind, notify_source_ogg);
}

// Tremor yields host-order samples; the buffer holds little-endian ones.
void to_little_endian(unsigned char* bytes, long count) {
    if constexpr (std::endian::native == std::endian::big) {
        // Swaps each byte pair; an odd trailing byte is left alone.
        for (long i = 0; i + 1 < count; i += 2) {
            unsigned char t = bytes[i];
            bytes[i] = bytes[i + 1];
            bytes[i + 1] = t;
        }
    } else {
        (void)bytes;
        (void)count;
    }
}

// The library reads through these: no seek function, so it takes the file
// front to back and never looks for further streams.
size_t read_file(void* into, size_t size, size_t count, void* file) {
    return fread(into, size, count, static_cast<FILE*>(file));
}
int close_file(void* file) { return fclose(static_cast<FILE*>(file)); }
constexpr ov_callbacks front_to_back = {read_file, nullptr, close_file, nullptr};

short sample_at(const unsigned char* pcm, long index) {
    // Rebuilds a signed sample from its two bytes: 0x34,0x12 give 4660, and 0x00,0x80 give -32768.
    return static_cast<short>(static_cast<uint16_t>(pcm[2 * index] | (pcm[2 * index + 1] << 8)));
}

void set_sample(unsigned char* pcm, long index, int value) {
    uint16_t v = static_cast<uint16_t>(static_cast<short>(value));
    pcm[2 * index] = static_cast<unsigned char>(v & 0xFF);
    pcm[2 * index + 1] = static_cast<unsigned char>(v >> 8);
}

// The number of interleaved samples a fade of ms covers; 0 for none.
long fade_length(const vask_oggdec_output& out, int ms) {
    // n is ms times samples per second: 10 ms at 44100 Hz stereo gives 882000, so f = 882
    // interleaved samples. Under 1000, less than one sample is covered and nothing fades. f may
    // not exceed pcm_length / channels / 2, the frame count (250 for 1000 bytes of stereo).
    if (!out.pcm) return 0;
    int64_t n = static_cast<int64_t>(ms) * out.rate * out.channels;
    if (n < 1000) return 0;
    int64_t f = n / 1000;
    if (f > out.pcm_length / out.channels / 2) return 0;
    return static_cast<long>(f);
}

}  // namespace

void vask_oggdec_output::apply_audio_fadein(int ms) {
    long f = fade_length(*this, ms);
    // Sample i keeps i/f of itself, truncated toward zero: with f = 882 the first becomes 0 and
    // sample 441 is halved.
    for (long i = 0; i < f; i++) set_sample(pcm, i, sample_at(pcm, i) * i / f);
}

void vask_oggdec_output::apply_audio_fadeout(int ms) {
    long f = fade_length(*this, ms);
    // pcm_length counts bytes; last is the index of the final 16-bit sample.
    long last = pcm_length / 2 - 1;
    // j counts back from the end, so the final sample becomes 0 and the ramp rises toward the
    // start.
    for (long j = 0; j < f; j++) set_sample(pcm, last - j, sample_at(pcm, last - j) * j / f);
}

int vask_ogg_decode_from_file_to_memory(const char* path, int max_bytes, vask_oggdec_output* out) {
    // Refused before anything is opened, reported as too large.
    if (max_bytes < 1024) {
        library_code_notify("vask_ogg_decode_from_file_to_memory() - max size smaller than 1024 bytes.", 2,
                            notify_source_ogg);
        return vask_oggdec_too_large;
    }
    // Opened as every file of the player's: through the folder that holds
    // it (the settings folder's held descriptor below it), the player's own
    // and no link.
    own_place place;
    // A path that cannot be split into folder and name, or an item refused by open_own_item, both
    // end as cannot-open below.
    const int fd =
        place.locate(path) ? open_own_item(place.folder(), place.name(), O_RDONLY, 0, own_kind::file, nullptr) : -1;
    // Clears O_NONBLOCK so that fread blocks rather than coming back short.
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    // Until fdopen succeeds the descriptor is still ours; after it, fclose of file closes it.
    if (fd >= 0 && !file) close(fd);
    if (!file) {
        Buffer text("Warning in vask_ogg_decode_from_file_to_memory() - unable to open file '");
        text.append(path);
        text.append("'.");
        library_code_notify(text.text(), 64, notify_source_ogg);
        return vask_oggdec_cannot_open;
    }
    return vask_ogg_decode_from_stream_to_memory(file, max_bytes, out);
}

int vask_ogg_read_shape(FILE* file, vask_ogg_shape* shape) {
    *shape = vask_ogg_shape{};
    struct stat st;
    const int fd = fileno(file);
    // Only a regular file can be sized up front; anything else is bounded by counting bytes in the
    // loop.
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > vask_ogg_max_file_bytes)
        return vask_oggdec_too_large;
    // The walk must start at the first byte whatever the caller has read.
    if (fseek(file, 0, SEEK_SET) != 0) return vask_oggdec_cannot_open;
    // The pages as the library's own reading finds them, with libogg's
    // sync: a page whose checksum fails is skipped by both alike.
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    int64_t read_bytes = 0;
    int result = vask_oggdec_ok;
    bool first = true;
    int serial = 0;
    // Ends at the first sign of a second stream, so a chained file is not read to its end.
    while (shape->one_stream()) {
        ogg_page page;
        int got = ogg_sync_pageout(&sync, &page);
        if (got > 0) {
            if (ogg_page_bos(&page)) shape->beginnings++;
            if (first) serial = ogg_page_serialno(&page);
            else if (ogg_page_serialno(&page) != serial) shape->other_stream = true;
            first = false;
            // A page on which no packet ends carries -1 and leaves the last known position.
            if (ogg_page_granulepos(&page) != -1) shape->last_granule = ogg_page_granulepos(&page);
            continue;
        }
        // Bytes skipped before a page: look on.
        if (got < 0) continue;
        constexpr long block = 16384;
        char* space = ogg_sync_buffer(&sync, block);
        size_t n = space ? fread(space, 1, block, file) : 0;
        // End of file ends the walk as ok; no buffer space or a read error gives cannot-open.
        if (n == 0) {
            if (!space || ferror(file)) result = vask_oggdec_cannot_open;
            break;
        }
        ogg_sync_wrote(&sync, static_cast<long>(n));
        read_bytes += static_cast<int64_t>(n);
        // A file that grows while it is read is held to the same bound.
        if (read_bytes > vask_ogg_max_file_bytes) {
            result = vask_oggdec_too_large;
            break;
        }
    }
    ogg_sync_clear(&sync);
    // A failed rewind only replaces an ok result, so too_large and cannot-open stay.
    if (fseek(file, 0, SEEK_SET) != 0 && result == vask_oggdec_ok) result = vask_oggdec_cannot_open;
    return result;
}

int vask_ogg_decode_from_stream_to_memory(FILE* file, int max_bytes, vask_oggdec_output* out) {
    if (max_bytes < 1024) {
        library_code_notify("vask_ogg_decode_from_stream_to_memory() - max size smaller than 1024 bytes.", 2,
                            notify_source_ogg);
        // Closed here too, as the stream is closed in any case.
        fclose(file);
        return vask_oggdec_too_large;
    }
    // The shape is known before the library sees a byte: a chained file is
    // refused here, and what is decoded is read without seeking.
    vask_ogg_shape shape;
    const int shaped = vask_ogg_read_shape(file, &shape);
    // A readable file with a second stream ends as bad_stream.
    if (shaped != vask_oggdec_ok || !shape.one_stream()) {
        if (shaped == vask_oggdec_too_large)
            notify(64, "Warning in vask_ogg_decode_from_stream_to_memory() - file larger than %lld bytes.",
                   vask_ogg_max_file_bytes);
        else if (shaped == vask_oggdec_cannot_open)
            library_code_notify("Warning in vask_ogg_decode_from_stream_to_memory() - unable to read the file.", 64,
                                notify_source_ogg);
        else
            library_code_notify(
                "Warning in vask_ogg_decode_from_stream_to_memory() - more than one logical stream, only one is "
                "supported.",
                64, notify_source_ogg);
        fclose(file);
        return shaped == vask_oggdec_ok ? vask_oggdec_bad_stream : shaped;
    }
    OggVorbis_File vf;
    // On failure the file is still ours and is closed here.
    if (ov_open_callbacks(file, &vf, nullptr, 0, front_to_back) < 0) {
        library_code_notify("Warning in vask_ogg_decode_from_stream_to_memory() - not an Ogg bitstream?", 64,
                            notify_source_ogg);
        fclose(file);
        return vask_oggdec_bad_stream;
    }
    // From here ov_clear closes the file.
    vorbis_info* info = ov_info(&vf, -1);
    if (!info) {
        library_code_notify("Warning in vask_ogg_decode_from_stream_to_memory() - unable to fetch vfile info.", 64,
                            notify_source_ogg);
        ov_clear(&vf);
        return vask_oggdec_bad_stream;
    }
    // Set before the checks; a refused file leaves rate and channels set but pcm untouched.
    out->rate = info->rate;
    out->channels = info->channels;
    if (out->channels < 1) {
        notify(64, "Warning in vask_ogg_decode_from_stream_to_memory() - unusable channel count %lld.",
               out->channels);
        ov_clear(&vf);
        return vask_oggdec_bad_stream;
    }
    // Its length is the last page's granule position, as a library that
    // seeks would read it there.
    const int64_t total = shape.last_granule;
    // -1 means no page had a granule position; a negative length is shown as 0.
    if (total < 1) {
        notify(64, "Warning in vask_ogg_decode_from_stream_to_memory() - unusable stream length %lld.",
               total < 0 ? 0 : total);
        ov_clear(&vf);
        return vask_oggdec_bad_stream;
    }
    // Saturates instead of overflowing; anything that large is refused below.
    int64_t frame_bytes = 2 * static_cast<int64_t>(out->channels);
    // 441000 samples of stereo give frame_bytes 4 and expected 1764000 bytes; the guard keeps the
    // product from overflowing.
    int64_t expected = total > INT64_MAX / frame_bytes ? INT64_MAX : total * frame_bytes;
    // As max_bytes is an int, anything past INT_MAX is refused here, which keeps the int cast of
    // pcm_length below exact.
    if (expected > max_bytes) {
        notify(64,
               "Warning in vask_ogg_decode_from_stream_to_memory() - file is too large for constraint, estimated "
               "size %lld.",
               expected);
        ov_clear(&vf);
        return vask_oggdec_too_large;
    }
    unsigned char* pcm = static_cast<unsigned char*>(malloc(static_cast<size_t>(expected)));
    if (!pcm) {
        notify(1, "Error in vask_ogg_decode_from_stream_to_memory() - unable to allocate %lld bytes.", expected);
        ov_clear(&vf);
        return vask_oggdec_out_of_memory;
    }
    int64_t gathered = 0;
    char block[4096];
    int bitstream = 0;
    // ov_read gives decoded bytes, 0 at the end of the stream; reading stops once the buffer is
    // full.
    while (gathered < expected) {
        long got = ov_read(&vf, block, sizeof block, &bitstream);
        if (got == 0) break;
        if (got < 0) {
            library_code_notify("Warning in vask_ogg_decode_from_stream_to_memory() - error in ogg bitstream.", 64,
                                notify_source_ogg);
            ov_clear(&vf);
            free(pcm);
            return vask_oggdec_bad_stream;
        }
        // Decoded bytes beyond the length the last granule promised are dropped.
        if (gathered + got > expected) {
            notify(128,
                   "Warning in vask_ogg_decode_from_stream_to_memory() - read data past end of buffer?  Got %lld, "
                   "expected %lld.",
                   gathered + got, expected);
            got = static_cast<long>(expected - gathered);
        }
        memcpy(pcm + gathered, block, static_cast<size_t>(got));
        gathered += got;
    }
    to_little_endian(pcm, static_cast<long>(gathered));
    out->pcm = pcm;
    out->pcm_length = static_cast<int>(gathered);
    // A shorter result is kept with a notice; pcm_length holds what was really decoded.
    if (gathered != expected)
        notify(128,
               "Warning in vask_ogg_decode_from_stream_to_memory() - done reading, total size %lld, expected %lld.",
               gathered, expected);
    ov_clear(&vf);
    return vask_oggdec_ok;
}
