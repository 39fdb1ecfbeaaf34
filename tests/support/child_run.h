#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

// Runs a piece of a test in a forked child, where what it changes of the
// process (its user, its limits, its standard error) ends with it.
struct child_run_options {
    // As root, the child becomes nobody first, so that a file's mode and
    // owner apply to it as to a player.
    bool as_nobody = false;
    // When not 0, no file of the child grows beyond this many bytes, as on a
    // disk that fills up; a write past it fails with EFBIG.
    rlim_t file_size_limit = 0;
    // When given, receives what the child wrote on standard error.
    std::string* standard_error = nullptr;
    // The child ends with exit() rather than _exit(), so that the handlers
    // the program runs at its end have their say.
    bool run_exit_handlers = false;
};

inline constexpr uid_t child_run_nobody = 65534;

// fn's result, or -1 when the child did not exit by itself.
inline int run_in_child(const child_run_options& options, const std::function<int()>& fn) {
    int pipe_fds[2] = {-1, -1};
    if (options.standard_error && pipe(pipe_fds) != 0) return -1;
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (options.standard_error && dup2(pipe_fds[1], STDERR_FILENO) < 0) _exit(96);
        if (options.as_nobody && geteuid() == 0 &&
            (setgid(child_run_nobody) != 0 || setuid(child_run_nobody) != 0))
            _exit(97);
        if (options.file_size_limit) {
            signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = {options.file_size_limit, options.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(98);
        }
        const int result = fn();
        if (options.run_exit_handlers) exit(result);
        _exit(result);
    }
    if (options.standard_error) {
        close(pipe_fds[1]);
        char piece[4096];
        for (ssize_t n; (n = read(pipe_fds[0], piece, sizeof piece)) > 0;)
            options.standard_error->append(piece, static_cast<size_t>(n));
        close(pipe_fds[0]);
    }
    if (pid < 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
