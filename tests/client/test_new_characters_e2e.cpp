// A server that names a new character at every login: the real program
// saves the settings of a bounded number of new characters in one session,
// keeps the others in memory only, and tells the player so once, in the
// main view and the debug log.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/occurrences.h"
#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;
namespace fs = std::filesystem;

const own_display test_display("new character tests", "1280x1024x24");

// The most new characters one session saves.
constexpr int new_characters_saved = 32;
constexpr int logins = 150;

class new_characters_e2e : public program_test {
protected:
    void TearDown() override { park_pointer(); }
};

TEST_F(new_characters_e2e, logins_with_new_names_make_a_bounded_number_of_files) {
    std::string session;
    for (int i = 0; i < logins; i++) session += tagged("login", "Hero" + std::to_string(i));
    test_servers::scripted_game_server server(
        certs, {.cert = "server", .script = answer_hello(session + "Ready.\n"), .lifetime_s = 240});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.", 120s)) << client.text();
    const std::string line = "settings of more than " + std::to_string(new_characters_saved) +
                             " new characters in one session are not saved: those of 'Hero" +
                             std::to_string(new_characters_saved) +
                             "' and of any later new character are kept in memory only";
    ASSERT_TRUE(client.shows(line)) << client.text();
    client.type_line("//quit");
    ASSERT_EQ(client.exit_status(60000), 0);

    EXPECT_EQ(occurrences(client.text(), line), 1) << client.text();
    EXPECT_EQ(occurrences(read_file(client.debug_log), line), 1);
    const std::string folder = client.home + "/Library/Quellmoor";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder + "/char_configs")) {
        files++;
        const std::string name = entry.path().filename().string();
        const int number = atoi(name.c_str() + 4);
        EXPECT_TRUE(name.rfind("Hero", 0) == 0 && number < new_characters_saved) << name;
    }
    EXPECT_EQ(files, new_characters_saved);
    // The character in use has no file: quellmoor.cfg does not name it for
    // the next start to look for.
    EXPECT_EQ(read_file(folder + "/quellmoor.cfg").find("<curr_config>"), std::string::npos)
        << read_file(folder + "/quellmoor.cfg");
}

}  // namespace
