#pragma once

#include <string>

#include "automap/automap_model.h"
#include "foundation/random.h"

// Turns a grid of rooms into the server's map text, so that tests can feed
// the parser and the drawing with varied maps and check the round trip.
struct generated_map {
    int grid[vask_automap_model::grid_size][vask_automap_model::grid_size][vask_automap_model::cell_fields] = {};
    int slide = '@';
    int square = 0;

    std::string text() const {
        const int n = vask_automap_model::grid_size;
        std::string out(1, static_cast<char>(slide));
        auto ch = [](int v) { return static_cast<char>(v + 64); };
        for (int y = 0; y < n; y += 2) {
            for (int x = 1; x < n; x += 2) out += ch(grid[x][y][4]);
            out += '\n';
        }
        for (int y = 1; y < n; y += 2) {
            for (int x = 0; x < n; x += 2) out += ch(grid[x][y][4]);
            out += '\n';
        }
        for (int shift : {0, 16}) {
            for (int y = 0; y < n; y += 2) {
                for (int x = 0; x < n; x += 2) out += ch((grid[x][y][4] >> shift) & 63);
                out += '\n';
            }
        }
        for (int y = 1; y < n; y += 2) {
            for (int x = 1; x < n; x += 2)
                for (int f = 0; f < 4; f++) out += ch(grid[x][y][f]);
            out += '\n';
        }
        if (square) out += static_cast<char>(square);
        return out;
    }
};

// A random area: rooms on about two thirds of the places, passages, doors
// and walls between neighbours, a few diagonals, roads, trails and marks.
// The centre room is always there.
inline generated_map random_map(Random& r, int slide = '@') {
    generated_map m;
    m.slide = slide;
    const int n = vask_automap_model::grid_size;
    auto present = [&](int x, int y) { return x > 0 && y > 0 && x < n && y < n && m.grid[x][y][2] != 0; };
    for (int y = 1; y < n; y += 2) {
        for (int x = 1; x < n; x += 2) {
            if (!(x == 11 && y == 11) && r.rnd(3) == 0) continue;
            m.grid[x][y][0] = r.rnd(35);
            const int flag_roll = r.rnd(10);
            m.grid[x][y][1] = flag_roll < 3 ? 2 : flag_roll < 5 ? 4 : flag_roll == 5 ? 1 : flag_roll == 6 ? 8 : flag_roll == 7 ? 16 : 0;
            m.grid[x][y][2] = 1 + r.rnd(62);
            m.grid[x][y][3] = r.rnd(63);
        }
    }
    auto link = [&](void) {
        const int roll = r.rnd(10);
        return roll < 6 ? 1 : roll == 6 ? 2 : roll == 7 ? 3 : 4;
    };
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            const bool ns = (x & 1) && !(y & 1);
            const bool ew = !(x & 1) && (y & 1);
            if (ns && present(x, y - 1) && present(x, y + 1)) m.grid[x][y][4] = link();
            if (ew && present(x - 1, y) && present(x + 1, y)) m.grid[x][y][4] = link();
            // Corners are closed (4 in both halves) unless a diagonal leads through.
            if (!(x & 1) && !(y & 1)) {
                const bool open = r.rnd(6) == 0;
                int a = open && present(x - 1, y - 1) && present(x + 1, y + 1) ? link() : 4;
                int b = open && present(x + 1, y - 1) && present(x - 1, y + 1) ? link() : 4;
                m.grid[x][y][4] = a | (b << 16);
            }
        }
    }
    return m;
}
