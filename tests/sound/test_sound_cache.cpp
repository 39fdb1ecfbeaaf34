// Where the sound cache finds its files: only in folders and files of the
// player's own, never through a link.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/config_dir.h"
#include "sound/sound_cache.h"
#include "sound_test_support.h"
#include "support/decoded_sounds.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t other_user = 4242;

class sound_cache_files : public testing::Test {
public:
    static inline temp_dir* fixtures = nullptr;
    static void SetUpTestSuite() {
        fixtures = new temp_dir;
        std::string make = std::string("sh '") + BRINDLE_FIXTURES_DIR + "/make_ogg_fixtures.sh' '" +
                           fixtures->path() + "' >/dev/null 2>&1";
        ASSERT_EQ(0, system(make.c_str())) << make;
    }
    static void TearDownTestSuite() {
        delete fixtures;
        fixtures = nullptr;
    }

    void SetUp() override {
        setenv("HOME", home.path().c_str(), 1);
        int level = vask_client_debug_log_level;
        vask_client_debug_log_level = 0;
        ASSERT_EQ(1, vask_client_set_up_config_directory("Quellmoor"));
        vask_client_debug_log_level = level;
    }

    std::string pack(const std::string& rel = "") const {
        return std::string(vask_client_get_config_directory_path()) + "/soundpack" + (rel.empty() ? "" : "/" + rel);
    }
    std::string fixture(const std::string& name) const { return fixtures->file(name); }
    void install(const std::string& fixture_name, const std::string& rel) const {
        fs::create_directories(fs::path(pack(rel)).parent_path());
        fs::copy_file(fixture(fixture_name), pack(rel), fs::copy_options::overwrite_existing);
    }

    temp_dir home;
};

void give_away(const std::string& path) { ASSERT_EQ(0, lchown(path.c_str(), other_user, other_user)) << path; }

struct cache_case {
    const char* what;
    bool needs_root;
    // The sound's name, one of its own per case: the cache keeps what it
    // decided for a name for the whole run.
    const char* sound;
    std::function<void(const sound_cache_files&)> plant;
    // The state the sound is played from, or not_loaded for none.
    int state;
};

TEST_F(sound_cache_files, OnlyThePlayersOwnFilesArePlayed) {
    const std::vector<cache_case> cases = {
        {"the player's own pack file", false, "own",
         [](const sound_cache_files& t) { t.install("mono.ogg", "own.ogg"); }, vask_sound_effect::loaded_from_pack},
        {"the player's own custom file wins", false, "weather/own_custom",
         [](const sound_cache_files& t) {
             t.install("mono.ogg", "weather/own_custom.ogg");
             t.install("stereo.ogg", "custom/own_custom.ogg");
         },
         vask_sound_effect::loaded_from_custom},
        {"another user's custom file: the pack's own plays", true, "their_custom",
         [](const sound_cache_files& t) {
             t.install("mono.ogg", "their_custom.ogg");
             t.install("stereo.ogg", "custom/their_custom.ogg");
             give_away(t.pack("custom/their_custom.ogg"));
         },
         vask_sound_effect::loaded_from_pack},
        {"another user's custom folder: the pack's own plays", true, "their_custom_folder",
         [](const sound_cache_files& t) {
             t.install("mono.ogg", "their_custom_folder.ogg");
             t.install("stereo.ogg", "custom/their_custom_folder.ogg");
             give_away(t.pack("custom"));
         },
         vask_sound_effect::loaded_from_pack},
        {"a link at the custom file", false, "linked_custom",
         [](const sound_cache_files& t) {
             t.install("mono.ogg", "linked_custom.ogg");
             fs::create_directories(t.pack("custom"));
             fs::create_symlink(t.fixture("stereo.ogg"), t.pack("custom/linked_custom.ogg"));
         },
         vask_sound_effect::loaded_from_pack},
        {"another user's pack file", true, "their_file",
         [](const sound_cache_files& t) {
             t.install("mono.ogg", "their_file.ogg");
             give_away(t.pack("their_file.ogg"));
         },
         vask_sound_effect::not_loaded},
        {"a link at a pack file", false, "linked_file",
         [](const sound_cache_files& t) {
             fs::create_directories(t.pack());
             fs::create_symlink(t.fixture("mono.ogg"), t.pack("linked_file.ogg"));
         },
         vask_sound_effect::not_loaded},
        {"a link at a folder of the pack", false, "linked_folder/rain",
         [](const sound_cache_files& t) {
             fs::create_directories(t.pack());
             fs::create_symlink(t.fixture(""), t.pack("linked_folder"));
             fs::copy_file(t.fixture("mono.ogg"), t.fixture("rain.ogg"), fs::copy_options::overwrite_existing);
         },
         vask_sound_effect::not_loaded},
        {"another user's folder of the pack", true, "their_folder/rain",
         [](const sound_cache_files& t) {
             t.install("mono.ogg", "their_folder/rain.ogg");
             give_away(t.pack("their_folder"));
         },
         vask_sound_effect::not_loaded},
        {"another user's soundpack folder", true, "their_pack",
         [](const sound_cache_files& t) {
             t.install("mono.ogg", "their_pack.ogg");
             t.install("mono.ogg", "custom/their_pack.ogg");
             for (const auto& entry : fs::recursive_directory_iterator(t.pack())) give_away(entry.path().string());
             give_away(t.pack());
         },
         vask_sound_effect::not_loaded},
    };
    for (const cache_case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && geteuid() != 0) {
            std::cerr << "skipped without root (chown to another user): " << c.what << "\n";
            continue;
        }
        fs::remove_all(pack());
        c.plant(*this);
        log_capture log(2);
        vask_sound_effect* effect = decoded_sound(c.sound);
        if (c.state == vask_sound_effect::not_loaded) {
            EXPECT_EQ(nullptr, effect);
            EXPECT_NE(std::string::npos, log.text().find("refusing")) << log.text();
        } else {
            ASSERT_NE(nullptr, effect);
            EXPECT_EQ(c.state, effect->load_state);
        }
    }
}

// A refused file is looked for again, as a missing one is: once the updater
// has put the player's own file there, it plays.
TEST_F(sound_cache_files, RefusedFileIsRetried) {
    fs::create_directories(pack());
    fs::create_symlink(fixture("mono.ogg"), pack("later.ogg"));
    EXPECT_EQ(nullptr, decoded_sound("later"));
    fs::remove(pack("later.ogg"));
    install("mono.ogg", "later.ogg");
    vask_sound_effect* effect = decoded_sound("later");
    ASSERT_NE(nullptr, effect);
    EXPECT_EQ(vask_sound_effect::loaded_from_pack, effect->load_state);
}

// A sound being decoded keeps its record however many new names come while
// it is decoded: the decode comes back to that record.
TEST_F(sound_cache_files, ASoundBeingDecodedKeepsItsRecord) {
    install("mono.ogg", "meanwhile.ogg");
    log_capture quiet(0);
    ASSERT_NE(nullptr, vask_soundpack::get_sound_data("meanwhile"));
    vask_sound_effect* effect = vask_soundpack::find_or_create_sound_effect("soundpack/meanwhile.ogg");
    ASSERT_EQ(vask_sound_effect::decoding, effect->load_state);
    // Names with no file behind them take every record the cache has.
    for (int i = 0; i < vask_soundpack::max_effects + 10; i++)
        EXPECT_EQ(nullptr, vask_soundpack::get_sound_data(("meanwhile/missing" + std::to_string(i)).c_str()));
    ASSERT_TRUE(all_sounds_decoded());
    vask_sound_effect* found = nullptr;
    for (vask_sound_effect* e = vask_soundpack::Instance()->effects; e; e = e->next)
        if (!strcmp(e->name, "soundpack/meanwhile.ogg")) found = e;
    ASSERT_EQ(effect, found) << "the record of the sound being decoded gave way to a new name";
    EXPECT_EQ(vask_sound_effect::loaded_from_pack, found->load_state);
    EXPECT_NE(nullptr, found->pcm);
}

// Each file the cache gives up on is named in the log with the function that
// gave up on it.
TEST_F(sound_cache_files, FailuresNameTheFunctionThatFoundThem) {
    struct failure {
        const char* fixture;
        const char* sound;
        bool link;
        const char* line;
    };
    const std::vector<failure> failures = {
        {"text.ogg", "not_ogg", false, "Error in vask_soundpack::decode_into() - bad file format for '"},
        {"over_limit.ogg", "too_long", false,
         "Error in vask_soundpack::decode_into() - file '%' exceeds available decode space."},
        {"rate48000.ogg", "fast", false, "Error in vask_soundpack::decode_into() - file '%' had unusable sample rate"},
        {"mono.ogg", "linked", true, "Error in vask_soundpack::open_from_pack() - refusing '%'"},
    };
    for (const failure& f : failures) {
        SCOPED_TRACE(f.sound);
        fs::create_directories(pack());
        const std::string file = pack(std::string(f.sound) + ".ogg");
        if (f.link)
            fs::create_symlink(fixture(f.fixture), file);
        else
            install(f.fixture, std::string(f.sound) + ".ogg");
        log_capture log(2);
        EXPECT_EQ(nullptr, decoded_sound(f.sound));
        std::string line = f.line;
        const size_t at = line.find('%');
        if (at != std::string::npos) line.replace(at, 1, file);
        EXPECT_NE(std::string::npos, log.text().find(line)) << log.text();
    }
}

// However many sounds are asked for, their decoded samples stay within the
// budget: the sound played least recently goes first, one that plays never,
// and a sound that went is decoded again when it is asked for.
TEST_F(sound_cache_files, DecodedSoundsStayWithinTheBudget) {
    vask_soundpack* cache = vask_soundpack::Instance();
    const long saved_budget = cache->decoded_budget;
    reset_mixer();
    vask_audio_object::global_audio_enabled = 1;
    log_capture quiet(0);

    install("ten_seconds.ogg", "budget/held.ogg");
    install("mono.ogg", "budget/favourite.ogg");
    vask_soundpack::parse_audio_tag("budget/held");
    ASSERT_TRUE(all_sounds_decoded());
    vask_sound_effect* held = vask_soundpack::find_or_create_sound_effect("soundpack/budget/held.ogg");
    ASSERT_EQ(1764000, held->pcm_length);
    // Half a second of mono decodes to 44100 bytes: room for the long sound
    // and twenty of them.
    const long small = 44100;
    cache->decoded_budget = held->pcm_length + 20 * small + small / 2;

    // Records that hold no sound give way to new names once the cache has
    // a thousand: looked up afresh each time.
    auto cached = [&](const char* key) -> vask_sound_effect* {
        for (vask_sound_effect* e = cache->effects; e; e = e->next)
            if (!strcmp(e->name, key)) return e;
        return nullptr;
    };
    auto cached_bytes = [&] {
        long sum = 0;
        for (vask_sound_effect* e = cache->effects; e; e = e->next) sum += e->pcm ? e->pcm_length : 0;
        return sum;
    };
    const int sounds = 1000;
    const int batch = 10;
    for (int first = 0; first < sounds; first += batch) {
        SCOPED_TRACE(first);
        // The favourite plays to its end before each batch: loaded first,
        // played last.
        vask_soundpack::parse_audio_tag("budget/favourite");
        ASSERT_TRUE(all_sounds_decoded());
        mix(22050 + 10);
        for (int i = first; i < first + batch; i++) {
            const std::string name = "budget/n" + std::to_string(i);
            install("mono.ogg", name + ".ogg");
            ASSERT_NE(nullptr, vask_soundpack::get_sound_data(name.c_str()));
        }
        ASSERT_TRUE(all_sounds_decoded());
        EXPECT_LE(cache->decoded_bytes, cache->decoded_budget);
        EXPECT_EQ(cached_bytes(), cache->decoded_bytes);
        vask_sound_effect* favourite = cached("soundpack/budget/favourite.ogg");
        EXPECT_TRUE(favourite && favourite->pcm) << "the sound played last went";
        held = cached("soundpack/budget/held.ogg");
        if (held && held->playouts.value() > 0) {
            EXPECT_NE(nullptr, held->pcm) << "a sound that plays lost its samples";
        } else if (first < 150) {
            ADD_FAILURE() << "the ten seconds of the long sound ended early";
        }
    }

    vask_sound_effect* favourite = vask_soundpack::get_sound_data("budget/favourite");
    ASSERT_NE(nullptr, favourite);
    EXPECT_EQ(vask_sound_effect::loaded_from_pack, favourite->load_state) << "the sound played last went";
    vask_sound_effect* last = cached("soundpack/budget/n999.ogg");
    ASSERT_NE(nullptr, last);
    EXPECT_NE(nullptr, last->pcm);

    // The first of them went long ago, and is decoded again for its tag.
    vask_sound_effect* again = cached("soundpack/budget/n0.ogg");
    EXPECT_TRUE(!again || !again->pcm);
    vask_soundpack::parse_audio_tag("budget/n0");
    ASSERT_TRUE(all_sounds_decoded());
    again = cached("soundpack/budget/n0.ogg");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(vask_sound_effect::loaded_from_pack, again->load_state);
    EXPECT_EQ(1, play_list_length());
    EXPECT_LE(cache->decoded_bytes, cache->decoded_budget);

    cache->decoded_budget = saved_budget;
    reset_mixer();
}

}  // namespace
