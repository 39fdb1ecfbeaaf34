/*
 * Opens the player's files and folders so that the type and owner check always applies to the
 * descriptor actually opened, and a link at the opened name is never followed. open_own_item does
 * one such open and check. open_own_parent repeats it folder by folder down a relative path,
 * making missing folders when asked. own_place::locate uses that walk for paths under the settings
 * folder and opens the parent by name for any other path. Each failure leaves both words the
 * player can read and a matching errno.
 */
#include "foundation/own_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/config_dir.h"
#include "foundation/file_utils.h"

const char* own_item_foreign(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    // The owner is compared with the effective user, not the real one.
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
    // For example, why "it cannot be opened" with error EACCES gives "it cannot be opened ("
    // followed by strerror's text and ")".
    return std::string(why) + " (" + strerror(error) + ")";
}

namespace {

// The system's error for a refusal, for callers that pass errno on.
int refusal_error(const struct stat& st, own_kind kind) {
    // The checks run in the same order as own_item_refusal, so errno agrees with the words given.
    // For a file wanted, a folder found gives EISDIR and anything else gives EINVAL.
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
    // O_DIRECTORY makes the open itself fail on anything that is not a folder.
    if (kind == own_kind::folder) flags |= O_DIRECTORY;
    int fd;
    // The open is retried while a signal interrupts it; O_NOFOLLOW makes a link at the last
    // component fail the open.
    do fd = openat(folder, name, flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    while (fd < 0 && errno == EINTR);
    struct stat st;
    if (fd < 0) {
        const int error = errno;
        // The refusals read better than the errors they cause (ELOOP, ENOTDIR, EACCES).
        if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // An item that exists but is refused gets its refusal's words and errno. One that
            // exists and passes the check falls through to the generic failure below, which keeps
            // the open's own error.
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
    int examined;
    // fstat on the descriptor checks what was opened, even if the name has been swapped since.
    do examined = fstat(fd, &st);
    while (examined != 0 && errno == EINTR);
    if (examined != 0) {
        c.outcome = own_open::unusable;
        c.why = "it cannot be examined";
        c.error = errno;
    } else if (const char* refused = own_item_refusal(st, kind)) {
        c.outcome = own_item_foreign(st) ? own_open::not_yours : own_open::unusable;
        c.why = refused;
    }
    if (c.outcome != own_open::opened) {
        // c.error is set only when fstat failed; refusals take their mapped errno instead. errno
        // is set after close so that close cannot change it.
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
    // A '/' must follow the base, so base /a/cfg matches /a/cfg/x but not /a/cfgx or /a/cfg
    // itself.
    if (strncmp(path, base, n) != 0 || path[n] != '/') return nullptr;
    return path + n + 1;
}

}  // namespace

int open_own_parent(int from, const char* rel, bool make, const char** last, own_walk* walk, mode_t mode) {
    own_walk local;
    own_walk& w = walk ? *walk : local;
    w = own_walk();
    if (!rel) {
        errno = ENOENT;
        return -1;
    }
    // The copy lets the walk close each folder it leaves, the first one included, without closing
    // the caller's from.
    int dir = fcntl(from, F_DUPFD_CLOEXEC, 0);
    if (dir < 0) return -1;
    const char* part = rel;
    for (int index = 0;; index++) {
        const char* end = strchr(part, '/');
        const std::string name(part, end ? static_cast<size_t>(end - part) : strlen(part));
        int error = 0;
        // A ".." part is refused wherever it stands, the last part included.
        if (name == "..") {
            error = EINVAL;
        } else if (!end) {
            // A last part that is empty (rel ending in '/') or "." names no item.
            if (name.empty() || name == ".") {
                close(dir);
                errno = EISDIR;
                return -1;
            }
            *last = part;
            return dir;
        } else if (!name.empty() && name != ".") {
            int next = open_own_item(dir, name.c_str(), O_RDONLY, 0, own_kind::folder, &w.check);
            // Only a missing folder is made; a link or another user's folder is refused as it
            // stands.
            if (next < 0 && w.check.outcome == own_open::missing && make) {
                if (mkdirat(dir, name.c_str(), mode) == 0) {
                    if (w.made_first < 0) w.made_first = index;
                    // For rel "a/b/c" where a exists and b is made, made_first is 1 and made_end
                    // is 2.
                    w.made_end = index + 1;
                } else if (errno != EEXIST) {
                    w.check.outcome = own_open::unusable;
                    w.check.why = "it cannot be made";
                    w.check.error = errno;
                    errno = w.check.error;
                }
                // Whatever stands there now, made here or in the moment since.
                if (w.check.outcome == own_open::missing)
                    next = open_own_item(dir, name.c_str(), O_RDONLY, 0, own_kind::folder, &w.check);
            }
            if (next < 0) {
                // open_own_item has set errno to match the words in w.check.
                error = errno;
            } else {
                close(dir);
                dir = next;
            }
        }
        if (error) {
            close(dir);
            w.failed_part = index;
            w.failed_end = part + name.size();
            errno = error;
            return -1;
        }
        // end is never null here, because a last part either returns above or fails at the check
        // for error.
        part = end + 1;
    }
}

own_place::~own_place() {
    if (folder_ >= 0) close(folder_);
}

bool own_place::locate(const char* path, unsigned options, mode_t mode) {
    // Resetting first leaves folder() at -1 and name() empty after any failure.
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
        const char* last = nullptr;
        const int folder =
            open_own_parent(vask_client_get_config_directory_fd(), rest, options & make_folders, &last, nullptr, mode);
        if (folder < 0) return false;
        folder_ = folder;
        // name_ is a copy, so the place no longer depends on the text of path.
        name_ = last;
        return true;
    }
    if ((options & make_folders) && !vask_recursive_mkdir(path, static_cast<int>(mode), nullptr)) return false;
    const char* slash = strrchr(path, '/');
    // "save" gives ".", "/save" gives "/", and "/tmp/x/save" gives "/tmp/x".
    const std::string folder_path = !slash ? "." : slash == path ? "/" : std::string(path, slash);
    name_ = slash ? slash + 1 : path;
    // A trailing '/' leaves name_ empty; "." and ".." name a folder rather than an item in one.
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
    // The settings folder itself has no last name under its own descriptor, so that descriptor is
    // copied instead of walking.
    if (base && trimmed == base && vask_client_get_config_directory_fd() >= 0)
        return fcntl(vask_client_get_config_directory_fd(), F_DUPFD_CLOEXEC, 0);
    own_place place;
    if (!place.locate(trimmed.c_str())) return -1;
    // place closes its folder when it goes out of scope, after the child has been opened from it.
    return open_own_item(place.folder(), place.name(), O_RDONLY, 0, own_kind::folder, nullptr);
}
