#pragma once

// Copies of the program on one settings folder that save at the same moment
// (a desktop's log-out signals every copy at once) would each merge onto the
// file as it was before the other's save, and the later rename would drop
// the other's changes. A save holds this lock from its read of the file to
// the rename of what it wrote, so that the second save merges onto the
// first one's result.
//
// The lock is an advisory lock (flock) on the file settings_lock_file_name
// in the settings folder, reached through the folder held open and used
// only when it is the player's own plain file. It is waited for at most
// settings_save_lock_wait_ms: a save that cannot have it goes ahead without
// it (this run's changes matter more than the chance of a save beside it),
// and the player is told why, once per reason.

inline constexpr const char* settings_lock_file_name = "settings.lck";
inline constexpr int settings_save_lock_wait_ms = 5000;

class settings_save_lock {
public:
    // Takes the lock for a save of the file at path (named in what the
    // player is told); nothing before the settings folder is set up.
    explicit settings_save_lock(const char* path);
    ~settings_save_lock();
    settings_save_lock(const settings_save_lock&) = delete;
    settings_save_lock& operator=(const settings_save_lock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
