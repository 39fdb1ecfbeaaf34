#pragma once

#include <string>

// Copies of the program on one settings folder that save at the same moment
// (a desktop's log-out signals every copy at once) take turns: a save round
// holds this lock from its first read of a file to the last rename, so that
// the next round reads what this one wrote. The lock only orders the saves:
// a save checks at its rename that it replaces the file it merged onto
// (write_settings_file), so that a save without the lock loses nothing.
//
// The lock is an advisory lock (flock) on the file settings_lock_file_name
// in the settings folder, reached through the folder held open and used
// only when it is the player's own plain file; anything else found at its
// name is set aside as the other files of the folder are, and the lock file
// made anew. A save that cannot have it (another copy holds it past the
// wait, or the file system keeps no locks) goes ahead without it, and the
// player is told why, once until the lock is had again.

inline constexpr const char* settings_lock_file_name = "settings.lck";
// How long a save at the end of the program waits for another copy's save.
inline constexpr int settings_save_lock_wait_ms = 5000;

class settings_save_lock {
public:
    // Takes the lock of the settings folder at folder_path (the folder held
    // open; its path is named in what the player is told), waiting at most
    // wait_ms for a copy that holds it (0: one try). Nothing before the
    // settings folder is set up.
    settings_save_lock(const char* folder_path, int wait_ms);
    ~settings_save_lock();
    settings_save_lock(const settings_save_lock&) = delete;
    settings_save_lock& operator=(const settings_save_lock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Another copy held it for the whole wait.
    bool busy() const { return busy_; }
    // Says that a save goes ahead without the lock that another copy has
    // held for waited_ms.
    void tell_going_ahead(int waited_ms) const;

private:
    int fd_ = -1;
    bool busy_ = false;
    std::string lock_path_;
};
