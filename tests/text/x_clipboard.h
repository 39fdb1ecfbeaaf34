#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <wx/evtloop.h>

extern char** environ;

// Helpers for clipboard tests against another X client (xclip). While they
// wait, this process keeps dispatching toolkit events, so that it can answer
// selection requests and hears when another program takes a selection.

inline void pump_toolkit_events(int ms) {
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    for (int i = 0; i < ms / 10; i++) {
        while (loop.Pending()) loop.Dispatch();
        usleep(10000);
    }
}

// Starts argv with stdin from in_path (or /dev/null) and stdout to out_path
// (or /dev/null); returns the pid or -1.
inline pid_t spawn_x_client(const char* const argv[], const std::string& out_path, const std::string& in_path) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in_path.empty() ? "/dev/null" : in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.empty() ? "/dev/null" : out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

// Runs a command to its end (at most 10 s) while answering clipboard
// requests; returns its exit status or -1.
inline int run_pumping(const char* const argv[], const std::string& out_path, const std::string& in_path = "") {
    pid_t pid = spawn_x_client(argv, out_path, in_path);
    if (pid < 0) return -1;
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    int status = 0;
    for (int i = 0; i < 1000; i++) {
        while (loop.Pending()) loop.Dispatch();
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// An xclip that owns the clipboard (or the primary selection) with the
// contents of in_path until it is stopped.
class x_selection_owner {
public:
    x_selection_owner(const char* selection, const std::string& in_path) {
        const char* argv[] = {"xclip", "-quiet", "-i", "-selection", selection, nullptr};
        pid_ = spawn_x_client(argv, "", in_path);
    }
    ~x_selection_owner() { stop(); }
    x_selection_owner(const x_selection_owner&) = delete;
    x_selection_owner& operator=(const x_selection_owner&) = delete;

    bool started() const { return pid_ > 0; }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// Another program takes both selections for a moment, so the toolkit lets go
// of the data it holds for them (it frees that data only when it hears of the
// loss, which it never does at exit).
inline void take_selections_away() {
    x_selection_owner clipboard("clipboard", "");
    x_selection_owner primary("primary", "");
    pump_toolkit_events(300);
}
