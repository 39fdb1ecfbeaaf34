#pragma once

#include <mutex>
#include <set>
#include <string>

// What the player is told once, until its cause has gone: say(key) is true
// the first time a key comes (one thing, without a key), and false for it
// again until reset(). Any thread may ask.
class said_once {
public:
    bool say(const std::string& key = std::string());
    void reset();

private:
    std::mutex lock_;
    std::set<std::string> said_;
};
