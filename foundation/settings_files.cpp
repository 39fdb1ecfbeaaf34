#include "foundation/settings_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "foundation/debug_log.h"
#include "foundation/file_utils.h"
#include "foundation/own_files.h"
#include "foundation/player_notices.h"
#include "foundation/said_once.h"

namespace {

void say(std::string* why, const std::string& text) {
    if (why) *why = text;
}

std::string with_reason(const char* what, int error) { return std::string(what) + " (" + strerror(error) + ")"; }

settings_item item_of(const own_check& check) {
    switch (check.outcome) {
        case own_open::opened: return settings_item::usable;
        case own_open::missing: return settings_item::missing;
        case own_open::not_yours: return settings_item::not_yours;
        case own_open::unusable: break;
    }
    // The system's error says the open failed, not what stands there.
    return check.error ? settings_item::read_failed : settings_item::damaged;
}

// Renames from to to in folder without ever replacing what is at to; errno
// tells why not.
bool rename_no_replace(int folder, const char* from, const char* to) {
    if (renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link fails on an existing name.
    struct stat st;
    if (fstatat(folder, from, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        if (linkat(folder, from, folder, to, 0) != 0) return false;
        if (unlinkat(folder, from, 0) == 0) return true;
        const int error = errno;
        unlinkat(folder, to, 0);
        errno = error;
        return false;
    }
    if (fstatat(folder, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return renameat(folder, from, folder, to) == 0;
}

// Whether the regular files a and b in folder hold the same bytes.
bool same_bytes(int folder, const char* a, const char* b) {
    const int fa = open_own_item(folder, a, O_RDONLY, 0, own_kind::file, nullptr);
    if (fa < 0) return false;
    const int fb = open_own_item(folder, b, O_RDONLY, 0, own_kind::file, nullptr);
    bool same = fb >= 0;
    struct stat sa, sb;
    same = same && fstat(fa, &sa) == 0 && fstat(fb, &sb) == 0 && sa.st_size == sb.st_size;
    char pa[65536], pb[sizeof pa];
    while (same) {
        const ssize_t na = read(fa, pa, sizeof pa);
        if (na <= 0) {
            same = na == 0 && read(fb, pb, 1) == 0;
            break;
        }
        ssize_t nb = 0;
        while (nb < na) {
            const ssize_t got = read(fb, pb + nb, static_cast<size_t>(na - nb));
            if (got <= 0) break;
            nb += got;
        }
        same = nb == na && memcmp(pa, pb, static_cast<size_t>(na)) == 0;
    }
    close(fa);
    if (fb >= 0) close(fb);
    return same;
}

// The name of a copy of name already kept in folder as tag that holds the
// same bytes as name, or an empty text: a file damaged at every start is
// kept once, not once a start.
std::string equal_copy(int folder, const std::string& name, const char* tag) {
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || own_item_refusal(st, own_kind::file))
        return std::string();
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::string();
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return std::string();
    }
    const std::string prefix = name + "." + tag + "-";
    std::string found;
    while (struct dirent* entry = readdir(dir)) {
        if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
        struct stat copy;
        // Only a copy of the same size is read.
        if (fstatat(folder, entry->d_name, &copy, AT_SYMLINK_NOFOLLOW) != 0 ||
            own_item_refusal(copy, own_kind::file) || copy.st_size != st.st_size)
            continue;
        if (same_bytes(folder, name.c_str(), entry->d_name)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// The folder's path of path, with its separator, as the player reads it.
std::string folder_of(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? std::string(path, slash + 1) : std::string();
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
    own_place place;
    if (!place.locate(path)) {
        if (errno == ENOENT) return settings_item::missing;
        const int error = errno;
        say(why, with_reason("it cannot be opened", error));
        // A link or another user's folder on the way is no passing error.
        return error == ELOOP || error == EPERM ? settings_item::damaged : settings_item::read_failed;
    }
    own_check check;
    const int fd = open_own_item(place.folder(), place.name(), O_RDONLY, 0, own_kind::file, &check);
    if (fd < 0) {
        if (check.outcome != own_open::missing) say(why, check.text());
        return item_of(check);
    }
    *f = fdopen(fd, "rb");
    if (!*f) {
        say(why, with_reason("it cannot be opened", errno));
        close(fd);
        return settings_item::read_failed;
    }
    return settings_item::usable;
}

settings_item check_settings_folder(const char* path, std::string* why) {
    if (!path) return settings_item::missing;
    own_place place;
    if (!place.locate(path)) {
        const int error = errno;
        if (error == ENOENT) return settings_item::missing;
        say(why, with_reason("it cannot be examined", error));
        // A link, another user's folder or a file on the way stands there
        // for good; anything else may pass.
        return error == ELOOP || error == EPERM || error == ENOTDIR ? settings_item::damaged
                                                                     : settings_item::read_failed;
    }
    struct stat st;
    int examined;
    do examined = fstatat(place.folder(), place.name(), &st, AT_SYMLINK_NOFOLLOW);
    while (examined != 0 && errno == EINTR);
    if (examined != 0) {
        if (errno == ENOENT) return settings_item::missing;
        // The call failed, which says nothing of what stands there.
        say(why, with_reason("it cannot be examined", errno));
        return settings_item::read_failed;
    }
    if (const char* refused = own_item_refusal(st, own_kind::folder)) {
        say(why, refused);
        return own_item_foreign(st) ? settings_item::not_yours : settings_item::damaged;
    }
    return settings_item::usable;
}

bool settings_item_is_no_plain_file(const char* path) {
    own_place place;
    struct stat st;
    if (!path || !place.locate(path) || fstatat(place.folder(), place.name(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return !own_item_foreign(st) && !S_ISREG(st.st_mode);
}

namespace {

// Gives the item from in folder the first free name base + "." + tag +
// "-YYYYMMDD-HHMMSS" ("-2", "-3" ... after it when taken) by place_at(folder,
// from, new name), which must refuse an existing name with EEXIST; *kept_as
// is that name after path's folder.
bool name_aside_in(int folder, const char* from, const std::string& base_name, const char* path, const char* tag,
                   std::string* kept_as, std::string* why, bool (*place_at)(int, const char*, const char*)) {
    char stamp[32];
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = base_name + "." + tag + "-" + stamp;
    for (int i = 1; i <= 100; i++) {
        const std::string target = i == 1 ? base : base + "-" + std::to_string(i);
        if (place_at(folder, from, target.c_str())) {
            if (kept_as) *kept_as = folder_of(path) + target;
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

bool name_aside(const own_place& place, const char* path, const char* tag, std::string* kept_as, std::string* why,
                bool (*place_at)(int, const char*, const char*)) {
    return name_aside_in(place.folder(), place.name(), place.name(), path, tag, kept_as, why, place_at);
}

bool link_no_replace(int folder, const char* from, const char* to) { return linkat(folder, from, folder, to, 0) == 0; }

}  // namespace

bool copy_settings_item_aside(const char* path, const char* tag, std::string* kept_as, std::string* why) {
    own_place place;
    if (!path || !place.locate(path)) {
        say(why, strerror(path ? errno : ENOENT));
        return false;
    }
    if (strcmp(tag, "unreadable") == 0) {
        const std::string copy = equal_copy(place.folder(), place.name(), tag);
        if (!copy.empty()) {
            if (kept_as) *kept_as = folder_of(path) + copy;
            return true;
        }
    }
    return name_aside(place, path, tag, kept_as, why, link_no_replace);
}

bool set_settings_item_aside(const char* path, const char* tag, std::string* kept_as, std::string* why) {
    own_place place;
    if (!path || !place.locate(path)) {
        say(why, strerror(path ? errno : ENOENT));
        return false;
    }
    if (strcmp(tag, "unreadable") == 0) {
        const std::string copy = equal_copy(place.folder(), place.name(), tag);
        if (!copy.empty()) {
            if (kept_as) *kept_as = folder_of(path) + copy;
            return true;
        }
    }
    return name_aside(place, path, tag, kept_as, why, rename_no_replace);
}

void tell_settings_read_failed(const char* path, const std::string& why) {
    // A login reads the file again: the same failure is said once.
    static said_once& told = *new said_once;
    if (!told.say(std::string(path) + '\n' + why)) return;
    const std::string line = std::string("could not read the settings file ") + path + ": " + why +
                             "; the default settings are in use, and the file is left as it is, to be read again "
                             "at the next start";
    post_player_notice(line.c_str());
}

void tell_settings_folder_unexamined(const char* path, const char* what, const std::string& why) {
    static said_once& told = *new said_once;
    if (!told.say(std::string(path) + '\n' + why)) return;
    const std::string line = std::string("could not check the ") + what + " " + path + ": " + why +
                             "; it is left as it is";
    post_player_notice(line.c_str());
}

namespace {

void tell_kept_aside(const char* path, const char* what, bool yours, const std::string& why, bool kept,
                     const std::string& kept_as, const std::string& failure) {
    std::string line =
        std::string(yours ? "could not read the " : "did not use the ") + what + " " + path + ": " + why;
    if (kept)
        line += (yours ? "; it is kept as " : "; it was moved to ") + kept_as;
    else
        line += "; it could not be moved aside (" + failure + ")";
    post_player_notice(line.c_str());
}

}  // namespace

bool set_aside_and_tell(const char* path, const char* what, settings_item item, const std::string& why) {
    const bool yours = item != settings_item::not_yours;
    std::string kept_as;
    std::string failure;
    const bool moved = set_settings_item_aside(path, yours ? "unreadable" : "not-yours", &kept_as, &failure);
    tell_kept_aside(path, what, yours, why, moved, kept_as, failure);
    return moved;
}

bool copy_aside_and_tell(const char* path, const char* what, const std::string& why) {
    std::string kept_as;
    std::string failure;
    if (!copy_settings_item_aside(path, "unreadable", &kept_as, &failure)) return false;
    tell_kept_aside(path, what, true, why, true, kept_as, failure);
    return true;
}

int remove_stale_save_temporaries(const char* folder, int min_age_seconds) {
    if (!folder) return 0;
    int fd = open_own_folder(folder);
    if (fd < 0) return 0;
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return 0;
    }
    const time_t now = time(nullptr);
    int removed = 0;
    while (struct dirent* entry = readdir(dir)) {
        if (!vask_atomic_file_is_temporary_name(entry->d_name)) continue;
        struct stat st;
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (own_item_refusal(st, own_kind::file)) continue;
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
            at_quick_exit(say_standing_failures_at_exit);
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

std::vector<std::string> unsaved_settings_files() {
    std::lock_guard<std::mutex> hold(failures_lock);
    std::vector<std::string> out;
    if (failures)
        for (const auto& [path, failure] : *failures) out.push_back(path + ": " + failure.reason);
    return out;
}

namespace {

// Sets a folder of the player's own that stands at path aside, as a start
// does; true when it went.
bool set_folder_in_the_way_aside(const char* path) {
    own_place place;
    struct stat st;
    if (!place.locate(path) || fstatat(place.folder(), place.name(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        own_item_foreign(st) || !S_ISDIR(st.st_mode))
        return false;
    return set_aside_and_tell(path, "settings file", settings_item::damaged,
                              own_item_refusal(st, own_kind::file));
}

}  // namespace

settings_save_round::~settings_save_round() {
    for (const folder_renames& f : folders_) close(f.fd);
}

void settings_save_round::renamed(int folder, const char* path) {
    struct stat st;
    if (fstat(folder, &st) != 0) {
        // Not to be told apart from the others: flushed on its own, now.
        if (const int error = vask_flush_folder(folder)) note_settings_save_failed(path, settings_save_reason(error));
        return;
    }
    for (folder_renames& f : folders_)
        if (f.dev == st.st_dev && f.ino == st.st_ino) {
            f.paths.push_back(path);
            return;
        }
    const int fd = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        if (const int error = vask_flush_folder(folder)) note_settings_save_failed(path, settings_save_reason(error));
        return;
    }
    folders_.push_back({fd, st.st_dev, st.st_ino, {path}});
}

std::vector<std::string> settings_save_round::finish() {
    std::vector<std::string> failed;
    for (const folder_renames& f : folders_) {
        const int error = vask_flush_folder(f.fd);
        close(f.fd);
        if (!error) continue;
        for (const std::string& path : f.paths) {
            note_settings_save_failed(path.c_str(), settings_save_reason(error));
            failed.push_back(path);
        }
    }
    folders_.clear();
    return failed;
}

settings_item read_settings_fd(int fd, std::string* text, std::string* why) {
    text->clear();
    char block[16384];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            say(why, with_reason("it cannot be read", errno));
            return settings_item::read_failed;
        }
        if (n == 0) return settings_item::usable;
        if (text->size() + static_cast<size_t>(n) > settings_text_max) {
            say(why, "it is larger than any settings file of this program");
            return settings_item::damaged;
        }
        text->append(block, static_cast<size_t>(n));
    }
}

namespace {

// Reads the item name in folder whole, as a settings file is read: usable
// with its bytes in *text, missing, not the player's own (not_yours), no
// plain file or too large (unreadable), or not to be read now (read_failed),
// with *why in the player's words.
settings_item read_item_in(int folder, const char* name, std::string* text, std::string* why) {
    text->clear();
    own_check check;
    const int fd = open_own_item(folder, name, O_RDONLY, 0, own_kind::file, &check);
    if (fd < 0) {
        if (check.outcome != own_open::missing) say(why, check.text());
        return item_of(check);
    }
    const settings_item item = read_settings_fd(fd, text, why);
    close(fd);
    return item;
}

bool rename_aside(int folder, const char* from, const char* to) { return rename_no_replace(folder, from, to); }

// Keeps what a save's swap displaced (item, why), which cannot be merged,
// under a name of its own beside path, and says so.
void keep_displaced_aside(vask_atomic_file& file, const char* path, settings_item item, const std::string& why) {
    const bool yours = item != settings_item::not_yours;
    const char* slash = strrchr(path, '/');
    const std::string name = slash ? slash + 1 : path;
    std::string kept_as;
    std::string failure;
    const bool kept = name_aside_in(file.folder(), file.displaced_name().c_str(), name, path,
                                    yours ? "unreadable" : "not-yours", &kept_as, &failure, rename_aside);
    // Not kept, it stays under the temporary's name rather than be removed.
    file.forget_displaced();
    tell_kept_aside(path, "settings file", yours, why, kept, kept_as, failure);
}

bool cannot_swap(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// A save that meets another file at the name this many times in a row
// stops there: its own file stands, and what it displaced last is kept aside.
constexpr int merge_rounds_max = 50;

// Copies that meet one another's files at their renames (several that gave
// up the lock at one moment) try again after a random pause that grows with
// each meeting, as a network does after a collision, so that they fall out
// of step: each pause up to 2^round times what the last rename took, at
// most two seconds.
void pause_after_meeting(int round, std::chrono::steady_clock::duration rename_took) {
    static thread_local std::minstd_rand random(static_cast<unsigned>(getpid()) ^
                                                static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    const auto step = std::chrono::duration_cast<std::chrono::microseconds>(rename_took) + std::chrono::milliseconds(5);
    const long long most = std::min<long long>(step.count() << std::min(round, 6), 2000000);
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<long long>(0, most)(random)));
}

}  // namespace

settings_write write_settings_file(const char* path, const std::string& text, const settings_replace* replace,
                                   settings_save_round* round) {
    std::string put = text;
    std::optional<std::string> expected = replace ? replace->read : std::nullopt;
    int merges = 0;
    bool tried_again = false;
    // The file an earlier swap displaced stays on the disk until the file
    // that holds its settings too is in place.
    int earlier_folder = -1;
    std::string earlier_displaced;
    auto forget_earlier = [&] {
        if (earlier_folder < 0) return;
        unlinkat(earlier_folder, earlier_displaced.c_str(), 0);
        close(earlier_folder);
        earlier_folder = -1;
    };
    auto failed = [&](settings_write outcome, const std::string& reason) {
        note_settings_save_failed(path, reason);
        if (earlier_folder >= 0) close(earlier_folder);
        return outcome;
    };
    auto placed = [&](vask_atomic_file& file) {
        forget_earlier();
        if (round) {
            round->renamed(file.folder(), path);
        } else if (const int error = vask_flush_folder(file.folder())) {
            return failed(settings_write::not_written, settings_save_reason(error));
        }
        note_settings_saved(path);
        return settings_write::saved;
    };
    // Put's changes from expected go onto other, and the save goes round again.
    auto merge_onto = [&](const std::string& other, std::string* why) {
        std::string next;
        if (merges >= merge_rounds_max ||
            !replace->merge_onto(merges, expected ? &*expected : nullptr, put, other, &next, why)) {
            if (merges >= merge_rounds_max) *why = "other copies of the program kept saving over it";
            return false;
        }
        merges++;
        put = std::move(next);
        return true;
    };
    // After a swap that met another file, what stands at the name is looked
    // at before the next swap: a file saved there meanwhile is merged first.
    bool look_first = false;
    std::chrono::steady_clock::duration rename_took{};
    // A client stopped for over a minute mid-save finds its temporary taken
    // by another client's clean-up, and a folder made at the file's name
    // since start stands in the way: the save is tried once more.
    for (;;) {
        if (look_first) {
            look_first = false;
            pause_after_meeting(merges, rename_took);
            own_place place;
            std::string now;
            std::string why;
            if (place.locate(path) && read_item_in(place.folder(), place.name(), &now, &why) == settings_item::usable &&
                now != *expected && merge_onto(now, &why))
                expected = std::move(now);
        }
        vask_atomic_file file;
        FILE* f = file.open(path);
        if (!f) return failed(settings_write::not_opened, settings_save_reason(file.error()));
        const bool written = fwrite(put.data(), 1, put.size(), f) == put.size();
        const int write_error = written ? 0 : errno;
        if (!written || !file.seal()) {
            if (written && !tried_again && file.error() == ENOENT) {
                tried_again = true;
                continue;
            }
            return failed(settings_write::not_written, settings_save_reason(written ? file.error() : write_error));
        }
        if (!replace) {
            if (file.place(vask_atomic_file::placing::replace)) return placed(file);
            if (!tried_again &&
                (file.error() == ENOENT || (file.error() == EISDIR && set_folder_in_the_way_aside(path)))) {
                tried_again = true;
                continue;
            }
            return failed(settings_write::not_written, settings_save_reason(file.error()));
        }
        bool swapped = false;
        const auto rename_began = std::chrono::steady_clock::now();
        bool done = file.place(expected ? vask_atomic_file::placing::exchange : vask_atomic_file::placing::no_replace);
        rename_took = std::chrono::steady_clock::now() - rename_began;
        if (done) swapped = expected.has_value();
        if (!done && !expected && file.error() == EEXIST) {
            // Another copy made the file since this save found none.
            done = swapped = file.place(vask_atomic_file::placing::exchange);
        }
        if (!done && cannot_swap(file.error())) {
            // No swap on this file system: the file at the name is read
            // just before the rename, which leaves a moment for another
            // save in between, where the swap leaves none.
            own_place place;
            std::string now;
            std::string why;
            const settings_item item = place.locate(path) ? read_item_in(place.folder(), place.name(), &now, &why)
                                                          : settings_item::missing;
            if (item == settings_item::missing || (item == settings_item::usable && expected && now == *expected)) {
                if (file.place(vask_atomic_file::placing::replace)) return placed(file);
            } else if (item == settings_item::usable) {
                if (merge_onto(now, &why)) {
                    expected = std::move(now);
                    continue;
                }
                copy_aside_and_tell(path, "settings file", why);
                if (file.place(vask_atomic_file::placing::replace)) return placed(file);
            } else if (item == settings_item::not_yours || item == settings_item::damaged) {
                set_aside_and_tell(path, "settings file", item, why);
                expected.reset();
                if (file.place(vask_atomic_file::placing::no_replace)) return placed(file);
            } else {
                return failed(settings_write::not_written, why);
            }
        }
        if (!done) {
            if (!tried_again && file.error() == ENOENT) {
                tried_again = true;
                continue;
            }
            return failed(settings_write::not_written, settings_save_reason(file.error()));
        }
        if (!swapped) return placed(file);
        std::string other;
        std::string why;
        const settings_item item = read_item_in(file.folder(), file.displaced_name().c_str(), &other, &why);
        if (item == settings_item::missing || (item == settings_item::usable && expected && other == *expected)) {
            file.drop_displaced();
            return placed(file);
        }
        if (item == settings_item::read_failed) {
            // Not to be read now, yet no damage: it goes back to its name,
            // and this save is made again later.
            file.place(vask_atomic_file::placing::exchange);
            return failed(settings_write::not_written, "the file found at its name " + why);
        }
        if (item == settings_item::usable) {
            const std::string was_put = put;
            if (merge_onto(other, &why)) {
                // What was displaced stays until its settings are in place.
                forget_earlier();
                earlier_folder = fcntl(file.folder(), F_DUPFD_CLOEXEC, 0);
                if (earlier_folder >= 0) {
                    earlier_displaced = file.displaced_name();
                    file.forget_displaced();
                } else {
                    file.drop_displaced();
                }
                expected = was_put;
                look_first = true;
                continue;
            }
        }
        keep_displaced_aside(file, path, item, why);
        return placed(file);
    }
}
