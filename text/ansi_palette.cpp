/*
 * Holds four fixed 24-entry colour tables, a pointer to the table in use that starts on the
 * default one, and two lookups: one picks a table from a numeric setting, the other turns a colour
 * code and an attribute value into an index. All four tables share the same layout, so one index
 * serves whichever table ansi_palette points at.
 */
#include "text/ansi_palette.h"

// clang-format off
const int ansi_color_default[24] = {
    0x606060, 0xA0A0A0, 0xFFFFFF,
    0x550000, 0xAA0000, 0xFF5555,
    0x774000, 0xAA8800, 0xFFFF55,
    0x005500, 0x00AA00, 0x55FF55,
    0x008060, 0x0080AA, 0x40FFFF,
    0x000088, 0x0000CC, 0x5050FF,
    0x550088, 0xAA00CC, 0xFF40FF,
    0x606060, 0xA0A0A0, 0xFFFFFF,
};

const int ansi_color_bright[24] = {
    0x404040, 0xCCCCCC, 0xFFFFFF,
    0x800000, 0xCC0000, 0xFF8080,
    0x808000, 0xCCCC00, 0xFFFF80,
    0x008000, 0x00CC00, 0x80FF80,
    0x008080, 0x00CCCC, 0x80FFFF,
    0x000080, 0x0000CC, 0x8080FF,
    0x800080, 0xCC00CC, 0xFF80FF,
    0x404040, 0xCCCCCC, 0xFFFFFF,
};

const int ansi_color_zmud[24] = {
    0x404040, 0x808080, 0xFFFFFF,
    0x400000, 0x800000, 0xFF0000,
    0x404000, 0x808000, 0xFFFF00,
    0x008000, 0x00B300, 0x00FF00,
    0x004040, 0x008080, 0x00FFFF,
    0x000040, 0x000080, 0x0000FF,
    0x400040, 0x800080, 0xFF00FF,
    0x404040, 0x808080, 0xFFFFFF,
};

const int ansi_color_gmud[24] = {
    0x404040, 0xFFFFFF, 0x808080,
    0x400000, 0x800000, 0xFF0000,
    0x404000, 0x808000, 0xFFFF00,
    0x008000, 0x00B300, 0x00FF00,
    0x004040, 0x008080, 0x00FFFF,
    0x000040, 0x000080, 0x0000FF,
    0x400040, 0x800080, 0xFF00FF,
    0x404040, 0xFFFFFF, 0x808080,
};
// clang-format on

const int* ansi_palette = ansi_color_default;

// Settings outside 1 to 3, negatives included, fall to the default table rather than failing.
const int* ansi_palette_for_setting(int setting) {
    switch (setting) {
        case 1: return ansi_color_bright;
        case 2: return ansi_color_zmud;
        case 3: return ansi_color_gmud;
        default: return ansi_color_default;
    }
}

// Each known code gives the first index of its three-entry group, with 0 taking the last group;
// any other code returns -1 before attributes are looked at.
int ansi_palette_index(int color_code, int attributes) {
    int group;
    switch (color_code) {
        case 0: group = 21; break;
        case 0x31: group = 3; break;
        case 0x32: group = 9; break;
        case 0x33: group = 6; break;
        case 0x34: group = 15; break;
        case 0x35: group = 18; break;
        case 0x36: group = 12; break;
        case 0x37: group = 0; break;
        default: return -1;
    }
    // Attributes are compared whole, not as bits: only exactly 4 or 8 move off the middle entry,
    // so a combined value such as 12 gets the second. Example: code 0x33 with 4 gives 6 + 2 = 8;
    // with 0 it gives 7.
    if (attributes == 4) return group + 2;
    if (attributes == 8) return group;
    return group + 1;
}
