#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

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
        // A main view's scrollback.
        text.bound = text_store::main_view_bound;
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

// Game output in the shape the whole-client run streams: plain sentences,
// coloured names, channel chatter and bold red combat lines, about 67 bytes a
// line on average with their colour codes.
std::string corpus_text(size_t size) {
    static const char* const words[] = {
        "the",    "a",      "an",     "of",     "to",      "and",    "in",     "you",    "your",   "is",
        "are",    "it",     "on",     "with",   "at",      "from",   "by",     "north",  "south",  "east",
        "west",   "room",   "hall",   "forest", "path",    "road",   "river",  "stone",  "wooden", "iron",
        "old",    "dark",   "narrow", "goblin", "troll",   "guard",  "priest", "knight", "wolf",   "rat",
        "sword",  "shield", "axe",    "dagger", "potion",  "scroll", "ring",   "coin",   "gold",   "attacks",
        "hits",   "misses", "dodges", "says",   "tells",   "looks",  "smiles", "nods",   "waves",  "torch",
        "table",  "door",   "window", "wall",   "stairs",  "gate",   "slowly", "very",   "quite",  "rather"};
    const int word_count = static_cast<int>(sizeof words / sizeof *words);
    std::mt19937 rng(1);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto sentence = [&](int low, int high) {
        std::string s;
        int n = low + pick(high - low + 1);
        for (int i = 0; i < n; i++) {
            if (i) s += ' ';
            s += words[pick(word_count)];
        }
        s[0] = static_cast<char>(s[0] - 'a' + 'A');
        return s + ".";
    };
    std::string text;
    while (text.size() < size) {
        int kind = pick(100);
        std::string colour = "\x1b[3" + std::to_string(1 + pick(7)) + "m";
        if (kind < 45) {
            text += sentence(11, 18) + "\n";
        } else if (kind < 70) {
            text += (pick(2) ? "\x1b[1m" : "") + colour + words[pick(word_count)] + "\x1b[0m " + sentence(5, 10) + "\n";
        } else if (kind < 85) {
            text += colour + "[" + words[pick(word_count)] + "]\x1b[0m " + sentence(3, 6) + ", " + sentence(2, 4) + "\n";
        } else if (kind < 97) {
            text += "\x1b[1m\x1b[31mYou hit the " + std::string(words[pick(word_count)]) + " for " +
                    std::to_string(1 + pick(400)) + " damage.\x1b[0m " + sentence(1, 4) + "\n";
        } else {
            text += "You feel " + std::string(words[pick(word_count)]) + ".\n";
        }
    }
    return text;
}

long resident_bytes() {
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

int count_lines(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// Bytes per stored line of the corpus, with everything a main view keeps
// (render list, master text, lines, pools): the growth of the heap and of
// the resident set while 500 000 lines are stored.
void BM_MemoryPerLine(benchmark::State& state) {
    const std::string text = corpus_text(34u << 20);
    const int lines = count_lines(text);
    for (auto _ : state) {
        size_t heap_before = mallinfo2().uordblks;
        long resident_before = resident_bytes();
        auto* d = new bench_display;
        for (size_t i = 0; i < text.size(); i += 4096) {
            size_t n = std::min<size_t>(4096, text.size() - i);
            d->display_socket_data(text.data() + i, static_cast<int>(n));
        }
        double stored = d->text.last_line + 1;
        state.counters["lines"] = stored;
        state.counters["bytes_per_input_line"] = static_cast<double>(text.size()) / lines;
        state.counters["heap_per_line"] = static_cast<double>(mallinfo2().uordblks - heap_before) / stored;
        state.counters["rss_per_line"] = static_cast<double>(resident_bytes() - resident_before) / stored;
        long chunks = 0, nodes = 0;
        for (vask_textctrl_chunk* c = d->text.master().first(); c; c = c->next) chunks++;
        d->rerender_flush();
        for (vask_render_list* n = d->render_list; n; n = n->next) nodes++;
        state.counters["text_per_line"] = static_cast<double>(d->text.master().size()) / stored;
        state.counters["chunks_per_line"] = chunks / stored;
        state.counters["nodes_per_line"] = nodes / stored;
        delete d;
    }
}
// First, so that no earlier benchmark's freed memory is reused.
BENCHMARK(BM_MemoryPerLine)->Unit(benchmark::kMillisecond)->Iterations(1);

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
        // Room for its million lines above the scrollback's bound.
        made->text.bound.lines = 2000000;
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

// Feeds a view the corpus line by line from where it left off, round and
// round, timing each line.
class corpus_feed {
public:
    explicit corpus_feed(const std::string& text) : text_(text) {}
    // Feeds one line; returns its time in seconds.
    double line(ansi_display_core& d) {
        size_t end = text_.find('\n', at_);
        if (end == std::string::npos) {
            at_ = 0;
            end = text_.find('\n');
        }
        auto start = std::chrono::steady_clock::now();
        d.display_socket_data(text_.data() + at_, static_cast<int>(end + 1 - at_));
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        bytes_ += end + 1 - at_;
        at_ = end + 1;
        return took.count();
    }
    size_t bytes() const { return bytes_; }

private:
    const std::string& text_;
    size_t at_ = 0;
    size_t bytes_ = 0;
};

const std::string& shared_corpus() {
    static const std::string text = corpus_text(34u << 20);
    return text;
}

// The drop of the oldest quarter at the bound, as the player feels it: the
// time of the one server line that brings it (the iteration time), beside
// the slowest line below the bound. Argument 1: a main view (a million
// lines); 0: a channel tab.
void BM_DropAtBound(benchmark::State& state) {
    auto d = std::make_unique<bench_display>();
    if (state.range(0) == 0) d->text.bound = text_store::default_bound;
    corpus_feed feed(shared_corpus());
    // Full up to the first drop. The pools never give memory back: what
    // they grow by at the drop the program keeps.
    double slowest_below = 0;
    int pools_before = 0;
    for (;;) {
        const int lines = d->text.last_line;
        vask_bulk_allocate_get_chunk_statistics(&pools_before, nullptr);
        double took = feed.line(*d);
        if (d->text.last_line < lines) break;
        slowest_below = std::max(slowest_below, took);
    }
    int pools_after = 0;
    vask_bulk_allocate_get_chunk_statistics(&pools_after, nullptr);
    state.counters["pools_grown_at_drop_MiB"] = (pools_after - pools_before) / 1048576.0;
    double slowest_drop = 0;
    for (auto _ : state) {
        for (;;) {
            const int lines = d->text.last_line;
            double took = feed.line(*d);
            if (d->text.last_line < lines) {
                state.SetIterationTime(took);
                slowest_drop = std::max(slowest_drop, took);
                break;
            }
        }
    }
    state.counters["slowest_line_below_ms"] = slowest_below * 1000;
    state.counters["slowest_drop_ms"] = slowest_drop * 1000;
    state.counters["lines_kept"] = d->text.last_line;
}
BENCHMARK(BM_DropAtBound)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// Ingest of the corpus below the bound (a view with room for all of it) and
// at the bound (a full view that drops as it goes), in MB/s of server text.
// Argument 1: at the bound.
void BM_IngestAtAndBelowBound(benchmark::State& state) {
    const std::string& text = shared_corpus();
    const bool at_bound = state.range(0) == 1;
    std::unique_ptr<bench_display> d;
    auto fresh = [&] {
        d = std::make_unique<bench_display>();
        if (!at_bound) d->text.bound = scrollback_bound{1 << 30, 1LL << 40, 65536};
    };
    fresh();
    if (at_bound) {
        corpus_feed feed(text);
        for (;;) {
            const int lines = d->text.last_line;
            feed.line(*d);
            if (d->text.last_line < lines) break;
        }
    }
    for (auto _ : state) {
        if (!at_bound) {
            state.PauseTiming();
            fresh();
            state.ResumeTiming();
        }
        for (size_t i = 0; i < text.size(); i += 4096) {
            size_t n = std::min<size_t>(4096, text.size() - i);
            d->display_socket_data(text.data() + i, static_cast<int>(n));
        }
        benchmark::DoNotOptimize(d->text.last_line);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_IngestAtAndBelowBound)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
