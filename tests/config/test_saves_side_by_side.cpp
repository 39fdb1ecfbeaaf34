// Copies of the program that save the same settings at the same moment, as
// real processes: a desktop's log-out on a slow disk, a file system that
// keeps no locks, a copy held in the middle of its save. Whatever order the
// saves land in, with the lock or without it, every copy's change is in the
// files at the end. Each copy is this test program run again as a probe,
// under strace where the disk or the locks are to misbehave.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/brindle_config.h"
#include "config/config_fixture.h"
#include "foundation/settings_save_lock.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// "<index> <go file>" for a probe run; its HOME is the test's.
const char* const probe_variable = "BRINDLE_SIDE_BY_SIDE_PROBE";

// The change of each copy, and the check that it is in the files. Copies 0
// and 7 change the system file too.
struct change {
    std::function<void()> make;
    std::function<void()> check;
};

const change changes[] = {
    {[] {
         BrindleConfig::SetAutomapSize(40);
         BrindleConfig::Instance()->system_audio_enable = 0;
     },
     [] {
         EXPECT_EQ(BrindleConfig::GetAutomapSize(), 40);
         EXPECT_EQ(BrindleConfig::GetSystemAudio(), 0);
     }},
    {[] { BrindleConfig::SetInputHeight(100); }, [] { EXPECT_EQ(BrindleConfig::GetInputHeight(), 100); }},
    {[] { BrindleConfig::SetHintButton(0); }, [] { EXPECT_EQ(BrindleConfig::GetHintButton(), 0); }},
    {[] { BrindleConfig::SetDirectionButton(1); }, [] { EXPECT_EQ(BrindleConfig::GetDirectionButton(), 1); }},
    {[] { BrindleConfig::SetFkeyButton(1); }, [] { EXPECT_EQ(BrindleConfig::GetFkeyButton(), 1); }},
    {[] { BrindleConfig::SetStatusBar(0); }, [] { EXPECT_EQ(BrindleConfig::GetStatusBar(), 0); }},
    {[] { BrindleConfig::SetChannelHeight(40); }, [] { EXPECT_EQ(BrindleConfig::GetChannelHeight(), 40); }},
    {[] {
         BrindleConfig::SetSkyBar(0);
         global_voting_reminder_enable = 0;
     },
     [] {
         EXPECT_EQ(BrindleConfig::GetSkyBar(), 0);
         EXPECT_EQ(global_voting_reminder_enable, 0);
     }},
};

// One copy: starts on the settings folder, makes its change, says it is
// ready (a file "<go>.ready-<index>") and, once the go file is there, saves
// as at its end.
TEST(side_by_side_probe, change_then_save_at_the_end) {
    const char* spec = getenv(probe_variable);
    if (!spec) GTEST_SKIP() << "run by the side_by_side tests";
    std::istringstream words(spec);
    size_t index = 0;
    std::string go;
    words >> index >> go;
    ASSERT_LT(index, std::size(changes));
    vask_client_debug_log_level = 0;
    ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
    load_system_config();
    BrindleConfig::UseConfig("Ann");
    changes[index].make();
    std::ofstream(go + ".ready-" + std::to_string(index)) << "ready";
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!exists(go) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    save_system_config();
}

class side_by_side : public config_test {
protected:
    void SetUp() override {
        config_test::SetUp();
        if (system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
        // The files as an earlier run left them.
        load_system_config();
        BrindleConfig::UseConfig("Ann");
        save_system_config();
        reset_settings();
    }

    void TearDown() override {
        for (const copy& c : copies)
            if (c.pid > 0) {
                kill(c.pid, SIGKILL);
                waitpid(c.pid, nullptr, 0);
            }
        config_test::TearDown();
    }

    struct copy {
        pid_t pid = -1;
        std::string errors;
    };

    // Starts copy index, waiting for the go file, under strace with
    // strace_options when given.
    void start(size_t index, const std::string& go, const std::vector<std::string>& strace_options) {
        copy c;
        c.errors = root.file("copy-" + std::to_string(index) + ".err");
        const std::string self = fs::read_symlink("/proc/self/exe").string();
        std::vector<std::string> args;
        if (!strace_options.empty()) {
            args = {"strace", "-qq", "-o", "/dev/null"};
            args.insert(args.end(), strace_options.begin(), strace_options.end());
        }
        args.insert(args.end(), {self, "--gtest_filter=side_by_side_probe.*"});
        const std::string spec = std::to_string(index) + " " + go;
        fflush(nullptr);
        c.pid = fork();
        if (c.pid == 0) {
            const int fd = open(c.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || dup2(fd, STDERR_FILENO) < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
            setenv(probe_variable, spec.c_str(), 1);
            // The leak check stops the process with ptrace, which strace holds.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            std::vector<char*> argv;
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        ASSERT_GT(c.pid, 0);
        copies.push_back(c);
    }

    // Waits until every copy started with go is ready.
    bool ready(const std::string& go, const std::vector<size_t>& indexes) {
        const auto end = std::chrono::steady_clock::now() + 120s;
        for (size_t i : indexes)
            while (!exists(go + ".ready-" + std::to_string(i)))
                if (std::chrono::steady_clock::now() >= end) return false;
                else std::this_thread::sleep_for(10ms);
        return true;
    }

    // Waits for every copy to end; what each said on failure.
    void finish() {
        for (copy& c : copies) {
            int status = -1;
            const auto end = std::chrono::steady_clock::now() + 180s;
            while (waitpid(c.pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(20ms);
            if (std::chrono::steady_clock::now() >= end) kill(c.pid, SIGKILL);
            c.pid = -1;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(c.errors);
        }
    }

    // Every change of the copies in indexes is in the files, which read as
    // XML, and no save left a temporary behind.
    void every_change_is_kept(const std::vector<size_t>& indexes) {
        for (const std::string& file : {system_file(), char_file("Ann")}) EXPECT_TRUE(xmllint_ok(file)) << file;
        for (const auto& entry : fs::recursive_directory_iterator(config_dir))
            EXPECT_EQ(entry.path().filename().string().rfind(".brindle-", 0), std::string::npos) << entry.path();
        load_system_config();
        ASSERT_TRUE(current()->is_name("Ann"));
        for (size_t i : indexes) {
            SCOPED_TRACE("copy " + std::to_string(i));
            changes[i].check();
        }
    }

    static std::vector<size_t> first(size_t n) {
        std::vector<size_t> out;
        for (size_t i = 0; i < n; i++) out.push_back(i);
        return out;
    }

    std::vector<copy> copies;
};

// A desktop's log-out on a slow disk: eight copies told to quit at once,
// each rename taking a second. The last in the queue give up the lock and
// save side by side.
TEST_F(side_by_side, eight_copies_quit_at_once_on_a_slow_disk) {
    const std::string go = root.file("go");
    const std::vector<size_t> all = first(8);
    for (size_t i : all) start(i, go, {"-e", "trace=rename,renameat,renameat2", "-e", "inject=rename,renameat,renameat2:delay_enter=1000000"});
    ASSERT_TRUE(ready(go, all));
    write_file(go, "go");
    finish();
    every_change_is_kept(all);
}

// A file system that keeps no locks (a home folder over NFS without a lock
// service): every flock fails with ENOLCK, and three copies quit at once.
// Their renames take a while, so that the saves overlap.
TEST_F(side_by_side, three_copies_quit_at_once_without_locks) {
    const std::string go = root.file("go");
    const std::vector<size_t> all = first(3);
    for (size_t i : all)
        start(i, go,
              {"-e", "trace=flock,rename,renameat,renameat2", "-e", "inject=flock:error=ENOLCK", "-e",
               "inject=rename,renameat,renameat2:delay_enter=300000"});
    ASSERT_TRUE(ready(go, all));
    write_file(go, "go");
    finish();
    for (const copy& c : copies)
        EXPECT_NE(read_file(c.errors).find(std::string(settings_lock_file_name) + " cannot be locked (No locks available)"),
                  std::string::npos)
            << read_file(c.errors);
    every_change_is_kept(all);
}

// A copy held in the middle of its save (its rename held in the kernel for
// ten seconds) keeps the lock until the rename; two copies that quit
// meanwhile give it up after their wait and save. When the held copy's
// rename lands at last, it merges onto what they saved.
TEST_F(side_by_side, a_copy_held_in_its_save_loses_nothing_of_the_others) {
    const std::string held_go = root.file("held-go");
    const std::string go = root.file("go");
    // Copy 1 changes only the character's file: its save reads that file
    // before the others save.
    start(1, held_go, {"-e", "trace=rename,renameat,renameat2", "-e", "inject=rename,renameat,renameat2:delay_enter=10000000"});
    start(0, go, {});
    start(2, go, {});
    ASSERT_TRUE(ready(held_go, {1}));
    ASSERT_TRUE(ready(go, {0, 2}));
    write_file(held_go, "go");
    const std::string lock_path = config_dir + "/" + settings_lock_file_name;
    bool at_rename = false;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (!at_rename && std::chrono::steady_clock::now() < end) {
        for (const auto& entry : fs::directory_iterator(config_dir + "/char_configs"))
            if (entry.path().filename().string().rfind(".brindle-Ann.cfg.tmp-", 0) == 0) at_rename = true;
        if (!at_rename) std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(at_rename) << "the held copy never got to its rename";
    const int fd = open(lock_path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "the held copy let the lock go before its rename";
    close(fd);
    write_file(go, "go");
    finish();
    every_change_is_kept({0, 1, 2});
}

}  // namespace
