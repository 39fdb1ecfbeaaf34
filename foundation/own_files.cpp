#include "foundation/own_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/config_dir.h"
#include "foundation/file_utils.h"

const char* own_item_foreign(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (st.st_uid != geteuid()) return "it belongs to another user";
    return nullptr;
}

const char* own_item_refusal(const struct stat& st, own_kind kind) {
    if (const char* foreign = own_item_foreign(st)) return foreign;
    if (kind == own_kind::file && !S_ISREG(st.st_mode)) return "it is not a plain file";
    if (kind == own_kind::folder && !S_ISDIR(st.st_mode)) return "it is not a folder";
    return nullptr;
}

std::string own_check::text() const {
    if (!why) return std::string();
    if (!error) return why;
    return std::string(why) + " (" + strerror(error) + ")";
}

namespace {

// The system's error for a refusal, for callers that pass errno on.
int refusal_error(const struct stat& st, own_kind kind) {
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (st.st_uid != geteuid()) return EPERM;
    if (kind == own_kind::folder) return ENOTDIR;
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

}  // namespace

int open_own_item(int folder, const char* name, int flags, mode_t mode, own_kind kind, own_check* check) {
    own_check local;
    own_check& c = check ? *check : local;
    c = own_check();
    if (kind == own_kind::folder) flags |= O_DIRECTORY;
    int fd;
    do fd = openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    while (fd < 0 && errno == EINTR);
    struct stat st;
    if (fd < 0) {
        const int error = errno;
        // The refusals read better than the errors they cause (ELOOP, ENOTDIR, EACCES).
        if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (const char* refused = own_item_refusal(st, kind)) {
                c.outcome = own_item_foreign(st) ? own_open::not_yours : own_open::unusable;
                c.why = refused;
                errno = refusal_error(st, kind);
                return -1;
            }
        } else if (error == ENOENT) {
            c.outcome = own_open::missing;
            c.why = "it cannot be opened";
            c.error = error;
            errno = error;
            return -1;
        }
        c.outcome = own_open::unusable;
        c.why = "it cannot be opened";
        c.error = error;
        errno = error;
        return -1;
    }
    if (fstat(fd, &st) != 0) {
        c.outcome = own_open::unusable;
        c.why = "it cannot be examined";
        c.error = errno;
    } else if (const char* refused = own_item_refusal(st, kind)) {
        c.outcome = own_item_foreign(st) ? own_open::not_yours : own_open::unusable;
        c.why = refused;
    }
    if (c.outcome != own_open::opened) {
        const int error = c.error ? c.error : refusal_error(st, kind);
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

namespace {

// The text after the settings folder's path and its separator when path lies
// under that folder, else null.
const char* below_settings_folder(const char* path) {
    const char* base = vask_client_get_config_directory_path();
    if (!base || vask_client_get_config_directory_fd() < 0) return nullptr;
    const size_t n = strlen(base);
    if (strncmp(path, base, n) != 0 || path[n] != '/') return nullptr;
    return path + n + 1;
}

// Opens the folder component in folder without following a link, as the
// player's own, made first when make is set; -1 with errno.
int open_step(int folder, const std::string& component, bool make) {
    if (make && mkdirat(folder, component.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    const int fd = openat(folder, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat st;
        // A link reads as "not a folder" to O_DIRECTORY; call it what it is.
        if (error == ENOTDIR && fstatat(folder, component.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            errno = ELOOP;
        else
            errno = error;
        return -1;
    }
    struct stat st;
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (st.st_uid != geteuid())
        error = EPERM;
    if (error) {
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

own_place::~own_place() {
    if (folder_ >= 0) close(folder_);
}

bool own_place::locate(const char* path, unsigned options) {
    if (folder_ >= 0) close(folder_);
    folder_ = -1;
    name_.clear();
    in_settings_ = false;
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    const char* rest = (options & by_name) ? nullptr : below_settings_folder(path);
    if (rest) {
        in_settings_ = true;
        int folder = fcntl(vask_client_get_config_directory_fd(), F_DUPFD_CLOEXEC, 0);
        if (folder < 0) return false;
        std::string pending;
        for (const char* p = rest;; p++) {
            if (*p && *p != '/') {
                pending += *p;
                continue;
            }
            if (pending == "..") {
                close(folder);
                errno = EINVAL;
                return false;
            }
            if (!*p) break;
            if (!pending.empty() && pending != ".") {
                const int next = open_step(folder, pending, options & make_folders);
                const int error = errno;
                close(folder);
                if (next < 0) {
                    errno = error;
                    return false;
                }
                folder = next;
            }
            pending.clear();
        }
        if (pending.empty() || pending == ".") {
            close(folder);
            errno = EISDIR;
            return false;
        }
        folder_ = folder;
        name_ = pending;
        return true;
    }
    if ((options & make_folders) && !vask_recursive_mkdir(path, 0700, nullptr)) return false;
    const char* slash = strrchr(path, '/');
    const std::string folder_path = !slash ? "." : slash == path ? "/" : std::string(path, slash);
    name_ = slash ? slash + 1 : path;
    if (name_.empty() || name_ == "." || name_ == "..") {
        name_.clear();
        errno = EISDIR;
        return false;
    }
    // O_PATH: a folder the player may search but not list still takes a save.
    folder_ = open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        name_.clear();
        return false;
    }
    return true;
}

int open_own_folder(const char* path) {
    if (!path) {
        errno = ENOENT;
        return -1;
    }
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const char* base = vask_client_get_config_directory_path();
    if (base && trimmed == base && vask_client_get_config_directory_fd() >= 0)
        return fcntl(vask_client_get_config_directory_fd(), F_DUPFD_CLOEXEC, 0);
    own_place place;
    if (!place.locate(trimmed.c_str())) return -1;
    return open_own_item(place.folder(), place.name(), O_RDONLY, 0, own_kind::folder, nullptr);
}
