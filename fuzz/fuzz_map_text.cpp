// The automap's map text and what follows it: maps fed while a move is
// animated (the queue), direct parses checked by a round trip through the
// tests' map text generator, "walkfail" bumps, animation ticks, exit masks
// and the mouse. The first byte picks the cell size and whether the player is
// playing; the rest is NUL-separated pieces, each an operation byte and its
// data.
#include <cstdint>
#include <cstring>

#include "automap/map_text_generator.h"
#include "fuzz/fuzz_models.h"
#include "fuzz/fuzz_pieces.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_log_start();
    return 0;
}

namespace {

using M = vask_automap_model;

// Parsing the text again from the grid must give the same grid: nothing the
// server sends leaves a cell the map text cannot express.
void round_trip(const M& parsed) {
    generated_map g;
    memcpy(g.grid, parsed.grid, sizeof g.grid);
    const std::string text = g.text();
    M again(nullptr, parsed.cell_size);
    again.parse_socket_data(text.c_str(), static_cast<int>(text.size()));
    FUZZ_CHECK(memcmp(again.grid, parsed.grid, sizeof again.grid) == 0);
}

void mouse(fuzz_automap_model& map, const std::string& data, int playing) {
    const int S = map.model.view_size;
    for (size_t i = 0; i + 2 < data.size() && i < 96; i += 3) {
        const int kind = static_cast<unsigned char>(data[i]) % 4;
        // Mostly inside the view, now and then far outside it.
        int x = static_cast<signed char>(data[i + 1]) * S / 100;
        int y = static_cast<signed char>(data[i + 2]) * S / 100;
        if (data[i] & 0x80) x *= 100000;
        map.mouse(kind, x, y, playing);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz_automap_model map;
    map.model.set_cell_size(M::bounded_cell_size(data[0] & 63) | 1);
    const int playing = data[0] >> 7;
    auto pieces = fuzz_pieces(data + 1, size - 1, 1);
    for (const std::string& piece : pieces) {
        if (piece.empty()) continue;
        const unsigned char op = static_cast<unsigned char>(piece[0]);
        const char* text = piece.c_str() + 1;
        const int length = static_cast<int>(piece.size() - 1);
        switch (op % 6) {
        case 0:
            map.model.display_socket_data(text, length);
            break;
        case 1:
            map.model.parse_socket_data(text, length);
            round_trip(map.model);
            break;
        case 2:
            if (map.model.walk_fail(text, length)) FUZZ_CHECK(map.model.map_in_transition());
            break;
        case 3:
            map.run_animation(1 + op / 6);
            break;
        case 4:
            map.model.exit_mask = length >= 2 ? (static_cast<unsigned char>(text[0]) << 8) | static_cast<unsigned char>(text[1]) : 0;
            map.repaint();
            break;
        case 5:
            mouse(map, piece.substr(1), playing);
            break;
        }
        map.check();
    }
    // However much arrived, the animation comes to rest and the queue drains.
    map.run_animation(100000);
    FUZZ_CHECK(!map.model.animating && map.model.queued_count() == 0);
    fuzz_log_trim();
    return 0;
}
