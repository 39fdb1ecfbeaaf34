#include "foundation/config_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "foundation/file_utils.h"

namespace {

char* vask_client_config_directory_path = nullptr;

// Refuses a directory that another user could swap or fill: a link, or one
// owned by someone else, or open to writing by group or others.
bool is_private_directory(const char* path) {
    struct stat st;
    if (lstat(path, &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool exists(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0;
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

}  // namespace

int vask_client_verify_config_directory_path(const char* path) {
    Buffer line("Checking config directory: ");
    line.append(path);
    int ok = 0;
    if (path) {
        // Check before the probe too, so nothing is written into a foreign directory.
        if (!exists(path) || is_private_directory(path))
            ok = vask_create_and_check_writeable_directory(path, 0700, nullptr);
        if (ok && !is_private_directory(path)) ok = 0;
    }
    if (!ok) line.append(" [FAIL]");
    library_code_notify(line.text(), 256, 71);
    return ok;
}

int vask_client_set_up_config_directory(const char* name) {
    if (!name) return 0;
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
    const char* home = getenv("HOME");
    if (!home) {
        library_code_notify(
            "Error in vask_client_set_up_config_directory(), unable to fetch home directory - please set HOME "
            "environment variable and restart.",
            4, 71);
        return 0;
    }
    for (int i = 0; i < candidate_count; i++) {
        Buffer path;
        candidate_path(i, home, name, path);
        // A cut path would name some other directory.
        if (path.length() >= Buffer::capacity) continue;
        if (!vask_client_verify_config_directory_path(path.text())) continue;
        sfree(&vask_client_config_directory_path);
        vask_client_config_directory_path = vask_string_dup(path.text());
        Buffer msg("vask_client_set_up_config_directory() - got final config directory '");
        msg.append(path.text());
        msg.append("'");
        library_code_notify(msg.text(), 256, 71);
        return 1;
    }
    library_code_notify("vask_client_set_up_config_directory() - Giving up.  Cannot create config directory.", 16,
                        71);
    return 0;
}

void vask_client_describe_config_directory_failure(const char* name, Buffer& out) {
    const char* home = getenv("HOME");
    if (!name) name = "";
    out.append("no settings folder could be made: ");
    out.append(home ? "none of " : "HOME is not set, and the folders to look in are ");
    char* here = getcwd(nullptr, 0);
    for (int i = 0; i < candidate_count; i++) {
        Buffer path;
        candidate_path(i, home ? home : "$HOME", name, path);
        if (i) out.append(i == candidate_count - 1 ? " and " : ", ");
        // A folder in the working folder is shown where it is.
        if (here && path.text()[0] != '/' && (i > 0 || home)) {
            out.append(here);
            out.append("/");
        }
        out.append(path.text());
    }
    free(here);
    if (home) out.append(" can be made and written to");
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
