#include "foundation/settings_save_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/config_dir.h"
#include "foundation/file_utils.h"
#include "foundation/own_files.h"
#include "foundation/player_notices.h"
#include "foundation/said_once.h"
#include "foundation/settings_files.h"

namespace {

// The reasons said since the lock was last had: each is said once, and
// again after a save that had the lock. Never destroyed: a save at the end
// of the program may still say one.
said_once& told = *new said_once;

void tell_once(const std::string& folder, const std::string& reason) {
    if (!told.say(reason)) return;
    const std::string line = "the save of the settings in " + folder +
                             " did not wait for other copies of the program: " + reason +
                             "; what they save meanwhile is merged with it, not written over";
    post_player_notice(line.c_str());
}

// Opens the lock file; something else at its name (a link, a folder, a
// FIFO, another user's file) is set aside as the folder's other items are,
// and the file is made anew.
int open_lock_file(int folder, const std::string& folder_path, const std::string& lock_path) {
    for (int attempt = 0; attempt < 2; attempt++) {
        own_check check;
        const int fd =
            open_own_item(folder, settings_lock_file_name, O_RDWR | O_CREAT, 0600, own_kind::file, &check);
        if (fd >= 0) return fd;
        // A folder that cannot be written to takes no save either, and the
        // save says so.
        if (check.outcome == own_open::unusable && (check.error == EACCES || check.error == EROFS)) return -1;
        const bool planted =
            check.outcome == own_open::not_yours || (check.outcome == own_open::unusable && check.error == 0);
        if (!planted || attempt > 0) {
            tell_once(folder_path, lock_path + " cannot be used: " + check.text());
            return -1;
        }
        set_aside_and_tell(lock_path.c_str(), "lock file",
                           check.outcome == own_open::not_yours ? settings_item::not_yours : settings_item::damaged,
                           check.text());
    }
    return -1;
}

}  // namespace

settings_save_lock::settings_save_lock(const char* folder_path, int wait_ms) {
    const int folder = vask_client_get_config_directory_fd();
    if (folder < 0 || !folder_path) return;
    lock_path_ = std::string(folder_path) + "/" + settings_lock_file_name;
    const int fd = open_lock_file(folder, folder_path, lock_path_);
    if (fd < 0) return;
    const int error = vask_flock_within(fd, wait_ms);
    if (error == 0) {
        fd_ = fd;
        told.reset();
        return;
    }
    close(fd);
    if (error == EWOULDBLOCK)
        busy_ = true;
    else
        tell_once(folder_path, lock_path_ + " cannot be locked (" + strerror(error) + ")");
}

settings_save_lock::~settings_save_lock() {
    // Closing the only descriptor of this open file drops the lock.
    if (fd_ >= 0) close(fd_);
}

void settings_save_lock::tell_going_ahead(int waited_ms) const {
    if (lock_path_.empty()) return;
    const std::string folder = lock_path_.substr(0, lock_path_.rfind('/'));
    tell_once(folder, "another copy has held " + lock_path_ + " for more than " + std::to_string(waited_ms / 1000) +
                          " seconds");
}
