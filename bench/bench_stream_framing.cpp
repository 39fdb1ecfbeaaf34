/*
 * Times the client's stream framing on generated game text that mixes colour escapes with
 * semicolon-delimited tags, then times the tag dispatcher on the tags that framing yields.
 * game_text builds the stream. BM_stream_framing feeds it in socket-sized blocks to a framing
 * object whose sink only counts. BM_tag_dispatch frames a smaller stream once into tag_collector,
 * then times only the replay of the stored tags into a main-window core.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "client/main_window_core.h"
#include "client/stream_framing.h"
#include "foundation/debug_log.h"

namespace {

// Counts what framing passes on and does nothing else, so the timing is of the framing alone.
class null_sink : public vask_stream_sink {
public:
    long long bytes = 0;
    int tags = 0;

    void display_socket_data(const char*, int len) override { bytes += len; }
    void process_tagged_data(const char*, const char*, int) override { tags++; }
    void ring_bell() override {}
    void enable_local_echo() override {}
    void disable_local_echo() override {}
    void clear_all_displays_changed_flag() override {}
    void update_all_displays_changed_flag() override {}
};

// An SGR escape: colour(36) gives ESC [36m, and colour(0) resets.
std::string colour(int code) { return "\x1b[" + std::to_string(code) + "m"; }

// A few MB of what the server sends while the player walks and fights:
// coloured room descriptions, combat lines and prompts, mixed with the hp,
// map, group, skystate and button tags that come with them.
std::string game_text(size_t size) {
    static const char* const words[] = {
        "the",    "old",     "stone",  "road",   "winds",   "north",  "through", "a",     "misty",
        "valley", "where",   "pines",  "lean",   "against", "crumbling", "walls", "of",   "forgotten",
        "keep",   "lantern", "glows",  "faintly", "beside", "wooden", "gate",    "river", "murmurs"};
    static const char* const rooms[] = {"Market Square", "Misty Valley Road", "Crumbling Keep",
                                        "Riverside Path", "Temple of Quellmoor"};
    // The fixed seed gives the same stream on every run, so byte and tag counts per pass compare
    // between runs.
    std::mt19937 gen(42);
    auto pick = [&](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };

    std::string out;
    // The loop stops only after a whole room has passed size, so the stream ends a little beyond
    // it; the spare 4096 bytes allow for that overshoot.
    out.reserve(size + 4096);
    int hp = 480;
    while (out.size() < size) {
        out += colour(1) + colour(36) + rooms[pick(5)] + colour(0) + "\r\n";
        for (int line = 0, lines = 3 + pick(4); line < lines; line++) {
            std::string text;
            // Words are added until the text reaches 72 characters, so each line is at least that
            // long and ends in a space before its CRLF.
            while (text.size() < 72) {
                text += words[pick(sizeof words / sizeof *words)];
                text += ' ';
            }
            out += text + "\r\n";
        }
        out += colour(32) + "Exits: north east south up" + colour(0) + "\r\n";
        out += colour(33) + "A grizzled guard stands here;; his halberd gleams." + colour(0) + "\r\n";

        // Eleven rows of 21 cells, each ending in a newline, give 242 bytes between ;smap; and
        // ;emap;.
        std::string map;
        for (int row = 0; row < 11; row++) {
            for (int col = 0; col < 21; col++) map += ".#+-|:~^"[pick(8)];
            map += '\n';
        }
        out += ";smap;" + map + ";emap;";

        for (int round = 0, rounds = pick(4); round < rounds; round++) {
            // Each round takes 0 to 29 hp, and below 50 it refills: 60 less 25 leaves 35, which
            // becomes 480.
            hp -= pick(30);
            if (hp < 50) hp = 480;
            out += colour(31) + "The guard hits you hard." + colour(0) + "\r\n";
            out += colour(1) + colour(32) + "You slash the guard." + colour(22) + colour(37) + "\r\n";
            out += ";senemyhp;" + std::to_string(40 + pick(60)) + " a grizzled guard;eenemyhp;";
        }
        out += ";shp;" + std::to_string(hp) + " 480 120 150 " + std::to_string(200 + pick(100)) +
               " 310;ehp;";
        if (pick(3) == 0)
            out += ";sgroup;Aldo 480 480 120 150\nMira 300 310 200 220\nTorvin 520 560 80 90\n;egroup;";
        if (pick(5) == 0) out += ";sskystate;110 3 720 12:00 pm;eskystate;";
        if (pick(8) == 0) out += ";tbclear;;sb1;look\nLook;eb1;";
        out += colour(1) + "<" + std::to_string(hp) + "hp 120m 300mv> " + colour(0);
    }
    return out;
}

void BM_stream_framing(benchmark::State& state) {
    const std::string stream = game_text(4 << 20);
    const int block = 10000;
    null_sink sink;
    // One framing object serves every pass, so whatever it keeps between calls carries over as on
    // one long connection.
    vask_stream_framing framing(sink);
    for (auto _ : state) {
        // The 10000-byte blocks end wherever they fall, cutting tags and escapes across calls as
        // socket reads would; the last block is the remainder.
        for (size_t pos = 0; pos < stream.size(); pos += block) {
            size_t n = std::min(stream.size() - pos, size_t(block));
            framing.process_socket_data(stream.data() + pos, static_cast<int>(n));
        }
        benchmark::DoNotOptimize(sink.bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
    // The sink's count grows over all passes, so it is divided by the iterations to give tags per
    // pass.
    state.counters["tags_per_pass"] = static_cast<double>(sink.tags) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_stream_framing)->Unit(benchmark::kMillisecond);

class tag_collector : public null_sink {
public:
    // Copies of each tag's name and data, which outlive the framing call that delivered them.
    std::vector<std::pair<std::string, std::string>> tags;
    void process_tagged_data(const char* name, const char* data, int) override { tags.emplace_back(name, data); }
};

// The dispatcher's lookup on the tags of the same stream, in their order:
// without panels every tag ends at its row's handler, which finds no panel.
void BM_tag_dispatch(benchmark::State& state) {
    const std::string stream = game_text(1 << 20);
    tag_collector collector;
    // Framing runs once, before the timed loop; only the dispatch of the collected tags is
    // measured.
    vask_stream_framing(collector).process_socket_data(stream.data(), static_cast<int>(stream.size()));
    vask_client_debug_log_level = 0;
    vask_mw_core mw(vask_mw_seams{}, nullptr);
    for (auto _ : state)
        for (const auto& [name, data] : collector.tags)
            mw.process_tagged_data(name.c_str(), data.c_str(), static_cast<int>(data.size()));
    // Items are tags, so the reported rate is tags dispatched per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(collector.tags.size()));
}
BENCHMARK(BM_tag_dispatch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
