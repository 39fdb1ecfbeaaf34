#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_run.h"

// System calls that fail for real: this test program runs again under
// strace, with only the probe tests that filter selects, which act as the
// client does in the home folder named by the environment variable
// home_variable. strace's -e inject= makes one call fail.

inline bool strace_is_installed() { return system("strace -V >/dev/null 2>&1") == 0; }

// Runs the probe with strace_options (after "-qq -y", so that a descriptor
// shows its path) in home, which is also its working folder (a settings
// folder passed over is made there); its standard error goes to errors. The
// exit status, or -1.
inline int run_strace_probe(const std::string& filter, const char* home_variable, const std::string& home,
                            const std::vector<std::string>& strace_options, std::string& errors) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    return run_in_child({.standard_error = &errors}, [&] {
        std::vector<std::string> args = {"strace", "-qq", "-y"};
        args.insert(args.end(), strace_options.begin(), strace_options.end());
        args.insert(args.end(), {self, "--gtest_filter=" + filter});
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        setenv(home_variable, home.c_str(), 1);
        if (chdir(home.c_str()) != 0) return 126;
        // The leak check stops the process with ptrace, which strace holds.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        execvp("strace", argv.data());
        return 127;
    });
}

// The numbers, among the calls of syscall in trace, of those whose line
// holds text (with -y, "<folder>, \"name\"" names an item in a folder).
inline std::vector<int> strace_calls_naming(const std::string& trace, const std::string& syscall,
                                            const std::string& text) {
    std::vector<int> found;
    std::istringstream lines(trace);
    int calls = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(syscall + "(", 0) != 0) continue;
        calls++;
        if (line.find(text) != std::string::npos) found.push_back(calls);
    }
    return found;
}
