#include "client/quit_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

namespace {

// The handler may run on any of the program's threads: lock-free atomics are
// both async-signal-safe and seen by the GUI thread.
std::atomic<int> pending_quit_signal{0};
// When the waiting signal came (CLOCK_MONOTONIC, nanoseconds); 0 while none
// waits, and for the moment between the two stores of a first signal.
std::atomic<int64_t> pending_since_ns{0};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<int64_t>::is_always_lock_free);

// clock_gettime is async-signal-safe.
int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Once the tick has taken a signal, the orderly quit runs within a few ticks,
// and a later signal (Control+C pressed twice) must not cut short the save
// that it does. Before that, a signal within a second of the waiting one
// came with it; one later finds the GUI thread held.
void record_quit_signal(int number) {
    const int saved_errno = errno;
    const int64_t now = monotonic_ns();
    int none = 0;
    if (pending_quit_signal.compare_exchange_strong(none, number)) {
        pending_since_ns.store(now);
        errno = saved_errno;
        return;
    }
    const int64_t since = pending_since_ns.load();
    if (since == 0 || now - since <= quit_signal_held_ns) {
        errno = saved_errno;
        return;
    }
    // Both async-signal-safe. The signal stays blocked until the handler
    // returns and is then delivered with its default action.
    signal(number, SIG_DFL);
    raise(number);
}

}  // namespace

bool install_quit_signal_handlers() {
    constexpr int quit_signals[] = {SIGTERM, SIGHUP, SIGINT};
    for (int number : quit_signals) {
        struct sigaction old_action {};
        if (sigaction(number, nullptr, &old_action) != 0) return false;
        if (old_action.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = record_quit_signal;
        // One quit signal's handler at a time on a thread: a second one never
        // lands between the two stores of the first.
        sigemptyset(&action.sa_mask);
        for (int other : quit_signals) sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESTART;
        if (sigaction(number, &action, nullptr) != 0) return false;
    }
    return true;
}

int take_quit_signal() {
    // The time goes first: a signal in between finds one waiting without a
    // time and counts as come together with it.
    pending_since_ns.store(0);
    return pending_quit_signal.exchange(0);
}
