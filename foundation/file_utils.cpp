#include "foundation/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/debug_log.h"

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
        if (overflowed(probe)) {
            if (failed) failed->append(path);
            return 0;
        }
        if (!vask_recursive_mkdir(probe.text(), mode, failed)) return 0;
    }
    probe.append(vask_probe_file_name);
    if (overflowed(probe)) {
        if (failed) failed->append(path);
        return 0;
    }
    // Never follow or reuse whatever sits at the probe name; a probe left
    // behind by an interrupted run is removed and the test made again.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(probe.text(), flags, 0600);
    if (fd < 0 && errno == EEXIST && unlink(probe.text()) == 0) fd = open(probe.text(), flags, 0600);
    if (fd < 0) {
        if (failed) failed->append(probe.text());
        return 0;
    }
    bool ok = close(fd) == 0;
    ok = unlink(probe.text()) == 0 && ok;
    if (!ok && failed) failed->append(probe.text());
    return ok ? 1 : 0;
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

int vask_file_unlink(const char* path) { return unlink(path); }

vask_atomic_file::~vask_atomic_file() { abandon(); }

FILE* vask_atomic_file::open(const char* path) {
    abandon();
    error_ = EINVAL;
    if (!path || !*path) return nullptr;
    target_.assign(path);
    temp_.assign(path);
    temp_.append(vask_atomic_file_temp_marker);
    temp_.append("XXXXXX");
    if (overflowed(temp_)) {
        error_ = ENAMETOOLONG;
        library_code_notify("Error in vask_atomic_file::open(), path too long.", 2, 1);
        temp_.clear();
        return nullptr;
    }
    int fd = mkostemp(temp_.data, O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        temp_.clear();
        return nullptr;
    }
    file_ = fdopen(fd, "wb");
    error_ = file_ ? 0 : errno;
    if (!file_) {
        close(fd);
        unlink(temp_.text());
        temp_.clear();
    }
    return file_;
}

int vask_atomic_file::commit() {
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
    if (ok) ok = step(rename(temp_.text(), target_.text()) == 0);
    if (!ok) {
        Buffer msg("Error in vask_atomic_file::commit(), unable to save '");
        msg.append(target_.text());
        msg.append("'.");
        library_code_notify(msg.text(), 2, 1);
        unlink(temp_.text());
    }
    temp_.clear();
    return ok ? 1 : 0;
}

void vask_atomic_file::abandon() {
    if (file_) {
        fclose(file_);
        file_ = nullptr;
    }
    if (temp_.length() > 0) {
        unlink(temp_.text());
        temp_.clear();
    }
}
