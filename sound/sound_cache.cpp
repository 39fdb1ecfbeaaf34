/*
 * Keeps the sound effects the server names, decodes them off the caller's path and plays them.
 * parse_audio_tag takes a name and calls get_sound_data, which finds or creates the cache entry
 * under the mutex. Unless the entry is loaded, decoding or failed for good, get_sound_data opens
 * its custom and pack files and posts a decode job; decode_job then reads them, preferring the
 * custom file. play_decoded_sounds collects finished jobs, installs their PCM within
 * decoded_budget through make_room, and starts the plays that waited. Entries form a singly linked
 * list capped at max_effects, and decoded memory is dropped least recently played first.
 */
#include "sound/sound_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/buffer.h"
#include "foundation/config_dir.h"
#include "foundation/debug_log.h"
#include "foundation/own_files.h"
#include "foundation/threads.h"
#include "sound/ogg_decoder.h"
#include "sound/pack_files.h"
#include "sound/pack_names.h"
#include "sound/soundpack_updater.h"

// Set by the first call to Instance, through its function-local static; null before that.
vask_soundpack* vask_soundpack::instance = nullptr;

vask_soundpack::vask_soundpack() : decoder(decode_job) { pthread_mutex_init(&mutex, nullptr); }

// The function-local static's initializer runs once, even when first calls race, so only one
// vask_soundpack is ever made here.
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

// Scans the list under the mutex; a new entry goes to the front. The result is null only when the
// cache is full and every entry holds PCM, has playouts or is decoding.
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
        // The loop keeps the last match, and new entries are pushed at the front, so the victim is
        // the oldest idle entry without sound. For a list C, B, A where B and A qualify, A goes.
        // Walking pointers to links lets it be unlinked without a previous pointer.
        for (vask_sound_effect** link = &pack->effects; *link; link = &(*link)->next)
            if (!(*link)->pcm && (*link)->playouts.value() == 0 &&
                (*link)->load_state != vask_sound_effect::decoding)
                victim = link;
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

// Loads one file at once, outside the decoder. It returns 0 when the file cannot be located,
// opened or read. A decode that fails leaves effect failed_for_good with 1; otherwise it returns
// whatever install gives.
int vask_soundpack::load_from_file(vask_sound_effect* effect, const char* path) {
    // Through the settings folder held open, as every file of the pack.
    own_place place;
    if (!place.locate(path)) return 0;
    int fd = open_own_item(place.folder(), place.name(), O_RDONLY, 0, own_kind::file, nullptr);
    if (fd < 0) return 0;
    // Any O_NONBLOCK left on the descriptor is cleared, so the stdio reads in decode_into wait for
    // data.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    vask_decoded_sound sound;
    if (!decode_into(&sound, fd, path)) return 0;
    if (sound.load_state != vask_sound_effect::loaded_from_pack) {
        effect->load_state = sound.load_state;
        return 1;
    }
    return install(effect, sound) ? 1 : 0;
}

// Only refusals are logged. A file that is simply missing is the usual case for custom/ and stays
// silent; either way the result is -1.
int vask_soundpack::open_from_pack(const char* config_dir, const char* rel, const char* path) {
    vask_pack_open how;
    const char* why = nullptr;
    int fd = vask_pack_open_own_file(config_dir, rel, &how, &why);
    if (fd < 0 && how == vask_pack_open::refused && vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("Error in vask_soundpack::open_from_pack() - refusing '%s': %s.\n", path,
                                       why ? why : "it is not the player's own");
    return fd;
}

// fd passes to a FILE, or is closed here when fdopen fails. The result is 0 only when the file
// could not be read at all; 1 means sound->load_state tells the outcome.
int vask_soundpack::decode_into(vask_decoded_sound* sound, int fd, const char* path) {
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
            // Only 44100 Hz mono or stereo is kept. Anything else is freed and marked
            // failed_for_good, so it is not decoded again on every tag.
            if (out.rate == 44100 && (out.channels == 1 || out.channels == 2)) {
                out.apply_audio_fadein(5);
                out.apply_audio_fadeout(5);
                sound->pcm = out.pcm;
                sound->pcm_length = out.pcm_length;
                sound->channels = out.channels;
                sound->load_state = vask_sound_effect::loaded_from_pack;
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
            sound->load_state = vask_sound_effect::failed_for_good;
            return 1;
        // load_state is left as it was, and the 0 is read by callers as "not found", not as failed
        // for good.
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
    sound->load_state = vask_sound_effect::failed_for_good;
    return 1;
}

// Runs on the decoder. Each descriptor is taken out of the job and replaced by -1 before
// decode_into consumes it. A custom file that decodes is relabelled loaded_from_custom; one that
// does not is discarded and the pack file is tried.
void vask_soundpack::decode_job(vask_sound_decode_job& job) {
    if (job.custom_fd >= 0) {
        const int fd = job.custom_fd;
        job.custom_fd = -1;
        if (decode_into(&job.result, fd, job.custom_path.c_str()) &&
            job.result.load_state == vask_sound_effect::loaded_from_pack) {
            job.result.load_state = vask_sound_effect::loaded_from_custom;
            return;
        }
        // A custom file that cannot be played falls back to the pack.
        job.result = vask_decoded_sound{};
    }
    const int fd = job.pack_fd;
    job.pack_fd = -1;
    // With no pack file, or one decode_into could not read, the result is not_loaded, so a later
    // tag looks for the files again.
    if (fd < 0 || !decode_into(&job.result, fd, job.pack_path.c_str()))
        job.result.load_state = vask_sound_effect::not_loaded;
}

// Frees decoded PCM, least recently played first, until bytes more fit. With a budget of 100, 90
// in use and 30 asked, at least 20 must go. A request above the whole budget fails at once,
// dropping nothing. Sounds with live playouts are spared, and when only those remain the result is
// false. The mutex covers only each search, not the freeing.
bool vask_soundpack::make_room(long bytes) {
    vask_soundpack* pack = Instance();
    if (pack->decoded_bytes + bytes <= pack->decoded_budget) return true;
    if (bytes > pack->decoded_budget) return false;
    // Finished playouts are destroyed first, so that they no longer count.
    vask_audio_object::clear_queues();
    while (pack->decoded_bytes + bytes > pack->decoded_budget) {
        vask_sound_effect* oldest = nullptr;
        pthread_mutex_lock(&pack->mutex);
        for (vask_sound_effect* e = pack->effects; e; e = e->next)
            if (e->pcm && (!oldest || e->last_played < oldest->last_played) && e->playouts.value() == 0) oldest = e;
        pthread_mutex_unlock(&pack->mutex);
        if (!oldest) return false;
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function("vask_soundpack::make_room() - dropping the decoded '%s' (%ld bytes).\n",
                                           oldest->name, oldest->pcm_length);
        free(oldest->pcm);
        oldest->pcm = nullptr;
        // pcm_length is taken off decoded_bytes before it is zeroed; reversing these lines would
        // leave the count too high.
        pack->decoded_bytes -= oldest->pcm_length;
        oldest->pcm_length = 0;
        oldest->channels = 0;
        oldest->load_state = vask_sound_effect::not_loaded;
    }
    return true;
}

// Takes ownership of sound.pcm either way. On success it moves to effect and sound.pcm is nulled;
// on failure it is freed and effect becomes not_loaded, so the caller never frees it.
bool vask_soundpack::install(vask_sound_effect* effect, vask_decoded_sound& sound) {
    vask_soundpack* pack = Instance();
    if (!make_room(sound.pcm_length)) {
        free(sound.pcm);
        sound.pcm = nullptr;
        effect->load_state = vask_sound_effect::not_loaded;
        return false;
    }
    effect->pcm = sound.pcm;
    sound.pcm = nullptr;
    effect->pcm_length = sound.pcm_length;
    effect->channels = sound.channels;
    effect->load_state = sound.load_state;
    // A sound just loaded is not the first to go.
    effect->last_played = ++pack->play_clock;
    pack->decoded_bytes += sound.pcm_length;
    return true;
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
    // failed_for_good gives null without retrying. Loaded or decoding entries are returned for the
    // caller to play or queue. not_loaded falls through to open the files.
    switch (effect->load_state) {
        case vask_sound_effect::failed_for_good:
            return nullptr;
        case vask_sound_effect::loaded_from_custom:
            if (vask_client_debug_log_level >= 3)
                vask_client_debug_log_function("vask_soundpack::get_sound_data() - got custom sound '%s'.\n",
                                               sound_name);
            return effect;
        case vask_sound_effect::loaded_from_pack:
        case vask_sound_effect::decoding:
            return effect;
        default:
            break;
    }
    const char* config_dir = vask_client_get_config_directory_path();
    if (!config_dir) return nullptr;

    // Its files are opened here, so that a missing one is known at once;
    // the decoder reads them.
    vask_soundpack* pack = Instance();
    // The decoder's room is checked before any file is opened, so no descriptors are opened for a
    // job that cannot be posted.
    if (!pack->decoder.has_room()) {
        if (vask_client_debug_log_level >= 1)
            debug_log_outside(outside_sound_tag,
                              "vask_soundpack::get_sound_data() - too many sounds waiting for their decode, not "
                              "playing '%s'.\n",
                              sound_name);
        return nullptr;
    }
    auto job = std::make_unique<vask_sound_decode_job>();
    // Only the part after the first slash names the custom file. For "weather/rain" the pack key
    // is "soundpack/weather/rain.ogg" and the custom one is "soundpack/custom/rain.ogg".
    const char* slash = strchr(sound_name, '/');
    Buffer custom_rel("soundpack/custom/");
    custom_rel.append(slash ? slash + 1 : sound_name);
    custom_rel.append(".ogg");
    job->custom_path = std::string(config_dir) + "/" + custom_rel.text();
    job->custom_fd = open_from_pack(config_dir, custom_rel.text(), job->custom_path.c_str());
    if (job->custom_fd < 0 && vask_client_debug_log_level >= 3)
        vask_client_debug_log_function(
            "vask_soundpack::get_sound_data() - unable to open custom soundpack file '%s'.  Falling back to "
            "normal locations.\n",
            key.text());
    job->pack_path = std::string(config_dir) + "/" + key.text();
    job->pack_fd = open_from_pack(config_dir, key.text(), job->pack_path.c_str());
    // The job goes ahead when either file opened; a custom file alone is enough.
    if (job->custom_fd < 0 && job->pack_fd < 0) {
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function("vask_soundpack::get_sound_data() - file '%s' not found.\n",
                                           job->pack_path.c_str());
        return nullptr;
    }
    job->effect = effect;
    if (!pack->decoder.post(job)) return nullptr;
    // decoding is set only once the job is posted. waiting_plays starts at zero, so only plays
    // asked for from here on wait for this decode.
    effect->load_state = vask_sound_effect::decoding;
    effect->waiting_plays = 0;
    return effect;
}

// last_played moves forward so that make_room keeps recently played sounds. effect->playouts goes
// to each playout object; make_room and the eviction in find_or_create_sound_effect read its value
// to spare sounds in use.
void vask_soundpack::start_playout(vask_sound_effect* effect) {
    effect->last_played = ++Instance()->play_clock;
    if (effect->channels == 2)
        vask_audio_object::create<vask_audio_playout_stereo_memory>(effect->pcm, effect->pcm_length,
                                                                    &effect->playouts);
    else if (effect->channels == 1)
        vask_audio_object::create<vask_audio_playout_mono_memory>(effect->pcm, effect->pcm_length,
                                                                  &effect->playouts);
    else if (vask_client_debug_log_level >= 1)
        vask_client_debug_log_function("vask_soundpack::start_playout() - data for '%s' has %d channel format?\n",
                                       effect->name, effect->channels);
}

void vask_soundpack::parse_audio_tag(const char* tag_data) {
    Buffer name;
    // Only the first word of the tag names the sound. A null tag leaves the name empty, which
    // get_sound_data refuses.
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
    // A sound still being decoded plays when it is ready, as often as the
    // tags asked for it meanwhile, within the same limit.
    const int playing =
        effect->load_state == vask_sound_effect::decoding ? effect->waiting_plays : effect->playouts.value();
    // Waiting plays of a decoding sound and live playouts of a loaded one are both held to
    // max_playouts.
    if (playing >= max_playouts) {
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function(
                "vask_soundpack::parse_audio_tag() - too many simultaneous playouts of '%s'\n", effect->name);
        return;
    }
    if (effect->load_state == vask_sound_effect::decoding)
        effect->waiting_plays++;
    else
        start_playout(effect);
}

// Installs the finished decodes and starts the plays that waited for them. Each effect's
// waiting_plays is read and cleared first, so a failed decode drops its queued plays too.
void vask_soundpack::play_decoded_sounds() {
    vask_soundpack* pack = Instance();
    vask_sound_decode_jobs done = pack->decoder.take_finished();
    if (done.empty()) return;
    vask_audio_object::clear_queues();
    for (const auto& job : done) {
        vask_sound_effect* effect = job->effect;
        int plays = effect->waiting_plays;
        effect->waiting_plays = 0;
        vask_decoded_sound& sound = job->result;
        if (sound.load_state != vask_sound_effect::loaded_from_pack &&
            sound.load_state != vask_sound_effect::loaded_from_custom) {
            // Failed for good, or gone since it was opened: looked for again.
            effect->load_state = sound.load_state;
            if (vask_client_debug_log_level >= 3)
                vask_client_debug_log_function("vask_soundpack::play_decoded_sounds() - file '%s' %s.\n",
                                               job->pack_path.c_str(),
                                               sound.load_state == vask_sound_effect::failed_for_good
                                                   ? "failed decode"
                                                   : "not found");
            continue;
        }
        // install has already set not_loaded, so the next tag for this sound starts a new decode.
        if (!install(effect, sound)) {
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function(
                    "vask_soundpack::play_decoded_sounds() - no room for '%s': the decoded sounds that play fill "
                    "the cache.\n",
                    effect->name);
            continue;
        }
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function("vask_soundpack::play_decoded_sounds() - %s sound '%s'.\n",
                                           effect->load_state == vask_sound_effect::loaded_from_custom ? "got custom"
                                                                                                        : "loaded",
                                           effect->name);
        // Plays that waited beyond max_playouts are dropped, not kept for later.
        for (; plays > 0 && effect->playouts.value() < max_playouts; plays--) start_playout(effect);
    }
}

// Sounds still decoding are installed when they finish, but none of the plays queued before this
// call start.
void vask_soundpack::drop_waiting_plays() {
    vask_soundpack* pack = Instance();
    pthread_mutex_lock(&pack->mutex);
    for (vask_sound_effect* e = pack->effects; e; e = e->next) e->waiting_plays = 0;
    pthread_mutex_unlock(&pack->mutex);
}

// Jobs the decoder hands back unfinished have their effects set to not_loaded. A later tag then
// starts a new decode instead of finding the sound decoding with no job behind it.
void vask_soundpack::stop_decoding(int timeout_ms) {
    for (const auto& job : Instance()->decoder.stop(timeout_ms)) {
        job->effect->load_state = vask_sound_effect::not_loaded;
        job->effect->waiting_plays = 0;
    }
}
