/*
 * Each kind has a window in its own slot, and out-of-range kinds share the last slot. admit counts
 * lines that pass and lines left out; take_left_out sweeps the windows when asked. Both keep
 * left_out_kinds_ equal to the number of windows whose left_out is nonzero.
 */
#include "foundation/log_rate_limiter.h"

#include <utility>

log_rate_limiter::log_rate_limiter(int per_window, int64_t window_ms, clock now)
    : per_window_(per_window), window_ms_(window_ms), now_(std::move(now)) {}

bool log_rate_limiter::admit(int kind, int64_t* ended) {
    window& w = windows_[slot(kind)];
    const int64_t now = now_();
    *ended = 0;
    // With per_window 3 and window_ms 1000, lines at 0, 10 and 20 pass and a line at 30 is
    // counted. A line at 1000 ends that window with *ended 1 and starts a new one, so it passes.
    if (w.running && over(w, now)) {
        if (w.left_out > 0) {
            *ended = w.left_out;
            left_out_kinds_--;
        }
        w = window{};
    }
    if (!w.running) {
        w.running = true;
        w.start = now;
        w.admitted = 0;
    }
    if (w.admitted < per_window_) {
        w.admitted++;
        return true;
    }
    // Only the first line left out in a window raises left_out_kinds_, so each kind counts once.
    if (w.left_out++ == 0) left_out_kinds_++;
    return false;
}

void log_rate_limiter::take_left_out(const std::function<void(int, int64_t)>& report, bool all) {
    if (left_out_kinds_ == 0) return;
    const int64_t now = now_();
    for (int kind = 0; kind < max_kinds; kind++) {
        window& w = windows_[kind];
        if (w.left_out == 0 || !(all || over(w, now))) continue;
        const int64_t count = w.left_out;
        w = window{};
        left_out_kinds_--;
        report(kind, count);
    }
}

void log_rate_limiter::restart() {
    for (window& w : windows_) w = window{};
    left_out_kinds_ = 0;
}
