// The window thread's time for a "sound" tag that names a sound not played
// yet: what a burst of new sound names costs the window, per sound. Each
// sound is a ten-second stereo file (the most a sound may hold), made by sox
// and oggenc when the benchmark starts.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/config_dir.h"
#include "foundation/debug_log.h"
#include "sound/audio_mixer.h"
#include "sound/ogg_decoder.h"
#include "sound/sound_cache.h"

namespace fs = std::filesystem;

namespace {

// A HOME with a sound pack of two ten-second sounds, a and b; the path of a.
const std::string& sound_pack() {
    static std::string file = [] {
        char dir[] = "/tmp/bench-sound-XXXXXX";
        if (!mkdtemp(dir)) return std::string();
        setenv("HOME", dir, 1);
        vask_client_debug_log_level = 0;
        if (!vask_client_set_up_config_directory("Quellmoor")) return std::string();
        const std::string pack = std::string(vask_client_get_config_directory_path()) + "/soundpack";
        fs::create_directories(pack);
        const std::string make = "sox -r 44100 -c 2 -n -b 16 '" + pack + "/a.wav' synth 441000s sine 300 sine 450 " +
                                 "gain -12 && oggenc -Q -o '" + pack + "/a.ogg' '" + pack + "/a.wav' && rm '" + pack +
                                 "/a.wav'";
        if (system(make.c_str()) != 0) return std::string();
        fs::copy_file(pack + "/a.ogg", pack + "/b.ogg");
        return pack + "/a.ogg";
    }();
    return file;
}

// The calling thread's own CPU time: on a busy machine the wall time of a
// call that wakes another thread measures the machine.
double thread_cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// What the window did for each new sound before the decoder thread: open,
// decode whole, fade.
void BM_new_sound_decoded_on_the_window(benchmark::State& state) {
    const std::string& file = sound_pack();
    if (file.empty()) {
        state.SkipWithError("no sound file (sox and oggenc?)");
        return;
    }
    for (auto _ : state) {
        FILE* f = fopen(file.c_str(), "rb");
        vask_oggdec_output out;
        benchmark::DoNotOptimize(vask_ogg_decode_from_stream_to_memory(f, vask_soundpack::max_decoded_bytes, &out));
        out.apply_audio_fadein(5);
        out.apply_audio_fadeout(5);
        free(out.pcm);
    }
}
BENCHMARK(BM_new_sound_decoded_on_the_window)->Unit(benchmark::kMillisecond);

// The window's part now (its thread's CPU time): the tag opens the files
// and queues the decode. The
// cache holds one of the two sounds at a time, so each tag names a sound
// that is not decoded; the decode is waited for outside the timing.
void BM_new_sound_tag(benchmark::State& state) {
    if (sound_pack().empty()) {
        state.SkipWithError("no sound file (sox and oggenc?)");
        return;
    }
    vask_soundpack* cache = vask_soundpack::Instance();
    cache->decoded_budget = vask_soundpack::max_decoded_bytes + 1;
    vask_audio_object::global_audio_enabled = 0;
    int n = 0;
    for (auto _ : state) {
        const double start = thread_cpu_seconds();
        vask_soundpack::parse_audio_tag(n++ % 2 ? "b" : "a");
        state.SetIterationTime(thread_cpu_seconds() - start);
        while (cache->decoder.busy()) {
            vask_soundpack::play_decoded_sounds();
            usleep(200);
        }
    }
}
BENCHMARK(BM_new_sound_tag)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
