// The real program of the test build, with a keep-alive every second,
// against the scripted game server, which logs a character in and then
// stops reading and writing: two periods later the status bar shows how
// long the keep-alive has waited, in red, and the main view says it once;
// the server's answer clears it. A server that keeps sending a backlog is
// not silent, however long its answers wait behind it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/occurrences.h"
#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;

const own_display test_display("ping alarm tests", "1280x1024x24");

// The figure of the main view's line, or -1 before it shows.
int said_seconds(const std::string& text) {
    static const std::string said = "The server has not answered for ";
    const size_t at = text.find(said);
    return at == std::string::npos ? -1 : atoi(text.c_str() + at + said.size());
}

using ping_alarm_e2e = program_test;

TEST_F(ping_alarm_e2e, a_server_that_stops_answering_is_said_until_it_answers) {
    const temp_dir cue_dir("cue");
    const std::string cue = cue_dir.file("answer");
    // After the cue the server answers every keep-alive, and more often than
    // they come; an answer without a keep-alive waiting is ignored.
    std::string script = "[{\"expect\": 1}, {\"send\": " + json_text(tagged("login", "Tester") + "Ready.\n") +
                         "}, {\"await_file\": " + json_text(cue) + "}";
    const std::string answer = ", {\"send\": " + json_text(tagged("event", "zqpong")) + "}, {\"sleep\": 200}";
    for (int i = 0; i < 200; i++) script += answer;
    script += "]";
    test_servers::scripted_game_server server(certs, {.cert = "server", .script = script, .lifetime_s = 200});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs, {}, {{"BRINDLE_TEST_PING_MS", "1000"}});
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.")) << client.text();

    ASSERT_TRUE(client.shows("The server has not answered for ", 60s)) << client.text();
    const int first = said_seconds(client.text());
    EXPECT_GE(first, 2) << "said before two periods";
    EXPECT_TRUE(client.shows("The server has not answered for " + std::to_string(first) +
                             (first == 1 ? " second." : " seconds.")))
        << client.text();
    std::vector<std::string> ping;
    auto ping_in = [&](const char* unit, int red, int green) {
        ping = panel_row(client, "PING", "");
        const std::string text = ping.size() > 1 ? ping[1] : "";
        return text.size() > 2 && text.compare(text.size() - strlen(unit), strlen(unit), unit) == 0 &&
               field(ping, 2) == 1 && field(ping, 3) == red && field(ping, 4) == green && field(ping, 5) == 0;
    };
    // The wait in red, counting on.
    ASSERT_TRUE(eventually([&] { return ping_in(" s", 255, 0) && atoi(ping[1].c_str()) > first; }))
        << (ping.size() > 1 ? ping[1] : "no ping row");
    EXPECT_EQ(occurrences(client.text(), "The server has not answered"), 1) << client.text();

    std::ofstream(cue) << "answer\n";
    EXPECT_TRUE(eventually([&] { return ping_in(" ms", 0, 255); }))
        << (ping.size() > 1 ? ping[1] : "no ping row");
    EXPECT_EQ(occurrences(client.text(), "The server has not answered"), 1) << client.text();

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

// A long backlog from a server that is sending all the while: the answers
// to the keep-alives wait behind it, and the bytes that come meanwhile say
// that the server is there. Nothing is said of silence, neither during the
// backlog nor after it, when the answers come.
TEST_F(ping_alarm_e2e, a_long_backlog_is_no_silence) {
    // The character logs in (and the keep-alives begin) with the backlog's
    // first bytes, which the server has made ready before: it is never
    // silent in between. A login of the same character again costs nothing.
    std::string unit = tagged("login", "Tester");
    for (int i = 0; i < 20; i++) unit += tagged("sound", "missing/sound.ogg");
    unit += "A line of the backlog.\n";
    std::string script = "[{\"expect\": 1}, {\"send\": " + json_text(unit) + ", \"repeat\": 160000}, {\"send\": " +
                         json_text("Backlog ends.\n") + "}";
    for (int i = 0; i < 100; i++) script += ", {\"send\": " + json_text(tagged("event", "zqpong")) + "}, {\"sleep\": 50}";
    script += ", {\"send\": \"Answered.\\n\"}]";
    test_servers::scripted_game_server server(certs, {.cert = "server", .script = script, .lifetime_s = 600});
    ASSERT_GT(server.port, 0);
    // A period long enough that a busy machine's pauses in the sending
    // (the server, too, waits for its turn) are no silence, and far shorter
    // than the backlog.
    brindle_session client(certs, {}, {{"BRINDLE_TEST_PING_MS", "250"}});
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("A line of the backlog.")) << client.text();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.shows("Backlog ends.", 300s)) << client.text();
    const auto took = std::chrono::steady_clock::now() - started;
    // Two keep-alive periods unanswered were said before.
    EXPECT_GT(took, 1000ms) << "the backlog was read too fast to show anything";
    ASSERT_TRUE(client.shows("Answered.", 60s)) << client.text();
    EXPECT_EQ(occurrences(client.text(), "The server has not answered"), 0) << client.text();

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

}  // namespace
