// Many new sounds at once: the real program of the test build, sound on
// through ALSA's file device over the null device, gets 300 "sound" tags
// for sounds it has not played yet, each a ten-second stereo file of the
// sound pack. The window goes on at once: a line typed right after reaches
// the server long before the sounds could all be decoded one after another,
// and the sounds are decoded meanwhile.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;
namespace fs = std::filesystem;

const own_display test_display("sound burst tests", "1280x1024x24");

constexpr int sounds = 300;

// Sound on, ALSA's default device the null device, and the sound pack
// holding the sounds burst/n0 .. burst/n299: copies of one Ogg file made
// here by sox and oggenc.
void sound_pack_of_new_sounds(const std::string& home) {
    character_settings_dir(home);
    ASSERT_TRUE(run({"sh", std::string(BRINDLE_FIXTURES_DIR) + "/alsa_capture_home.sh", home, "/dev/null"}));
    std::ofstream(home + "/Library/Quellmoor/quellmoor.cfg")
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list>\n"
           "<system_audio_enable>1</system_audio_enable>\n</system_config_list>\n";
    const std::string pack = home + "/Library/Quellmoor/soundpack/burst";
    fs::create_directories(pack);
    fs::permissions(home + "/Library/Quellmoor/soundpack", fs::perms::owner_all);
    fs::permissions(pack, fs::perms::owner_all);
    const std::string wav = home + "/tone.wav";
    const std::string ogg = home + "/tone.ogg";
    ASSERT_TRUE(run({"sox", "-r", "44100", "-c", "2", "-n", "-b", "16", wav, "synth", "441000s", "sine", "300",
                     "sine", "450", "gain", "-12"},
                    nullptr, 60000));
    ASSERT_TRUE(run({"oggenc", "-Q", "-o", ogg, wav}, nullptr, 60000));
    ASSERT_TRUE(fs::file_size(ogg) > 0);
    for (int i = 0; i < sounds; i++) fs::copy_file(ogg, pack + "/n" + std::to_string(i) + ".ogg");
    fs::remove(wav);
    fs::remove(ogg);
}

using sound_burst_e2e = program_test;

TEST_F(sound_burst_e2e, a_typed_line_goes_out_while_new_sounds_are_decoded) {
    const temp_dir cue_dir("cue");
    const std::string cue = cue_dir.file("burst");
    std::string burst;
    for (int i = 0; i < sounds; i++) burst += tagged("sound", "burst/n" + std::to_string(i));
    const std::string script = "[{\"expect\": 1}, {\"send\": " +
                               json_text(tagged("login", "Tester") + "Welcome, Tester.\n") +
                               "}, {\"await_file\": " + json_text(cue) + "}, {\"send\": " +
                               json_text(burst + "Sounds sent.\n") + "}]";
    test_servers::scripted_game_server server(certs, {.cert = "server", .script = script, .lifetime_s = 400});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs, sound_pack_of_new_sounds);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    // The cache says in the debug log what it loaded.
    client.type_line("//debuglevel 3");
    ASSERT_TRUE(client.shows("Debug level changed from")) << client.text();
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Welcome, Tester.", 60s)) << client.text();

    const auto sent = std::chrono::steady_clock::now();
    std::ofstream(cue) << "go\n";
    client.type_line("after the sounds");
    auto arrived = [&] {
        for (const std::string& line : server.lines())
            if (line == "after the sounds") return true;
        return false;
    };
    ASSERT_TRUE(eventually(arrived, 300s)) << "the typed line never reached the server";
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    // Decoding the sounds one after another on the window's thread takes
    // the test build a minute and more; the window alone, a moment.
    EXPECT_LT(waited.count(), 20000) << "the typed line waited " << waited.count() << " ms";
    printf("the typed line reached the server %lld ms after the burst was sent\n",
           static_cast<long long>(waited.count()));
    EXPECT_TRUE(client.shows("Sounds sent.")) << client.text();
    EXPECT_TRUE(eventually([&] { return read_file(client.debug_log).find("loaded sound 'soundpack/burst/") !=
                                        std::string::npos; },
                           120s))
        << "no sound of the burst was decoded";

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

}  // namespace
