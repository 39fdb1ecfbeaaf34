#include "client/sound_link.h"

#include "foundation/player_notices.h"
#include "sound/audio_mixer.h"
#include "sound/audio_output.h"
#include "sound/sound_cache.h"

void vask_mw_sound_link::parse_audio_tag(const char* data) { vask_soundpack::parse_audio_tag(data); }

void vask_mw_sound_link::play_decoded_sounds() { vask_soundpack::play_decoded_sounds(); }

// A decode under way gets a moment to end, so that nothing of the decoder
// runs while the program exits.
void vask_mw_sound_link::release_audio() {
    vask_soundpack::stop_decoding(2000);
    ::release_audio();
}

vask_mw_sound_seam* vask_sound_link() {
    static vask_mw_sound_link link;
    return &link;
}

int start_sound_output() {
    if (::start_audio()) return 1;
    // Already on is not a failure.
    if (vask_audio_object::global_audio_enabled) return 1;
    post_player_notice("Sounds are off: the audio output could not be started (no sound device?).");
    return 0;
}
