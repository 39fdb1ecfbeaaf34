// The quit signals' handler, each case in a child process of its own: a
// signal waits for the main tick to take it; a second one before the tick
// has taken the first ends the program by that second signal.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "client/quit_signals.h"

namespace {

// A step is a signal raised, or take (0): the main tick taking what waits.
constexpr int take = 0;

struct signal_case {
    const char* what;
    int ignored_at_start;  // a signal the program was started with ignored, or 0
    std::vector<int> steps;
    int last_taken;  // what a take after the steps gives
    int killed_by;   // the signal that ends the program, or 0 when it lives on
};

const signal_case cases[] = {
    {"one signal waits for the tick", 0, {SIGTERM}, SIGTERM, 0},
    {"a second of the same ends it", 0, {SIGTERM, SIGTERM}, 0, SIGTERM},
    {"a second of another kind ends it by that kind", 0, {SIGHUP, SIGINT}, 0, SIGINT},
    {"a signal after the tick took one waits again", 0, {SIGINT, take, SIGINT}, SIGINT, 0},
    {"an ignored signal stays ignored however often it comes", SIGHUP, {SIGHUP, SIGHUP}, 0, 0},
    {"an ignored signal is no first one for another", SIGHUP, {SIGHUP, SIGTERM}, SIGTERM, 0},
};

void run_steps(const signal_case& c) {
    if (c.ignored_at_start) signal(c.ignored_at_start, SIG_IGN);
    if (!install_quit_signal_handlers()) _exit(3);
    for (int step : c.steps) {
        if (step == take)
            take_quit_signal();
        else
            raise(step);
    }
    _exit(take_quit_signal() == c.last_taken ? 0 : 2);
}

TEST(quit_signals, a_second_signal_before_the_first_is_taken_ends_the_program) {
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
