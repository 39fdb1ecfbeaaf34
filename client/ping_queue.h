#pragma once

#include <cstdint>

// When each keep-alive still unanswered went out, oldest first. The server
// answers them in turn, so an answer belongs to the oldest one.
class vask_ping_queue {
public:
    // Keep-alives go out every 15 s; more than this many unanswered means
    // the server has stopped answering, and the later ones' times are not
    // kept (their answers, should they come, are not paired with anything).
    static constexpr int capacity = 16;

    // A keep-alive went out at sent_us. 0 when the queue was full and its
    // time was not kept.
    int sent(uint64_t sent_us);
    // An answer came: the oldest send time into *sent_us and 1; 0 when no
    // keep-alive is waiting.
    int answered(uint64_t* sent_us);
    int outstanding() const { return count; }
    // The oldest send time; only while outstanding().
    uint64_t oldest() const { return times[first]; }
    void clear() { first = count = 0; }

private:
    uint64_t times[capacity] = {};
    int first = 0;
    int count = 0;
};
