#pragma once

// The click that every button press plays. The audio layer sits above the
// drawing code, so the main window fills this in; until then a press is
// silent.
struct vask_click_sound {
    void* user;
    void (*play_click)(void* user);
};

void set_click_sound(const vask_click_sound& sound);
void play_click_sound();
