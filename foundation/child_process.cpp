/*
 * Starts outside programs: web addresses go to the desktop URL opener, an image file runs as a
 * detached child or in place of this process, and an image too small to be valid is rejected.
 * Failures are reported through library_code_notify with the return value, errno and path; verbose
 * traces appear only at debug log level 3 or above.
 */
#include "foundation/child_process.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "foundation/url_opener.h"

namespace {

bool has_scheme(const char* url, const char* scheme) { return strncasecmp(url, scheme, strlen(scheme)) == 0; }

void report_with_file(const char* what, int result, int error, const char* path) {
    char head[192];
    snprintf(head, sizeof head, "%s  Return code %d, error code %d.", what, result, error);
    Buffer msg(head);
    msg.append(" Filename: ");
    msg.append(path);
    library_code_notify(msg.text(), notify_failed, 1);
}

void report_verbose(const char* head, const char* path, const char* tail) {
    if (vask_client_debug_log_level < 3) return;
    Buffer msg(head);
    msg.append(path);
    msg.append(tail);
    library_code_notify(msg.text(), notify_verbose, 1);
}

}  // namespace

int vask_http_fork(const char* url) {
    if (!url || !*url) return 0;
    // Only web addresses reach the opener, so that no text from the game can
    // name a local file, another scheme or an option of the opener.
    if (has_scheme(url, "http://") || has_scheme(url, "https://") || has_scheme(url, "ftp://"))
        return start_desktop_url_opener(url);
    Buffer prefixed("http://");
    prefixed.append(url);
    // An append that overflowed leaves len at capacity; the cut address would name some other
    // page, so it is refused.
    if (prefixed.len >= Buffer::capacity) {
        library_code_notify("Error in vask_http_fork(), address too long.", notify_failed, 1);
        return 0;
    }
    return start_desktop_url_opener(prefixed.text());
}

int vask_fork_exec(const char* path, char** argv) {
    int r = chmod(path, 0700);
    if (r != 0) {
        report_with_file("Error in vask_fork_exec(), chmod failed.", r, errno, path);
        return 0;
    }
    report_verbose("vask_fork_exec() - trying to run image '", path, "'");
    // Flushed before fork so text still buffered in stdio is not written a second time by the
    // child.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        report_with_file("Error in vask_fork_exec(), fork failed.", pid, errno, path);
        return 0;
    }
    // The parent returns at once; only the child goes on to exec.
    if (pid > 0) return 1;

    // A new session detaches the child from this program's terminal and process group.
    setsid();
    r = execv(path, argv);
    // Reached only when execv failed; on success it does not return.
    report_with_file("Error in vask_fork_exec(), exec failed.", r, errno, path);
    fflush(nullptr);
    // _exit: the parent's atexit handlers and static destructors are not ours
    // to run.
    _exit(1);
}

void vask_boot_exec(const char* path, char** argv) {
    int r = chmod(path, 0700);
    if (r != 0) {
        report_with_file("Error in vask_boot_exec(), chmod failed.", r, errno, path);
        return;
    }
    report_verbose("vask_boot_exec() - trying to boot image '", path, "'");
    fflush(nullptr);
    r = execv(path, argv);
    report_with_file("Error in vask_boot_exec(), exec failed.", r, errno, path);
    fflush(nullptr);
}

int vask_is_boot_file_bad(const char* path) {
    FILE* f = fopen(path, "rbe");
    if (!f) {
        report_verbose("vask_is_boot_file_bad() - cannot open image file '", path, "'.");
        return 1;
    }
    struct stat st;
    // An fstat failure counts as too small too; e.g. a 99-byte file is rejected, a 100-byte one
    // passes.
    bool too_small = fstat(fileno(f), &st) != 0 || st.st_size <= 99;
    fclose(f);
    if (too_small) {
        Buffer msg("vask_is_boot_file_bad() - image '");
        msg.append(path);
        msg.append("' is too small to be valid.");
        library_code_notify(msg.text(), notify_failed, 1);
        return 1;
    }
    return 0;
}
