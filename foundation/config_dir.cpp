#include "foundation/config_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "foundation/file_utils.h"
#include "foundation/own_files.h"
#include "foundation/player_notices.h"
#include "foundation/said_once.h"
#include "foundation/threads.h"

namespace {

char* vask_client_config_directory_path = nullptr;
int settings_folder_fd = -1;
std::vector<std::string> passed_over;

constexpr mode_t written_by_others = S_IWGRP | S_IWOTH;

// Why an existing path is no folder for the settings, or an empty text when
// it is one: another user could swap or fill a link or someone else's
// folder. Each reason says what the player can do to have the folder used.
std::string refusal(const struct stat& st) {
    const char* words = own_item_refusal(st, own_kind::folder);
    if (!words) return std::string();
    const char* advice = S_ISLNK(st.st_mode)        ? "; remove the link to have the folder made there"
                         : st.st_uid != geteuid()   ? "; make the folder your own to have it used"
                                                    : "; move that file away to have the folder made there";
    return std::string(words) + advice;
}

void say_why(std::string* why, const std::string& reason, int error = 0) {
    if (!why) return;
    *why = reason;
    if (error) *why += std::string(" (") + strerror(error) + ")";
}

// A folder that could not be made or written to, with what would help.
void say_cannot(std::string* why, bool existed, int error) {
    say_why(why, existed ? "it cannot be written to" : "it cannot be made", error);
    if (why && (error == EACCES || error == EPERM))
        *why += "; give yourself write access to it or to the folder it is in";
    else if (why && error == ENOTDIR)
        *why += "; a file stands where a folder of its path should be";
    else if (why && error == EROFS)
        *why += "; have its file system mounted for writing";
    else if (why && (error == ENOSPC || error == EDQUOT))
        *why += "; make room on its disk";
}

// The player's own folder that group or others may write to is theirs to
// keep: the write access is taken away (chmod g-w,o-w) on the descriptor
// that was checked, so a folder swapped in meanwhile is never changed.
bool take_write_access_away(int fd, const struct stat& st, const char* path, std::string* why) {
    if (fchmod(fd, (st.st_mode & 07777) & ~written_by_others) != 0) {
        say_why(why, "group or others may write to it, and that could not be changed", errno);
        return false;
    }
    Buffer msg("vask_client_verify_config_directory_path() - took the write access of group and others away from '");
    msg.append(path);
    msg.append("'");
    library_code_notify(msg.text(), 32, 71);
    return true;
}

// Whether error, met while making, checking or probing a folder, may pass
// (an I/O error, no memory or descriptor free): the check is worth making
// again before the folder is passed over. A read-only or full file system
// and a missing permission last. EACCES in a folder that the player may
// write to by its mode and owner (folder, when known) is no lack of
// permission.
bool passing_error(int error, int folder) {
    switch (error) {
        case EINTR:
        case EIO:
        case ENOMEM:
        case EMFILE:
        case ENFILE:
        case EAGAIN:
        case EBUSY:
        case ENOBUFS:
        case ESTALE:
            return true;
        case EACCES:
            return folder >= 0 && faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0;
        default:
            return false;
    }
}

// How one check of a folder went.
struct folder_check {
    // The folder, checked and probed; -1 when the check failed.
    int fd = -1;
    // The error that stopped the check when it may pass, else 0.
    int passing = 0;
    // When only the probe failed, for a passing reason: the folder,
    // checked but not proved writable; else -1.
    int unprobed = -1;
};

// One check of the folder at path (see open_checked_directory).
folder_check check_directory_once(const char* path, std::string* why, unsigned options) {
    folder_check out;
    const auto failed = [&](int error, int folder) {
        if (passing_error(error, folder)) out.passing = error;
        return out;
    };
    own_place place;
    if (!place.locate(path, options | own_place::make_folders)) {
        const int error = errno;
        say_cannot(why, false, error);
        return failed(error, -1);
    }
    struct stat st;
    const bool existed = fstatat(place.folder(), place.name(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    // Checked before the probe too, so nothing is written into a foreign directory.
    if (existed && !refusal(st).empty()) {
        say_why(why, refusal(st));
        return out;
    }
    if (!existed && mkdirat(place.folder(), place.name(), 0700) != 0 && errno != EEXIST) {
        const int error = errno;
        say_cannot(why, false, error);
        return failed(error, -1);
    }
    int fd;
    do fd = openat(place.folder(), place.name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        // A link or a file where the folder was a moment ago.
        if (error == ELOOP || error == ENOTDIR) {
            say_why(why, "it changed while it was checked");
            return out;
        }
        say_why(why, "it cannot be opened", error);
        return failed(error, -1);
    }
    int examined;
    do examined = fstat(fd, &st);
    while (examined != 0 && errno == EINTR);
    if (examined != 0 || !refusal(st).empty()) {
        const int error = examined != 0 ? errno : 0;
        close(fd);
        if (!error) {
            say_why(why, "it changed while it was checked");
            return out;
        }
        say_why(why, "it cannot be examined", error);
        return failed(error, -1);
    }
    if ((st.st_mode & written_by_others) != 0 && !take_write_access_away(fd, st, path, why)) {
        const int error = errno;
        out = failed(error, fd);
        close(fd);
        return out;
    }
    int not_removed = 0;
    if (!vask_probe_writeable_folder(fd, &not_removed)) {
        const int error = errno;
        say_cannot(why, existed, error);
        out = failed(error, fd);
        if (out.passing)
            out.unprobed = fd;
        else
            close(fd);
        return out;
    }
    if (not_removed) {
        const std::string line = std::string("could not remove the write test file ") + path + "/" +
                                 vask_probe_file_name + " (" + strerror(not_removed) + "); the folder is used all the same";
        post_player_notice(line.c_str());
    }
    out.fd = fd;
    return out;
}

// Whether the folder holds the player's settings.
bool holds_settings(int fd) {
    struct stat st;
    return fstatat(fd, "quellmoor.cfg", &st, AT_SYMLINK_NOFOLLOW) == 0 ||
           fstatat(fd, "char_configs", &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Makes and checks the folder at path and returns its descriptor, or -1 with
// the reason in why (when given). Checked, changed and probed through that
// one descriptor, so nothing is written into a folder swapped in meanwhile.
// A check stopped by an error that may pass is made again after a short
// pause; a folder that holds the player's settings is never passed over for
// such an error at its probe, only for one that lasts (read-only, no room,
// no permission), since the settings would seem lost.
int open_checked_directory(const char* path, std::string* why, unsigned options) {
    static constexpr int pauses_ms[] = {50, 200};
    for (size_t attempt = 0;; attempt++) {
        const folder_check check = check_directory_once(path, why, options);
        if (check.fd >= 0) return check.fd;
        if (!check.passing) return -1;
        if (attempt < std::size(pauses_ms)) {
            if (check.unprobed >= 0) close(check.unprobed);
            vask_sleep_ms(pauses_ms[attempt]);
            continue;
        }
        if (check.unprobed >= 0 && holds_settings(check.unprobed)) {
            const std::string line = std::string("could not make the write test file ") + path + "/" +
                                     vask_probe_file_name + " (" + strerror(check.passing) +
                                     "); the folder holds your settings and is used all the same";
            post_player_notice(line.c_str());
            return check.unprobed;
        }
        if (check.unprobed >= 0) close(check.unprobed);
        return -1;
    }
}

// What vask_client_verify_config_directory_path does, with the reason for a
// refusal in why (when given); the folder's descriptor goes to kept (when
// given) rather than being closed.
int verify_directory(const char* path, std::string* why, unsigned options, int* kept) {
    Buffer line("Checking config directory: ");
    line.append(path);
    int ok = 0;
    if (path) {
        const int fd = open_checked_directory(path, why, options);
        ok = fd >= 0;
        if (kept)
            *kept = fd;
        else if (fd >= 0)
            close(fd);
    }
    if (!ok) line.append(" [FAIL]");
    library_code_notify(line.text(), 256, 71);
    return ok;
}

// HOME, or null when it is unset or empty: an empty one would put the
// first candidate at the root of the file system.
const char* home_folder() {
    const char* home = getenv("HOME");
    return home && *home ? home : nullptr;
}

constexpr int candidate_count = 4;

// Set-up's i-th candidate for name, in its order; home is HOME's value.
void candidate_path(int i, const char* home, const char* name, Buffer& out) {
    static const char* const lead[candidate_count] = {"/Library/", ".", "/tmp/", ""};
    out.clear();
    if (i == 0) out.append(home);
    out.append(lead[i]);
    out.append(name);
}

// A candidate as the player finds it: one in the working folder (here)
// with that folder's path before it.
std::string shown_path(const char* path, const char* here) {
    if (path[0] == '/' || !here) return path;
    return std::string(here) + "/" + path;
}

// Where the held folder is now, as the system names it ("... (deleted)"
// once removed), or an empty text.
std::string held_folder_now() {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", settings_folder_fd);
    char target[PATH_MAX];
    const ssize_t n = readlink(link, target, sizeof target);
    return n > 0 && n < static_cast<ssize_t>(sizeof target) ? std::string(target, static_cast<size_t>(n))
                                                              : std::string();
}

// Each change of the settings folder is told once, until the folder is
// back where it was or taken up anew.
// Never destroyed: a save at the end of the program may still say it.
said_once& folder_change_told = *new said_once;

void tell_folder_change(const std::string& line) {
    if (folder_change_told.say(line)) post_player_notice(line.c_str());
}

}  // namespace

int vask_client_verify_config_directory_path(const char* path) { return verify_directory(path, nullptr, 0, nullptr); }

int vask_client_set_up_config_directory(const char* name) {
    if (!name) return 0;
    passed_over.clear();
    if (vask_client_config_directory_path) {
        library_code_notify(
            "Error in vask_client_set_up_config_directory(), attempt to change config directory path after "
            "initial configuration.",
            4, 71);
        Buffer msg("Old path '");
        msg.append(vask_client_config_directory_path);
        msg.append("', new base name '");
        msg.append(name);
        msg.append("'");
        library_code_notify(msg.text(), 256, 71);
    }
    const char* home = home_folder();
    if (!home) {
        library_code_notify(
            "Error in vask_client_set_up_config_directory(), unable to fetch home directory - please set HOME "
            "environment variable and restart.",
            4, 71);
        return 0;
    }
    char* here = getcwd(nullptr, 0);
    std::vector<std::string> tried;
    int ok = 0;
    for (int i = 0; i < candidate_count && !ok; i++) {
        Buffer path;
        candidate_path(i, home, name, path);
        // A cut path would name some other directory.
        if (path.length() >= Buffer::capacity) continue;
        // Started in /tmp, the last candidate is the third again.
        const std::string shown = shown_path(path.text(), here);
        if (std::find(tried.begin(), tried.end(), shown) != tried.end()) continue;
        tried.push_back(shown);
        std::string why;
        int fd = -1;
        // By name: the candidates are what set-up chooses among.
        if (!verify_directory(path.text(), &why, own_place::by_name, &fd)) {
            // The player's settings seem lost when their folder is passed over in silence.
            passed_over.push_back("passed over the settings folder " + shown + ": " + why);
            const std::string line = "vask_client_set_up_config_directory() - " + passed_over.back();
            library_code_notify(line.c_str(), 16, 71);
            continue;
        }
        // Kept whole, so that the player is shown where the files are even
        // when the folder is one in the working folder.
        sfree(&vask_client_config_directory_path);
        if (settings_folder_fd >= 0) close(settings_folder_fd);
        settings_folder_fd = fd;
        vask_client_config_directory_path =
            vask_string_dup(shown.size() < static_cast<size_t>(Buffer::capacity) ? shown.c_str() : path.text());
        Buffer msg("vask_client_set_up_config_directory() - got final config directory '");
        msg.append(vask_client_config_directory_path);
        msg.append("'");
        library_code_notify(msg.text(), 256, 71);
        ok = 1;
    }
    free(here);
    if (!ok)
        library_code_notify("vask_client_set_up_config_directory() - Giving up.  Cannot create config directory.",
                            16, 71);
    return ok;
}

const std::vector<std::string>& vask_client_config_directories_passed_over() { return passed_over; }

void vask_client_describe_config_directory_failure(const char* name, Buffer& out) {
    out.append("no settings folder could be made: ");
    const char* home = home_folder();
    // Without HOME no folder is tried at all.
    if (!home) {
        out.append(getenv("HOME") ? "HOME is empty" : "HOME is not set");
        out.append("; set HOME to your home folder and start again");
        return;
    }
    if (!name) name = "";
    char* here = getcwd(nullptr, 0);
    std::vector<std::string> shown;
    for (int i = 0; i < candidate_count; i++) {
        Buffer path;
        candidate_path(i, home, name, path);
        const std::string s = shown_path(path.text(), here);
        if (std::find(shown.begin(), shown.end(), s) == shown.end()) shown.push_back(s);
    }
    free(here);
    out.append("none of ");
    for (size_t i = 0; i < shown.size(); i++) {
        if (i) out.append(i + 1 == shown.size() ? " and " : ", ");
        out.append(shown[i].c_str());
    }
    out.append(" can be used");
}

const char* vask_client_get_config_directory_path() { return vask_client_config_directory_path; }

int vask_client_get_config_directory_fd() { return settings_folder_fd; }

int vask_client_recheck_config_directory() {
    const char* path = vask_client_config_directory_path;
    struct stat held;
    if (!path || settings_folder_fd < 0 || fstat(settings_folder_fd, &held) != 0) return 0;
    struct stat there;
    const bool found = lstat(path, &there) == 0;
    // A path that cannot be looked at tells nothing.
    if (!found && errno != ENOENT) return 0;
    if (found && there.st_dev == held.st_dev && there.st_ino == held.st_ino) {
        folder_change_told.reset();
        return 0;
    }
    const std::string was = std::string("the settings folder ") + path;
    const bool held_removed = held.st_nlink == 0;
    const std::string now_at = held_removed ? std::string() : held_folder_now();
    if (!found && !held_removed) {
        // Moved by the player: what it holds goes on being saved where it is.
        tell_folder_change(was + (now_at.empty() ? " was moved away" : " was moved to " + now_at) +
                           " while the program ran: the settings are saved there, and the next start looks for them in " +
                           path);
        return 0;
    }
    std::string why;
    const int fd = open_checked_directory(path, &why, own_place::by_name);
    if (fd < 0) {
        std::string line = was + (found ? " was replaced while the program ran by one that cannot be used: "
                                        : " was removed while the program ran and cannot be made again: ") +
                           why;
        line += now_at.empty() ? "; the settings cannot be saved"
                               : "; the settings are saved in the folder in use until now, at " + now_at;
        tell_folder_change(line);
        return 0;
    }
    // The same number, so that a descriptor taken from it meanwhile (the
    // sound pack's thread) is always a folder's.
    const int moved = dup3(fd, settings_folder_fd, O_CLOEXEC);
    const int error = errno;
    close(fd);
    if (moved < 0) {
        tell_folder_change(was + " was replaced while the program ran, and the new one cannot be taken up (" +
                           strerror(error) + ")");
        return 0;
    }
    std::string line = was + (found ? " was replaced while the program ran: the settings are saved in the folder now there"
                                    : " was removed while the program ran: it is made again, and the settings are saved there");
    if (!now_at.empty()) line += "; the one in use until now is at " + now_at;
    tell_folder_change(line);
    folder_change_told.reset();
    return 1;
}

int vask_client_cd_to_config_directory() {
    if (!vask_client_config_directory_path || settings_folder_fd < 0) return 0;
    // The folder held open, not whatever its name is now; one removed since
    // set-up is gone, whatever stands at its name.
    struct stat st;
    if (fstat(settings_folder_fd, &st) == 0 && st.st_nlink == 0)
        errno = ENOENT;
    else if (fchdir(settings_folder_fd) == 0)
        return 1;
    switch (errno) {
        case EACCES:
            library_code_notify("Error in vask_client_cd_to_config_directory(), failed due to access permissions.", 4,
                                71);
            break;
        case ENOTDIR:
            library_code_notify("Error in vask_client_cd_to_config_directory(), target path is not a directory.", 4,
                                71);
            break;
        case ENOENT:
            library_code_notify("Error in vask_client_cd_to_config_directory(), target path does not exist.", 4, 71);
            break;
        default:
            break;
    }
    return 0;
}
