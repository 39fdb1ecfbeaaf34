// The save that the main window's five-minute timer runs, on the GUI thread:
// every record goes through it, so its cost must stay small however many
// characters the server named in the session. The figures are wall time, as
// the stall of the window is, waits for the disk included.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/brindle_config.h"
#include "foundation/config_dir.h"
#include "foundation/player_notices.h"

namespace {

// The benchmark's own folder under TMPDIR (or /tmp), removed at the end.
std::string home;

// A fresh settings folder and a registry that has seen `logins` new
// characters, each with a few popup placements, all saved once.
void set_up(int logins) {
    std::filesystem::remove_all(home + "/Library/Quellmoor/char_configs");
    std::filesystem::remove(home + "/Library/Quellmoor/quellmoor.cfg");
    delete BrindleConfig::instance;
    BrindleConfig::instance = nullptr;
    load_system_config();
    for (int i = 0; i < logins; i++) {
        BrindleConfig::UseConfig(("Bench" + std::to_string(i)).c_str());
        for (int p = 0; p < 8; p++) {
            popup_data data = BrindleConfig::GetPopupData(("popup" + std::to_string(p)).c_str());
            data.x = i + p;
            BrindleConfig::SavePopupData(data);
        }
    }
    save_system_config();
    take_player_notices();
}

// Nothing changed since the last save: no file is touched.
void BM_PeriodicSaveIdle(benchmark::State& state) {
    set_up(static_cast<int>(state.range(0)));
    for (auto _ : state) save_system_config();
}
BENCHMARK(BM_PeriodicSaveIdle)->Arg(32)->Arg(10000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One setting of a saved character changed: its file is read, merged and
// written (and flushed to the disk).
void BM_PeriodicSaveOneChange(benchmark::State& state) {
    set_up(static_cast<int>(state.range(0)));
    BrindleConfig::UseConfig("Bench0");
    int size = 20;
    for (auto _ : state) {
        BrindleConfig::SetAutomapSize(size = size == 20 ? 21 : 20);
        save_system_config();
    }
}
BENCHMARK(BM_PeriodicSaveOneChange)->Arg(32)->Arg(10000)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brindle_bench_settings_XXXXXX";
    if (!mkdtemp(pattern.data())) {
        perror(pattern.c_str());
        return 1;
    }
    home = pattern;
    setenv("HOME", home.c_str(), 1);
    if (!vask_client_set_up_config_directory("Quellmoor")) {
        std::filesystem::remove_all(home);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        std::filesystem::remove_all(home);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete BrindleConfig::instance;
    BrindleConfig::instance = nullptr;
    std::filesystem::remove_all(home);
    return 0;
}
