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
#include <sys/stat.h>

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

// When a file last changed, to the nanosecond, and which file it is.
struct file_stamp {
    ino_t inode = 0;
    long long modified_ns = -1;
    bool operator==(const file_stamp&) const = default;
};

file_stamp stamp_of(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return {st.st_ino, static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

int occurrences(const std::string& text, const std::string& s) {
    int n = 0;
    for (size_t at = text.find(s); at != std::string::npos; at = text.find(s, at + 1)) n++;
    return n;
}

// The test build's view dump costs what the view gains: it is left alone
// while the view stays as it is, new text is added to it in place, and only
// a clear writes it anew.
TEST_F(scrollback_e2e, the_view_dump_follows_what_changes) {
    const std::string script =
        "[{\"expect\": 1}, {\"send\": \"first line\\n\"}, {\"expect\": 3}, {\"send\": \"second line\\n\"}, "
        "{\"expect\": 4}, {\"send\": \"third line\\n\"}]";
    test_servers::scripted_game_server server(certs, {.cert = "server", .script = script, .lifetime_s = 300});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    ASSERT_TRUE(client.shows("Unable to connect to server.")) << client.text();
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("first line")) << client.text();

    // The panel dump beside it is written every ten ticks: once it has been
    // written twice, the view dump has had its turn too.
    auto two_dump_turns = [&] {
        for (int turn = 0; turn < 2; turn++) {
            const file_stamp panels = stamp_of(client.view + ".panels");
            ASSERT_TRUE(eventually([&] { return !(stamp_of(client.view + ".panels") == panels); }));
        }
    };
    client.type_line("quiet");
    ASSERT_TRUE(eventually([&] { return server.lines().size() >= 2; }));
    two_dump_turns();
    const file_stamp quiet = stamp_of(client.view);
    const std::string quiet_text = client.text();
    two_dump_turns();
    EXPECT_EQ(stamp_of(client.view), quiet) << "the view dump was written again without a change";
    EXPECT_EQ(client.text(), quiet_text);

    // New text goes onto the end of the same file.
    client.type_line("go");
    ASSERT_TRUE(client.shows("second line")) << client.text();
    EXPECT_EQ(stamp_of(client.view).inode, quiet.inode);
    std::string text = client.text();
    EXPECT_EQ(text.substr(0, quiet_text.size()), quiet_text);
    EXPECT_EQ(occurrences(text, "first line"), 1) << text;
    EXPECT_EQ(occurrences(text, "second line"), 1) << text;

    // A clear empties the view: the dump is written anew without the old text.
    client.type_line("//clear");
    ASSERT_TRUE(eventually([&] { return client.text().find("first line") == std::string::npos; }))
        << client.text();
    client.type_line("more");
    ASSERT_TRUE(client.shows("third line")) << client.text();
    text = client.text();
    EXPECT_EQ(text.find("second line"), std::string::npos) << text;
    EXPECT_EQ(occurrences(text, "third line"), 1) << text;
}

// A drop of the oldest lines takes only what left the view out of the dump,
// in place: the file stays the same file, and holds the lines the view kept,
// each whole.
TEST_F(scrollback_e2e, a_drop_takes_only_what_left_out_of_the_view_dump) {
    std::string flood;
    for (int i = 0; i < 100; i++) flood += "line " + std::to_string(i) + " of the flood\\n";
    const std::string script = "[{\"expect\": 1}, {\"send\": \"first line\\n\"}, {\"expect\": 2}, {\"send\": \"" +
                               flood + "\"}]";
    test_servers::scripted_game_server server(certs, {.cert = "server", .script = script, .lifetime_s = 300});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs, {}, {{"BRINDLE_TEST_SCROLLBACK", "40,1048576,1000"}});
    ASSERT_FALSE(client.window.empty()) << "no main window";
    ASSERT_TRUE(client.shows("Unable to connect to server.")) << client.text();
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("first line")) << client.text();
    const file_stamp before = stamp_of(client.view);
    client.type_line("go");
    ASSERT_TRUE(client.shows("line 99 of the flood")) << client.text();

    EXPECT_EQ(stamp_of(client.view).inode, before.inode);
    const std::string text = client.text();
    EXPECT_EQ(text.find("first line"), std::string::npos) << text;
    // The dump starts on a line the view kept, and the flood's lines kept
    // run whole and in order to the last (a line of the client's own may
    // stand between them).
    ASSERT_EQ(text.rfind("line ", 0), 0u) << text;
    int next = -1;
    for (const std::string& line : test_servers::split_lines(text)) {
        if (line.rfind("line ", 0) != 0) continue;
        const int n = atoi(line.c_str() + 5);
        if (next < 0) next = n;
        EXPECT_EQ(line, "line " + std::to_string(next) + " of the flood");
        next = n + 1;
    }
    EXPECT_EQ(next, 100) << text;
}

}  // namespace
