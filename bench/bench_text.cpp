#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <memory>
#include <string>

#include "foundation/memory_pool.h"
#include "text/ansi_display_core.h"
#include "text/text_store.h"

namespace {

// The width of a main view of 984 pixels less border and scroll bar, in a
// font of 8-pixel characters and 15-pixel lines.
constexpr int view_w = 965;
constexpr int view_h = 724;

void fixed_font(text_store& s) {
    int widths[256] = {};
    for (int c = 32; c <= 126; c++) widths[c] = 8;
    s.set_font_metrics(widths, 15);
    s.set_view_size(view_w, view_h);
}

class bench_display : public ansi_display_core {
public:
    bench_display() : ansi_display_core(&text) {
        fixed_font(text);
        start();
    }
    text_store text;
};

// A megabyte of game output: short coloured lines, prompts and long room
// descriptions that wrap.
std::string server_text() {
    std::string block;
    block += "\x1b[1m\x1b[36mThe Market Square\x1b[0m\n";
    block +=
        "Stalls of striped canvas crowd the square, their keepers calling out prices for bread, rope, lamp oil "
        "and charms against the marsh fever. A fountain of green stone gurgles in the middle, and pigeons "
        "quarrel over crumbs beneath the benches that ring it.\n";
    block += "\x1b[33mObvious exits: north, east, south, west.\x1b[0m\n";
    block += "\x1b[32mA weary town guard\x1b[0m is standing here.\n";
    block += "\x1b[1m\x1b[31mThe rat bites you!\x1b[0m\n";
    block += "You say, 'Good morning, Tessaly.'\n";
    block += "\x1b[35mTessaly tells you, 'Meet me at the north gate.'\x1b[0m\n";
    block += "<245hp 180sp 97mv> ";
    std::string text;
    while (text.size() < (1u << 20)) text += block;
    return text;
}

int count_lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

void BM_ParseStoreWrap(benchmark::State& state) {
    const std::string text = server_text();
    const int lines = count_lines(text);
    for (auto _ : state) {
        state.PauseTiming();
        auto d = std::make_unique<bench_display>();
        state.ResumeTiming();
        // Inbound blocks of 4 KiB, as the connection delivers them.
        for (size_t i = 0; i < text.size(); i += 4096) {
            size_t n = std::min<size_t>(4096, text.size() - i);
            d->display_socket_data(text.data() + i, static_cast<int>(n));
        }
        benchmark::DoNotOptimize(d->text.last_line);
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * lines);
}
BENCHMARK(BM_ParseStoreWrap)->Unit(benchmark::kMillisecond);

// One million stored lines of the same output, re-wrapped for a new width.
void BM_RewrapMillionLines(benchmark::State& state) {
    static bench_display* d = [] {
        auto* made = new bench_display;
        const std::string text = server_text();
        while (made->text.last_line < 1000000) {
            for (size_t i = 0; i < text.size() && made->text.last_line < 1000000; i += 4096) {
                size_t n = std::min<size_t>(4096, text.size() - i);
                made->display_socket_data(text.data() + i, static_cast<int>(n));
            }
        }
        return made;
    }();
    int flip = 0;
    for (auto _ : state) {
        d->text.set_view_size(flip ? view_w : view_w - 200, view_h);
        flip ^= 1;
        d->text.recalc_line_sizes();
        benchmark::DoNotOptimize(d->text.last_line);
    }
    state.counters["lines"] = d->text.last_line;
}
BENCHMARK(BM_RewrapMillionLines)->Unit(benchmark::kMillisecond)->Iterations(4);

// Heap and pool bytes per stored line: master chunk, display chunks, line
// object, index slot and texts.
void BM_MemoryPerLine(benchmark::State& state) {
    const std::string text = server_text();
    double per_line = 0;
    for (auto _ : state) {
        int pool_before = 0, pool_after = 0;
        vask_bulk_allocate_get_chunk_statistics(&pool_before, nullptr);
        size_t heap_before = mallinfo2().uordblks;
        auto* d = new bench_display;
        for (int round = 0; round < 8; round++)
            for (size_t i = 0; i < text.size(); i += 4096) {
                size_t n = std::min<size_t>(4096, text.size() - i);
                d->display_socket_data(text.data() + i, static_cast<int>(n));
            }
        size_t heap_after = mallinfo2().uordblks;
        vask_bulk_allocate_get_chunk_statistics(&pool_after, nullptr);
        // The pool's blocks are heap blocks too; count them once.
        double bytes = static_cast<double>(heap_after - heap_before);
        per_line = bytes / (d->text.last_line + 1);
        state.counters["lines"] = d->text.last_line + 1;
        state.counters["pool_bytes"] = pool_after - pool_before;
        delete d;
    }
    state.counters["bytes_per_line"] = per_line;
}
BENCHMARK(BM_MemoryPerLine)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
