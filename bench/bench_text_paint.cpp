/*
 * Measures how long one full repaint of the main text view takes. main starts the toolkit once for
 * the whole run, because every benchmark builds real windows on the X display. BM_PaintFullView
 * builds a frame and a coloured text view, fills the view with text, and then times only the two
 * repaints into the off-screen buffers.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include "draw/animation.h"
#include "draw/font.h"
#include "text/ansi_display.h"

namespace {

// Paint time of a full main view of 984 by 728 pixels: background, border
// and every visible line of coloured text into the off-screen bitmaps.
void BM_PaintFullView(benchmark::State& state) {
    // The font is static, so it is built once and shared by every run the library makes of this
    // function.
    static vask_font* font = new vask_font(11, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                           wxEmptyString, wxFONTENCODING_DEFAULT);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1000, 760));
    auto* view = new vask_ansi_display(frame, wxID_ANY, "main");
    view->set_initial_font(font);
    view->SetSize(0, 0, 984, 728);
    vask_animated::animation_update(20);
    // These are standard ANSI colour escapes, some of them combined with bold or dim, so each line
    // has two colour changes.
    const char* colours[] = {"\x1b[31m", "\x1b[1m\x1b[32m", "\x1b[33m", "\x1b[0m", "\x1b[36m", "\x1b[2m\x1b[35m"};
    std::string text;
    for (int i = 0; i < 400; i++) {
        text += colours[i % 6];
        text += "The rain hammers on the slate roofs of Quellmoor while lanterns sway over the wet cobbles; ";
        text += colours[(i + 3) % 6];
        text += "a cart rattles past.\n";
    }
    // The text is fed in once, as socket data, outside the timed loop, so the escape parsing is
    // not part of the measurement.
    view->display_socket_data(text.data(), static_cast<int>(text.size()));
    int visible = view->textctrl->get_visible_line_count();
    for (auto _ : state) {
        // The view's own background and border are painted first, then the text control's lines.
        view->repaint_dc(*view->back_buffer);
        view->textctrl->repaint_dc(*view->textctrl->back_buffer);
        // This keeps the compiler from treating the buffer writes as dead stores.
        benchmark::ClobberMemory();
    }
    state.counters["visible_lines"] = visible;
    // The frame is destroyed after every run, so the next run starts from fresh windows.
    frame->Destroy();
}
BENCHMARK(BM_PaintFullView)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new wxApp);
    int wx_argc = 1;
    char name[] = "bench_text_paint";
    char* wx_argv[] = {name, nullptr};
    // This fails when there is no X display, and then no benchmark runs.
    if (!wxEntryStart(wx_argc, wx_argv)) {
        fprintf(stderr, "bench_text_paint needs an X display; run it under xvfb-run -a.\n");
        return 1;
    }
    // The benchmark library is given the real argv, while the toolkit only saw the program name.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
