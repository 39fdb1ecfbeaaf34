#include "client/quit_signals.h"

#include <atomic>
#include <csignal>

namespace {

// The handler may run on any of the program's threads: a lock-free atomic is
// both async-signal-safe and seen by the GUI thread.
std::atomic<int> pending_quit_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Only a signal still waiting ends the program: once the tick has taken one,
// the orderly quit runs within a few ticks, and a second signal then (a
// log-out that sends SIGHUP after SIGTERM, Control+C pressed twice) must not
// cut short the save that it does.
void record_quit_signal(int number) {
    int none = 0;
    if (pending_quit_signal.compare_exchange_strong(none, number, std::memory_order_relaxed)) return;
    // Both async-signal-safe. The signal stays blocked until the handler
    // returns and is then delivered with its default action.
    signal(number, SIG_DFL);
    raise(number);
}

}  // namespace

bool install_quit_signal_handlers() {
    for (int number : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction old_action {};
        if (sigaction(number, nullptr, &old_action) != 0) return false;
        if (old_action.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = record_quit_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (sigaction(number, &action, nullptr) != 0) return false;
    }
    return true;
}

int take_quit_signal() { return pending_quit_signal.exchange(0, std::memory_order_relaxed); }
