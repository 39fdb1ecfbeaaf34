#include "sound/ogg_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator interface, which this compiler ships no header of.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*on_malloc)(const volatile void*, size_t),
                                                         void (*on_free)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const void* p);
#endif

#include "chained_ogg.h"
#include "sound_test_support.h"

namespace {

class sound_ogg_decoder : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new temp_dir;
        std::string command =
            std::string("sh '") + BRINDLE_FIXTURES_DIR + "/make_ogg_fixtures.sh' '" + dir->path() + "'";
        ASSERT_EQ(0, system(command.c_str())) << command;
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { vask_client_debug_log_level = 1; }
    void TearDown() override { free(out.pcm); }

    int decode(const std::string& name, int max_bytes = 1764000) {
        free(out.pcm);
        out = vask_oggdec_output();
        return vask_ogg_decode_from_file_to_memory(dir->file(name).c_str(), max_bytes, &out);
    }
    short sample(long i) const { return static_cast<short>(out.pcm[2 * i] | (out.pcm[2 * i + 1] << 8)); }
    std::vector<short> samples() const {
        std::vector<short> v;
        for (long i = 0; i < out.pcm_length / 2; i++) v.push_back(sample(i));
        return v;
    }

    static temp_dir* dir;
    vask_oggdec_output out;
};
temp_dir* sound_ogg_decoder::dir = nullptr;

// Sign changes of one channel of interleaved samples.
int crossings(const std::vector<short>& v, int channels, int channel) {
    int n = 0;
    for (size_t i = channel + channels; i < v.size(); i += channels) n += (v[i] < 0) != (v[i - channels] < 0);
    return n;
}

TEST_F(sound_ogg_decoder, DecodesMonoStereoAndOtherRates) {
    struct row {
        const char* file;
        int rate;
        int channels;
        int bytes;
        int tone_left;
        int tone_right;
    };
    const row table[] = {
        {"mono.ogg", 44100, 1, 44100, 440, 440},
        {"stereo.ogg", 44100, 2, 88200, 440, 660},
        {"rate48000.ogg", 48000, 1, 48000, 440, 440},
    };
    for (const row& r : table) {
        log_capture log(1);
        ASSERT_EQ(vask_oggdec_ok, decode(r.file)) << r.file;
        ASSERT_NE(nullptr, out.pcm);
        EXPECT_EQ(r.rate, out.rate) << r.file;
        EXPECT_EQ(r.channels, out.channels) << r.file;
        EXPECT_EQ(r.bytes, out.pcm_length) << r.file;
        EXPECT_EQ("", log.text()) << r.file;
        // Half a second of each tone: two sign changes a period, so the
        // channels are interleaved and the bytes in the right order.
        std::vector<short> v = samples();
        EXPECT_NEAR(r.tone_left, crossings(v, r.channels, 0), 4) << r.file;
        EXPECT_NEAR(r.tone_right, crossings(v, r.channels, r.channels - 1), 4) << r.file;
        short peak = 0;
        for (short s : v) peak = std::max<short>(peak, static_cast<short>(std::abs(s)));
        EXPECT_NEAR(16423, peak, 1500) << r.file;
    }
}

TEST_F(sound_ogg_decoder, SizeLimitIsCheckedBeforeDecoding) {
    ASSERT_EQ(vask_oggdec_ok, decode("ten_seconds.ogg"));
    EXPECT_EQ(1764000, out.pcm_length);

    log_capture log(1);
    EXPECT_EQ(vask_oggdec_too_large, decode("over_limit.ogg"));
    EXPECT_EQ(nullptr, out.pcm);
    EXPECT_EQ(
        "Warning in vask_ogg_decode_from_stream_to_memory() - file is too large for constraint, estimated size "
        "1764004.\n",
        log.text());

    log_capture small(1);
    EXPECT_EQ(vask_oggdec_too_large, decode("mono.ogg", 1023));
    EXPECT_EQ(nullptr, out.pcm);
    EXPECT_EQ("vask_ogg_decode_from_file_to_memory() - max size smaller than 1024 bytes.\n", small.text());
    EXPECT_EQ(vask_oggdec_too_large, decode("mono.ogg", 44099));
    EXPECT_EQ(vask_oggdec_ok, decode("mono.ogg", 44100));
}

TEST_F(sound_ogg_decoder, RefusesWhatItCannotPlay) {
    struct row {
        const char* file;
        int code;
        std::string message;
    };
    const std::string w = "Warning in vask_ogg_decode_from_file_to_memory() - ";
    const std::string s = "Warning in vask_ogg_decode_from_stream_to_memory() - ";
    const row table[] = {
        {"missing.ogg", vask_oggdec_cannot_open, w + "unable to open file '" + dir->file("missing.ogg") + "'.\n"},
        {"text.ogg", vask_oggdec_bad_stream, s + "not an Ogg bitstream?\n"},
        {"empty.ogg", vask_oggdec_bad_stream, s + "unusable stream length 0.\n"},
        {"chained.ogg", vask_oggdec_bad_stream, s + "more than one logical stream, only one is supported.\n"},
        // Refused by its size alone, unread.
        {"huge.ogg", vask_oggdec_too_large, s + "file larger than 16777216 bytes.\n"},
        // A link is never followed, even to a sound that plays.
        {"link.ogg", vask_oggdec_cannot_open, w + "unable to open file '" + dir->file("link.ogg") + "'.\n"},
    };
    std::filesystem::remove(dir->file("link.ogg"));
    std::filesystem::create_symlink(dir->file("mono.ogg"), dir->file("link.ogg"));
    // A sound that plays, with sparse bytes after it.
    std::filesystem::copy_file(dir->file("mono.ogg"), dir->file("huge.ogg"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(dir->file("huge.ogg"), vask_ogg_max_file_bytes + 1);
    for (const row& r : table) {
        log_capture log(1);
        EXPECT_EQ(r.code, decode(r.file)) << r.file;
        EXPECT_EQ(nullptr, out.pcm) << r.file;
        EXPECT_EQ(r.message, log.text()) << r.file;
    }
}

// Run under the sanitizers: damaged input must neither crash nor overrun.
TEST_F(sound_ogg_decoder, DamagedFilesAreSurvived) {
    ASSERT_EQ(vask_oggdec_ok, decode("noise.ogg"));
    const int whole = out.pcm_length;
    EXPECT_EQ(529200, whole);

    // A cut file ends at its last complete page: a short sound.
    ASSERT_EQ(vask_oggdec_ok, decode("truncated.ogg"));
    EXPECT_GT(out.pcm_length, 0);
    EXPECT_LT(out.pcm_length, whole);
    EXPECT_EQ(out.pcm_length, static_cast<int>(samples().size()) * 2);

    log_capture log(1);
    EXPECT_EQ(vask_oggdec_bad_stream, decode("damaged.ogg"));
    EXPECT_EQ(nullptr, out.pcm);
    EXPECT_EQ("Warning in vask_ogg_decode_from_stream_to_memory() - error in ogg bitstream.\n", log.text());
}

// The bytes allocated and not yet freed while one lives, at their peak, as
// the sanitizer's allocator counts them; unknown in a build without it.
class heap_peak {
public:
    heap_peak() {
        held = 0;
        peak = 0;
        watching = true;
    }
    ~heap_peak() { watching = false; }
    heap_peak(const heap_peak&) = delete;
    heap_peak& operator=(const heap_peak&) = delete;

    bool known() const { return hooked; }
    long long bytes() const { return peak; }

private:
    static inline std::atomic<bool> watching{false};
    static inline std::atomic<long long> held{0};
    static inline std::atomic<long long> peak{0};
#if defined(__SANITIZE_ADDRESS__)
    static void on_malloc(const volatile void*, size_t size) {
        if (!watching) return;
        const long long now = held += static_cast<long long>(size);
        long long seen = peak;
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    static void on_free(const volatile void* p) {
        if (watching && p) held -= static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
    }
    static inline const bool hooked = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
#else
    static constexpr bool hooked = false;
#endif
};

// A chained file is refused from its pages alone: the decoding library never
// walks its streams, which costs time and memory for each (thousands of tiny
// streams took the decoder's thread past its stack and gigabytes). What the
// decoder holds while it works stays that of one stream.
TEST_F(sound_ogg_decoder, ChainedFilesAreRefusedBeforeTheLibraryWalksThem) {
    ASSERT_TRUE(make_tiny_ogg(dir->path(), "tiny.ogg"));
    ASSERT_EQ(vask_oggdec_ok, decode("tiny.ogg")) << "one stream of the chain plays";
    for (int links : {2, 3, 2000}) {
        SCOPED_TRACE(links);
        const std::string name = "chain" + std::to_string(links) + ".ogg";
        write_bytes(dir->file(name), chained_ogg(dir->file("tiny.ogg"), links));
        log_capture log(1);
        heap_peak held;
        EXPECT_EQ(vask_oggdec_bad_stream, decode(name));
        EXPECT_EQ(nullptr, out.pcm);
        EXPECT_EQ(
            "Warning in vask_ogg_decode_from_stream_to_memory() - more than one logical stream, only one is "
            "supported.\n",
            log.text());
        if (held.known()) {
            EXPECT_LT(held.bytes(), 256 * 1024);
        }
    }
    if (!heap_peak().known()) std::cerr << "the decoder's memory is not measured without the sanitizer's allocator\n";

    // A sound that plays holds its samples, and what one stream's decode
    // needs besides.
    heap_peak held;
    ASSERT_EQ(vask_oggdec_ok, decode("ten_seconds.ogg"));
    if (held.known()) {
        EXPECT_GE(held.bytes(), 1764000);
        EXPECT_LT(held.bytes(), 1764000 + 1024 * 1024);
    }
}

TEST_F(sound_ogg_decoder, FadesSoftenBothEndsOfMonoAndStereo) {
    struct row {
        const char* file;
        long fade;
    };
    // 5 ms at 44100 Hz: 220 samples of mono, 441 interleaved samples of stereo.
    for (const row& r : {row{"mono.ogg", 220}, row{"stereo.ogg", 441}}) {
        ASSERT_EQ(vask_oggdec_ok, decode(r.file));
        std::vector<short> before = samples();
        out.apply_audio_fadein(5);
        out.apply_audio_fadeout(5);
        std::vector<short> after = samples();
        long n = static_cast<long>(after.size());
        ASSERT_EQ(before.size(), after.size());
        EXPECT_EQ(0, after[0]) << r.file;
        EXPECT_EQ(0, after[n - 1]) << r.file;
        EXPECT_EQ(before[n - 2] / r.fade, after[n - 2]) << r.file;
        for (long i = 0; i < r.fade; i++) {
            EXPECT_EQ(before[i] * i / r.fade, after[i]) << r.file << " " << i;
            EXPECT_EQ(before[n - 1 - i] * i / r.fade, after[n - 1 - i]) << r.file << " " << i;
        }
        EXPECT_TRUE(std::equal(before.begin() + r.fade, before.end() - r.fade, after.begin() + r.fade)) << r.file;
    }
}

TEST_F(sound_ogg_decoder, FadesLeaveTooShortBuffersAlone) {
    // 200 mono frames are fewer than the 220 samples of a 5 ms fade; a
    // fade of under one sample does nothing either.
    std::vector<unsigned char> bytes(400, 0x55);
    out.pcm = static_cast<unsigned char*>(malloc(bytes.size()));
    memcpy(out.pcm, bytes.data(), bytes.size());
    out.pcm_length = 400;
    out.rate = 44100;
    out.channels = 1;
    out.apply_audio_fadein(5);
    out.apply_audio_fadeout(5);
    out.rate = 100;
    out.apply_audio_fadein(5);
    out.apply_audio_fadeout(5);
    EXPECT_EQ(0, memcmp(bytes.data(), out.pcm, bytes.size()));

    vask_oggdec_output none;
    none.rate = 44100;
    none.channels = 2;
    none.apply_audio_fadein(5);
    none.apply_audio_fadeout(5);
    EXPECT_EQ(nullptr, none.pcm);
}

}  // namespace
