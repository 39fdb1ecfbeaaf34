#pragma once

// One drawing colour; only the low byte of each channel reaches a pixel.
struct vask_color {
    int red;
    int green;
    int blue;

    bool operator==(const vask_color&) const = default;
};

extern const vask_color vask_RED;
extern const vask_color vask_YELLOW;
extern const vask_color vask_GREEN;
extern const vask_color vask_CYAN;
extern const vask_color vask_BLUE;
extern const vask_color vask_PURPLE;
extern const vask_color vask_BLACK;
extern const vask_color vask_DARK_GREY;
extern const vask_color vask_GREY;
extern const vask_color vask_LIGHT_GREY;
extern const vask_color vask_WHITE;
