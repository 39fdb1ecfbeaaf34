#include "sound/sound_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/buffer.h"
#include "foundation/config_dir.h"
#include "foundation/debug_log.h"
#include "foundation/own_files.h"
#include "foundation/threads.h"
#include "sound/ogg_decoder.h"
#include "sound/pack_files.h"
#include "sound/pack_names.h"
#include "sound/soundpack_updater.h"

vask_soundpack* vask_soundpack::instance = nullptr;

vask_soundpack::vask_soundpack() { pthread_mutex_init(&mutex, nullptr); }

vask_soundpack* vask_soundpack::Instance() {
    static vask_soundpack* made = instance = new vask_soundpack;
    return made;
}

void vask_soundpack::start_updater() {
    if (!vask_thread_create("soundpack updater", soundpack_update_main_thread, nullptr) &&
        vask_client_debug_log_level >= 1)
        vask_client_debug_log_function(
            "Error in vask_soundpack::start_updater(), unable to create downloader thread.\n");
}

vask_sound_effect* vask_soundpack::find_or_create_sound_effect(const char* key) {
    vask_soundpack* pack = Instance();
    pthread_mutex_lock(&pack->mutex);
    vask_sound_effect* found = nullptr;
    for (vask_sound_effect* e = pack->effects; e; e = e->next) {
        if (!strcmp(e->name, key)) {
            found = e;
            break;
        }
    }
    if (!found && pack->effect_count >= max_effects) {
        // Names the server asks for that hold no sound must not lock the
        // cache: the oldest of them gives its place to the new name.
        vask_sound_effect** victim = nullptr;
        for (vask_sound_effect** link = &pack->effects; *link; link = &(*link)->next)
            if (!(*link)->pcm && (*link)->playouts.value() == 0) victim = link;
        if (victim) {
            vask_sound_effect* gone = *victim;
            *victim = gone->next;
            delete gone;
            pack->effect_count--;
        }
    }
    if (!found && pack->effect_count < max_effects) {
        found = new vask_sound_effect;
        snprintf(found->name, sizeof found->name, "%s", key);
        found->next = pack->effects;
        pack->effects = found;
        pack->effect_count++;
    }
    pthread_mutex_unlock(&pack->mutex);
    return found;
}

int vask_soundpack::load_from_file(vask_sound_effect* effect, const char* path) {
    // Through the settings folder held open, as every file of the pack.
    own_place place;
    if (!place.locate(path)) return 0;
    int fd = open_own_item(place.folder(), place.name(), O_RDONLY, 0, own_kind::file, nullptr);
    if (fd < 0) return 0;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return decode_into(effect, fd, path);
}

int vask_soundpack::load_from_pack(vask_sound_effect* effect, const char* config_dir, const char* rel,
                                   const char* path) {
    vask_pack_open how;
    const char* why = nullptr;
    int fd = vask_pack_open_own_file(config_dir, rel, &how, &why);
    if (fd < 0) {
        if (how == vask_pack_open::refused && vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in vask_soundpack::load_from_pack() - refusing '%s': %s.\n", path,
                                           why ? why : "it is not the player's own");
        return 0;
    }
    return decode_into(effect, fd, path);
}

int vask_soundpack::decode_into(vask_sound_effect* effect, int fd, const char* path) {
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        return 0;
    }
    vask_oggdec_output out;
    int result = vask_ogg_decode_from_stream_to_memory(file, max_decoded_bytes, &out);
    const char* failure = nullptr;
    switch (result) {
        case vask_oggdec_ok:
            if (out.rate == 44100 && (out.channels == 1 || out.channels == 2)) {
                out.apply_audio_fadein(5);
                out.apply_audio_fadeout(5);
                effect->pcm = out.pcm;
                effect->pcm_length = out.pcm_length;
                effect->channels = out.channels;
                effect->load_state = vask_sound_effect::loaded_from_pack;
                return 1;
            }
            if (vask_client_debug_log_level >= 2) {
                if (out.rate != 44100)
                    vask_client_debug_log_function(
                        "Error in vask_soundpack::decode_into() - file '%s' had unusable sample rate %d.\n", path,
                        out.rate);
                else
                    vask_client_debug_log_function(
                        "Error in vask_soundpack::decode_into() - file '%s' had unusable channel count %d.\n", path,
                        out.channels);
            }
            free(out.pcm);
            effect->load_state = vask_sound_effect::failed_for_good;
            return 1;
        case vask_oggdec_cannot_open:
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function("Error in vask_soundpack::decode_into() - cannot open '%s'.\n", path);
            return 0;
        case vask_oggdec_bad_stream:
            failure = "Error in vask_soundpack::decode_into() - bad file format for '%s'.\n";
            break;
        case vask_oggdec_too_large:
            failure = "Error in vask_soundpack::decode_into() - file '%s' exceeds available decode space.\n";
            break;
        default:
            failure = "Error in vask_soundpack::decode_into() - decode failed for file '%s'.\n";
            break;
    }
    if (vask_client_debug_log_level >= 2) vask_client_debug_log_function(failure, path);
    effect->load_state = vask_sound_effect::failed_for_good;
    return 1;
}

vask_sound_effect* vask_soundpack::get_sound_data(const char* sound_name) {
    // The name comes from the server and becomes part of two paths.
    if (!vask_pack_name_is_plain(sound_name)) {
        if (vask_client_debug_log_level >= 1) {
            Buffer shown;
            vask_pack_name_visible(sound_name, shown);
            debug_log_outside(outside_sound_tag, "vask_soundpack::get_sound_data() - refusing sound name '%s'.\n",
                              shown.text());
        }
        return nullptr;
    }
    Buffer key("soundpack/");
    key.append(sound_name);
    key.append(".ogg");

    vask_sound_effect* effect = find_or_create_sound_effect(key.text());
    if (!effect) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function(
                "vask_soundpack::get_sound_data() - could not create sound effect for name '%s', wtf?\n", sound_name);
        return nullptr;
    }
    const char* config_dir = vask_client_get_config_directory_path();
    if (!config_dir) return nullptr;

    if (effect->load_state == vask_sound_effect::not_loaded) {
        const char* slash = strchr(sound_name, '/');
        Buffer custom_rel("soundpack/custom/");
        custom_rel.append(slash ? slash + 1 : sound_name);
        custom_rel.append(".ogg");
        Buffer custom(config_dir);
        custom.append("/");
        custom.append(custom_rel.text());
        if (load_from_pack(effect, config_dir, custom_rel.text(), custom.text())) {
            // A custom file that cannot be played falls back to the pack.
            effect->load_state = effect->load_state == vask_sound_effect::loaded_from_pack
                                     ? vask_sound_effect::loaded_from_custom
                                     : vask_sound_effect::not_loaded;
        } else if (vask_client_debug_log_level >= 3) {
            vask_client_debug_log_function(
                "vask_soundpack::get_sound_data() - unable to open custom soundpack file '%s'.  Falling back to "
                "normal locations.\n",
                key.text());
        }
    }
    switch (effect->load_state) {
        case vask_sound_effect::failed_for_good:
            return nullptr;
        case vask_sound_effect::loaded_from_custom:
            if (vask_client_debug_log_level >= 3)
                vask_client_debug_log_function("vask_soundpack::get_sound_data() - got custom sound '%s'.\n",
                                               sound_name);
            return effect;
        case vask_sound_effect::loaded_from_pack:
            return effect;
        default:
            break;
    }

    Buffer path(config_dir);
    path.append("/");
    path.append(key.text());
    if (!load_from_pack(effect, config_dir, key.text(), path.text())) {
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function("vask_soundpack::get_sound_data() - file '%s' not found.\n", path.text());
        return nullptr;
    }
    if (effect->load_state == vask_sound_effect::loaded_from_pack) {
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function("vask_soundpack::get_sound_data() - loaded sound '%s'.\n", key.text());
        return effect;
    }
    if (vask_client_debug_log_level >= 3)
        vask_client_debug_log_function("vask_soundpack::get_sound_data() - file '%s' failed decode.\n", path.text());
    return nullptr;
}

void vask_soundpack::parse_audio_tag(const char* tag_data) {
    Buffer name;
    if (tag_data) name.append_first_word(tag_data);

    vask_sound_effect* effect = get_sound_data(name.text());
    if (!effect) {
        if (vask_client_debug_log_level >= 1) {
            Buffer shown;
            vask_pack_name_visible(tag_data ? tag_data : "", shown);
            debug_log_outside(outside_sound_tag, "vask_soundpack::parse_audio_tag - no sound available for '%s'\n",
                              shown.text());
        }
        return;
    }

    // Finished playouts are destroyed first, so that they no longer count.
    vask_audio_object::clear_queues();
    if (effect->playouts.value() >= max_playouts) {
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function(
                "vask_soundpack::parse_audio_tag() - too many simultaneous playouts of '%s'\n", effect->name);
        return;
    }
    if (effect->channels == 2)
        vask_audio_object::create<vask_audio_playout_stereo_memory>(effect->pcm, effect->pcm_length,
                                                                    &effect->playouts);
    else if (effect->channels == 1)
        vask_audio_object::create<vask_audio_playout_mono_memory>(effect->pcm, effect->pcm_length,
                                                                  &effect->playouts);
    else if (vask_client_debug_log_level >= 1)
        vask_client_debug_log_function("vask_soundpack::parse_audio_tag() - data for '%s' has %d channel format?\n",
                                       effect->name, effect->channels);
}
