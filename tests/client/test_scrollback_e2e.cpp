// The real program of the test build against a server that floods a line
// that never ends. The scrollback's bound is lowered for the run (the test
// build reads it from BRINDLE_TEST_SCROLLBACK), so that the flood goes far
// past it in seconds: the main view keeps only the newest text, cut into
// lines, and the program's memory stops growing with the flood.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;

const own_display test_display("scrollback tests", "1024x768x24");

// The program's resident memory in KiB, from /proc; -1 when unknown.
long resident_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The process that shows the window, as the window says (_NET_WM_PID).
pid_t window_process(const std::string& window) {
    std::string out;
    run({"xdotool", "getwindowpid", window}, &out);
    return static_cast<pid_t>(atol(out.c_str()));
}

constexpr long long kept_bytes = 1 << 20;
constexpr long long flood_bytes = 48LL << 20;

using scrollback_e2e = program_test;

TEST_F(scrollback_e2e, a_line_that_never_ends_keeps_the_main_view_within_its_bound) {
    // Two floods of one line without a line feed, each far past the bound.
    const std::string script = "[{\"send\": \"FLOOD ONE\\n\"}, {\"flood\": " + std::to_string(flood_bytes) +
                               "}, {\"send\": \"\\nFIRST DONE\\n\"}, {\"expect\": 2}, {\"flood\": " +
                               std::to_string(flood_bytes) + "}, {\"send\": \"\\nSECOND DONE\\n\"}]";
    test_servers::scripted_game_server server(certs, {.cert = "server", .script = script, .lifetime_s = 600});
    ASSERT_GT(server.port, 0);
    // Freed memory goes back at once rather than into the sanitizer's
    // quarantine, so that the resident size follows what the program keeps.
    brindle_session client(certs, {},
                           {{"BRINDLE_TEST_SCROLLBACK", "20000," + std::to_string(kept_bytes) + ",4096"},
                            {"ASAN_OPTIONS", "detect_leaks=0:quarantine_size_mb=1:thread_local_quarantine_size_kb=64"}});
    ASSERT_FALSE(client.window.empty()) << "no main window";
    ASSERT_TRUE(client.shows("Unable to connect to server.")) << client.text();

    const pid_t pid = window_process(client.window);
    ASSERT_GT(pid, 0);
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("FIRST DONE", 300s)) << client.text().size();
    const long after_first = resident_kib(pid);
    std::string view = client.text();
    // The oldest text went; what is kept is the newest, bounded.
    EXPECT_EQ(view.find("FLOOD ONE"), std::string::npos);
    EXPECT_LE(static_cast<long long>(view.size()), kept_bytes) << view.size();
    EXPECT_GT(view.size(), 100000u);

    // A second flood as long leaves the program no larger than the first did.
    client.type_line("more");
    ASSERT_TRUE(client.shows("SECOND DONE", 300s)) << client.text().size();
    const long after_second = resident_kib(pid);
    view = client.text();
    EXPECT_EQ(view.find("FIRST DONE"), std::string::npos);
    EXPECT_LE(static_cast<long long>(view.size()), kept_bytes);
    ASSERT_GT(after_first, 0);
    // The flood itself is 48 MB: without the bound the program grows by more
    // than that; with it, by a few megabytes of what the toolkit does.
    EXPECT_LT(after_second - after_first, 24 * 1024) << after_first << " KiB, then " << after_second << " KiB";
}

}  // namespace
