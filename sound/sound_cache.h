#pragma once

#include <pthread.h>

#include "sound/audio_sources.h"

// One cached sound, kept for the whole run once made.
class vask_sound_effect {
public:
    enum {
        not_loaded = 0,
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

    vask_sound_effect() = default;
    vask_sound_effect(const vask_sound_effect&) = delete;
    vask_sound_effect& operator=(const vask_sound_effect&) = delete;
};

// The process-wide cache of decoded sounds of the sound pack. A sound is
// looked for in the player's custom folder first, then in the sound pack,
// decoded once and played from memory, at most three playouts at a time.
class vask_soundpack {
public:
    // The cache holds at most this many names; a record that holds no
    // sound makes room for a new name once the cache is full.
    static constexpr int max_effects = 1000;
    static constexpr int max_decoded_bytes = 1764000;
    static constexpr int max_playouts = 3;

    vask_sound_effect* effects = nullptr;
    int effect_count = 0;
    pthread_mutex_t mutex;

    static vask_soundpack* instance;
    static vask_soundpack* Instance();

    // Starts the detached sound-pack updater thread.
    static void start_updater();

    // The record of key, made when there is none; null when the cache is
    // full of sounds.
    static vask_sound_effect* find_or_create_sound_effect(const char* key);

    // 0 when path cannot be opened, or is a link or not the player's own
    // file (the effect is unchanged), 1 when the effect was decided: loaded,
    // or failed for good.
    static int load_from_file(vask_sound_effect* effect, const char* path);

    // The loaded sound of that name, or null when there is nothing to play.
    static vask_sound_effect* get_sound_data(const char* sound_name);

    // Plays the sound named by the first word of a "sound" tag's data.
    static void parse_audio_tag(const char* tag_data);

private:
    vask_soundpack();

    // load_from_file for rel below the configuration folder, each folder on
    // the way the player's own (path names it in the log).
    static int load_from_pack(vask_sound_effect* effect, const char* config_dir, const char* rel, const char* path);
    // Decodes the open file fd (closed here) into effect.
    static int decode_into(vask_sound_effect* effect, int fd, const char* path);
};
