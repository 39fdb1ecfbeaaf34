#include "foundation/debug_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/buffer.h"
#include "support/temp_dir.h"

namespace {

class debug_log : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        if (vask_client_is_debug_logfile_open()) vask_client_debug_logfile_close();
        vask_client_set_debug_logfile_name(nullptr);
        vask_client_debug_log_level = 1;
    }
    void use_file(const std::string& name = "log.txt") {
        vask_client_set_debug_logfile_name(dir.file(name).c_str());
    }
    std::string log(const std::string& name = "log.txt") { return read_file(dir.file(name)); }
    temp_dir dir;
};

TEST_F(debug_log, NotifyLevelsAndKinds) {
    struct row {
        int kind;
        int level;
        bool written;
    };
    const row rows[] = {
        {256, 2, false}, {256, 3, true}, {2, 1, true},   {2, 0, false},
        {0, 3, false},   {1, 1, true},   {257, 2, false}, {257, 3, true},
    };
    use_file();
    ASSERT_EQ(0, vask_client_try_debug_logfile_open());
    std::string expected;
    int i = 0;
    for (const row& r : rows) {
        vask_client_debug_log_level = r.level;
        std::string text = "line " + std::to_string(i++);
        library_code_notify(text.c_str(), r.kind, 1);
        if (r.written) expected += text + "\n";
    }
    EXPECT_EQ(expected, log());
}

TEST_F(debug_log, SwitchAndExcludeMask) {
    use_file();
    disable_library_code_notify();
    library_code_notify("silenced", 2, 1);
    enable_library_code_notify();
    set_library_code_notify_exclude_mask(2);
    library_code_notify("excluded", 2, 1);
    library_code_notify("kept", 3, 1);
    set_library_code_notify_exclude_mask(0);
    EXPECT_EQ("kept\n", log());
}

TEST_F(debug_log, FirstLineAtLevelThreeNamesTheFile) {
    vask_client_set_autoopen_debug_logfile_name("ignored-here.txt");
    use_file();  // an explicit name replaces the auto-open name
    EXPECT_EQ(nullptr, vask_client_get_debug_logfile_autoopen_name());
    vask_client_debug_log_level = 3;
    vask_client_debug_log_function("hello %d\n", 5);
    EXPECT_EQ("vask_client_try_open_debug_logfile() opened logfile '" + dir.file("log.txt") + "'\nhello 5\n",
              log());
    struct stat st;
    ASSERT_EQ(0, stat(dir.file("log.txt").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(debug_log, WithoutANameLogsToStandardOutput) {
    std::string out = dir.file("stdout.txt");
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    vask_client_debug_log_level = 3;
    vask_client_debug_log_function("to stdout\n");
    EXPECT_EQ(nullptr, vask_client_get_debug_logfile_name());
    vask_client_debug_logfile_close();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ("vask_client_try_open_debug_logfile() - using STDOUT.\nto stdout\n", read_file(out));
}

TEST_F(debug_log, OpenFailureIsNotRetriedUntilANameIsSet) {
    vask_client_set_debug_logfile_name(dir.file("missing/dir/log.txt").c_str());
    vask_client_debug_log_function("lost\n");
    EXPECT_EQ(1, vask_client_get_debug_logfile_open_failed());
    EXPECT_FALSE(vask_client_is_debug_logfile_open());
    mkdir(dir.file("missing").c_str(), 0700);
    mkdir(dir.file("missing/dir").c_str(), 0700);
    vask_client_debug_log_level = 3;
    vask_client_debug_log_function("still lost\n");
    EXPECT_EQ(1, vask_client_try_debug_logfile_open());
    EXPECT_EQ("", log("missing/dir/log.txt"));

    vask_client_set_debug_logfile_name(dir.file("missing/dir/log.txt").c_str());
    vask_client_debug_log_level = 1;
    vask_client_debug_log_function("found\n");
    EXPECT_EQ("found\n", log("missing/dir/log.txt"));
}

TEST_F(debug_log, NamesCannotChangeWhileOpen) {
    use_file();
    vask_client_debug_log_function("one\n");
    vask_client_set_debug_logfile_name(dir.file("other.txt").c_str());
    vask_client_set_autoopen_debug_logfile_name("other.txt");
    vask_client_debug_log_function("two\n");
    EXPECT_EQ(dir.file("log.txt"), vask_client_get_debug_logfile_name());
    EXPECT_EQ(
        "one\n"
        "Error in vask_client_set_debug_logfile_name(), logfile already open.\n"
        "Error in vask_client_set_autoopen_debug_logfile_name(), logfile already open.\n"
        "two\n",
        log());
}

TEST_F(debug_log, AutoOpenNameLivesUnderTmp) {
    std::string name = "brindle-autoopen-" + std::to_string(getpid()) + ".txt";
    vask_client_set_autoopen_debug_logfile_name(name.c_str());
    vask_client_debug_log_function("auto\n");
    EXPECT_EQ("/tmp/" + name, vask_client_get_debug_logfile_name());
    EXPECT_EQ("auto\n", read_file("/tmp/" + name));
    vask_client_debug_logfile_close();
    unlink(("/tmp/" + name).c_str());
}

TEST_F(debug_log, AppendsAcrossOpens) {
    use_file();
    vask_client_debug_log_function("first\n");
    vask_client_debug_logfile_close();
    use_file();
    vask_client_debug_log_function("second\n");
    EXPECT_EQ("first\nsecond\n", log());
}

// A refused log is named on standard error once, with the reason, however
// many lines then find no log; nothing reaches what stands at the name.
TEST_F(debug_log, PlantedSymlinkAndForeignFilesAreRefusedInOneLine) {
    std::string target = dir.file("target.txt");
    { std::ofstream(target) << ""; }
    ASSERT_EQ(0, symlink(target.c_str(), dir.file("link.txt").c_str()));
    // A fifo without a reader would block a plain open; ours fails fast.
    ASSERT_EQ(0, mkfifo(dir.file("fifo").c_str(), 0600));
    std::string foreign = dir.file("foreign.txt");
    { std::ofstream(foreign) << ""; }
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(0, chown(foreign.c_str(), 65534, 65534));
    }
    struct {
        const char* name;
        const char* why;
    } cases[] = {{"link.txt", "it is a symbolic link"},
                 {"fifo", "it is not a plain file"},
                 {"no/such/log.txt", "No such file or directory"},
                 {"foreign.txt", "it belongs to another user"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!strcmp(c.name, "foreign.txt") && !root) {
            std::printf("skipped the case of another user's file: changing a file's owner needs root\n");
            continue;
        }
        use_file(c.name);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 3; i++) vask_client_debug_log_function("line %d\n", i);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(1, vask_client_get_debug_logfile_open_failed());
        EXPECT_EQ("brindle: the debug log " + dir.file(c.name) + " cannot be used (" + c.why +
                      "); this run keeps no log\n",
                  said);
    }
    EXPECT_EQ("", read_file(target));
    EXPECT_EQ("", read_file(foreign));
}

TEST(decimal_integer, Formats) {
    const std::pair<int, const char*> rows[] = {
        {0, "0"}, {7, "7"}, {-7, "-7"}, {1234567, "1234567"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"},
    };
    for (auto& [n, text] : rows) {
        char out[16];
        signal_safe_print_decimal_integer(out, n);
        EXPECT_STREQ(text, out);
    }
    char out[16] = "xx";
    EXPECT_EQ(5, recursive_print_decimal_integer(out, 2, -123));
    EXPECT_STREQ("xx123", out);
}

TEST_F(debug_log, FailingWritesReportOnceUntilAWriteSucceeds) {
    use_file();
    vask_signal_safe_logfile lf;
    ASSERT_EQ(1, lf.open(dir.file("own.txt").c_str()));
    int readonly = open(dir.file("own.txt").c_str(), O_RDONLY);
    int writable = dup(lf.fd);
    dup2(readonly, lf.fd);
    EXPECT_EQ(0, lf.write("a"));
    EXPECT_EQ(0, lf.write("b"));
    EXPECT_EQ(1, lf.failure_reported.load());
    dup2(writable, lf.fd);
    EXPECT_EQ(1, lf.write("c"));
    EXPECT_EQ(1, lf.write_integer(-42));
    EXPECT_EQ(0, lf.failure_reported.load());
    dup2(readonly, lf.fd);
    EXPECT_EQ(0, lf.write("d"));
    EXPECT_EQ(0, lf.depth.load());
    close(readonly);
    close(writable);
    EXPECT_EQ("c-42", read_file(dir.file("own.txt")));
    EXPECT_EQ(
        "Error in vask_signal_safe_logfile::write(), write failed.\n"
        "Error in vask_signal_safe_logfile::write(), write failed.\n",
        log());
}

TEST_F(debug_log, FailingLogDoesNotCascadeIntoItself) {
    use_file();
    vask_signal_safe_logfile* lf = vask_client_get_debug_logfile_pointer();
    ASSERT_GE(lf->fd.load(), 0);
    int readonly = open(dir.file("log.txt").c_str(), O_RDONLY);
    int writable = dup(lf->fd);
    dup2(readonly, lf->fd);
    for (int i = 0; i < 3; i++) vask_client_debug_log_function("lost %d\n", i);
    EXPECT_EQ(0, lf->depth.load());
    EXPECT_EQ(1, lf->failure_reported.load());
    dup2(writable, lf->fd);
    vask_client_debug_log_function("back\n");
    EXPECT_EQ(0, lf->failure_reported.load());
    close(readonly);
    close(writable);
    EXPECT_EQ("back\n", log());
}

TEST_F(debug_log, RecursionLimiter) {
    use_file();
    vask_signal_safe_logfile lf;
    ASSERT_EQ(1, lf.open(dir.file("own.txt").c_str()));
    lf.depth = 25;
    EXPECT_EQ(0, lf.write("x"));
    EXPECT_EQ(25, lf.depth.load());
    lf.depth = 26;
    EXPECT_EQ(0, lf.write("y"));
    lf.depth = 0;
    EXPECT_EQ("", read_file(dir.file("own.txt")));
    EXPECT_EQ("Error in vask_signal_safe_logfile::write(), recursion limiter triggered.\n", log());
}

TEST_F(debug_log, CloseWithoutLogIsReported) {
    vask_client_debug_logfile_close();  // nothing open: reported into the log that opens for it
    use_file();
    vask_client_debug_logfile_close();
    EXPECT_FALSE(vask_client_is_debug_logfile_open());
}

TEST_F(debug_log, EightThreadsWriteOnlyWholeLines) {
    use_file();
    constexpr int threads = 8, lines = 2000;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++)
        pool.emplace_back([t] {
            for (int i = 0; i < lines; i++)
                vask_client_debug_log_function("thread %d line %d %s\n", t, i, "................................");
        });
    for (auto& th : pool) th.join();
    std::istringstream in(log());
    std::vector<int> next(threads, 0);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        int t = -1, i = -1, end = 0;
        char dots[40] = "";
        ASSERT_EQ(3, sscanf(line.c_str(), "thread %d line %d %39s%n", &t, &i, dots, &end)) << line;
        ASSERT_EQ(line.size(), static_cast<size_t>(end)) << line;
        ASSERT_TRUE(t >= 0 && t < threads) << line;
        EXPECT_EQ(std::string(32, '.'), dots);
        EXPECT_EQ(next[t]++, i);
        count++;
    }
    EXPECT_EQ(threads * lines, count);
}

// Writers keep logging while the log is closed and reopened: a descriptor
// number freed by close and handed to another file would leak log lines into it.
TEST_F(debug_log, ReopeningWhileThreadsWriteNeverWritesIntoOtherFiles) {
    use_file();
    vask_client_debug_log_function("start\n");
    std::atomic<bool> stop{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; t++)
        pool.emplace_back([&stop] {
            while (!stop) vask_client_debug_log_function("writer line\n");
        });
    std::vector<int> victims;
    for (int round = 0; round < 200; round++) {
        vask_client_debug_logfile_close();
        int v = open(dir.file("victim" + std::to_string(round)).c_str(), O_WRONLY | O_CREAT, 0600);
        victims.push_back(v);
        use_file(round % 2 ? "log.txt" : "log2.txt");
        vask_client_debug_log_function("reopened\n");
    }
    stop = true;
    for (auto& th : pool) th.join();
    for (int v : victims) close(v);
    for (int round = 0; round < 200; round++)
        EXPECT_EQ("", read_file(dir.file("victim" + std::to_string(round)))) << round;
}

// A name or header from outside holding an escape sequence, a C1 control or
// a right-to-left override reaches the log as \xNN, so that a terminal that
// shows the log (cat, tail -f) acts on none of them.
TEST_F(debug_log, OutsideTextIsEscapedInEveryForm) {
    const char* hostile = "a\x1b[31mred\xe2\x80\xae\xc2\x9b\\b\x7f\n";
    Buffer visible;
    debug_log_visible(visible, hostile);
    EXPECT_STREQ("a\\x1b[31mred\\xe2\\x80\\xae\\xc2\\x9b\\x5cb\\x7f\\x0a", visible.text());
    Buffer excerpt;
    debug_log_excerpt(excerpt, hostile);
    EXPECT_STREQ("a\\x1b[31mred\\xe2\\x80\\xae\\xc2\\x9b\\b\\x7f\\x0a", excerpt.text());
    Buffer cut;
    debug_log_visible(cut, std::string(300, 'z').c_str());
    EXPECT_EQ(std::string(200, 'z') + "... (300 characters)", cut.text());

    use_file();
    debug_log_outside(outside_character_name, "name '%s' refused\n", "x\x1b]0;owned\x07\xe2\x81\xa6y\x7f");
    library_code_notify_outside("Connection: \x1b[2J\x9b", notify_questionable, 3, outside_http_header);
    EXPECT_EQ("name 'x\\x1b]0;owned\\x07\\xe2\\x81\\xa6y\\x7f' refused\nConnection: \\x1b[2J\\x9b\n", log());
}

TEST_F(debug_log, OutsideLinesAreLimitedPerKind) {
    use_file();
    for (int i = 0; i < 40; i++) debug_log_outside(outside_sound_tag, "no sound %d\n", i);
    for (int i = 0; i < 3; i++) debug_log_outside(outside_http_header, "header %d\n", i);
    // The sink's own level test comes first: a verbose line is not counted.
    for (int i = 0; i < 20; i++) library_code_notify_outside("verbose", notify_verbose, 3, outside_http_header);
    vask_client_debug_log_function("own line\n");
    std::string expected;
    for (int i = 0; i < debug_log_outside_per_minute; i++) expected += "no sound " + std::to_string(i) + "\n";
    expected += "header 0\nheader 1\nheader 2\nown line\n";
    EXPECT_EQ(expected, log());

    // Closing the log says how many were left out in the minute under way.
    vask_client_debug_logfile_close();
    EXPECT_EQ(expected + "(30 more lines like these about sound tags from outside were left out of the log.)\n", log());

    // A new log counts afresh, also for a kind with none left out yet.
    use_file("next.txt");
    std::string next;
    for (int i = 0; i < debug_log_outside_per_minute; i++) {
        debug_log_outside(outside_http_header, "header again %d\n", i);
        next += "header again " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(next, log("next.txt"));
}

// The end of the program closes the log with the counts of lines left out,
// and a line that a thread still running logs after it opens no log again
// (none reaches standard output). In a child, as the end is for good.
TEST_F(debug_log, TheEndOfTheProgramSaysWhatWasLeftOutAndOpensNoLogAgain) {
    use_file();
    const std::string out = dir.file("stdout.txt");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(2);
        for (int i = 0; i < debug_log_outside_per_minute + 5; i++) debug_log_outside(outside_sound_tag, "tag %d\n", i);
        vask_client_debug_logfile_end();
        vask_client_debug_log_function("too late\n");
        _exit(vask_client_is_debug_logfile_open() ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    const std::string text = log();
    EXPECT_NE(std::string::npos, text.find("tag 9\n(5 more lines like these about sound tags from outside were left "
                                           "out of the log.)\n"))
        << text;
    EXPECT_EQ(std::string::npos, text.find("too late")) << text;
    EXPECT_EQ("", read_file(out));
}

const std::string bound_line =
    "The debug log has reached 64 MiB, its bound at debug level 1; later lines of this run are left out.\n";

// Writes lines of 10,000 bytes at the default level until well past the
// bound, then one at a level the player chose.
void write_past_the_bound() {
    const std::string line(10000, 'x');
    for (long long written = 0; written < debug_log_file_limit + (4 << 20); written += line.size() + 1)
        vask_client_debug_log_function("%s\n", line.c_str());
    vask_client_debug_log_level = 2;
    vask_client_debug_log_function("chosen by the player\n");
    vask_client_debug_log_level = 1;
}

// At the default level the log ends within 64 MiB, the last line saying so;
// a higher level, chosen by the player, writes on. Whatever this process
// logged before, into other files, does not count.
TEST_F(debug_log, ARunAtTheDefaultLevelStopsAtItsBound) {
    use_file("before.txt");
    for (int i = 0; i < 300; i++) vask_client_debug_log_function("%s\n", std::string(10000, 'b').c_str());
    vask_client_debug_logfile_close();
    use_file();
    write_past_the_bound();
    const std::string text = log();
    const std::string last = bound_line + "chosen by the player\n";
    EXPECT_LE(text.size(), static_cast<size_t>(debug_log_file_limit) + 100);
    EXPECT_GT(text.size(), static_cast<size_t>(debug_log_file_limit) - 20000);
    ASSERT_GT(text.size(), last.size());
    EXPECT_EQ(last, text.substr(text.size() - last.size()));
    EXPECT_EQ(std::string::npos, text.find(bound_line, text.find(bound_line) + 1));
}

// A log left a little under its bound by earlier runs takes only what fits,
// and one that a run filled is set aside at the next open: across starts
// neither the log nor its .old passes the bound. Sizes are made with
// ftruncate, costing no disk.
TEST_F(debug_log, ALogStaysWithinItsBoundAcrossStarts) {
    const std::string path = dir.file("log.txt");
    const std::string old = path + ".old";
    {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(0, ftruncate(fd, debug_log_file_limit - debug_log_set_aside_room - 4096));
        close(fd);
    }
    use_file();
    write_past_the_bound();
    vask_client_debug_logfile_close();
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_LE(st.st_size, debug_log_file_limit);
    EXPECT_NE(0, access(old.c_str(), F_OK)) << "set aside while it had room";

    use_file();
    vask_client_debug_log_function("next start\n");
    vask_client_debug_logfile_close();
    struct stat at_old;
    ASSERT_EQ(0, stat(old.c_str(), &at_old));
    EXPECT_EQ(st.st_size, at_old.st_size);
    EXPECT_EQ("The debug log had grown to its bound of 64 MiB: it was renamed to " + old +
                  " and this one begun.\nnext start\n",
              log());
}

// A log found at or near its bound when it is opened is renamed to
// <name>.old, replacing an older one, and a new one begun with a line saying
// so; one with room left is appended to. Sizes are made with ftruncate,
// costing no disk.
TEST_F(debug_log, AFullLogIsSetAsideWhenOpened) {
    struct row {
        const char* what;
        long long size;
        bool old_there;
        bool set_aside;
    };
    const row rows[] = {
        {"with room left", debug_log_file_limit - debug_log_set_aside_room - 1, false, false},
        {"near the bound", debug_log_file_limit - debug_log_set_aside_room, false, true},
        {"at it", debug_log_file_limit, false, true},
        {"over it", debug_log_file_limit + 1, false, true},
        {"over it, with an older .old", debug_log_file_limit + 4096, true, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string path = dir.file("log.txt");
        const std::string old = path + ".old";
        unlink(path.c_str());
        unlink(old.c_str());
        {
            int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(0, ftruncate(fd, r.size));
            close(fd);
        }
        if (r.old_there) std::ofstream(old) << "older";
        use_file();
        vask_client_debug_log_function("first line\n");
        vask_client_debug_logfile_close();
        struct stat st;
        if (r.set_aside) {
            ASSERT_EQ(0, stat(old.c_str(), &st));
            EXPECT_EQ(r.size, st.st_size);
            EXPECT_EQ("The debug log had grown to its bound of 64 MiB: it was renamed to " + old +
                          " and this one begun.\nfirst line\n",
                      log());
        } else {
            ASSERT_EQ(0, stat(path.c_str(), &st));
            EXPECT_EQ(r.size + 11, st.st_size);
            EXPECT_NE(0, access(old.c_str(), F_OK));
        }
    }
}

// While the log's first open waits for another client that is setting the
// same full log aside (here the test, holding its lock), the program's other
// threads go on logging without waiting, into the log in use; the wait is
// bounded, and nothing logged meanwhile is lost.
TEST_F(debug_log, ThreadsThatLogDoNotWaitForAFullLogsSetAside) {
    const std::string path = dir.file("log.txt");
    {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(0, ftruncate(fd, debug_log_file_limit + 1));
        close(fd);
    }
    const int other_client = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other_client, 0);
    ASSERT_EQ(0, flock(other_client, LOCK_EX));
    use_file();
    std::atomic<int> waiting{2};
    std::chrono::steady_clock::duration took[2];
    auto log_line = [&](int i) {
        waiting--;
        while (waiting > 0) std::this_thread::yield();
        const auto began = std::chrono::steady_clock::now();
        vask_client_debug_log_function("thread %d\n", i);
        took[i] = std::chrono::steady_clock::now() - began;
    };
    std::thread first(log_line, 0);
    std::thread second(log_line, 1);
    first.join();
    second.join();
    close(other_client);
    EXPECT_LT(std::min(took[0], took[1]), std::chrono::milliseconds(500)) << "a thread waited with the opener";
    EXPECT_LT(std::max(took[0], took[1]), std::chrono::seconds(5));
    // The lines follow the full log's bytes.
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        in.seekg(debug_log_file_limit + 1);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (int i = 0; i < 2; i++)
        EXPECT_NE(std::string::npos, text.find("thread " + std::to_string(i) + "\n")) << "thread " << i;
}

// Where the .old name cannot be taken (a folder, a link or another user's
// file stands there), the log is emptied instead, so that it stays bounded
// all the same, and what stands at .old is left as it is.
TEST_F(debug_log, AFullLogThatCannotBeRenamedIsEmptied) {
    const std::string path = dir.file("log.txt");
    const std::string old = path + ".old";
    const std::string target = dir.file("elsewhere.txt");
    struct row {
        const char* what;
        bool needs_root;
        void (*make)(const std::string& old, const std::string& target);
        const char* why;
    };
    const row rows[] = {
        {"a folder", false,
         [](const std::string& o, const std::string&) {
             mkdir(o.c_str(), 0700);
             std::ofstream(o + "/keep") << "kept";
         },
         "it is not a plain file"},
        {"a link", false,
         [](const std::string& o, const std::string& t) {
             std::ofstream(t) << "kept";
             symlink(t.c_str(), o.c_str());
         },
         "it is a symbolic link"},
        {"another user's file", true,
         [](const std::string& o, const std::string&) {
             std::ofstream(o) << "kept";
             if (chown(o.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown";
         },
         "it belongs to another user"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.needs_root && geteuid() != 0) continue;
        reset();
        std::filesystem::remove_all(old);
        std::filesystem::remove_all(target);
        r.make(old, target);
        struct stat before;
        ASSERT_EQ(0, lstat(old.c_str(), &before));
        {
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(0, ftruncate(fd, debug_log_file_limit + 1));
            close(fd);
        }
        use_file();
        vask_client_debug_log_function("first line\n");
        const std::string text = log();
        EXPECT_EQ("The debug log had grown to its bound of 64 MiB and could not be renamed to " + old + " (" + r.why +
                      "): it was emptied.\nfirst line\n",
                  text);
        struct stat after;
        ASSERT_EQ(0, lstat(old.c_str(), &after));
        ASSERT_EQ(before.st_ino, after.st_ino) << "replaced by the full log";
        EXPECT_EQ("kept", read_file(S_ISDIR(after.st_mode) ? old + "/keep" : old));
    }
}

// A full log at the path that is a link, or another user's file, is no log
// of the player's: it is refused as ever, neither renamed nor emptied.
TEST_F(debug_log, AFullLogThatIsNotThePlayersIsLeftAlone) {
    const std::string path = dir.file("log.txt");
    const std::string target = dir.file("full.txt");
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link" : "another user's file");
        if (!link && geteuid() != 0) continue;
        reset();
        std::filesystem::remove(path);
        std::filesystem::remove(target);
        const std::string full = link ? target : path;
        {
            int fd = open(full.c_str(), O_WRONLY | O_CREAT, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(0, ftruncate(fd, debug_log_file_limit + 1));
            close(fd);
        }
        ASSERT_EQ(0, link ? symlink(target.c_str(), path.c_str()) : chown(path.c_str(), 65534, 65534));
        use_file();
        testing::internal::CaptureStderr();
        vask_client_debug_log_function("first line\n");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, said.find("this run keeps no log")) << said;
        EXPECT_NE(0, access((path + ".old").c_str(), F_OK));
        struct stat st;
        ASSERT_EQ(0, stat(full.c_str(), &st));
        EXPECT_EQ(debug_log_file_limit + 1, st.st_size);
    }
}

// Clients started together on one full log: one sets it aside, the others
// find the new log at the name and write there. The full log is never
// replaced by a newer one, nor emptied, and no line is lost. Rounds of four
// children let their opens overlap.
TEST_F(debug_log, ClientsStartedTogetherSetAFullLogAsideOnce) {
    const std::string path = dir.file("log.txt");
    const std::string old = path + ".old";
    constexpr int clients = 4;
    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        unlink(old.c_str());
        {
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(0, ftruncate(fd, debug_log_file_limit + 1));
            close(fd);
        }
        use_file();
        int start[2];
        ASSERT_EQ(0, pipe(start));
        pid_t children[clients];
        for (int i = 0; i < clients; i++) {
            children[i] = fork();
            ASSERT_GE(children[i], 0);
            if (children[i] == 0) {
                close(start[1]);
                char c;
                while (read(start[0], &c, 1) < 0 && errno == EINTR) {
                }
                vask_client_debug_log_function("client %d\n", i);
                _exit(0);
            }
        }
        close(start[0]);
        close(start[1]);
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(child, waitpid(child, &status, 0));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // A client that waited past its bound for the lock writes into the
        // full log it opened: its line is at that log's end.
        struct stat st;
        ASSERT_EQ(0, stat(old.c_str(), &st));
        ASSERT_GE(st.st_size, debug_log_file_limit + 1) << "the full log was replaced or emptied";
        std::string tail;
        {
            std::ifstream in(old, std::ios::binary);
            in.seekg(debug_log_file_limit + 1);
            tail.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const std::string text = log();
        EXPECT_NE(std::string::npos, text.find("The debug log had grown to its bound of 64 MiB: it was renamed to " + old))
            << text;
        const size_t first = text.find("had grown");
        EXPECT_EQ(std::string::npos, text.find("had grown", first + 1)) << "set aside twice: " << text;
        for (int i = 0; i < clients; i++) {
            const std::string line = "client " + std::to_string(i) + "\n";
            EXPECT_EQ(1, (text.find(line) != std::string::npos) + (tail.find(line) != std::string::npos)) << i;
        }
    }
}

// The default log in /tmp is one name for every user: when another user's
// file stands there, this user's client logs beside it under a name with its
// user id, says which on standard error, and leaves the other file alone.
TEST_F(debug_log, AnotherUsersDefaultLogLeadsToOneOfThisUsersOwn) {
    if (geteuid() != 0) GTEST_SKIP() << "making another user's file needs root";
    const std::string base = "brindle-shared-" + std::to_string(getpid());
    const std::string theirs = "/tmp/" + base + ".txt";
    const std::string ours = "/tmp/" + base + "-" + std::to_string(geteuid()) + ".txt";
    unlink(ours.c_str());
    {
        int fd = open(theirs.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    ASSERT_EQ(0, chown(theirs.c_str(), 65534, 65534));
    vask_client_set_autoopen_debug_logfile_name((base + ".txt").c_str());
    testing::internal::CaptureStderr();
    vask_client_debug_log_function("mine\n");
    vask_client_debug_log_function("mine too\n");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ours, vask_client_get_debug_logfile_name() ? vask_client_get_debug_logfile_name() : "");
    vask_client_debug_logfile_close();
    EXPECT_EQ("brindle: the debug log " + theirs + " belongs to another user; this run logs to " + ours +
                  " instead\n",
              said);
    EXPECT_EQ("mine\nmine too\n", read_file(ours));
    EXPECT_EQ("", read_file(theirs));
    unlink(ours.c_str());
    unlink(theirs.c_str());
}

}  // namespace
