#include "client/sound_link.h"

#include "sound/audio_output.h"
#include "sound/sound_cache.h"

void vask_mw_sound_link::parse_audio_tag(const char* data) { vask_soundpack::parse_audio_tag(data); }

void vask_mw_sound_link::release_audio() { ::release_audio(); }

vask_mw_sound_seam* vask_sound_link() {
    static vask_mw_sound_link link;
    return &link;
}
