/*
 * Holds one process-wide click sound; a press plays nothing while it is null.
 */
#include "draw/click_sound.h"

namespace {
vask_click_sound* click_sound = nullptr;
}

void set_click_sound(vask_click_sound* sound) { click_sound = sound; }

vask_click_sound* get_click_sound() { return click_sound; }

void play_click_sound() {
    if (click_sound) click_sound->play_click();
}
