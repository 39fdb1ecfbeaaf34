#pragma once

#include "draw/themes.h"

// Theme codes as a test sets them, in place of a character's settings.
class fixed_theme_settings : public vask_theme_settings {
public:
    int button = 0;
    int background = 0;

    int button_theme() override { return button; }
    int background_color() override { return background; }
};
