#pragma once

#include <string>
#include <vector>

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

// A world of rooms in the map's own cell layout (rooms at odd cells), larger
// than one map, so that a walk can be shown as a run of maps around the player.
struct generated_world {
    int rooms = 0;
    int size = 0;
    std::vector<int> cells;

    int* cell(int x, int y) { return &cells[(static_cast<size_t>(y) * size + x) * 5]; }
    int field(int x, int y, int f) const {
        if (x < 0 || y < 0 || x >= size || y >= size) return 0;
        return cells[(static_cast<size_t>(y) * size + x) * 5 + f];
    }
    bool room_at(int room_x, int room_y) const { return field(2 * room_x + 1, 2 * room_y + 1, 2) != 0; }

    // The map around the room (room_x, room_y), with the slide letter of the
    // move that led there.
    generated_map view(int room_x, int room_y, int slide = '@') const {
        generated_map m;
        m.slide = slide;
        const int n = vask_automap_model::grid_size;
        for (int y = 0; y < n; y++)
            for (int x = 0; x < n; x++)
                for (int f = 0; f < 5; f++) m.grid[x][y][f] = field(x + 2 * room_x - 10, y + 2 * room_y - 10, f);
        return m;
    }
};

// A random area: rooms on about two thirds of the places, passages, doors
// and walls between neighbours, a few diagonals, roads, trails and marks.
// The middle room is always there.
inline generated_world random_world(Random& r, int rooms = 11) {
    generated_world w;
    w.rooms = rooms;
    w.size = 2 * rooms + 1;
    w.cells.assign(static_cast<size_t>(w.size) * w.size * 5, 0);
    const int n = w.size;
    const int middle = 2 * (rooms / 2) + 1;
    auto present = [&](int x, int y) { return x > 0 && y > 0 && x < n && y < n && w.cell(x, y)[2] != 0; };
    // rnd(k) runs from 1 to k: below(k) from 0 to k - 1.
    auto below = [&](int k) { return r.rnd(k) - 1; };
    for (int y = 1; y < n; y += 2) {
        for (int x = 1; x < n; x += 2) {
            if (!(x == middle && y == middle) && below(3) == 0) continue;
            int* c = w.cell(x, y);
            // Terrain changes by region, as areas do, with a stray room here and there.
            static const int regions[] = {3, 4, 5, 8, 15, 28, 2, 10, 7, 29};
            c[0] = below(8) == 0 ? below(35) : regions[(x / 8 + 2 * (y / 8)) % 10];
            const int flag_roll = below(10);
            c[1] = flag_roll < 3 ? 2 : flag_roll < 5 ? 4 : flag_roll == 5 ? 1 : flag_roll == 6 ? 8 : flag_roll == 7 ? 16 : 0;
            c[2] = 1 + below(62);
            c[3] = below(63);
        }
    }
    auto link = [&]() {
        const int roll = below(10);
        return roll < 6 ? 1 : roll == 6 ? 2 : roll == 7 ? 3 : 4;
    };
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            const bool ns = (x & 1) && !(y & 1);
            const bool ew = !(x & 1) && (y & 1);
            if (ns && present(x, y - 1) && present(x, y + 1)) w.cell(x, y)[4] = link();
            if (ew && present(x - 1, y) && present(x + 1, y)) w.cell(x, y)[4] = link();
            // Corners are closed (4 in both halves) unless a diagonal leads through.
            if (!(x & 1) && !(y & 1)) {
                const bool open = below(6) == 0;
                int a = open && present(x - 1, y - 1) && present(x + 1, y + 1) ? link() : 4;
                int b = open && present(x + 1, y - 1) && present(x - 1, y + 1) ? link() : 4;
                w.cell(x, y)[4] = a | (b << 16);
            }
        }
    }
    return w;
}

inline generated_map random_map(Random& r, int slide = '@') { return random_world(r, 11).view(5, 5, slide); }
