#pragma once

#include <cstdint>
#include <functional>

// Keeps lines that outside input causes from filling the log: at most
// per_window lines of one kind are let through in a window of window_ms, the
// window starting at the first line of that kind; the rest are counted, and
// the count is handed back once the window is over, so that one line can say
// how many were left out. Kinds are small numbers below max_kinds; others
// share the last one. Not thread-safe: the log holds a lock around it.
class log_rate_limiter {
public:
    static constexpr int max_kinds = 16;
    // Milliseconds on a clock that never goes back.
    using clock = std::function<int64_t()>;

    log_rate_limiter(int per_window, int64_t window_ms, clock now);

    // Whether a line of kind may be written now. When that kind's window is
    // over with lines left out in it, their count goes to *ended (else 0), to
    // be said before this line.
    bool admit(int kind, int64_t* ended);
    // Hands each kind whose window is over with lines left out in it to
    // report(kind, count), and starts that kind afresh. With all set it does
    // so for windows still running too (for the last words of a log).
    void take_left_out(const std::function<void(int kind, int64_t count)>& report, bool all = false);
    // Starts every kind afresh, dropping the counts of lines left out (for a
    // new log, after take_left_out(..., true) has said them in the old one).
    void restart();
    // Whether any kind has lines left out that are not yet handed back.
    bool any_left_out() const { return left_out_kinds_ > 0; }

private:
    struct window {
        bool running = false;
        int64_t start = 0;
        int admitted = 0;
        int64_t left_out = 0;
    };
    static int slot(int kind) { return kind < 0 || kind >= max_kinds ? max_kinds - 1 : kind; }
    bool over(const window& w, int64_t now) const { return now - w.start >= window_ms_; }

    int per_window_;
    int64_t window_ms_;
    clock now_;
    window windows_[max_kinds];
    int left_out_kinds_ = 0;
};
