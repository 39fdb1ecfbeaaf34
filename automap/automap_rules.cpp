/*
 * Turns terrain indices, cell sizes and random numbers into the colours, offsets and polygons of
 * the automap picture, with no toolkit calls. Terrain colours come from three parallel tables
 * indexed by terrain, and a zero shadow or highlight entry is derived from the base. The blends,
 * the marker colour and the arrow colours are pure functions of their arguments. The only state is
 * the road wobble, which a caller steps with random numbers and reads back as a pixel offset. Exit
 * arrows are placed at fractions of the view size, and their outlines come from a direction in
 * degrees and a size.
 */
#include "automap/automap_rules.h"

#include <cmath>

// Packed 0xRRGGBB values, one per terrain index; automap_color_from_rgb splits them into channels.
const int terrain_base_color[vask_terrain_count] = {
    0x404040, 0x606060, 0x805A22, 0x00FF00, 0x00C000, 0x008000, 0x004000, 0x406080, 0x60A060,
    0xF0F020, 0xC0C0C0, 0x808080, 0xF0F040, 0x805080, 0xF0F060, 0x409040, 0xF0F080, 0x20C040,
    0x000080, 0x00F0F0, 0x0020D0, 0x000060, 0x303030, 0x000000, 0xD8D8D8, 0xFF2000, 0x806060,
    0x404040, 0x907040, 0x20A060, 0xF0F0A0, 0xFFFFFF, 0x0010A0, 0x808080, 0x006000,
};

// Zero entries are derived from the base colour.
const int terrain_shadow_color[vask_terrain_count] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00C0F0, 0, 0, 0, 0, 0xC0FFFF, 0xE00000, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

const int terrain_hilite_color[vask_terrain_count] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80FFFF, 0, 0, 0, 0, 0xD8FFFF, 0xFFA000, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

vask_color automap_color_from_rgb(int rgb) { return {(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255}; }

void automap_terrain_color(vask_color& shadow, vask_color& base, vask_color& hilite, int terrain) {
    // An index outside the tables keeps this base and zero shadow and highlight, so both of those
    // are derived below.
    int b = 0x404040;
    int s = 0;
    int h = 0;
    if (terrain >= 0 && terrain < vask_terrain_count) {
        b = terrain_base_color[terrain];
        s = terrain_shadow_color[terrain];
        h = terrain_hilite_color[terrain];
    }
    base = automap_color_from_rgb(b);
    if (s) {
        shadow = automap_color_from_rgb(s);
    } else {
        // Shadow is 85% of each base channel, truncated: a channel of 200 gives 170.
        shadow = {base.red * 85 / 100, base.green * 85 / 100, base.blue * 85 / 100};
    }
    if (h) {
        hilite = automap_color_from_rgb(h);
    } else {
        // Highlight is 120% of each channel, capped at 255: 100 gives 120, but 220 gives 264 and
        // is capped to 255.
        auto up = [](int c) { return c * 120 / 100 > 255 ? 255 : c * 120 / 100; };
        hilite = {up(base.red), up(base.green), up(base.blue)};
    }
}

namespace {

// Each quarter is taken once, truncating towards zero, before it is multiplied.
int blend_channel(int from, int to, int n) { return from + n * ((to - from) / 4); }

// Worked channel: from 0 to 10 gives a quarter of 10/4 = 2, so n = 1, 2, 3 give 2, 4, 6.
vask_color blend(const vask_color& a, const vask_color& b, int n) {
    return {blend_channel(a.red, b.red, n), blend_channel(a.green, b.green, n), blend_channel(a.blue, b.blue, n)};
}

}  // namespace

vask_color automap_corner_blend(const vask_color& tl, const vask_color& tr, const vask_color& bl, const vask_color& br,
                                int r, int k) {
    // Blends each column top to bottom by row r, then blends the two results left to right by
    // column k.
    return blend(blend(tl, bl, r), blend(tr, br, r), k);
}

vask_color automap_marker_color(bool room_present, const vask_color& base) {
    if (!room_present) return {255, 255, 255};
    // A channel below 176 becomes 255 and any other becomes 0: base {100, 200, 50} gives {255, 0,
    // 255}.
    auto flip = [](int c) { return c < 176 ? 255 : 0; };
    return {flip(base.red), flip(base.green), flip(base.blue)};
}

int automap_wobble::offset() const {
    // States 0 and 1 give 0, states 2 to 4 give 1, and 5 and 6 give 2.
    if (state <= 1) return 0;
    if (state <= 4) return 1;
    return 2;
}

// Going down skips the states 4 and 1, going up skips 2 and 5.
void automap_wobble::step(unsigned r) {
    // Only the low four bits count: 0 to 3 (a quarter of values) step down, 12 to 15 step up, and
    // the rest leave the state alone. From the start state 3 the reachable states are 0, 2, 3, 4
    // and 6, so the offset moves between 0, 1 and 2.
    const unsigned n = r & 15;
    if (n < 4 && state > 0) {
        state--;
        if (state == 4) state = 3;
        else if (state == 1) state = 0;
    } else if (n >= 12 && state < 6) {
        state++;
        if (state == 2) state = 3;
        else if (state == 5) state = 6;
    }
}

int automap_speckle_offset(int cell_size, unsigned r) {
    // The product is taken in long long before the shift. Result is 0 to 2C - 4: for C = 11, 19 *
    // 32767 >> 15 gives at most 18.
    return static_cast<int>((static_cast<long long>(2 * cell_size - 3) * (r & 0x7FFF)) >> 15);
}

// For C = 11 this is 19 * 19 / 32 = 11 speckles.
int automap_speckle_count(int cell_size) { return (2 * cell_size - 3) * (2 * cell_size - 3) / 32; }

void automap_exit_arrows(int S, automap_exit_arrow out[10]) {
    // For S = 250: c = 125, d = 102, e = 72, size1 = 20, size2 = 25, far = 230, near = 20.
    const int c = S / 2;
    const int d = S * 41 / 100;
    const int e = d * 71 / 100;
    const int size1 = S * 20 / 250;
    const int size2 = S / 10;
    const int far = S * 92 / 100;
    const int near = S * 8 / 100;
    const automap_exit_arrow arrows[10] = {
        {1, 7, c, c - d, 0, size1, "N"},
        {16, 3, c, c + d, 180, size1, "S"},
        {4, 1, c + d, c, 90, size1, "E"},
        {64, 5, c - d, c, 270, size1, "W"},
        {512, 9, far, far, 180, size1, "D"},
        {256, 10, far, near, 0, size1, "U"},
        {128, 6, c - e, c - e, -45, size2, "NW"},
        {2, 8, c + e, c - e, 45, size2, "NE"},
        {32, 4, c - e, c + e, -135, size2, "SW"},
        {8, 2, c + e, c + e, 135, size2, "SE"},
    };
    // Copied out of a local table because each coordinate depends on S.
    for (int i = 0; i < 10; i++) out[i] = arrows[i];
}

automap_arrow_colors automap_arrow_state_colors(bool hovered, bool present) {
    // Presence is checked before hover, so a present exit always gets a white outline and label,
    // with the fill brighter when hovered.
    if (present && hovered) return {{255, 255, 255}, {64, 160, 64}, {255, 255, 255}};
    if (present) return {{255, 255, 255}, {32, 64, 32}, {255, 255, 255}};
    if (hovered) return {{128, 128, 128}, {64, 32, 32}, {255, 255, 255}};
    return {{96, 96, 96}, {32, 32, 32}, {96, 96, 96}};
}

void automap_arrow_points(int direction, int size, vask_point out[7]) {
    const int q = size / 4;
    // u is the direction vector and v is perpendicular to it, each of length about size / 4,
    // rounded half up.
    const double angle = direction * 3.1415926536 / 180.0;
    const double cs = std::cos(angle);
    const double sn = std::sin(angle);
    const int ux = static_cast<int>(std::floor(q * cs + 0.5));
    const int uy = static_cast<int>(std::floor(q * sn + 0.5));
    const int vx = static_cast<int>(std::floor(-q * sn + 0.5));
    const int vy = static_cast<int>(std::floor(q * cs + 0.5));
    // Direction 0 gives u = (q, 0) and v = (0, q), so the tip is at (0, -4q), straight up in
    // screen coordinates. For size 20 (q = 5) the points are (0,-20), (20,0), (10,0), (10,15),
    // (-10,15), (-10,0), (-20,0).
    out[0] = {-4 * vx, -4 * vy};
    out[1] = {4 * ux, 4 * uy};
    out[2] = {2 * ux, 2 * uy};
    out[3] = {2 * ux + 3 * vx, 2 * uy + 3 * vy};
    out[4] = {-2 * ux + 3 * vx, -2 * uy + 3 * vy};
    out[5] = {-2 * ux, -2 * uy};
    out[6] = {-4 * ux, -4 * uy};
}
