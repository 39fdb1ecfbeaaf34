#include "foundation/debug_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

}  // namespace
