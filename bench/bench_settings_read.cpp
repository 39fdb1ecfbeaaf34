#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "config/brindle_config.h"
#include "foundation/buffer.h"
#include "foundation/debug_log.h"

namespace {

// A character's file as the client saves it, with a full list of popup
// placements.
std::string saved_character_file() {
    character_config record;
    record.set_name("Ann");
    for (int i = 0; i < BrindleConfig::popup_data_max; i++) {
        auto* p = new popup_data{};
        snprintf(p->name, sizeof p->name, "popup window %d", i);
        p->x = i;
        p->y = 2 * i;
        p->width = 300;
        p->height = 200;
        p->next = record.popup_list;
        record.popup_list = p;
    }
    return record.xml_text();
}

void forget_records() {
    delete BrindleConfig::instance;
    BrindleConfig::instance = nullptr;
}

void BM_read_saved_character_file(benchmark::State& state) {
    vask_client_debug_log_level = 0;
    std::string text = saved_character_file();
    for (auto _ : state) {
        FILE* f = fmemopen(text.data(), text.size(), "rb");
        benchmark::DoNotOptimize(BrindleConfig::read_character_file(f, "Ann"));
        fclose(f);
        forget_records();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_read_saved_character_file);

// A quellmoor.cfg of nothing but opening tags, as large as state.range(0)
// MB: the reader stops keeping elements at its depth bound and reads the
// rest unused. The peak resident size after it shows the memory it took.
void BM_read_deeply_nested_file(benchmark::State& state) {
    vask_client_debug_log_level = 0;
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list>\n";
    const size_t size = static_cast<size_t>(state.range(0)) << 20;
    while (text.size() < size) text += "<a>";
    for (auto _ : state) {
        FILE* f = fmemopen(text.data(), text.size(), "rb");
        Buffer curr_config;
        benchmark::DoNotOptimize(BrindleConfig::read_system_config_file(f, curr_config));
        fclose(f);
        forget_records();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB_with_input"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_read_deeply_nested_file)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
