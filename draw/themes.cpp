/*
 * Keeps the colour tables of every button and background theme and picks the current ones from the
 * codes the settings report. initialize_themes points each named table pointer at its constant
 * array; switch_button_theme and switch_background_theme then map a settings code through
 * table_for_code to one of those pointers and store it in the current pointer that panels read.
 * Until initialize_themes has run, every table pointer is null, so a switch made then leaves the
 * current pointer null. Only pointers are stored; no colour is copied.
 */
#include "draw/themes.h"

#include "foundation/debug_log.h"

const vask_color vask_RED = {255, 0, 0};
const vask_color vask_YELLOW = {255, 255, 0};
const vask_color vask_GREEN = {0, 255, 0};
const vask_color vask_CYAN = {0, 255, 255};
const vask_color vask_BLUE = {0, 0, 255};
const vask_color vask_PURPLE = {255, 0, 255};
const vask_color vask_BLACK = {0, 0, 0};
const vask_color vask_DARK_GREY = {64, 64, 64};
const vask_color vask_GREY = {128, 128, 128};
const vask_color vask_LIGHT_GREY = {192, 192, 192};
const vask_color vask_WHITE = {255, 255, 255};

// Filled by the setup functions below; while one is still null, table_for_code returns null for
// its code.
const vask_color* button_theme_red = nullptr;
const vask_color* button_theme_brown = nullptr;
const vask_color* button_theme_yellow = nullptr;
const vask_color* button_theme_ygreen = nullptr;
const vask_color* button_theme_green = nullptr;
const vask_color* button_theme_cyan = nullptr;
const vask_color* button_theme_blue = nullptr;
const vask_color* button_theme_purple = nullptr;
const vask_color* button_theme_grey = nullptr;
const vask_color* background_theme_red = nullptr;
const vask_color* background_theme_brown = nullptr;
const vask_color* background_theme_yellow = nullptr;
const vask_color* background_theme_ygreen = nullptr;
const vask_color* background_theme_green = nullptr;
const vask_color* background_theme_cyan = nullptr;
const vask_color* background_theme_blue = nullptr;
const vask_color* background_theme_purple = nullptr;
const vask_color* background_theme_grey = nullptr;

// Set only by the switch functions; each points at the first entry of a 26-entry button table or a
// 3-entry background table.
const vask_color* current_button_theme = nullptr;
const vask_color* current_background_theme = nullptr;

namespace {

// Index: frame and border of other panels (0, 1), then frame, face and text of
// normal highlighted, hover highlighted, normal, hover, pressed, toggled on,
// toggled on hover and disabled buttons (2 to 25).
constexpr vask_color button_red_values[vask_button_theme_size] = {
    {192, 0, 0}, {192, 0, 0}, {255, 192, 0}, {80, 0, 0},
    {255, 255, 255}, {96, 96, 96}, {64, 0, 0}, {255, 255, 255},
    {128, 96, 0}, {48, 0, 0}, {255, 255, 255}, {128, 128, 128},
    {64, 0, 0}, {255, 255, 255}, {64, 64, 64}, {48, 0, 0},
    {192, 192, 192}, {128, 128, 128}, {48, 0, 0}, {255, 255, 255},
    {96, 96, 96}, {32, 0, 0}, {255, 255, 255}, {48, 48, 48},
    {32, 0, 0}, {96, 96, 96},
};
// As in the red table, entries 0 and 1 are equal in every button table, entry 16 (pressed text) is
// {192, 192, 192} in all of them, and entry 25 (disabled text) is {96, 96, 96} in all of them.
constexpr vask_color button_brown_values[vask_button_theme_size] = {
    {160, 96, 64}, {160, 96, 64}, {160, 96, 64}, {80, 48, 32},
    {255, 255, 255}, {96, 96, 96}, {64, 48, 32}, {255, 255, 255},
    {128, 96, 64}, {48, 32, 16}, {255, 255, 255}, {128, 128, 128},
    {64, 48, 32}, {255, 255, 255}, {64, 64, 64}, {48, 32, 16},
    {192, 192, 192}, {128, 128, 128}, {48, 32, 16}, {255, 255, 255},
    {96, 96, 96}, {32, 24, 16}, {255, 255, 255}, {48, 48, 48},
    {32, 24, 16}, {96, 96, 96},
};
constexpr vask_color button_yellow_values[vask_button_theme_size] = {
    {192, 192, 0}, {192, 192, 0}, {255, 255, 0}, {96, 96, 96},
    {255, 255, 255}, {192, 192, 0}, {64, 64, 64}, {255, 255, 255},
    {192, 192, 0}, {48, 48, 48}, {255, 255, 255}, {255, 255, 0},
    {64, 64, 64}, {255, 255, 255}, {128, 128, 0}, {48, 48, 48},
    {192, 192, 192}, {255, 255, 0}, {48, 48, 48}, {255, 255, 255},
    {192, 192, 0}, {32, 32, 32}, {255, 255, 255}, {96, 96, 48},
    {32, 32, 32}, {96, 96, 96},
};
constexpr vask_color button_ygreen_values[vask_button_theme_size] = {
    {144, 192, 0}, {144, 192, 0}, {192, 255, 0}, {72, 96, 0},
    {255, 255, 255}, {144, 192, 0}, {48, 64, 0}, {255, 255, 255},
    {144, 192, 0}, {32, 48, 0}, {255, 255, 255}, {192, 255, 0},
    {48, 64, 0}, {255, 255, 255}, {96, 128, 0}, {32, 48, 0},
    {192, 192, 192}, {192, 255, 0}, {32, 48, 0}, {255, 255, 255},
    {144, 192, 0}, {16, 32, 0}, {255, 255, 255}, {72, 96, 48},
    {16, 32, 0}, {96, 96, 96},
};
constexpr vask_color button_green_values[vask_button_theme_size] = {
    {0, 192, 0}, {0, 192, 0}, {128, 255, 128}, {0, 80, 0},
    {255, 255, 255}, {48, 96, 48}, {0, 64, 0}, {255, 255, 255},
    {0, 128, 0}, {0, 48, 0}, {255, 255, 255}, {64, 128, 64},
    {0, 64, 0}, {255, 255, 255}, {32, 64, 32}, {0, 48, 0},
    {192, 192, 192}, {64, 128, 64}, {0, 48, 0}, {255, 255, 255},
    {48, 96, 48}, {0, 32, 0}, {255, 255, 255}, {24, 48, 24},
    {0, 32, 0}, {96, 96, 96},
};
constexpr vask_color button_cyan_values[vask_button_theme_size] = {
    {48, 144, 192}, {48, 144, 192}, {64, 192, 255}, {0, 64, 80},
    {255, 255, 255}, {48, 144, 192}, {0, 48, 64}, {255, 255, 255},
    {32, 96, 128}, {0, 32, 48}, {255, 255, 255}, {64, 192, 255},
    {0, 48, 64}, {255, 255, 255}, {0, 96, 128}, {0, 32, 48},
    {192, 192, 192}, {0, 192, 255}, {0, 32, 48}, {255, 255, 255},
    {0, 144, 192}, {0, 24, 32}, {255, 255, 255}, {24, 72, 96},
    {0, 24, 32}, {96, 96, 96},
};
// Blue alone gives yellow text, {255, 255, 0}, in the text slots 4, 7, 10, 13, 19 and 22, where
// every other table has white.
constexpr vask_color button_blue_values[vask_button_theme_size] = {
    {48, 48, 192}, {48, 48, 192}, {64, 64, 255}, {0, 0, 80},
    {255, 255, 0}, {48, 48, 192}, {0, 0, 64}, {255, 255, 0},
    {32, 32, 128}, {0, 0, 48}, {255, 255, 0}, {64, 64, 255},
    {0, 0, 64}, {255, 255, 0}, {0, 0, 128}, {0, 0, 48},
    {192, 192, 192}, {0, 0, 255}, {0, 0, 48}, {255, 255, 0},
    {0, 0, 192}, {0, 0, 32}, {255, 255, 0}, {24, 24, 96},
    {0, 0, 32}, {96, 96, 96},
};
constexpr vask_color button_purple_values[vask_button_theme_size] = {
    {192, 96, 192}, {192, 96, 192}, {255, 192, 255}, {80, 0, 80},
    {255, 255, 255}, {96, 48, 96}, {64, 0, 64}, {255, 255, 255},
    {128, 64, 128}, {48, 0, 48}, {255, 255, 255}, {128, 64, 128},
    {64, 0, 64}, {255, 255, 255}, {64, 32, 64}, {48, 0, 48},
    {192, 192, 192}, {128, 64, 128}, {48, 0, 48}, {255, 255, 255},
    {96, 48, 96}, {32, 0, 32}, {255, 255, 255}, {48, 24, 48},
    {32, 0, 32}, {96, 96, 96},
};
constexpr vask_color button_grey_values[vask_button_theme_size] = {
    {192, 192, 192}, {192, 192, 192}, {192, 192, 192}, {80, 80, 80},
    {255, 255, 255}, {128, 128, 128}, {64, 64, 64}, {255, 255, 255},
    {96, 96, 96}, {48, 48, 48}, {255, 255, 255}, {128, 128, 128},
    {64, 64, 64}, {255, 255, 255}, {64, 64, 64}, {32, 32, 32},
    {192, 192, 192}, {128, 128, 128}, {48, 48, 48}, {255, 255, 255},
    {96, 96, 96}, {32, 32, 32}, {255, 255, 255}, {64, 64, 64},
    {32, 32, 32}, {96, 96, 96},
};
// Each background table holds three shades of one hue, each darker than the one before; red, for
// example, goes 80, 56, 32.
constexpr vask_color background_red_values[vask_background_theme_size] = {{80, 0, 0}, {56, 0, 0}, {32, 0, 0}};
constexpr vask_color background_brown_values[vask_background_theme_size] = {{80, 32, 16}, {56, 24, 16}, {32, 16, 8}};
constexpr vask_color background_yellow_values[vask_background_theme_size] = {{80, 80, 0}, {56, 56, 0}, {32, 32, 0}};
constexpr vask_color background_ygreen_values[vask_background_theme_size] = {{48, 80, 0}, {32, 56, 0}, {16, 32, 0}};
constexpr vask_color background_green_values[vask_background_theme_size] = {{0, 80, 0}, {0, 48, 0}, {0, 32, 0}};
constexpr vask_color background_cyan_values[vask_background_theme_size] = {{0, 56, 80}, {0, 40, 64}, {0, 24, 48}};
constexpr vask_color background_blue_values[vask_background_theme_size] = {{0, 0, 96}, {0, 0, 64}, {0, 0, 32}};
constexpr vask_color background_purple_values[vask_background_theme_size] = {{80, 0, 80}, {56, 0, 56}, {32, 0, 32}};
constexpr vask_color background_grey_values[vask_background_theme_size] = {{64, 64, 64}, {32, 32, 32}, {16, 16, 16}};

// Not owned here and set only by set_theme_settings; while it is null, both read functions below
// return 0, which table_for_code maps to yellow.
vask_theme_settings* theme_settings = nullptr;

// The codes are read afresh from the settings object on each call and never cached here.
int read_button_theme_code() { return theme_settings ? theme_settings->button_theme() : 0; }

int read_background_color_code() { return theme_settings ? theme_settings->background_color() : 0; }

// Holds the addresses of the table pointers, not the tables themselves, so each lookup reads a
// pointer at the time it runs and sees tables that initialize_themes set after these structs were
// built; a copy of the pointers taken at static initialization would hold only nulls.
struct theme_globals {
    const vask_color* const* red;
    const vask_color* const* brown;
    const vask_color* const* yellow;
    const vask_color* const* ygreen;
    const vask_color* const* green;
    const vask_color* const* cyan;
    const vask_color* const* blue;
    const vask_color* const* purple;
    const vask_color* const* grey;
};

// Theme codes as the menus store them; every unknown code means blue.
const vask_color* table_for_code(int code, const theme_globals& t) {
    // Only codes 0, 2, 40, 50, 60, 70, 80 and 90 select a table of their own. Code 60 gives
    // *t.green, so button_theme_green for button_globals, while 10 or -1 falls through to blue,
    // and 0 (also the code when there is no settings object) gives yellow. The result is null if
    // that table is not set up yet.
    switch (code) {
    case 0: return *t.yellow;
    case 2: return *t.red;
    case 40: return *t.brown;
    case 50: return *t.ygreen;
    case 60: return *t.green;
    case 70: return *t.cyan;
    case 80: return *t.purple;
    case 90: return *t.grey;
    default: return *t.blue;
    }
}

// Aggregate initialization is positional, so these addresses must follow the member order of
// theme_globals (red, brown, yellow, ygreen, green, cyan, blue, purple, grey); a swap would send a
// code to the wrong colour with no error.
const theme_globals button_globals = {&button_theme_red,    &button_theme_brown, &button_theme_yellow,
                                      &button_theme_ygreen, &button_theme_green, &button_theme_cyan,
                                      &button_theme_blue,   &button_theme_purple, &button_theme_grey};
const theme_globals background_globals = {
    &background_theme_red,   &background_theme_brown, &background_theme_yellow,
    &background_theme_ygreen, &background_theme_green, &background_theme_cyan,
    &background_theme_blue,  &background_theme_purple, &background_theme_grey};

}  // namespace

// Each setup call only points a global at its constexpr array, which lives for the whole program,
// so calling one again changes nothing.
void theme_setup_buttons_red() { button_theme_red = button_red_values; }
void theme_setup_buttons_brown() { button_theme_brown = button_brown_values; }
void theme_setup_buttons_yellow() { button_theme_yellow = button_yellow_values; }
void theme_setup_buttons_ygreen() { button_theme_ygreen = button_ygreen_values; }
void theme_setup_buttons_green() { button_theme_green = button_green_values; }
void theme_setup_buttons_cyan() { button_theme_cyan = button_cyan_values; }
void theme_setup_buttons_blue() { button_theme_blue = button_blue_values; }
void theme_setup_buttons_purple() { button_theme_purple = button_purple_values; }
void theme_setup_buttons_grey() { button_theme_grey = button_grey_values; }

// All nine background tables are set up in one call, unlike the button tables, which have one
// function per colour.
void theme_setup_backgrounds() {
    background_theme_red = background_red_values;
    background_theme_brown = background_brown_values;
    background_theme_yellow = background_yellow_values;
    background_theme_ygreen = background_ygreen_values;
    background_theme_green = background_green_values;
    background_theme_cyan = background_cyan_values;
    background_theme_blue = background_blue_values;
    background_theme_purple = background_purple_values;
    background_theme_grey = background_grey_values;
}

// Must run before either switch function, which read the pointers set here; before it runs, each
// lookup yields null.
void initialize_themes() {
    theme_setup_buttons_red();
    theme_setup_buttons_brown();
    theme_setup_buttons_yellow();
    theme_setup_buttons_ygreen();
    theme_setup_buttons_green();
    theme_setup_buttons_cyan();
    theme_setup_buttons_blue();
    theme_setup_buttons_purple();
    theme_setup_buttons_grey();
    theme_setup_backgrounds();
}

// Only stores the pointer; the current themes change the next time a switch function or
// reset_theme runs.
void set_theme_settings(vask_theme_settings* settings) { theme_settings = settings; }

void switch_button_theme() {
    current_button_theme = nullptr;
    current_button_theme = table_for_code(read_button_theme_code(), button_globals);
    // Null only when the chosen table has not been set up. Blue is then used, which is itself
    // still null if initialize_themes has not run. The log call reads the settings code a second
    // time.
    if (!current_button_theme) {
        current_button_theme = button_theme_blue;
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in switch_button_theme() - null theme for index %d.\n",
                                           read_button_theme_code());
    }
}

// Same steps as switch_button_theme, using the background code and the three-entry background
// tables.
void switch_background_theme() {
    current_background_theme = nullptr;
    current_background_theme = table_for_code(read_background_color_code(), background_globals);
    if (!current_background_theme) {
        current_background_theme = background_theme_blue;
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in switch_background_theme() - null theme for index %d.\n",
                                           read_background_color_code());
    }
}

// Recomputes both current pointers from the present settings codes; the two switches share no
// state, so their order does not change the result.
void reset_theme() {
    switch_background_theme();
    switch_button_theme();
}
