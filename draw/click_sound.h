#pragma once

// The click that every button press plays. The audio layer sits above the
// drawing code, so the main window sets this; without one a press is silent.
class vask_click_sound {
public:
    virtual ~vask_click_sound() = default;
    virtual void play_click() = 0;
};

// May be null (the default); the object stays the caller's.
void set_click_sound(vask_click_sound* sound);
vask_click_sound* get_click_sound();
void play_click_sound();
