// The real program of the test build on an X server of its own that goes
// away while a character plays (ended as at a log-out, or killed as in a
// crash): what the session changed is saved, and standard error says why
// the program ended.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "support/game_stream_text.h"
#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;

struct display_end {
    int number;
    const char* name;
};

void PrintTo(const display_end& e, std::ostream* out) { *out << e.name; }

class display_lost : public ::testing::TestWithParam<display_end> {
public:
    static std::string end_name(const ::testing::TestParamInfo<display_end>& info) { return info.param.name; }

protected:
    void SetUp() override {
        test_servers::ignore_sigpipe();
        ASSERT_TRUE(certs.ok);
    }
    test_servers::test_certificates certs;
};

TEST_P(display_lost, the_sessions_changes_are_saved_and_the_reason_said) {
    private_display display;
    ASSERT_TRUE(display.start("1280x1024x24")) << "Xvfb did not start";
    const std::string new_id = "0123456789abcdef0123456789abcdef";
    test_servers::scripted_game_server server(
        certs, {.cert = "server",
                // The new id is saved at once; the setting after it only
                // at the end of the session.
                .script = answer_hello(tagged("uuid", new_id) + tagged("login", "Tester") +
                                       tagged("config", "direction_buttons enable") + "Ready.\n"),
                .connections = 1,
                .lifetime_s = 300});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs, {}, {}, true);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.")) << client.text();

    display.stop(GetParam().number);
    EXPECT_EQ(client.exit_status(60000), 1);
    EXPECT_NE(client.errors().find("brindle: the connection to the display"), std::string::npos) << client.errors();
    const std::string folder = client.home + "/Library/Quellmoor/";
    const std::string system_file = read_file(folder + "quellmoor.cfg");
    EXPECT_NE(system_file.find("<uuid>" + new_id + "</uuid>"), std::string::npos) << system_file;
    EXPECT_NE(system_file.find("<curr_config>Tester</curr_config>"), std::string::npos) << system_file;
    const std::string character_file = read_file(folder + "char_configs/Tester.cfg");
    EXPECT_NE(character_file.find("<direction_button_enable>1</direction_button_enable>"), std::string::npos)
        << character_file;
}

const display_end display_ends[] = {{SIGTERM, "server_ended"}, {SIGKILL, "server_killed"}};

INSTANTIATE_TEST_SUITE_P(display_ends, display_lost, ::testing::ValuesIn(display_ends), display_lost::end_name);

}  // namespace
