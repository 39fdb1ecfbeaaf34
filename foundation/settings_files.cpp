#include "foundation/settings_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include "foundation/debug_log.h"
#include "foundation/file_utils.h"
#include "foundation/player_notices.h"

namespace {

void say(std::string* why, const std::string& text) {
    if (why) *why = text;
}

std::string with_reason(const char* what, int error) { return std::string(what) + " (" + strerror(error) + ")"; }

// Why an item of the settings folder is not the player's to read, or null.
const char* foreign(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link";
    if (st.st_uid != geteuid()) return "it belongs to another user";
    return nullptr;
}

// The temporary file of a settings file's save: its name, the atomic file's
// marker and six letters or digits.
bool is_temporary_name(const char* name) {
    const std::string marker = std::string(".cfg") + vask_atomic_file_temp_marker;
    const size_t marker_length = marker.size();
    const size_t n = strlen(name);
    // The six characters that mkostemp puts in place of XXXXXX.
    if (n < marker_length + 6 + 1) return false;
    const char* tail = name + n - 6;
    if (strncmp(tail - marker_length, marker.c_str(), marker_length) != 0) return false;
    for (const char* p = tail; *p; p++)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9'))) return false;
    return true;
}

// Renames without ever replacing what is at to; errno tells why not.
bool rename_no_replace(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails on an existing name.
    struct stat st;
    if (lstat(from, &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        if (link(from, to) != 0) return false;
        if (unlink(from) == 0) return true;
        const int error = errno;
        unlink(to);
        errno = error;
        return false;
    }
    if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from, to) == 0;
}

struct save_failure {
    std::string reason;
    // A later save failed the same way without a word: the end of the
    // program says it again.
    bool unsaid = false;
};

std::mutex failures_lock;
// Never freed, so that the handler at exit still finds it.
std::map<std::string, save_failure>* failures = nullptr;

void say_standing_failures_at_exit() {
    std::lock_guard<std::mutex> hold(failures_lock);
    if (!failures) return;
    for (const auto& [path, failure] : *failures)
        if (failure.unsaid)
            fprintf(stderr, "brindle: the settings file %s was not saved: %s\n", path.c_str(),
                    failure.reason.c_str());
    fflush(stderr);
}

}  // namespace

settings_item open_settings_file(const char* path, FILE** f, std::string* why) {
    *f = nullptr;
    if (!path) return settings_item::missing;
    // Non-blocking, so that a fifo put in the file's place cannot hold the
    // open; it is refused below as no regular file.
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st;
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return settings_item::missing;
        if (lstat(path, &st) == 0 && foreign(st)) {
            say(why, foreign(st));
            return settings_item::not_yours;
        }
        say(why, with_reason("it cannot be opened", error));
        return settings_item::unreadable;
    }
    if (fstat(fd, &st) != 0) {
        say(why, with_reason("it cannot be examined", errno));
        close(fd);
        return settings_item::unreadable;
    }
    if (foreign(st)) {
        say(why, foreign(st));
        close(fd);
        return settings_item::not_yours;
    }
    if (!S_ISREG(st.st_mode)) {
        say(why, "it is not a plain file");
        close(fd);
        return settings_item::unreadable;
    }
    *f = fdopen(fd, "rb");
    if (!*f) {
        say(why, with_reason("it cannot be opened", errno));
        close(fd);
        return settings_item::unreadable;
    }
    return settings_item::usable;
}

settings_item check_settings_folder(const char* path, std::string* why) {
    struct stat st;
    if (!path || lstat(path, &st) != 0) {
        if (path && errno != ENOENT) {
            say(why, with_reason("it cannot be examined", errno));
            return settings_item::unreadable;
        }
        return settings_item::missing;
    }
    if (foreign(st)) {
        say(why, foreign(st));
        return settings_item::not_yours;
    }
    if (!S_ISDIR(st.st_mode)) {
        say(why, "it is not a folder");
        return settings_item::unreadable;
    }
    return settings_item::usable;
}

bool set_settings_item_aside(const char* path, const char* tag, std::string* kept_as, std::string* why) {
    char stamp[32];
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = std::string(path) + "." + tag + "-" + stamp;
    for (int i = 1; i <= 100; i++) {
        const std::string target = i == 1 ? base : base + "-" + std::to_string(i);
        if (rename_no_replace(path, target.c_str())) {
            if (kept_as) *kept_as = target;
            return true;
        }
        if (errno != EEXIST) {
            say(why, strerror(errno));
            return false;
        }
    }
    say(why, "every name for its copy is taken");
    return false;
}

bool set_aside_and_tell(const char* path, const char* what, settings_item item, const std::string& why) {
    const bool yours = item != settings_item::not_yours;
    std::string kept_as;
    std::string failure;
    const bool moved = set_settings_item_aside(path, yours ? "unreadable" : "not-yours", &kept_as, &failure);
    std::string line =
        std::string(yours ? "could not read the " : "did not use the ") + what + " " + path + ": " + why;
    if (moved)
        line += (yours ? "; it is kept as " : "; it was moved to ") + kept_as;
    else
        line += "; it could not be moved aside (" + failure + ")";
    post_player_notice(line.c_str());
    return moved;
}

int remove_stale_save_temporaries(const char* folder, int min_age_seconds) {
    if (!folder) return 0;
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return 0;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return 0;
    }
    const time_t now = time(nullptr);
    int removed = 0;
    while (struct dirent* entry = readdir(dir)) {
        if (!is_temporary_name(entry->d_name)) continue;
        struct stat st;
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
        if (st.st_mtime > now - min_age_seconds) continue;
        if (unlinkat(fd, entry->d_name, 0) == 0) {
            removed++;
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function("Removed '%s/%s', left by a save that was cut short.\n", folder,
                                               entry->d_name);
        }
    }
    closedir(dir);
    return removed;
}

void note_settings_saved(const char* path) {
    std::lock_guard<std::mutex> hold(failures_lock);
    if (failures && path) failures->erase(path);
}

void note_settings_save_failed(const char* path, const std::string& reason) {
    if (!path) return;
    {
        std::lock_guard<std::mutex> hold(failures_lock);
        if (!failures) {
            failures = new std::map<std::string, save_failure>;
            atexit(say_standing_failures_at_exit);
        }
        save_failure& failure = (*failures)[path];
        if (failure.reason == reason) {
            failure.unsaid = true;
            return;
        }
        failure.reason = reason;
        failure.unsaid = false;
    }
    const std::string line = "could not save the settings file " + std::string(path) + ": " + reason;
    post_player_notice(line.c_str());
}

std::string settings_save_reason(int error) { return error ? strerror(error) : "it could not be written"; }

settings_write write_settings_file(const char* path, const std::string& text) {
    vask_atomic_file file;
    FILE* f = file.open(path);
    if (!f) {
        note_settings_save_failed(path, settings_save_reason(file.error()));
        return settings_write::not_opened;
    }
    const bool written = fwrite(text.data(), 1, text.size(), f) == text.size();
    const int write_error = written ? 0 : errno;
    if (written && file.commit()) {
        note_settings_saved(path);
        return settings_write::saved;
    }
    note_settings_save_failed(path, settings_save_reason(written ? file.error() : write_error));
    return settings_write::not_written;
}
