#include "foundation/config_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "foundation/file_utils.h"

namespace {

char* vask_client_config_directory_path = nullptr;
std::vector<std::string> passed_over;

constexpr mode_t written_by_others = S_IWGRP | S_IWOTH;

// Why an existing path is no folder for the settings, or null when it is
// one: another user could swap or fill a link or someone else's folder.
// Each reason says what the player can do to have the folder used.
const char* refusal(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link; remove the link to have the folder made there";
    if (!S_ISDIR(st.st_mode)) return "it is not a folder; move that file away to have the folder made there";
    if (st.st_uid != geteuid()) return "it belongs to another user; make the folder your own to have it used";
    return nullptr;
}

bool is_private_directory(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && !refusal(st) && (st.st_mode & written_by_others) == 0;
}

void say_why(std::string* why, const char* reason, int error = 0) {
    if (!why) return;
    *why = reason;
    if (error) *why += std::string(" (") + strerror(error) + ")";
}

// The player's own folder that group or others may write to is theirs to
// keep: the write access is taken away (chmod g-w,o-w) through a descriptor
// that refuses a link, so a folder swapped in meanwhile is never changed.
bool take_write_access_away(const char* path, std::string* why) {
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    bool ok = fd >= 0 && fstat(fd, &st) == 0;
    if (ok && refusal(st)) {
        say_why(why, refusal(st));
        close(fd);
        return false;
    }
    ok = ok && fchmod(fd, (st.st_mode & 07777) & ~written_by_others) == 0;
    const int error = errno;
    if (fd >= 0) close(fd);
    if (!ok) {
        say_why(why, "group or others may write to it, and that could not be changed", error);
        return false;
    }
    Buffer msg("vask_client_verify_config_directory_path() - took the write access of group and others away from '");
    msg.append(path);
    msg.append("'");
    library_code_notify(msg.text(), 32, 71);
    return true;
}

// What vask_client_verify_config_directory_path does, with the reason for a
// refusal in why (when given).
int verify_directory(const char* path, std::string* why) {
    Buffer line("Checking config directory: ");
    line.append(path);
    int ok = 0;
    if (path) {
        // Checked before the probe too, so nothing is written into a foreign directory.
        struct stat st;
        const bool existed = lstat(path, &st) == 0;
        if (existed && refusal(st))
            say_why(why, refusal(st));
        else if (!existed || (st.st_mode & written_by_others) == 0 || take_write_access_away(path, why)) {
            ok = vask_create_and_check_writeable_directory(path, 0700, nullptr);
            if (!ok) {
                const int error = errno;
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
        }
        if (ok && !is_private_directory(path)) {
            ok = 0;
            say_why(why, "it changed while it was checked");
        }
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

}  // namespace

int vask_client_verify_config_directory_path(const char* path) { return verify_directory(path, nullptr); }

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
        if (!verify_directory(path.text(), &why)) {
            // The player's settings seem lost when their folder is passed over in silence.
            passed_over.push_back("passed over the settings folder " + shown + ": " + why);
            const std::string line = "vask_client_set_up_config_directory() - " + passed_over.back();
            library_code_notify(line.c_str(), 16, 71);
            continue;
        }
        // Kept whole, so that the player is shown where the files are even
        // when the folder is one in the working folder.
        sfree(&vask_client_config_directory_path);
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

int vask_client_cd_to_config_directory() {
    if (!vask_client_config_directory_path) return 0;
    if (chdir(vask_client_config_directory_path) == 0) return 1;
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
