// The real program of the test build against a server that sends 4,000
// login tags in one burst: each login's settings, fonts and layout are
// applied once per tick at most, and the socket is read in slices, so the
// window goes on running and a line typed during the burst reaches the
// server.

#include <gtest/gtest.h>

#include <string>

#include "support/game_stream_text.h"
#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;

const own_display test_display("login burst tests", "1280x1024x24");

using login_burst_e2e = program_test;

TEST_F(login_burst_e2e, a_line_typed_during_a_burst_of_logins_reaches_the_server) {
    // The line is typed once the window shows the text in front of the
    // 4,000 logins, which come in the same send.
    auto logins = [](int n) {
        std::string out;
        for (int i = 0; i < n; i++) out += tagged("login", i % 2 ? "Tester" : "Other");
        return out;
    };
    const std::string burst =
        logins(200) + "Burst begins.\n" + logins(4000) + tagged("login", "Tester") + "Burst ends.\n";
    const std::string script = answer_hello(burst);
    test_servers::scripted_game_server server(certs, {.cert = "server", .script = script, .lifetime_s = 600});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Burst begins.", 120s)) << client.text();

    client.type_line("typed during the burst");
    // Generous for a loaded machine; a window held by the burst took minutes.
    auto typed_line_arrived = [&] {
        for (const std::string& line : server.lines())
            if (line == "typed during the burst") return true;
        return false;
    };
    EXPECT_TRUE(eventually(typed_line_arrived, 60s)) << client.text();
    ASSERT_TRUE(client.shows("Burst ends.", 120s)) << client.text();
    EXPECT_TRUE(eventually([&] { return client.title() == "Quellmoor - Player Tester"; })) << client.title();

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(60000), 0);
}

}  // namespace
