// "sound" tags through the real tag dispatcher, the sound link, the sound
// cache and the mixer; played through ALSA's file device where the samples
// are compared with the decoded file.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/sound_link.h"
#include "foundation/config_dir.h"
#include "mw_fakes.h"
#include "sound/audio_mixer.h"
#include "sound/audio_output.h"
#include "sound/ogg_decoder.h"
#include "sound/sound_cache.h"
#include "support/decoded_sounds.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// One HOME for the process: ALSA reads its configuration once, and the
// configuration directory is chosen once.
class sound_home {
public:
    static sound_home& get() {
        static sound_home home;
        return home;
    }
    std::string capture_file() const { return dir.file("capture.raw"); }
    std::string fixture(const std::string& name) const { return dir.file("ogg/" + name); }
    std::string pack_file(const std::string& name) const {
        return std::string(vask_client_get_config_directory_path()) + "/soundpack/" + name;
    }
    // Puts a fixture into the sound pack (or its custom folder) under a name.
    void install(const std::string& fixture_name, const std::string& pack_name) const {
        fs::create_directories(fs::path(pack_file(pack_name)).parent_path());
        fs::copy_file(fixture(fixture_name), pack_file(pack_name), fs::copy_options::overwrite_existing);
    }

private:
    sound_home() {
        fs::create_directories(dir.file("ogg"));
        std::string make =
            std::string("sh '") + BRINDLE_FIXTURES_DIR + "/make_ogg_fixtures.sh' '" + dir.file("ogg") + "'";
        if (system(make.c_str()) != 0) ADD_FAILURE() << make;
        std::string alsa = std::string("sh '") + BRINDLE_FIXTURES_DIR + "/alsa_capture_home.sh' '" + dir.file("home") +
                           "' '" + capture_file() + "'";
        if (system(alsa.c_str()) != 0) ADD_FAILURE() << alsa;
        setenv("HOME", dir.file("home").c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        if (!vask_client_set_up_config_directory("Quellmoor")) ADD_FAILURE() << "no configuration directory";
    }
    temp_dir dir;
};

std::vector<short> decoded(const std::string& path, int* channels) {
    vask_oggdec_output out;
    EXPECT_EQ(vask_oggdec_ok, vask_ogg_decode_from_file_to_memory(path.c_str(), 1764000, &out));
    out.apply_audio_fadein(5);
    out.apply_audio_fadeout(5);
    std::vector<short> v(out.pcm_length / 2);
    memcpy(v.data(), out.pcm, v.size() * 2);
    free(out.pcm);
    *channels = out.channels;
    return v;
}

// The frames the mixer makes of one playout of samples: both channels
// through the limiter, mono copied to both.
std::vector<short> as_mixed(const std::vector<short>& samples, int channels) {
    std::vector<short> out;
    for (size_t i = 0; i + channels <= samples.size(); i += channels) {
        out.push_back(static_cast<short>(vask_audio_soft_limit(samples[i])));
        out.push_back(static_cast<short>(vask_audio_soft_limit(samples[i + channels - 1])));
    }
    return out;
}

std::vector<short> trim_leading_silence(std::vector<short> frames) {
    size_t first = 0;
    while (first + 1 < frames.size() && frames[first] == 0 && frames[first + 1] == 0) first += 2;
    frames.erase(frames.begin(), frames.begin() + first);
    return frames;
}

bool wait_for(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int play_list_length() {
    std::lock_guard<vask_thread_mutex> hold(vask_audio_object::play_mutex);
    int n = 0;
    for (vask_audio_object* s = vask_audio_object::global_audio_play_list; s; s = s->next) n++;
    return n;
}

int delete_list_length() {
    std::lock_guard<vask_thread_mutex> hold(vask_audio_object::delete_mutex);
    int n = 0;
    for (vask_audio_object* s = vask_audio_object::global_audio_delete_list; s; s = s->next) n++;
    return n;
}

// Mixes by hand, as the audio thread does while output is on.
std::vector<short> mix_frames(size_t frames) {
    std::vector<short> out;
    for (size_t i = 0; i < frames; i++) {
        short l = 0;
        short r = 0;
        vask_audio_object::fetch_channel_data(&l, &r);
        out.push_back(l);
        out.push_back(r);
    }
    return out;
}

class sound_tags : public testing::Test {
protected:
    void SetUp() override {
        sound_home::get();
        world.mw->seams.sound = vask_sound_link();
        vask_audio_object::global_audio_enabled = 0;
        vask_audio_object::clear_queues();
    }
    void TearDown() override {
        if (vask_audio_object::global_audio_enabled) stop_audio();
        vask_audio_object::global_audio_enabled = 0;
        vask_audio_object::global_audio_starting = 0;
        vask_audio_object::clear_queues();
    }
    void tag(const std::string& data) {
        world.mw->process_tagged_data("sound", data.c_str(), static_cast<int>(data.size()));
    }

    mw_world world;
};

TEST_F(sound_tags, TagPlaysTheDecodedFileThroughTheAudioDevice) {
    sound_home& home = sound_home::get();
    home.install("stereo.ogg", "door.ogg");
    unlink(home.capture_file().c_str());

    ASSERT_EQ(1, start_audio());
    tag("door open");
    ASSERT_TRUE(all_sounds_decoded());
    // The null device can take the whole sound before the tag returns, and
    // the tag's own clearing of the queues may then have destroyed it: the
    // play list, which the playout leaves only when finished, is what to wait on.
    ASSERT_TRUE(wait_for([] { return play_list_length() == 0; })) << "the playout did not finish";
    stop_audio();

    int channels = 0;
    std::vector<short> expected = trim_leading_silence(as_mixed(decoded(home.fixture("stereo.ogg"), &channels), 2));
    ASSERT_EQ(2, channels);
    ASSERT_EQ(2u * 22050, expected.size() + 2) << "half a second of stereo, its first frame silenced by the fade";
    std::string raw = read_file(home.capture_file());
    std::vector<short> captured(raw.size() / 2);
    memcpy(captured.data(), raw.data(), captured.size() * 2);
    captured = trim_leading_silence(captured);
    ASSERT_GE(captured.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), captured.begin()))
        << "the captured samples differ from the decoded file";
    for (size_t i = expected.size(); i < captured.size(); i++) ASSERT_EQ(0, captured[i]) << "after the sound, " << i;
}

TEST_F(sound_tags, FourthSimultaneousPlayoutIsRefused) {
    sound_home::get().install("mono.ogg", "bell.ogg");
    vask_audio_object::global_audio_enabled = 1;
    log_capture log(3);
    // The tags that come while it is decoded count as playouts too.
    for (int i = 0; i < 4; i++) tag("bell");
    ASSERT_TRUE(all_sounds_decoded());
    EXPECT_EQ(3, play_list_length());
    EXPECT_NE(std::string::npos,
              log.text().find("vask_soundpack::parse_audio_tag() - too many simultaneous playouts of "
                              "'soundpack/bell.ogg'\n"));

    // Once they have finished and been destroyed, the next tag plays.
    mix_frames(44100 + 10);
    EXPECT_EQ(0, play_list_length());
    tag("bell");
    EXPECT_EQ(1, play_list_length());
    for (int i = 0; i < 3; i++) tag("bell");
    EXPECT_EQ(3, play_list_length());
    mix_frames(44100 + 10);
    tag("bell");
    EXPECT_EQ(1, play_list_length());
    EXPECT_EQ(0, delete_list_length());

    // With the system sound switch off the tag does nothing.
    world.settings.v_system_audio = 0;
    tag("bell");
    EXPECT_EQ(1, play_list_length());
}

TEST_F(sound_tags, CustomReplacementWinsOverThePackFile) {
    sound_home& home = sound_home::get();
    home.install("mono.ogg", "weather/storm.ogg");
    home.install("stereo.ogg", "custom/storm.ogg");
    vask_audio_object::global_audio_enabled = 1;
    log_capture log(3);
    tag("weather/storm");
    ASSERT_TRUE(all_sounds_decoded());
    EXPECT_NE(std::string::npos,
              log.text().find("vask_soundpack::play_decoded_sounds() - got custom sound "
                              "'soundpack/weather/storm.ogg'."));
    vask_sound_effect* effect = vask_soundpack::get_sound_data("weather/storm");
    ASSERT_NE(nullptr, effect);
    EXPECT_EQ(vask_sound_effect::loaded_from_custom, effect->load_state);
    EXPECT_NE(std::string::npos,
              log.text().find("vask_soundpack::get_sound_data() - got custom sound 'weather/storm'."));

    int channels = 0;
    std::vector<short> expected = as_mixed(decoded(home.fixture("stereo.ogg"), &channels), 2);
    EXPECT_EQ(expected, mix_frames(expected.size() / 2));
}

TEST_F(sound_tags, NamesAreCheckedAndMissingSoundsRetried) {
    sound_home& home = sound_home::get();
    vask_audio_object::global_audio_enabled = 1;
    {
        log_capture log(1);
        for (const char* data : {"../../etc/passwd", "/abs", "a\\b", "bad\x01name"}) tag(data);
        EXPECT_EQ(0, play_list_length());
        std::string text = log.text();
        EXPECT_NE(std::string::npos, text.find("refusing sound name '../../etc/passwd'."));
        EXPECT_NE(std::string::npos, text.find("refusing sound name 'bad\\x01name'."));
        EXPECT_NE(std::string::npos, text.find("vask_soundpack::parse_audio_tag - no sound available for 'a\\x5cb'"));
    }

    // A missing file is looked for again on every tag and plays once the
    // updater has put it in place.
    {
        log_capture log(1);
        tag("late");
        EXPECT_EQ(0, play_list_length());
        EXPECT_EQ("vask_soundpack::parse_audio_tag - no sound available for 'late'\n", log.text());
    }
    home.install("mono.ogg", "late.ogg");
    tag("late");
    ASSERT_TRUE(all_sounds_decoded());
    EXPECT_EQ(1, play_list_length());

    // A file of another rate is refused once and never decoded again.
    home.install("rate48000.ogg", "fast.ogg");
    log_capture rate(2);
    tag("fast");
    ASSERT_TRUE(all_sounds_decoded());
    tag("fast");
    ASSERT_TRUE(all_sounds_decoded());
    EXPECT_EQ(1, play_list_length());
    std::string text = rate.text();
    size_t first = text.find("had unusable sample rate 48000");
    EXPECT_NE(std::string::npos, first);
    EXPECT_EQ(std::string::npos, text.find("had unusable sample rate", first + 1));
}

TEST_F(sound_tags, CacheRecordsAreCapped) {
    sound_home& home = sound_home::get();
    home.install("mono.ogg", "kept.ogg");
    vask_audio_object::global_audio_enabled = 1;
    tag("kept");
    ASSERT_TRUE(all_sounds_decoded());
    ASSERT_EQ(1, play_list_length());

    // Names that hold no sound give way to newer ones; the loaded sound stays.
    log_capture log(0);
    for (int i = 0; i < vask_soundpack::max_effects + 50; i++) tag("nothing/here" + std::to_string(i));
    EXPECT_EQ(vask_soundpack::max_effects, vask_soundpack::Instance()->effect_count);
    vask_sound_effect* kept = vask_soundpack::find_or_create_sound_effect("soundpack/kept.ogg");
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(vask_sound_effect::loaded_from_pack, kept->load_state);
    tag("kept");
    EXPECT_EQ(2, play_list_length());
}

// A new sound is decoded away from the window: its tag returns before the
// sound is ready, and the sound plays as soon as it is.
TEST_F(sound_tags, NewSoundPlaysOnceDecodedWithoutHoldingTheTag) {
    sound_home::get().install("ten_seconds.ogg", "thunder.ogg");
    vask_audio_object::global_audio_enabled = 1;
    tag("thunder");
    vask_sound_effect* effect = vask_soundpack::find_or_create_sound_effect("soundpack/thunder.ogg");
    ASSERT_NE(nullptr, effect);
    EXPECT_EQ(vask_sound_effect::decoding, effect->load_state);
    EXPECT_EQ(0, play_list_length()) << "the tag waited for the decode";

    ASSERT_TRUE(all_sounds_decoded());
    EXPECT_EQ(vask_sound_effect::loaded_from_pack, effect->load_state);
    EXPECT_EQ(1764000, effect->pcm_length);
    EXPECT_EQ(1, play_list_length());
}

// Sound output stopped while a sound is decoded: the play it waited for is
// dropped, not begun once output is back; the next tag plays it.
TEST_F(sound_tags, StoppedOutputDropsThePlayThatWaitsForADecode) {
    sound_home::get().install("mono.ogg", "gong.ogg");
    vask_audio_object::global_audio_enabled = 1;
    tag("gong");
    stop_audio();
    vask_audio_object::global_audio_enabled = 1;
    ASSERT_TRUE(all_sounds_decoded());
    EXPECT_EQ(0, play_list_length());
    tag("gong");
    EXPECT_EQ(1, play_list_length());
}

}  // namespace
