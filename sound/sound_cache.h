#pragma once

#include <pthread.h>

#include <cstdint>

#include "sound/audio_sources.h"
#include "sound/sound_decoder.h"

// One cached sound. Its decoded samples go when the cache needs their room
// and nothing plays them; the record itself stays.
class vask_sound_effect {
public:
    enum {
        not_loaded = 0,
        // Waiting for the decoder or being decoded.
        decoding = 1,
        loaded_from_pack = 3,
        loaded_from_custom = 5,
        failed_for_good = 99,
    };

    unsigned char* pcm = nullptr;
    long pcm_length = 0;
    int channels = 0;
    char name[1000] = {};
    vask_sound_effect* next = nullptr;
    int load_state = not_loaded;
    vask_atomic_counter playouts;
    // Tags that came while it was decoded: played once it is ready.
    int waiting_plays = 0;
    // When it last began to play (a count of playouts), for the cache to
    // drop the sound played least recently first.
    uint64_t last_played = 0;

    vask_sound_effect() = default;
    vask_sound_effect(const vask_sound_effect&) = delete;
    vask_sound_effect& operator=(const vask_sound_effect&) = delete;
};

// The process-wide cache of decoded sounds of the sound pack. A sound is
// looked for in the player's custom folder first, then in the sound pack,
// decoded on the decoder's thread and played from memory once it is ready,
// at most three playouts at a time. The decoded samples of all sounds stay
// within decoded_budget: the sound played least recently goes first, never
// one that plays, and is decoded again when it is asked for.
class vask_soundpack {
public:
    // The cache holds at most this many names; a record that holds no
    // sound makes room for a new name once the cache is full.
    static constexpr int max_effects = 1000;
    static constexpr int max_decoded_bytes = 1764000;
    static constexpr int max_playouts = 3;
    static constexpr long default_decoded_budget = 128L * 1024 * 1024;

    vask_sound_effect* effects = nullptr;
    int effect_count = 0;
    pthread_mutex_t mutex;
    // The samples held by all effects, and their bound (tests set a smaller
    // one). GUI thread only, as are the effects' samples, states and waiting
    // plays.
    long decoded_bytes = 0;
    long decoded_budget = default_decoded_budget;
    // Playouts begun so far; stamps last_played.
    uint64_t play_clock = 0;
    vask_sound_decoder decoder;

    static vask_soundpack* instance;
    static vask_soundpack* Instance();

    // Starts the detached sound-pack updater thread.
    static void start_updater();

    // The record of key, made when there is none; null when the cache is
    // full of sounds.
    static vask_sound_effect* find_or_create_sound_effect(const char* key);

    // 0 when path cannot be opened, or is a link or not the player's own
    // file (the effect is unchanged), 1 when the effect was decided: loaded,
    // or failed for good. Decodes on the caller's thread. Kept as part of
    // the cache's interface; the client itself loads through get_sound_data
    // and the decoder thread.
    static int load_from_file(vask_sound_effect* effect, const char* path);

    // The sound of that name: loaded, or being decoded (its state says
    // which; the decode of a sound not yet loaded begins here). Null when
    // there is nothing to play: no file, a file that failed for good, a
    // decoder with no room.
    static vask_sound_effect* get_sound_data(const char* sound_name);

    // Plays the sound named by the first word of a "sound" tag's data; one
    // being decoded plays when it is ready.
    static void parse_audio_tag(const char* tag_data);

    // Takes what the decoder finished: the sounds go into the cache, within
    // its budget, and the plays that waited for them begin. The main
    // window's tick calls it.
    static void play_decoded_sounds();

    // Sound output stopped: plays that wait for a decode are dropped.
    static void drop_waiting_plays();

    // The program quits: the decoder ends (a decode under way gets at most
    // timeout_ms) and takes no more work.
    static void stop_decoding(int timeout_ms);

private:
    vask_soundpack();

    // Opens rel below the configuration folder for reading, each folder on
    // the way the player's own (path names it in the log); -1 when it is
    // not there or was refused.
    static int open_from_pack(const char* config_dir, const char* rel, const char* path);
    // Decodes the open file fd (closed here) into out. 0 when it cannot be
    // read, 1 when decided (out->load_state loaded_from_pack or failed_for_good).
    static int decode_into(vask_decoded_sound* out, int fd, const char* path);
    // The decoder thread's work: the custom file, and the pack's when that
    // one gives no sound.
    static void decode_job(vask_sound_decode_job& job);
    // Puts decoded samples into effect, making room within the budget; false
    // (and the samples freed) when every sound in the way is playing.
    static bool install(vask_sound_effect* effect, vask_decoded_sound& sound);
    // Drops the samples of sounds played least recently until bytes more
    // fit within the budget; false when the ones left are all playing.
    static bool make_room(long bytes);
    // Starts one playout of a loaded effect.
    static void start_playout(vask_sound_effect* effect);
};
