// The client's own lines go around the server's stream: the real program of
// the test build gets a tag in two pieces from the scripted game server,
// and the player types "//version" while the second piece is still to come.
// Both halves make the one tag (a popup's button), and none of it shows as
// text.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;

const own_display test_display("split tag tests", "1280x1024x24");

using split_tag_e2e = program_test;

TEST_F(split_tag_e2e, a_tag_is_read_on_across_the_clients_own_line) {
    const temp_dir cue_dir("cue");
    const std::string cue = cue_dir.file("rest");
    const std::string tag = tagged("window_create", "notes\nNotes\n30 6\nnotes\n\n");
    const size_t cut = tag.find("30 6");
    const std::string script = "[{\"expect\": 1}, {\"send\": " +
                               json_text(tagged("login", "Tester") + "Before the tag.\n" + tag.substr(0, cut)) +
                               "}, {\"await_file\": " + json_text(cue) + "}, {\"send\": " +
                               json_text(tag.substr(cut) + "After the tag.\n") + "}]";
    test_servers::scripted_game_server server(certs, {.cert = "server", .script = script, .lifetime_s = 200});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Before the tag.")) << client.text();

    client.type_line("//version");
    ASSERT_TRUE(client.shows("Quellmoor Client Version: ")) << client.text();
    std::ofstream(cue) << "rest\n";
    ASSERT_TRUE(client.shows("After the tag.")) << client.text();
    EXPECT_EQ(client.text().find("30 6"), std::string::npos) << "the tag's second half shows as text:\n"
                                                             << client.text();
    EXPECT_TRUE(eventually([&] { return field(panel_row(client, "POPUP", "notes"), 3) == 1; }))
        << "the tag made no popup button";

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

}  // namespace
