// The real program of the test build against a server that floods it with
// login tags, and then with login tags between client ids that change at
// every tag. A line typed during a burst reaches the server about as soon
// as a line typed just before it, while nothing came: the same character
// again applies nothing, a new id waits for its save, and the window's
// tick never holds the key presses behind it. Both lines are typed alike,
// so that the comparison needs no figure for the machine.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "support/game_stream_text.h"
#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;

const own_display test_display("login burst tests", "1280x1024x24");

using login_burst_e2e = program_test;

struct burst {
    const char* name;
    // Sent over and over.
    std::string unit;
    int repeat;
};

TEST_F(login_burst_e2e, lines_typed_during_bursts_of_logins_and_ids_are_not_held) {
    const burst bursts[] = {
        {"logins", tagged("login", "Tester"), 4000000},
        {"ids and logins",
         tagged("uuid", "burst0id") + tagged("login", "Tester") + tagged("uuid", "burst1id") +
             tagged("login", "Tester"),
         4000000},
    };
    const temp_dir cue_dir("cue");
    std::string script = "[{\"expect\": 1}, {\"send\": " + json_text(tagged("login", "Tester") + "Ready.\n") + "}";
    for (const burst& b : bursts) {
        const std::string name = b.name;
        // The server records each line as it comes, while it waits and
        // while it sends, and goes on with the burst until the line typed
        // during it is in (at most the repeat), so that the burst outlasts
        // the typing however fast the client reads it.
        script += ", {\"await_file\": " + json_text(cue_dir.file(name)) + ", \"reading\": true}, {\"send\": " +
                  json_text("Burst of " + name + " begins.\n") + "}, {\"send\": " + json_text(b.unit) +
                  ", \"repeat\": " + std::to_string(b.repeat) +
                  ", \"until_line\": " + json_text("typed during " + name) + "}, {\"send\": " +
                  json_text("Burst of " + name + " ends.\n") + "}";
    }
    script += "]";
    test_servers::scripted_game_server server(certs, {.cert = "server", .script = script, .lifetime_s = 900});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.", 120s)) << client.text();

    // From the start of the typing until the server has the line.
    auto typed_and_arrived = [&](const std::string& line) {
        const auto start = std::chrono::steady_clock::now();
        client.type_line(line);
        auto arrived = [&] {
            for (const std::string& l : server.lines())
                if (l == line) return true;
            return false;
        };
        EXPECT_TRUE(eventually(arrived, 300s)) << line << " never reached the server";
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    };

    for (const burst& b : bursts) {
        SCOPED_TRACE(b.name);
        const std::string name = b.name;
        const auto control = typed_and_arrived("typed before " + name);
        std::ofstream(cue_dir.file(name)) << "go\n";
        ASSERT_TRUE(client.shows("Burst of " + name + " begins.", 120s)) << client.text();
        const auto during = typed_and_arrived("typed during " + name);
        // The burst went on until this line was in: a window that held the
        // keys until the end of what it was reading would have waited for
        // the whole repeat.
        printf("%s: a line typed before took %lld ms, one typed during %lld ms\n", b.name,
               static_cast<long long>(control.count()), static_cast<long long>(during.count()));
        // The typing itself takes most of both; a window that holds the keys
        // while it reads took seconds and minutes longer.
        EXPECT_LT(during, control * 2 + 500ms);
        ASSERT_TRUE(client.shows("Burst of " + name + " ends.", 300s)) << client.text();
    }
    EXPECT_TRUE(eventually([&] { return client.title() == "Quellmoor - Player Tester"; })) << client.title();

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(60000), 0);
}

}  // namespace
