#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A virtual X display of this test process alone. Keyboard focus, simulated
// input and the clipboard belong to the whole display, so window tests that
// type or copy would disturb each other when the test command runs them in
// parallel on one shared display.
class private_display {
public:
    // Starts Xvfb and points DISPLAY at it; false when it did not come up
    // within ten seconds.
    bool start(const char* screen = "640x480x24") {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        if (pid == 0) {
            // The display number comes back on descriptor 3. Without
            // -noreset the server starts over each time its last client
            // leaves, and refuses connections while it does: a window
            // manager started just after a test's program ended could not
            // open the display.
            dup2(fds[1], 3);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
                   nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
            char buf[16];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            number.append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            stop();
            return false;
        }
        number.erase(number.find('\n'));
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

    // Ends the X server with the signal: SIGTERM as a log-out ends it,
    // SIGKILL as a crash would.
    void stop(int number = SIGTERM) {
        if (pid <= 0) return;
        kill(pid, number);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }

    ~private_display() { stop(); }

private:
    pid_t pid = -1;
};

// A private display for the whole test binary, held by a namespace-scope
// object: it starts while the program starts up, before the toolkit opens
// DISPLAY, and stops when the program exits, after the toolkit ended. A
// binary that cannot have one ends at once, naming its tests.
class own_display {
public:
    explicit own_display(const char* tests, const char* screen = "640x480x24") {
        if (!display.start(screen)) {
            fprintf(stderr, "The %s need Xvfb to start a display of their own.\n", tests);
            std::exit(1);
        }
    }

private:
    private_display display;
};
