/*
 * Starts xdg-open on a URL through posix_spawnp and returns without waiting for it. Before the
 * spawn, descriptors from 3 upward are marked to close, the child's signal mask is emptied and
 * SIGPIPE is reset to its default. The child's pid is packed into the thread argument and handed
 * to a thread that waits for it, then reports a non-zero exit status or a terminating signal. A
 * failed spawn is reported with the error number that posix_spawnp returned.
 */
#include "foundation/url_opener.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "foundation/debug_log.h"
#include "foundation/threads.h"

extern char** environ;

namespace {

const char opener_program[] = "xdg-open";

void report_failure(int error) {
    char msg[96];
    snprintf(msg, sizeof msg, "vask_http_fork() failed with errno %d.", error);
    library_code_notify(msg, notify_failed, 1);
}

int reap_opener(void* arg) {
    // The pid arrives packed into the pointer through intptr_t, as start_desktop_url_opener packs
    // it; waitpid is retried while a signal interrupts it.
    pid_t pid = static_cast<pid_t>(reinterpret_cast<intptr_t>(arg));
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    // No child left means someone else reaped it; nothing to report.
    if (r != pid) return 0;
    char msg[128];
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        snprintf(msg, sizeof msg, "Warning in vask_http_fork(), URL opener exited with status %d.",
                 WEXITSTATUS(status));
        library_code_notify(msg, notify_failed, 1);
    } else if (WIFSIGNALED(status)) {
        snprintf(msg, sizeof msg, "Warning in vask_http_fork(), URL opener ended by signal %d.", WTERMSIG(status));
        library_code_notify(msg, notify_failed, 1);
    }
    return 0;
}

}  // namespace

int start_desktop_url_opener(const char* url) {
    // A null or empty URL gives 0 without a report; a leading '-' is refused so that xdg-open
    // cannot read the URL as one of its options.
    if (!url || !*url || *url == '-') return 0;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return 0;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    // The browser must not inherit the game connection or the log.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // A clean signal state: the GUI may block signals or ignore SIGPIPE.
    sigset_t empty, defaults;
    sigemptyset(&empty);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &empty);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char* argv[] = {const_cast<char*>(opener_program), const_cast<char*>(url), nullptr};
    pid_t pid = -1;
    // posix_spawnp returns an error number instead of setting errno, which is why error goes to
    // report_failure; actions and attributes are only needed for the spawn itself.
    int error = posix_spawnp(&pid, opener_program, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        report_failure(error);
        return 0;
    }

    // If the thread cannot start, the opener still runs and 1 is returned, but no thread waits for
    // it.
    if (!vask_thread_create("url opener reaper", reap_opener, reinterpret_cast<void*>(static_cast<intptr_t>(pid))))
        library_code_notify("Error in vask_http_fork(), cannot start the thread that reaps the URL opener.",
                            notify_resource, 1);
    return 1;
}
