#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "config/brindle_config.h"
#include "config/settings_seams.h"
#include "foundation/config_dir.h"
#include "foundation/debug_log.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

// A fresh home with its own configuration directory and an empty registry
// for every test.
class config_test : public ::testing::Test {
protected:
    void SetUp() override {
        // Quiet unless a test captures the log.
        saved_level = vask_client_debug_log_level;
        vask_client_debug_log_level = 0;
        ASSERT_FALSE(root.path().empty());
        home = root.file("home");
        std::filesystem::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
        config_dir = vask_client_get_config_directory_path();
        ASSERT_EQ(config_dir, home + "/Library/Quellmoor");
        reset_settings();
    }

    void TearDown() override {
        reset_settings();
        set_settings_fonts(nullptr);
        set_settings_window(nullptr);
        vask_client_debug_log_level = saved_level;
    }

    static void reset_settings() {
        delete BrindleConfig::instance;
        BrindleConfig::instance = nullptr;
        global_uuid[0] = 0;
        global_uuid_create_time = 0;
        global_last_voting_time = 0;
        global_last_voting_reminder_time = 0;
        global_voting_reminder_enable = 1;
        for (voting_url& v : voting_urls) {
            sfree(&v.name);
            sfree(&v.url);
        }
    }

    std::string char_file(const std::string& name) const { return config_dir + "/char_configs/" + name + ".cfg"; }
    std::string system_file() const { return config_dir + "/quellmoor.cfg"; }

    temp_dir root;
    int saved_level = 0;
    std::string home;
    std::string config_dir;
};

inline character_config* current() { return BrindleConfig::Instance()->current_char_cfg; }

// Every path under dir with its size, modification time and inode, to show
// what an operation wrote.
inline std::map<std::string, std::string> tree_of(const std::string& dir) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        struct stat st;
        lstat(entry.path().c_str(), &st);
        // A directory's time changes with every file made in it, so only
        // its presence counts.
        if (S_ISDIR(st.st_mode)) {
            tree[entry.path().string()] = "dir";
            continue;
        }
        tree[entry.path().string()] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                                      std::to_string(st.st_mtim.tv_nsec) + "#" + std::to_string(st.st_ino);
    }
    return tree;
}

inline bool xmllint_ok(const std::string& path) {
    std::string command = "xmllint --noout '" + path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// Forks a child that calls save(0), save(1), ... for ever and kills it
// delay_us after its first save has finished, so the kill lands in the
// middle of the saving however slow the machine is. False when the child
// never got through a first save.
inline bool kill_while_saving(const std::function<void(int)>& save, int delay_us) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        for (int i = 0;; i++) {
            save(i);
            if (i == 0) {
                (void)!write(ready[1], "x", 1);
                close(ready[1]);
            }
        }
    }
    close(ready[1]);
    bool saved = false;
    if (pid > 0) {
        struct pollfd p = {ready[0], POLLIN, 0};
        char byte;
        saved = poll(&p, 1, 30000) == 1 && read(ready[0], &byte, 1) == 1;
        if (saved) usleep(delay_us);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(ready[0]);
    return saved;
}

// While it lives, no file of this process grows beyond 512 bytes, as on a
// full disk: a save of a character's record (well over that) fails (EFBIG)
// instead of being written, while a line or two of standard error or the
// log still fit. (A folder at a
// file's name no longer makes a save fail: the save sets it aside.)
class disk_full {
public:
    disk_full() {
        handler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &room_);
        const struct rlimit full = {512, room_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~disk_full() {
        setrlimit(RLIMIT_FSIZE, &room_);
        signal(SIGXFSZ, handler_);
    }
    disk_full(const disk_full&) = delete;
    disk_full& operator=(const disk_full&) = delete;

private:
    struct rlimit room_ {};
    void (*handler_)(int) = SIG_DFL;
};
