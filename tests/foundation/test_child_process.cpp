/*
 * Tests the process helpers. vask_fork_exec makes a file executable for its owner and starts it in
 * a child that leads its own session, returning without waiting. vask_boot_exec replaces the
 * running program and returns only after logging a failure. Scripts written into a temporary
 * directory report what the child saw, and reap collects children so none are left behind. Failed
 * chmod or exec calls are logged with their errno, and vask_is_boot_file_bad rejects images under
 * 100 bytes or ones that cannot be opened.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/child_process.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

void write_file(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

// Polls every 10 ms for up to 1000 tries, about ten seconds, since the detached child runs on its
// own schedule.
bool wait_for_file(const std::string& path) {
    for (int i = 0; i < 1000; i++) {
        if (access(path.c_str(), F_OK) == 0) return true;
        usleep(10000);
    }
    return false;
}

// Reaps the given child (any child for -1) within ten seconds; its exit
// status, or -1.
int reap(pid_t pid) {
    for (int i = 0; i < 1000; i++) {
        int status = 0;
        // WNOHANG keeps each check from blocking. A child ended by a signal counts as -1, as does
        // a waitpid error such as having no child to wait for.
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r > 0) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0) return -1;
        usleep(10000);
    }
    return -1;
}

// Marks an atexit handler that runs in a process other than the test's own.
std::string exit_marker;
// Holds the test's pid so that the handler writes the marker only in a forked copy that runs exit
// handlers.
pid_t test_pid = 0;
void mark_foreign_exit() {
    if (getpid() != test_pid && !exit_marker.empty()) std::ofstream(exit_marker) << "ran";
}

class ChildProcess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
    std::string path(const char* name) const { return dir_.file(name); }

    temp_dir dir_;
};

}  // namespace

TEST_F(ChildProcess, ForkExecStartsADetachedChildWithItsArguments) {
    const std::string script = path("script");
    // The script writes its pid, its two arguments and its /proc stat line under a temporary name
    // and then moves the file, so out appears only once complete. Mode 0644 shows that
    // vask_fork_exec sets the mode itself.
    write_file(script,
               "#!/bin/sh\n"
               "{ echo \"$$\"; echo \"$1|$2\"; cat /proc/$$/stat; } > '" + path("out.tmp") + "'\n"
               "/bin/mv '" + path("out.tmp") + "' '" + path("out") + "'\n",
               0644);
    char arg0[] = "script";
    char arg1[] = "one two";
    char arg2[] = "three";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    ASSERT_EQ(vask_fork_exec(script.c_str(), argv), 1);

    struct stat st;
    ASSERT_EQ(stat(script.c_str(), &st), 0);
    // vask_fork_exec leaves the file at 0700, owner only.
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    ASSERT_TRUE(wait_for_file(path("out")));
    std::istringstream out(read_file(path("out")));
    std::string pid_line, args_line, stat_line;
    std::getline(out, pid_line);
    std::getline(out, args_line);
    std::getline(out, stat_line);
    EXPECT_EQ(args_line, "one two|three");
    // Field 6 of the stat line is the session: the child leads its own.
    std::istringstream fields(stat_line.substr(stat_line.rfind(')') + 2));
    // The stat line after the command name is read as state, ppid, pgrp and session. The name is
    // skipped at the last ')' because the name may itself contain one.
    std::string state, ppid, pgrp, session;
    fields >> state >> ppid >> pgrp >> session;
    EXPECT_EQ(session, pid_line);
    // Exec keeps the forked pid, so the script's $$ names the test's own child, and waitpid can
    // collect its exit status of 0.
    EXPECT_EQ(reap(std::stoi(pid_line)), 0);
}

TEST_F(ChildProcess, FailedExecReportsAndLeavesWithoutRunningOurExitHandlers) {
    log_capture log;
    test_pid = getpid();
    exit_marker = path("marker");
    static bool registered = false;
    // The handler is registered once per process even when the test is repeated, so it does not
    // pile up.
    if (!registered) registered = atexit(mark_foreign_exit) == 0;

    const std::string garbage = path("garbage");
    write_file(garbage, "this is not a program\n", 0644);
    char arg0[] = "garbage";
    char* argv[] = {arg0, nullptr};
    ASSERT_EQ(vask_fork_exec(garbage.c_str(), argv), 1);
    // The child whose exec failed exits with status 1. Error code 8 is ENOEXEC, which Linux gives
    // for a file in no format it can run.
    EXPECT_EQ(reap(-1), 1);
    EXPECT_EQ(log.text(), "Error in vask_fork_exec(), exec failed.  Return code -1, error code 8. Filename: " +
                              garbage + "\n");
    // The marker would exist if the child had run this process's atexit handlers on its way out.
    EXPECT_NE(access(exit_marker.c_str(), F_OK), 0) << "the child ran the parent's atexit handlers";
    // Cleared so that no later forked process writes the marker.
    exit_marker.clear();
}

TEST_F(ChildProcess, ChmodFailureIsReported) {
    log_capture log;
    const std::string missing = path("missing");
    char* argv[] = {nullptr};
    // chmod on a missing file fails with errno 2 (ENOENT). vask_fork_exec returns 0, and
    // vask_boot_exec returns after the same kind of report.
    EXPECT_EQ(vask_fork_exec(missing.c_str(), argv), 0);
    vask_boot_exec(missing.c_str(), argv);
    EXPECT_EQ(log.text(), "Error in vask_fork_exec(), chmod failed.  Return code -1, error code 2. Filename: " +
                              missing + "\n" +
                              "Error in vask_boot_exec(), chmod failed.  Return code -1, error code 2. Filename: " +
                              missing + "\n");
}

TEST_F(ChildProcess, BootExecReplacesTheProgramOrReturnsAfterAReport) {
    const std::string script = path("script");
    write_file(script, "#!/bin/sh\nexit $1\n", 0644);
    // Runs in a death-test child: a successful exec replaces it, so the script's exit 7 is what is
    // seen, and exit(50) runs only if the exec returned.
    auto boot = [&] {
        char arg0[] = "script";
        char arg1[] = "7";
        char* argv[] = {arg0, arg1, nullptr};
        vask_boot_exec(script.c_str(), argv);
        exit(50);
    };
    EXPECT_EXIT(boot(), ::testing::ExitedWithCode(7), "");

    log_capture log;
    const std::string garbage = path("garbage");
    write_file(garbage, "not a program either\n", 0600);
    char arg0[] = "garbage";
    char* argv[] = {arg0, nullptr};
    // In this process the failed exec returns, leaving only the log line.
    vask_boot_exec(garbage.c_str(), argv);
    EXPECT_EQ(log.text(), "Error in vask_boot_exec(), exec failed.  Return code -1, error code 8. Filename: " +
                              garbage + "\n");
}

TEST_F(ChildProcess, BootFileCheck) {
    // Messages at level 3 are captured. A file of 99 bytes is too small, while one of 100 passes.
    log_capture log(3);
    write_file(path("small"), std::string(99, 'x'), 0600);
    write_file(path("large"), std::string(100, 'x'), 0600);
    EXPECT_EQ(vask_is_boot_file_bad(path("large").c_str()), 0);
    EXPECT_EQ(vask_is_boot_file_bad(path("small").c_str()), 1);
    EXPECT_EQ(vask_is_boot_file_bad(path("missing").c_str()), 1);
    EXPECT_EQ(log.text(), "vask_is_boot_file_bad() - image '" + path("small") + "' is too small to be valid.\n" +
                              "vask_is_boot_file_bad() - cannot open image file '" + path("missing") + "'.\n");
}
