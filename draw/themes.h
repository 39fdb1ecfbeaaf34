#pragma once

#include "draw/color.h"

constexpr int vask_button_theme_size = 26;
constexpr int vask_background_theme_size = 3;

// The theme tables: null until built, then constant for the whole run.
extern const vask_color* button_theme_red;
extern const vask_color* button_theme_brown;
extern const vask_color* button_theme_yellow;
extern const vask_color* button_theme_ygreen;
extern const vask_color* button_theme_green;
extern const vask_color* button_theme_cyan;
extern const vask_color* button_theme_blue;
extern const vask_color* button_theme_purple;
extern const vask_color* button_theme_grey;
extern const vask_color* background_theme_red;
extern const vask_color* background_theme_brown;
extern const vask_color* background_theme_yellow;
extern const vask_color* background_theme_ygreen;
extern const vask_color* background_theme_green;
extern const vask_color* background_theme_cyan;
extern const vask_color* background_theme_blue;
extern const vask_color* background_theme_purple;
extern const vask_color* background_theme_grey;

// Read at draw time by every panel, so a change shows at the next repaint.
extern const vask_color* current_button_theme;
extern const vask_color* current_background_theme;

void theme_setup_buttons_red();
void theme_setup_buttons_brown();
void theme_setup_buttons_yellow();
void theme_setup_buttons_ygreen();
void theme_setup_buttons_green();
void theme_setup_buttons_cyan();
void theme_setup_buttons_blue();
void theme_setup_buttons_purple();
void theme_setup_buttons_grey();
void theme_setup_backgrounds();
void initialize_themes();

// The theme codes live in the settings, which sit above the drawing code;
// the application sets this at start-up. Without one both codes read 0, as
// when no character's settings are in use.
class vask_theme_settings {
public:
    virtual ~vask_theme_settings() = default;
    virtual int button_theme() = 0;
    virtual int background_color() = 0;
};
// May be null (the default); the object stays the caller's.
void set_theme_settings(vask_theme_settings* settings);

void switch_button_theme();
void switch_background_theme();
void reset_theme();
