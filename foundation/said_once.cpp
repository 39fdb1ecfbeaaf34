/*
 * A mutex guards the set, and say reports whether insert added the key.
 */
#include "foundation/said_once.h"

bool said_once::say(const std::string& key) {
    std::lock_guard<std::mutex> hold(lock_);
    return said_.insert(key).second;
}

void said_once::reset() {
    std::lock_guard<std::mutex> hold(lock_);
    said_.clear();
}
