#include "foundation/log_rate_limiter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

struct limiter_fixture {
    int64_t now = 1000;
    log_rate_limiter limiter{3, 60000, [this] { return now; }};
    std::vector<std::pair<int, int64_t>> taken;

    int admitted(int kind, int lines, int64_t* ended_sum = nullptr) {
        int n = 0;
        for (int i = 0; i < lines; i++) {
            int64_t ended = -1;
            if (limiter.admit(kind, &ended)) n++;
            if (ended_sum) *ended_sum += ended;
        }
        return n;
    }
    void take(bool all = false) {
        limiter.take_left_out([this](int kind, int64_t count) { taken.emplace_back(kind, count); }, all);
    }
};

TEST(log_rate_limiter, eachKindHasItsOwnWindowAndTheLeftOutAreCountedOnce) {
    limiter_fixture f;
    EXPECT_EQ(3, f.admitted(0, 10));
    EXPECT_EQ(3, f.admitted(1, 4));  // another kind is not held back by the first
    EXPECT_TRUE(f.limiter.any_left_out());

    // Within the window nothing is handed back and nothing more passes.
    f.now += 59999;
    f.take();
    EXPECT_TRUE(f.taken.empty());
    EXPECT_EQ(0, f.admitted(0, 1));

    // The window is over: the counts come once, and each kind starts afresh.
    f.now += 1;
    f.take();
    EXPECT_EQ((std::vector<std::pair<int, int64_t>>{{0, 8}, {1, 1}}), f.taken);
    EXPECT_FALSE(f.limiter.any_left_out());
    f.taken.clear();
    f.take(true);
    EXPECT_TRUE(f.taken.empty());
    int64_t ended = 0;
    EXPECT_EQ(3, f.admitted(0, 3, &ended));
    EXPECT_EQ(0, ended);
}

TEST(log_rate_limiter, theNextLineOfAKindCarriesTheCountOfItsEndedWindow) {
    limiter_fixture f;
    EXPECT_EQ(3, f.admitted(2, 5));
    f.now += 60000;
    int64_t ended = -1;
    EXPECT_TRUE(f.limiter.admit(2, &ended));
    EXPECT_EQ(2, ended);
    EXPECT_FALSE(f.limiter.any_left_out());

    // A window still running is handed back only when all are asked for;
    // kinds out of range share the last slot rather than reaching past it.
    EXPECT_EQ(3, f.admitted(-5, 4));
    EXPECT_EQ(0, f.admitted(log_rate_limiter::max_kinds + 7, 2));
    f.take();
    EXPECT_TRUE(f.taken.empty());
    f.take(true);
    EXPECT_EQ((std::vector<std::pair<int, int64_t>>{{log_rate_limiter::max_kinds - 1, 3}}), f.taken);
}

}  // namespace
