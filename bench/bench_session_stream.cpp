#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "bench/bench_window_app.h"
#include "client/gui_app.h"
#include "client/main_window.h"
#include "client/stream_framing.h"
#include "config/brindle_config.h"
#include "draw/animation.h"
#include "draw/embedded_window.h"
#include "draw/font.h"
#include "draw/frame.h"
#include "draw/themes.h"
#include "foundation/config_dir.h"

// A whole session's stream through the real main window, without the
// network: the stream framing, the tag dispatcher, the text views, the
// panels and the automap. A frame (the panels' animation step and one paint
// of whatever is invalid) follows every 512 KiB, about what a 20 ms tick
// sees of a flood at 25 MB/s; the window's own timer is stopped, so the
// count of frames and paints does not depend on the speed of the machine
// (or of a profiler). The stream is the whole-client benchmark's corpus
// (realistic unless BRINDLE_BENCH_CORPUS names another kind, 16 MiB unless
// BRINDLE_BENCH_MIB says otherwise), made by its generator.

namespace {

vask_mw* mw = nullptr;

class counting_sink : public vask_stream_sink {
public:
    long long tags = 0;
    long long lines = 0;
    void display_socket_data(const char* data, int len) override {
        for (int i = 0; i < len; i++) lines += data[i] == '\n';
    }
    void process_tagged_data(const char*, const char*, int) override { tags++; }
    void ring_bell() override {}
    void enable_local_echo() override {}
    void disable_local_echo() override {}
    void clear_all_displays_changed_flag() override {}
    void update_all_displays_changed_flag() override {}
};

std::string corpus;
counting_sink counts;

bool load_corpus(const char* kind, int mib) {
    char path[] = "/tmp/brindle-session-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return false;
    close(fd);
    std::string command = std::string("python3 '") + BRINDLE_SOURCE_DIR + "/bench/whole_client_corpus.py' " +
                          std::to_string(mib << 20) + " " + kind + " '" + path + "' >/dev/null";
    bool ok = system(command.c_str()) == 0;
    if (ok) {
        FILE* f = fopen(path, "rb");
        ok = f != nullptr;
        if (f) {
            char block[65536];
            size_t n;
            while ((n = fread(block, 1, sizeof block, f)) > 0) corpus.append(block, n);
            fclose(f);
        }
    }
    remove(path);
    if (!ok || corpus.empty()) return false;
    vask_stream_framing framing(counts);
    framing.process_socket_data(corpus.data(), static_cast<int>(corpus.size()));
    return true;
}

void one_frame() {
    vask_animated::animation_update(20);
    vask_embedded_window::paint_frame();
    wxTheApp->ProcessPendingEvents();
    mw->Update();
}

void BM_SessionStream(benchmark::State& state) {
    const size_t block = 10000;
    const size_t frame = 512 << 10;
    for (auto _ : state) {
        size_t next_frame = frame;
        for (size_t pos = 0; pos < corpus.size(); pos += block) {
            size_t n = std::min(corpus.size() - pos, block);
            mw->process_socket_data(corpus.data() + pos, static_cast<int>(n));
            if (pos + n >= next_frame) {
                one_frame();
                next_frame += frame;
            }
        }
        one_frame();
    }
    const double passes = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(corpus.size()));
    state.counters["tags/s"] = benchmark::Counter(static_cast<double>(counts.tags) * passes,
                                                  benchmark::Counter::kIsRate);
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(counts.lines) * passes,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SessionStream)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    bench_window_app app("bench_session_stream");
    if (!app.ok) return 1;
    const char* kind = getenv("BRINDLE_BENCH_CORPUS");
    const char* size = getenv("BRINDLE_BENCH_MIB");
    if (!load_corpus(kind && *kind ? kind : "realistic", size && atoi(size) > 0 ? atoi(size) : 16)) {
        fprintf(stderr, "bench_session_stream: the corpus generator failed.\n");
        return 1;
    }
    initialize_themes();
    construct_all_images();
    make_global_fonts();
    load_system_config();
    BrindleConfig::Instance()->system_audio_enable = 0;
    mw = new vask_mw("Quellmoor", wxPoint(0, 0), wxSize(984, 728));
    mw->Show();
    mw->stop_pump();
    for (int i = 0; i < 10; i++) {
        wxTheApp->Yield(true);
        one_frame();
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete mw;
    return 0;
}
