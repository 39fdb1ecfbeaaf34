/*
 * Tests the URL-opening calls vask_http_fork and start_desktop_url_opener against a fake xdg-open.
 * Each test points PATH at a temporary directory. install_opener writes a shell script there that
 * records its arguments to a file, can be held until a "go" file appears, and exits with a chosen
 * status. recorded_arguments polls for that record and parses it. The tests check four things:
 * each address reaches the opener as one argument, the call returns before the opener finishes, a
 * failed exit of the reaped child is logged, and a missing opener or refused input gives 0 with no
 * call.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/child_process.h"
#include "foundation/url_opener.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

// Polls every 10 ms for up to 1000 tries, about ten seconds in all; false means the file never
// appeared in that time.
bool wait_for_file(const std::string& path) {
    for (int i = 0; i < 1000; i++) {
        if (access(path.c_str(), F_OK) == 0) return true;
        usleep(10000);
    }
    return false;
}

// A directory that stands in for the search path, with a recording
// xdg-open: it writes its argument count and each argument followed by a
// NUL to "call", then exits with the status found in "status" (0 without
// one), after waiting for "go" when "hold" exists.
class FakeOpener : public ::testing::Test {
protected:
    // PATH is replaced by the temporary directory alone, so the code under test finds the fake
    // opener, or no opener at all when install_opener is not called; the old value is kept for
    // TearDown.
    void SetUp() override {
        // An empty path means no directory to install into, so the test stops here.
        ASSERT_FALSE(dir_.empty());
        const char* path = getenv("PATH");
        saved_path_ = path ? path : "";
        setenv("PATH", dir_.c_str(), 1);
    }

    void TearDown() override {
        setenv("PATH", saved_path_.c_str(), 1);
    }

    void install_opener() {
        std::ofstream script(dir_ + "/xdg-open");
        // The hold loop waits up to 400 times 25 ms for "go" and exits 99 if it never comes. The
        // record goes to call.tmp and is then renamed, so a poller never reads a half-written
        // file. Each argument ends in a NUL, so spaces, quotes and newlines inside an argument are
        // recorded as they are.
        script << "#!/bin/sh\n"
               << "d='" << dir_ << "'\n"
               << "if [ -e \"$d/hold\" ]; then\n"
               << "  i=0\n"
               << "  while [ ! -e \"$d/go\" ] && [ $i -lt 400 ]; do /bin/sleep 0.025; i=$((i+1)); done\n"
               << "  [ -e \"$d/go\" ] || exit 99\n"
               << "fi\n"
               << "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$d/call.tmp\"\n"
               << "/bin/mv \"$d/call.tmp\" \"$d/call\"\n"
               << "status=0\n"
               << "[ -e \"$d/status\" ] && read status < \"$d/status\"\n"
               << "exit $status\n";
        script.close();
        // Without the execute bits the script could not be run as a program.
        chmod((dir_ + "/xdg-open").c_str(), 0755);
    }

    void touch(const std::string& name, const std::string& text = "") {
        std::ofstream f(dir_ + "/" + name);
        f << text;
    }

    // The arguments of the one recorded call.
    std::vector<std::string> recorded_arguments() {
        std::vector<std::string> args;
        // When no call is recorded in time, the empty vector makes the caller's comparison fail.
        if (!wait_for_file(dir_ + "/call")) return args;
        std::string text = read_file(dir_ + "/call");
        size_t newline = text.find('\n');
        int count = std::stoi(text.substr(0, newline));
        size_t pos = newline + 1;
        for (int i = 0; i < count; i++) {
            size_t nul = text.find('\0', pos);
            args.push_back(text.substr(pos, nul - pos));
            pos = nul + 1;
        }
        // Removing the record lets the next call in the same test be awaited afresh; otherwise
        // wait_for_file would return at once on the old record.
        unlink((dir_ + "/call").c_str());
        return args;
    }

    temp_dir tmp_;
    // This initialiser relies on tmp_ being declared, and so constructed, before dir_.
    std::string dir_ = tmp_.path();
    std::string saved_path_;
};

}  // namespace

TEST_F(FakeOpener, AddressesReachTheOpenerAsExactlyOneArgument) {
    install_opener();
    struct Case {
        const char* url;
        const char* argument;
    };
    const Case cases[] = {
        {"http://example.com/a b\"c'd $(id) `id`;x", "http://example.com/a b\"c'd $(id) `id`;x"},
        {"https://example.org/?q=1&r=2", "https://example.org/?q=1&r=2"},
        {"ftp://files.example.org/pub", "ftp://files.example.org/pub"},
        {"HTTPS://EXAMPLE.ORG/", "HTTPS://EXAMPLE.ORG/"},
        {"www.example.com/page", "http://www.example.com/page"},
        {"example.com:8080/x", "http://example.com:8080/x"},
        {"--help", "http://--help"},
        {"file:///etc/passwd", "http://file:///etc/passwd"},
        {"javascript:alert(1)", "http://javascript:alert(1)"},
    };
    for (const Case& c : cases) {
        // A return of 1 means the child was started; each case waits for its own record, which
        // recorded_arguments removes before the next case.
        ASSERT_EQ(vask_http_fork(c.url), 1) << c.url;
        EXPECT_EQ(recorded_arguments(), std::vector<std::string>{c.argument}) << c.url;
    }
}

TEST_F(FakeOpener, ReturnsWithoutWaitingAndTheReaperLogsAFailedExit) {
    log_capture log;
    install_opener();
    // "hold" keeps the opener waiting until "go" exists, so getting 1 back before "go" is created
    // shows the call did not wait; "status" makes it exit with 3.
    touch("hold");
    touch("status", "3\n");
    ASSERT_EQ(vask_http_fork("http://example.com/slow"), 1);
    // The opener is still waiting for us: the call did not wait for it.
    touch("go");
    EXPECT_EQ(recorded_arguments(), std::vector<std::string>{"http://example.com/slow"});
    // The warning is written when the exited child is reaped, which happens after the call has
    // returned, so the test waits for it.
    EXPECT_TRUE(log.wait_for("Warning in vask_http_fork(), URL opener exited with status 3.\n")) << log.text();
    // Reaped: no child is left to wait for.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(FakeOpener, MissingOpenerIsReportedAndGivesZero) {
    log_capture log;
    // No opener is installed, so starting it fails with errno 2, ENOENT.
    EXPECT_EQ(vask_http_fork("http://example.com/"), 0);
    EXPECT_EQ(log.text(), "vask_http_fork() failed with errno 2.\n");
}

TEST_F(FakeOpener, EmptyAddressAndOptionLikeArgumentAreRefused) {
    install_opener();
    EXPECT_EQ(vask_http_fork(""), 0);
    EXPECT_EQ(vask_http_fork(nullptr), 0);
    EXPECT_EQ(start_desktop_url_opener("-x"), 0);
    EXPECT_EQ(start_desktop_url_opener(""), 0);
    // The pause gives a wrongly started opener time to write its record before the test checks
    // that none exists.
    usleep(100000);
    EXPECT_NE(access((dir_ + "/call").c_str(), F_OK), 0);
}
