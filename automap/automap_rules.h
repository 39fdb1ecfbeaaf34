#pragma once

#include "draw/color.h"
#include "draw/pixel_view.h"

// The toolkit-free arithmetic of the automap picture: terrain colours, the
// blends between rooms, the wobble of roads, the centre marker and the exit
// arrows. The renderer draws with these; tests check them without a display.

constexpr int vask_terrain_count = 35;

extern const int terrain_base_color[vask_terrain_count];
extern const int terrain_shadow_color[vask_terrain_count];
extern const int terrain_hilite_color[vask_terrain_count];

constexpr vask_color automap_road_dark = {92, 51, 23};
constexpr vask_color automap_road_light = {131, 90, 34};
constexpr vask_color automap_door_red = {192, 0, 0};
constexpr vask_color automap_door_green = {0, 128, 0};
constexpr vask_color automap_unknown_terrain = {64, 64, 64};

vask_color automap_color_from_rgb(int rgb);
// The three colours of a terrain; an index outside the tables draws grey.
void automap_terrain_color(vask_color& shadow, vask_color& base, vask_color& hilite, int terrain);

// One pixel of the 3 x 3 blend at a corner between four room colours:
// row r and column k from 1 to 3.
vask_color automap_corner_blend(const vask_color& tl, const vask_color& tr, const vask_color& bl, const vask_color& br,
                                int r, int k);

// The player's diamond: white, or with a present centre room each channel of
// its base flipped to full (dark channel) or nothing (bright channel).
vask_color automap_marker_color(bool room_present, const vask_color& base);

// The sideways wobble of a road: states 0 to 6 starting at 3.
struct automap_wobble {
    int state = 3;
    int offset() const;
    void step(unsigned r);
};

// Speckle coordinate inside a room block of 2C pixels.
int automap_speckle_offset(int cell_size, unsigned r);
int automap_speckle_count(int cell_size);

struct automap_exit_arrow {
    int bit;
    int sector;
    int x;
    int y;
    int direction;
    int size;
    const char* label;
};

// The ten arrows in drawing order (north, south, east, west, down, up, then
// the diagonals) for a view of view_size pixels.
void automap_exit_arrows(int view_size, automap_exit_arrow out[10]);

struct automap_arrow_colors {
    vask_color outline;
    vask_color fill;
    vask_color label;
};
automap_arrow_colors automap_arrow_state_colors(bool hovered, bool present);

// The seven corners of an arrow around its centre (tip first).
void automap_arrow_points(int direction, int size, vask_point out[7]);
