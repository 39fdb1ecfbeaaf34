// The quit signals' handler, each case in a child process of its own: a
// signal waits for the main tick to take it; signals that come together are
// one quit, and only a signal that finds the first one waiting untaken for
// over a second (the GUI thread held) ends the program, by that signal.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include "client/quit_signals.h"

namespace {

using namespace std::chrono_literals;

// A step is a signal raised after a pause, or take (0): the main tick taking
// what waits.
constexpr int take = 0;
struct step {
    std::chrono::milliseconds after;
    int signal;
};

struct signal_case {
    const char* what;
    int ignored_at_start;  // a signal the program was started with ignored, or 0
    std::vector<step> steps;
    int last_taken;  // what a take after the steps gives
    int killed_by;   // the signal that ends the program, or 0 when it quits in order
};

// Well past the second, however loaded the machine: a sleep never ends early.
constexpr auto held = 1200ms;

const signal_case cases[] = {
    {"one signal waits for the tick", 0, {{0ms, SIGTERM}}, SIGTERM, 0},
    {"a terminal's close: two SIGHUPs at once", 0, {{0ms, SIGHUP}, {0ms, SIGHUP}}, SIGHUP, 0},
    {"a terminal's close: two SIGHUPs 2 ms apart", 0, {{0ms, SIGHUP}, {2ms, SIGHUP}}, SIGHUP, 0},
    {"a session's stop: SIGTERM and at once SIGHUP", 0, {{0ms, SIGTERM}, {0ms, SIGHUP}}, SIGTERM, 0},
    {"three within a few milliseconds", 0, {{0ms, SIGINT}, {1ms, SIGHUP}, {3ms, SIGTERM}}, SIGINT, 0},
    {"a second over a second later ends it", 0, {{0ms, SIGTERM}, {held, SIGTERM}}, 0, SIGTERM},
    {"a later second of another kind ends it by that kind", 0, {{0ms, SIGHUP}, {held, SIGINT}}, 0, SIGINT},
    {"the second counts from the first that waits", 0, {{0ms, SIGTERM}, {0ms, SIGHUP}, {held, SIGINT}}, 0, SIGINT},
    {"a signal after the tick took one waits again", 0, {{0ms, SIGINT}, {0ms, take}, {held, SIGINT}}, SIGINT, 0},
    {"an ignored signal stays ignored however often it comes", SIGHUP, {{0ms, SIGHUP}, {held, SIGHUP}}, 0, 0},
    {"an ignored signal is no first one for another", SIGHUP, {{0ms, SIGHUP}, {held, SIGTERM}}, SIGTERM, 0},
};

void run_steps(const signal_case& c) {
    if (c.ignored_at_start) signal(c.ignored_at_start, SIG_IGN);
    if (!install_quit_signal_handlers()) _exit(3);
    for (const step& s : c.steps) {
        std::this_thread::sleep_for(s.after);
        if (s.signal == take)
            take_quit_signal();
        else
            raise(s.signal);
    }
    _exit(take_quit_signal() == c.last_taken ? 0 : 2);
}

TEST(quit_signals, signals_that_come_together_quit_once_and_only_a_held_program_ends_by_the_second) {
    for (const signal_case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ends_as_expected = [&](int status) {
            if (c.killed_by) return WIFSIGNALED(status) && WTERMSIG(status) == c.killed_by;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        };
        EXPECT_EXIT(run_steps(c), ends_as_expected, "");
    }
}

}  // namespace
