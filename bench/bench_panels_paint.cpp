/*
 * Benchmarks the status panels against extreme server tags. main builds the main window with every
 * status panel turned on, then sends one round of tags whose numbers sit at the ends of the int
 * range and whose strings are close to 15000 bytes. One benchmark repaints the four panels into
 * their back buffers with that data in place; the other times the dispatch of the tags, including
 * the re-layout they cause. Each tag goes through the main window's tag dispatcher, so both
 * benchmarks share the single window held in mw.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "bench/bench_window_app.h"
#include "client/gui_app.h"
#include "client/main_window.h"
#include "client/panels_link.h"
#include "config/brindle_config.h"
#include "draw/font.h"
#include "draw/frame.h"
#include "draw/themes.h"
#include "foundation/config_dir.h"
#include "panels/group_display.h"
#include "panels/status_bar.h"
#include "panels/status_display.h"

namespace {

// Created in main before any benchmark runs and deleted after all of them finish.
vask_mw* mw = nullptr;

void tag(const char* name, const std::string& data) {
    // The length is passed on explicitly, so the handlers get the full byte count of each long
    // string.
    mw->process_tagged_data(name, data.c_str(), static_cast<int>(data.size()));
}

// The server at its most hostile: maxima and values at the ends of the int
// range, negative maxima, overlong names and lines, tags of 14999 bytes.
void send_hostile_tags() {
    tag("login", "Tester");
    tag("hp", "2147483647 2147483647 -2147483648 -5 99999999999 1");
    tag("enemyhp", "-2147483648 " + std::string(14990, 'r'));
    tag("xpp", "2147483647 -2147483648 999999 1 2 3 4 5");
    tag("skystate", "111 2147483647 2147483647 " + std::string(14970, '9'));
    tag("icons", std::string(14999, '1'));
    std::string group;
    while (group.size() < 14900) group += "2147483647 2147483647 -1 -1 999999999 1 " + std::string(60, 'n') + "\n";
    tag("group", group);
    // Each tag carries 7000 + 1 + 7000 = 14001 bytes split over two lines.
    for (int i = 1; i <= 12; i++) tag(("b" + std::to_string(i)).c_str(), std::string(7000, 'x') + "\n" + std::string(7000, 'c'));
    for (int i = 1; i <= 8; i++) tag(("bf" + std::to_string(i)).c_str(), std::string(14999, 'w'));
}

// One paint of every status panel into its back buffer.
void BM_PaintPanelsUnderHostileTags(benchmark::State& state) {
    vask_mw_panels_link& p = *mw->panels;
    for (auto _ : state) {
        p.status_bar->repaint_dc(*p.status_bar->back_buffer);
        p.status_bar->sky_bar->repaint_dc(*p.status_bar->sky_bar->back_buffer);
        p.status_display->repaint_dc(*p.status_display->back_buffer);
        p.group_display->repaint_dc(*p.group_display->back_buffer);
        benchmark::ClobberMemory();
    }
    // Records how many group members the hostile group tag produced and the height the group panel
    // ended up with.
    state.counters["group_members"] = p.group_display->members.size;
    state.counters["group_height"] = p.group_display->GetSize().GetHeight();
}
BENCHMARK(BM_PaintPanelsUnderHostileTags)->Unit(benchmark::kMillisecond);

// The tags themselves through the dispatcher, with the re-layout they cause.
void BM_DispatchHostileTags(benchmark::State& state) {
    // Every iteration sends the whole set again into the same window, so state left from earlier
    // rounds carries over.
    for (auto _ : state) send_hostile_tags();
}
BENCHMARK(BM_DispatchHostileTags)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench_window_app app("bench_panels_paint");
    if (!app.ok) return 1;
    initialize_themes();
    construct_all_images();
    make_global_fonts();
    load_system_config();
    // Audio is switched off before the main window is built.
    BrindleConfig::Instance()->system_audio_enable = 0;
    mw = new vask_mw("Quellmoor", wxPoint(0, 0), wxSize(984, 728));
    // Every status panel is enabled before the tags arrive, so all of them parse and lay out the
    // data.
    BrindleConfig::SetStatusBar(1);
    BrindleConfig::SetHpbarEnable(1);
    BrindleConfig::SetExpDisplay(1);
    BrindleConfig::SetEnemyHpbarEnable(1);
    BrindleConfig::SetGroupStatus(1);
    BrindleConfig::SetLayout(1);
    // Sent once before the benchmarks so the paint benchmark finds the panels already filled.
    send_hostile_tags();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete mw;
    return 0;
}
