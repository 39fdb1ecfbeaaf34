/*
 * Ring buffer of keep-alive send times: sent writes at (first + count) mod capacity, answered
 * takes from first.
 */
#include "client/ping_queue.h"

int vask_ping_queue::sent(uint64_t sent_us) {
    if (count == capacity) return 0;
    times[(first + count) % capacity] = sent_us;
    count++;
    return 1;
}

int vask_ping_queue::answered(uint64_t* sent_us) {
    if (!count) return 0;
    *sent_us = times[first];
    first = (first + 1) % capacity;
    count--;
    return 1;
}
