/*
 * Benchmarks the automap on a real display. A stub host reports a playing character, a display is
 * built inside a hidden frame, and a random map text from a fixed seed is generated once. One
 * benchmark times parsing that text, which also draws the whole map picture; the other times a
 * single repaint of the view with the pointer over it. The host must be installed before the
 * display is built and removed only after the frame is destroyed.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "automap/automap_display.h"
#include "automap/automap_host.h"
#include "draw/font.h"
#include "draw/themes.h"
#include "foundation/random.h"
#include "tests/automap/map_text_generator.h"

namespace {

// The map is drawn only while a character plays.
struct playing_host : vask_automap_host {
    // Rooms are drawn only while a character plays; this stub value makes the benchmarks draw
    // them.
    int login_state() override { return 2; }
    void handle_async_control_command(const char*, int) override {}
    int transfer_focus_main(wxWindow*) override { return 0; }
    void set_automap_display_enable(int) override {}
};

struct automap_bench {
    automap_bench() {
        // Installed before the display is built so the display sees this host from the start.
        set_automap_host(&host);
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(400, 400));
        display = new vask_automap_display(frame, wxID_ANY, "bench automap");
        display->set_size(11);
        Random r;
        // A fixed seed yields the same map text on every run, so timings stay comparable.
        r.seed(12345);
        text = random_map(r).text();
    }
    ~automap_bench() {
        // The frame, and the display inside it, are destroyed before the host is removed.
        frame->Destroy();
        set_automap_host(nullptr);
    }
    playing_host host;
    wxFrame* frame;
    vask_automap_display* display;
    std::string text;
};

// One full map at the default cell size: parse the map text and draw the
// whole map picture (rooms, blends, speckles, passages, roads, marks, walls).
void BM_ParseAndRedraw(benchmark::State& state) {
    automap_bench b;
    for (auto _ : state) {
        b.display->renderer->parse_socket_data(b.text.c_str());
        benchmark::ClobberMemory();
    }
    // Reports throughput as bytes of map text parsed per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(b.text.size()));
}
BENCHMARK(BM_ParseAndRedraw)->Unit(benchmark::kMillisecond);

// One animation frame: the map picture copied at its slide offset, the
// player's diamond and the ten exit arrows under the pointer.
void BM_AnimationFramePaint(benchmark::State& state) {
    automap_bench b;
    // Parsed once before the loop, so each iteration only repaints.
    b.display->renderer->parse_socket_data(("A" + b.text.substr(1)).c_str());
    bool repaint = false;
    // A mouse-enter at (100, 40) puts the pointer over the view so the exit arrows are painted;
    // the repaint flag is ignored.
    b.display->renderer->model.mouse_event(vask_automap_model::mouse_enter, 100, 40, 2, &repaint);
    vask_bitmap& back = *b.display->renderer->back_buffer;
    for (auto _ : state) {
        b.display->renderer->repaint_dc(back);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AnimationFramePaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // wxEntryStart needs an application instance already set, and a minimal argv of its own so the
    // benchmark flags stay untouched.
    wxApp::SetInstance(new wxApp);
    int wx_argc = 1;
    char name[] = "bench_automap";
    char* wx_argv[] = {name, nullptr};
    if (!wxEntryStart(wx_argc, wx_argv)) {
        fprintf(stderr, "bench_automap needs an X display; run it under xvfb-run -a.\n");
        return 1;
    }
    initialize_themes();
    reset_theme();
    // The global fonts are created before any benchmark runs.
    global_font = new vask_font(10, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                                wxFONTENCODING_DEFAULT);
    global_button_large_font = new vask_font(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                             wxEmptyString, wxFONTENCODING_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Called after the benchmark library shuts down, so no benchmark still holds wx objects.
    wxEntryCleanup();
    return 0;
}
