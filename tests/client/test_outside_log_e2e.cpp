// The real program of the test build on a display of its own against the
// scripted TLS game server, which sends many character names that are not
// plain names (each with an escape sequence and a right-to-left override)
// and many sound tags that name no file: the debug log at the default level
// takes at most ten lines of each kind in the minute, escaped, where it used
// to take one line each, raw.

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/occurrences.h"
#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;

const own_display test_display("outside log tests", "1024x768x24");

using outside_log_e2e = program_test;

TEST_F(outside_log_e2e, hostile_names_and_missing_sounds_are_limited_and_escaped) {
    const int names = 60;
    const int sounds = 150;
    std::string stream;
    for (int i = 0; i < names; i++) stream += tagged("login", "Evil\x1b[31m\xe2\x80\xae" + std::to_string(i));
    for (int i = 0; i < sounds; i++) stream += tagged("sound", "missing/sound" + std::to_string(i));
    stream += "Ready.\n";
    test_servers::scripted_game_server server(certs, {.cert = "server", .script = answer_hello(stream)});
    ASSERT_GT(server.port, 0);

    // Sound output into a file, so that the program plays (and looks up) sounds.
    auto with_sound = [](const std::string& home) {
        const std::string command = std::string("sh '") + BRINDLE_FIXTURES_DIR + "/alsa_capture_home.sh' '" + home +
                                    "' '" + home + "/capture.raw'";
        ASSERT_EQ(0, system(command.c_str()));
    };
    brindle_session client(certs, with_sound, {{"JACK_NO_START_SERVER", "1"}});
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.")) << client.text();

    const std::string log = read_file(client.debug_log);
    EXPECT_EQ(occurrences(log, "is not a plain character name"), 10) << log.substr(0, 4000);
    EXPECT_EQ(occurrences(log, "no sound available for"), 10) << log.substr(0, 4000);
    EXPECT_NE(log.find("'Evil\\x1b[31m\\xe2\\x80\\xae0'"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_EQ(log.find('\xe2'), std::string::npos);
    EXPECT_LT(log.size(), 16000u) << log.substr(0, 4000);
}

}  // namespace
