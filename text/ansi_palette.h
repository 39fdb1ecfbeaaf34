#pragma once

// The four colour tables of the text views: 24 entries of 0xRRGGBB in groups
// of three (dim, normal, bold) in the order white, red, yellow, green, cyan,
// blue, magenta, default.
extern const int ansi_color_default[24];
extern const int ansi_color_bright[24];
extern const int ansi_color_zmud[24];
extern const int ansi_color_gmud[24];

// The table new text is coloured from; the main window selects it from the
// font-colour setting.
extern const int* ansi_palette;

// The palette of a font-colour setting: 0 default, 1 bright, 2 zmud, 3 gmud;
// any other value gives the default table.
const int* ansi_palette_for_setting(int setting);

// Index of the palette entry for a colour code (0 or 0x31 to 0x37) and an
// attribute value: bold takes the third of the group, dim the first, anything
// else the second. -1 for an unknown code.
int ansi_palette_index(int color_code, int attributes);
