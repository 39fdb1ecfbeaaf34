#include "foundation/settings_save_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "foundation/config_dir.h"
#include "foundation/own_files.h"
#include "foundation/player_notices.h"

namespace {

std::mutex told_lock;
std::set<std::string> told;
// When a wait for another copy last ran out. A save round writes one file
// after another: while that copy holds on, the next files try once and do
// not wait again, so a stuck copy costs the window one wait, not one a file.
std::chrono::steady_clock::time_point gave_up_at;
bool gave_up = false;
constexpr std::chrono::seconds no_second_wait{30};

bool waited_lately() {
    std::lock_guard<std::mutex> hold(told_lock);
    return gave_up && std::chrono::steady_clock::now() - gave_up_at < no_second_wait;
}

void note_given_up() {
    std::lock_guard<std::mutex> hold(told_lock);
    gave_up = true;
    gave_up_at = std::chrono::steady_clock::now();
}

void tell_once(const char* path, const std::string& reason) {
    {
        std::lock_guard<std::mutex> hold(told_lock);
        if (!told.insert(reason).second) return;
    }
    const std::string line = std::string("the save of the settings file ") + path +
                             " does not wait for other copies of the program: " + reason +
                             "; what another copy saves at the same moment may be lost";
    post_player_notice(line.c_str());
}

}  // namespace

settings_save_lock::settings_save_lock(const char* path) {
    const int folder = vask_client_get_config_directory_fd();
    const char* base = vask_client_get_config_directory_path();
    if (folder < 0 || !base || !path) return;
    const std::string lock_path = std::string(base) + "/" + settings_lock_file_name;
    own_check check;
    const int fd = open_own_item(folder, settings_lock_file_name, O_RDWR | O_CREAT, 0600, own_kind::file, &check);
    if (fd < 0) {
        // A folder that cannot be written to takes no save either, and the
        // save says so.
        if (check.outcome == own_open::unusable && (check.error == EACCES || check.error == EROFS)) return;
        tell_once(path, lock_path + " cannot be used: " + check.text());
        return;
    }
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(waited_lately() ? 0 : settings_save_lock_wait_ms);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return;
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK) {
            tell_once(path, lock_path + " cannot be locked (" + strerror(error) + ")");
            break;
        }
        if (std::chrono::steady_clock::now() >= end) {
            note_given_up();
            tell_once(path, "another copy has held " + lock_path + " for more than " +
                                std::to_string(settings_save_lock_wait_ms / 1000) + " seconds");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(fd);
}

settings_save_lock::~settings_save_lock() {
    // Closing the only descriptor of this open file drops the lock.
    if (fd_ >= 0) close(fd_);
}
