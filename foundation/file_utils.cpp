#include "foundation/file_utils.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "foundation/debug_log.h"
#include "foundation/own_files.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// A Buffer that reached its capacity holds a cut text, which must never be
// used as a path.
bool overflowed(const Buffer& b) { return b.length() >= Buffer::capacity; }

int run_lock_fd = -1;
bool run_lock_held = false;

}  // namespace

int vask_recursive_mkdir(const char* path, int mode, Buffer* failed) {
    if (!path) {
        library_code_notify("Error in vask_recursive_mkdir(), NULL path.", 4, 1);
        return 0;
    }
    if (strlen(path) >= static_cast<size_t>(Buffer::capacity)) {
        if (failed) failed->append(path);
        errno = ENAMETOOLONG;
        return 0;
    }
    Buffer prefix;
    size_t i = 0;
    if (is_separator(path[0])) {
        prefix.append_char('/');
        i = 1;
    }
    for (;;) {
        size_t start = i;
        while (path[i] && !is_separator(path[i])) i++;
        if (!path[i]) return 1;
        if (i > start) {
            for (size_t k = start; k < i; k++) prefix.append_char(path[k]);
            if (mkdir(prefix.text(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
                if (failed) failed->append(prefix.text());
                return 0;
            }
            prefix.append_char('/');
        }
        i++;
    }
}

int vask_create_and_check_writeable_directory(const char* path, int mode, Buffer* failed) {
    if (!path) {
        library_code_notify("Error in vask_create_and_check_writeable_directory(), NULL path.", 4, 1);
        return 0;
    }
    Buffer probe;
    if (*path) {
        probe.append(path);
        probe.append("/");
    }
    probe.append(vask_probe_file_name);
    if (overflowed(probe)) {
        if (failed) failed->append(path);
        return 0;
    }
    // The folders are made and the probe made and removed through the
    // folder that holds it, reached as every folder of the player's is:
    // under the settings folder from its descriptor, no link followed.
    own_place place;
    if (!place.locate(probe.text(), own_place::make_folders, static_cast<mode_t>(mode))) {
        if (failed) failed->append(path);
        return 0;
    }
    if (!vask_probe_writeable_folder(place.folder())) {
        if (failed) failed->append(probe.text());
        return 0;
    }
    return 1;
}

int vask_probe_writeable_folder(int folder, int* not_removed) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    const auto make = [&] {
        int made;
        do made = openat(folder, vask_probe_file_name, flags, 0600);
        while (made < 0 && errno == EINTR);
        return made;
    };
    int fd = make();
    if (fd < 0 && errno == EEXIST && unlinkat(folder, vask_probe_file_name, 0) == 0) fd = make();
    if (fd < 0) return 0;
    // The probe was made: the folder can be written, whatever its removal
    // meets.
    close(fd);
    const int removed = unlinkat(folder, vask_probe_file_name, 0);
    if (not_removed) *not_removed = removed == 0 ? 0 : errno;
    return 1;
}

int vask_try_get_file_lock(const char* path) {
    if (!path) return -1;
    int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (lockf(fd, F_TLOCK, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int vask_release_file_lock(int fd) {
    if (fd < 0) return 0;
    int unlocked = lockf(fd, F_ULOCK, 0) == 0;
    close(fd);
    return unlocked ? 1 : 0;
}

int vask_flock_within(int fd, int wait_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms > 0 ? wait_ms : 0);
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK) return error;
        if (std::chrono::steady_clock::now() >= end) return EWOULDBLOCK;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int vask_get_program_run_lock(const char* path) {
    // Taking it again would open a second descriptor, and closing either one
    // drops the process's lock on the file.
    if (run_lock_held) return 1;
    int fd = vask_try_get_file_lock(path);
    if (fd < 0) return 0;
    run_lock_fd = fd;
    run_lock_held = true;
    return 1;
}

void vask_release_program_run_lock() {
    if (!run_lock_held) return;
    vask_release_file_lock(run_lock_fd);
    run_lock_fd = -1;
    run_lock_held = false;
}

char* vask_getcwd(char* buf, int size) { return getcwd(buf, size < 0 ? 0 : static_cast<size_t>(size)); }

int vask_chdir(const char* path) { return chdir(path); }

int vask_file_unlink(const char* path) {
    // Under the settings folder the file is removed from the folder set-up
    // checked, never from wherever a link at its name now leads.
    own_place place;
    const bool found = path && place.locate(path);
    if (!place.in_settings_folder()) return unlink(path);
    if (!found) return -1;
    return unlinkat(place.folder(), place.name(), 0);
}

namespace {

bool is_temp_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

constexpr int temp_letters = 6;

// Six letters or digits, as mkstemp chooses them.
void append_temp_letters(std::string& out) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[temp_letters];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long mix = static_cast<unsigned long>(now.tv_nsec) ^ (static_cast<unsigned long>(getpid()) << 16);
        for (unsigned char& b : bytes) {
            mix = mix * 6364136223846793005ul + 1442695040888963407ul;
            b = static_cast<unsigned char>(mix >> 33);
        }
    }
    for (unsigned char b : bytes) out += letters[b % (sizeof letters - 1)];
}

}  // namespace

void vask_append_temp_letters(std::string& out) { append_temp_letters(out); }

bool vask_atomic_file_is_temporary_name(const char* name) {
    if (!name) return false;
    const size_t prefix = strlen(vask_atomic_file_temp_prefix);
    const size_t marker = strlen(vask_atomic_file_temp_marker);
    const size_t n = strlen(name);
    // The prefix, a name of at least one character, the marker, six letters.
    if (n < prefix + 1 + marker + temp_letters) return false;
    if (strncmp(name, vask_atomic_file_temp_prefix, prefix) != 0) return false;
    const char* tail = name + n - temp_letters;
    if (strncmp(tail - marker, vask_atomic_file_temp_marker, marker) != 0) return false;
    for (const char* p = tail; *p; p++)
        if (!is_temp_letter(*p)) return false;
    return true;
}

vask_atomic_file::~vask_atomic_file() { abandon(); }

FILE* vask_atomic_file::open(const char* path) {
    abandon();
    error_ = EINVAL;
    if (!path || !*path) return nullptr;
    target_.assign(path);
    if (overflowed(target_)) {
        error_ = ENAMETOOLONG;
        library_code_notify("Error in vask_atomic_file::open(), path too long.", 2, 1);
        return nullptr;
    }
    own_place place;
    if (!place.locate(path)) {
        error_ = errno;
        return nullptr;
    }
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        temp_ = std::string(vask_atomic_file_temp_prefix) + place.name() + vask_atomic_file_temp_marker;
        append_temp_letters(temp_);
        fd = openat(place.folder(), temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error_ = errno;
        if (error_ == ENAMETOOLONG) library_code_notify("Error in vask_atomic_file::open(), path too long.", 2, 1);
        temp_.clear();
        return nullptr;
    }
    folder_ = fcntl(place.folder(), F_DUPFD_CLOEXEC, 0);
    name_ = place.name();
    file_ = folder_ >= 0 ? fdopen(fd, "wb") : nullptr;
    error_ = file_ ? 0 : errno;
    if (!file_) {
        close(fd);
        // With the folder held, abandon removes the temporary.
        if (folder_ < 0) {
            unlinkat(place.folder(), temp_.c_str(), 0);
            temp_.clear();
        }
        abandon();
    }
    return file_;
}

int vask_flush_folder(int folder) {
    // A folder reached by its name is held as a path only (O_PATH), which
    // cannot be flushed.
    const int flags = fcntl(folder, F_GETFL);
    const bool path_only = flags < 0 || (flags & O_PATH);
    const int sync_fd = path_only ? openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : folder;
    if (sync_fd < 0) return 0;
    int error = 0;
    // A file system that cannot flush a folder (EINVAL) keeps nothing from it.
    if (fsync(sync_fd) != 0 && errno != EINVAL) error = errno;
    if (sync_fd != folder) close(sync_fd);
    return error;
}

int vask_atomic_file::seal() {
    if (!file_) return 0;
    error_ = 0;
    // A write that failed earlier left no error number of its own.
    errno = EIO;
    auto step = [this](bool done) {
        if (!done && !error_) error_ = errno;
        return done;
    };
    bool ok = step(fflush(file_) == 0 && !ferror(file_));
    ok = ok && step(fsync(fileno(file_)) == 0);
    ok = step(fclose(file_) == 0) && ok;
    file_ = nullptr;
    if (!ok) abandon();
    return ok ? 1 : 0;
}

int vask_atomic_file::place(placing how) {
    if (file_ || folder_ < 0 || temp_.empty()) {
        error_ = EINVAL;
        return 0;
    }
    const unsigned flags = how == placing::replace      ? 0u
                           : how == placing::no_replace ? static_cast<unsigned>(RENAME_NOREPLACE)
                                                        : static_cast<unsigned>(RENAME_EXCHANGE);
    if (renameat2(folder_, temp_.c_str(), folder_, name_.c_str(), flags) != 0) {
        error_ = errno;
        return 0;
    }
    error_ = 0;
    // What an exchange displaced now has the temporary's name.
    if (how != placing::exchange) temp_.clear();
    return 1;
}

void vask_atomic_file::drop_displaced() {
    if (!temp_.empty() && folder_ >= 0) {
        // A folder that another program put at the name goes with its own call.
        if (unlinkat(folder_, temp_.c_str(), 0) != 0 && errno == EISDIR) unlinkat(folder_, temp_.c_str(), AT_REMOVEDIR);
    }
    temp_.clear();
}

int vask_atomic_file::commit() {
    if (!file_) return 0;
    bool ok = seal() && place(placing::replace);
    if (ok) {
        // The rename is in the folder, not in the file: without this a power
        // cut can bring the old file back. The new file is in place, but a
        // power cut may still take it away: the caller says the save
        // failed, and saves again.
        if (const int error = vask_flush_folder(folder_)) {
            ok = false;
            error_ = error;
            Buffer msg("Error in vask_atomic_file::commit(), unable to flush the folder of '");
            msg.append(target_.text());
            msg.append("'.");
            library_code_notify(msg.text(), 2, 1);
        }
    } else {
        Buffer msg("Error in vask_atomic_file::commit(), unable to save '");
        msg.append(target_.text());
        msg.append("'.");
        library_code_notify(msg.text(), 2, 1);
    }
    abandon();
    return ok ? 1 : 0;
}

void vask_atomic_file::abandon() {
    if (file_) {
        fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty() && folder_ >= 0) unlinkat(folder_, temp_.c_str(), 0);
    temp_.clear();
    name_.clear();
    if (folder_ >= 0) close(folder_);
    folder_ = -1;
}
