#pragma once

#include "client/main_window_seams.h"

// The main window's sound seam: "sound" tags play through the sound cache,
// and the orderly quit ends its decoder and releases the audio output.
class vask_mw_sound_link final : public vask_mw_sound_seam {
public:
    void parse_audio_tag(const char* data) override;
    void play_decoded_sounds() override;
    void release_audio() override;
};

// The one link the main window fills its sound seam with.
vask_mw_sound_seam* vask_sound_link();

// Starts the audio output; when it cannot start (no audio device), says so
// where the player looks and returns 0. Start-up and "Enable Sounds" then
// switch sound off.
int start_sound_output();
