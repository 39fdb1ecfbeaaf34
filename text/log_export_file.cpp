#include "text/log_export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "foundation/file_utils.h"
#include "foundation/own_files.h"

namespace {

// Where the name a link holds leads, read from the link's own folder.
std::string link_destination(const std::string& link, const std::string& held) {
    if (!held.empty() && held[0] == '/') return held;
    std::string::size_type slash = link.rfind('/');
    if (slash == std::string::npos) return held;
    return link.substr(0, slash + 1) + held;
}

// A fresh name beside name for a temporary file.
std::string temporary_name(const std::string& name) {
    std::string out = name + ".tmp-";
    vask_append_temp_letters(out);
    return out;
}

// Gives the unnamed file behind fd the name in folder.
bool link_unnamed(int fd, int folder, const char* name) {
    char proc[64];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (linkat(AT_FDCWD, proc, folder, name, AT_SYMLINK_FOLLOW) == 0) return true;
    // Without /proc the empty-path form may still be allowed.
    if (errno != ENOENT) return false;
    return linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0;
}

}  // namespace

log_export_file::~log_export_file() { drop(); }

void log_export_file::fail(const std::string& why) {
    reason_ = why;
    drop();
}

void log_export_file::fail_errno(int error) { fail(strerror(error ? error : EIO)); }

void log_export_file::drop() {
    if (file_) {
        fclose(file_);
        file_ = nullptr;
    }
    if (kind_ == kind::named && folder_ >= 0) unlinkat(folder_, temp_name_.c_str(), 0);
    if (folder_ >= 0) close(folder_);
    folder_ = -1;
    kind_ = kind::none;
}

FILE* log_export_file::open(const char* path) {
    drop();
    reason_.clear();
    if (!path || !*path) {
        fail_errno(ENOENT);
        return nullptr;
    }

    // The temporary goes beside the file a link names, so that the rename
    // replaces that file and the link stays. Only the player's own links are
    // followed: another user's link in a shared folder must not aim the
    // export at one of the player's files. Each name is looked at through
    // the folder it is in; the last of those folders is the one written,
    // and what the walk found there is what is checked.
    std::string target = path;
    own_place place;
    struct stat st;
    exists_ = false;
    for (int links = 0;; links++) {
        if (!place.locate(target.c_str())) {
            fail_errno(errno);
            return nullptr;
        }
        if (fstatat(place.folder(), place.name(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                fail_errno(errno);
                return nullptr;
            }
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists_ = true;
            break;
        }
        if (st.st_uid != geteuid()) {
            fail("it is another user's link");
            return nullptr;
        }
        if (links == max_links) {
            fail_errno(ELOOP);
            return nullptr;
        }
        std::vector<char> held(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = readlinkat(place.folder(), place.name(), held.data(), held.size());
        if (n < 0 || static_cast<size_t>(n) >= held.size()) {
            fail_errno(n < 0 ? errno : ENAMETOOLONG);
            return nullptr;
        }
        target = link_destination(target, std::string(held.data(), static_cast<size_t>(n)));
    }

    folder_ = fcntl(place.folder(), F_DUPFD_CLOEXEC, 0);
    if (folder_ < 0) {
        fail_errno(errno);
        return nullptr;
    }
    name_ = place.name();
    if (exists_) {
        // A device or a fifo has no old content to keep, and renaming over
        // it would replace the device itself; another user's file is not the
        // player's to replace.
        if (const char* refused = own_item_refusal(st, own_kind::file)) {
            fail(refused);
            return nullptr;
        }
        // Replacing goes by the folder's permissions; the player still needs
        // to be allowed to write the file itself, as when it was written in
        // place.
        if (faccessat(folder_, name_.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
            fail_errno(errno);
            return nullptr;
        }
    }

    // A new log gets the mode the player's umask gives; a replaced one keeps
    // its own.
    const mode_t mode = exists_ ? (st.st_mode & 07777) : 0666;
    int fd = openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 0777);
    kind_ = kind::unnamed;
    if (fd < 0) {
        // File systems without unnamed files take a named temporary.
        kind_ = kind::named;
        for (int tries = 0; tries < 100; tries++) {
            temp_name_ = temporary_name(name_);
            fd = openat(folder_, temp_name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
            if (fd >= 0 || errno != EEXIST) break;
        }
    }
    if (fd < 0) {
        int error = errno;
        kind_ = kind::none;
        if (!exists_) {
            fail_errno(error);
            return nullptr;
        }
        // No temporary beside it (a folder the player may not write): the
        // file the player may write is written in place, as it always was.
        // Opened without waiting and checked on the descriptor, so that a
        // fifo put there since the check cannot hold the save.
        own_check check;
        fd = open_own_item(folder_, name_.c_str(), O_WRONLY, 0, own_kind::file, &check);
        if (fd < 0) {
            if (check.error)
                fail_errno(check.error);
            else
                fail(check.why);
            return nullptr;
        }
        // Still the file that was checked, not one put there since.
        struct stat now;
        error = fstat(fd, &now) != 0 ? errno : now.st_dev != st.st_dev || now.st_ino != st.st_ino ? EAGAIN : 0;
        if (!error && ftruncate(fd, 0) != 0) error = errno;
        if (error) {
            close(fd);
            fail_errno(error);
            return nullptr;
        }
        kind_ = kind::in_place;
    } else if (exists_ && fchmod(fd, mode) != 0) {
        int error = errno;
        close(fd);
        fail_errno(error);
        return nullptr;
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
        int error = errno;
        close(fd);
        fail_errno(error);
        return nullptr;
    }
    return file_;
}

int log_export_file::commit() {
    if (!file_) return 0;
    // A write that failed earlier left no error number of its own.
    errno = EIO;
    if (fflush(file_) != 0 || ferror(file_) || fsync(fileno(file_)) != 0) {
        fail_errno(errno);
        return 0;
    }
    const int fd = fileno(file_);
    if (kind_ == kind::unnamed) {
        // A new log is named at once; an old one is replaced by a rename,
        // so that it stays whole until the new one is.
        if (!exists_ && link_unnamed(fd, folder_, name_.c_str())) {
            kind_ = kind::placed;
        } else if (!exists_ && errno != EEXIST) {
            fail_errno(errno);
            return 0;
        } else {
            bool linked = false;
            for (int tries = 0; tries < 100 && !linked; tries++) {
                temp_name_ = temporary_name(name_);
                linked = link_unnamed(fd, folder_, temp_name_.c_str());
                if (!linked && errno != EEXIST) break;
            }
            if (!linked) {
                fail_errno(errno);
                return 0;
            }
            kind_ = kind::named;
        }
    }
    if (kind_ == kind::named) {
        if (renameat(folder_, temp_name_.c_str(), folder_, name_.c_str()) != 0) {
            fail_errno(errno);
            return 0;
        }
        kind_ = kind::placed;
    }
    // The rename is on disk too, so a power cut cannot bring the old log back.
    // The folder is held as a path only; a flush needs it opened for reading.
    if (kind_ != kind::in_place) {
        const int sync_fd = openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (sync_fd >= 0) {
            fsync(sync_fd);
            close(sync_fd);
        }
    }
    FILE* file = file_;
    file_ = nullptr;
    if (fclose(file) != 0) {
        fail_errno(errno);
        return 0;
    }
    drop();
    return 1;
}
