#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/player_notices.h"
#include "foundation/said_once.h"
#include "support/log_capture.h"

namespace {

// One thing, or each of several, said once until the cause is gone; a
// reset lets all of it be said again. Threads asking at once: one says it.
TEST(said_once, each_key_is_said_once_until_a_reset) {
    said_once plain;
    EXPECT_TRUE(plain.say());
    EXPECT_FALSE(plain.say());
    plain.reset();
    EXPECT_TRUE(plain.say());

    said_once keyed;
    EXPECT_TRUE(keyed.say("folder moved to /a"));
    EXPECT_TRUE(keyed.say("folder moved to /b"));
    EXPECT_FALSE(keyed.say("folder moved to /a"));
    keyed.reset();
    EXPECT_TRUE(keyed.say("folder moved to /a"));

    said_once shared;
    std::atomic<int> said{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; i++)
        threads.emplace_back([&] {
            for (int j = 0; j < 1000; j++)
                if (shared.say()) said++;
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(1, said.load());
}

TEST(player_notices, lines_wait_in_order_until_taken_and_a_flood_is_counted) {
    take_player_notices();
    testing::internal::CaptureStderr();
    post_player_notice("The settings file 'a' could not be read.");
    show_player_notice("shown only");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "brindle: The settings file 'a' could not be read.\n");
    EXPECT_EQ(take_player_notices(),
              (std::vector<std::string>{"The settings file 'a' could not be read.", "shown only"}));
    EXPECT_TRUE(take_player_notices().empty());

    for (size_t i = 0; i < player_notice_queue_max + 5; i++) show_player_notice(std::to_string(i).c_str());
    std::vector<std::string> lines = take_player_notices();
    ASSERT_EQ(lines.size(), player_notice_queue_max + 1);
    EXPECT_EQ(lines.front(), "0");
    EXPECT_EQ(lines.back(), "(5 more such lines are on standard error and in the debug log.)");
    EXPECT_TRUE(take_player_notices().empty());
}

TEST(player_notices, threads_may_post_at_once) {
    take_player_notices();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([] {
            for (int i = 0; i < 8; i++) show_player_notice("x");
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(take_player_notices().size(), 32u);
}

// After a flood has been taken and counted, the next notice shows on its
// own: the count is said once, and the queue takes lines again.
TEST(player_notices, a_notice_after_a_flood_still_shows) {
    take_player_notices();
    for (size_t i = 0; i < player_notice_queue_max + 8; i++) show_player_notice("flood");
    ASSERT_EQ(take_player_notices().size(), player_notice_queue_max + 1);
    testing::internal::CaptureStderr();
    post_player_notice("The settings file 'b' was set aside.");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(take_player_notices(), (std::vector<std::string>{"The settings file 'b' was set aside."}));
}

// A posted notice goes into the debug log from level 1, one line; a shown
// one does not, since the log already has it.
TEST(player_notices, a_posted_notice_reaches_the_debug_log) {
    for (int level : {0, 1, 3}) {
        log_capture log(level);
        testing::internal::CaptureStderr();
        post_player_notice("The settings folder '/x' was passed over.");
        show_player_notice("shown only");
        testing::internal::GetCapturedStderr();
        take_player_notices();
        EXPECT_EQ(log.text(), level >= 1 ? "The settings folder '/x' was passed over.\n" : "") << level;
    }
}

}  // namespace
