/*
 * Lines wait in a mutex-guarded queue for the main view; post_player_notice also writes each line
 * to standard error and the debug log first. The atomic flag lets take_player_notices return
 * without locking when nothing waits. It is set after every queued or counted line and cleared
 * under the lock when the queue is taken.
 */
#include "foundation/player_notices.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <utility>

#include "foundation/debug_log.h"

namespace {

std::mutex notices_lock;
std::vector<std::string> waiting;
size_t dropped = 0;
// The main tick asks every 20 ms; it takes the lock only when a line waits.
std::atomic<bool> any_waiting{false};

void queue_for_view(const char* line) {
    std::lock_guard<std::mutex> hold(notices_lock);
    // At the cap a line is only counted, yet the flag is still set so that the count gets
    // reported.
    if (waiting.size() >= player_notice_queue_max)
        dropped++;
    else
        waiting.emplace_back(line);
    any_waiting.store(true, std::memory_order_release);
}

}  // namespace

void post_player_notice(const char* line) {
    if (!line) return;
    fprintf(stderr, "brindle: %s\n", line);
    fflush(stderr);
    if (vask_client_debug_log_level >= 1) vask_client_debug_log_function("%s\n", line);
    queue_for_view(line);
}

void show_player_notice(const char* line) {
    if (line) queue_for_view(line);
}

std::vector<std::string> take_player_notices() {
    std::vector<std::string> out;
    if (!any_waiting.load(std::memory_order_acquire)) return out;
    std::lock_guard<std::mutex> hold(notices_lock);
    any_waiting.store(false, std::memory_order_relaxed);
    out.swap(waiting);
    if (dropped) {
        // Appended piece by piece: GCC 12 warns (-Wrestrict) falsely on
        // "literal" + std::string.
        std::string line = "(";
        // For example, 5 dropped lines give "(5 more such lines are on standard error and in the
        // debug log.)".
        line += std::to_string(dropped);
        line += " more such lines are on standard error and in the debug log.)";
        out.push_back(std::move(line));
        dropped = 0;
    }
    return out;
}
