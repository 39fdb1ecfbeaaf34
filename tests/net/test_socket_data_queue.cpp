/*
 * Tests vask_socket_data_queue, which stores bytes in a chain of fixed-size blocks (head, current,
 * buffers_in_use) and hands them back through read_block, get_line and copy_text_without_remove.
 * Blocks come from a free list that is shared between queues and threads. A spent full block goes
 * back to that list, while an emptied part block stays as head for the next store. A capped queue
 * refuses bytes beyond its blocks and sets overflow until a read frees room.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "net/socket_data_queue.h"

namespace {

constexpr int block = private_socket_queue_buffer::block_size;

// Reads piece bytes at a time until read_block returns 0 or less, so every block boundary is
// crossed at an offset set by piece.
std::string drain(vask_socket_data_queue& q, int piece) {
    std::string out;
    std::vector<char> buf(piece);
    for (int n; (n = q.read_block(buf.data(), piece)) > 0;) out.append(buf.data(), n);
    return out;
}

// The repeating alphabet makes a dropped, doubled or reordered byte change the result.
std::string pattern(int n) {
    std::string s(n, 0);
    for (int i = 0; i < n; i++) s[i] = (char)('a' + i % 26);
    return s;
}

TEST(SocketDataQueue, BlockBoundaryAndRoundTripInAnyPieceSize) {
    // Piece sizes of 1, 7, exactly one block and more than one block meet the boundary at
    // different offsets.
    for (int piece : {1, 7, block, 8192}) {
        vask_socket_data_queue q;
        std::string data = pattern(block);
        EXPECT_EQ(q.store(data.data(), block), block);
        EXPECT_EQ(q.buffers_in_use, 1);
        EXPECT_EQ(q.current, nullptr) << "a full block is no longer filled";
        // After the full block, current is null, so even one byte takes a second block.
        EXPECT_EQ(q.store('!'), 1);
        EXPECT_EQ(q.buffers_in_use, 2);
        data += '!';
        EXPECT_EQ(q.get_data_size(), block + 1);
        EXPECT_EQ(drain(q, piece), data) << "piece " << piece;
        EXPECT_EQ(q.is_empty(), 1);
        // One block stays in use, the part block that held '!', because only the full block was
        // returned.
        EXPECT_EQ(q.buffers_in_use, 1) << "the spent full block went back to the free list";
    }
}

TEST(SocketDataQueue, CapRefusesAndReadingClearsOverflow) {
    // A cap of one block: storing block + 10 bytes keeps only the first block's worth, sets
    // overflow, and refuses even one more byte.
    vask_socket_data_queue q(1);
    std::string data = pattern(block + 10);
    EXPECT_EQ(q.store(data.data(), (int)data.size()), block);
    EXPECT_EQ(q.overflow, 1);
    EXPECT_EQ(q.store('x'), 0);
    EXPECT_EQ(q.get_remaining_space(), 0);
    EXPECT_EQ(drain(q, 100), data.substr(0, block));
    // Reading frees room and clears overflow, so the next store succeeds.
    EXPECT_EQ(q.overflow, 0);
    EXPECT_EQ(q.store('x'), 1);

    vask_socket_data_queue uncapped;
    // -1 is how a queue with no cap reports its space.
    EXPECT_EQ(uncapped.get_remaining_space(), -1);
}

TEST(SocketDataQueue, EmptyQueueAndReuseOfPartBlock) {
    vask_socket_data_queue q;
    char c;
    EXPECT_EQ(q.read_block(&c, 1), 0);
    EXPECT_EQ(q.is_empty(), 1);
    EXPECT_EQ(q.store("abc"), 3);
    private_socket_queue_buffer* first = q.head;
    EXPECT_EQ(drain(q, 2), "abc");
    EXPECT_EQ(q.is_empty(), 1);
    EXPECT_EQ(q.store("de"), 2);
    // The emptied part block is reused in place rather than swapped for a fresh one.
    EXPECT_EQ(q.head, first);
    EXPECT_EQ(drain(q, 10), "de");
}

TEST(SocketDataQueue, DestroyedQueueBlocksAreReused) {
    private_socket_queue_buffer* used;
    {
        vask_socket_data_queue q;
        q.store("hello");
        used = q.head;
    }
    vask_socket_data_queue next;
    next.store("x");
    // The destroyed queue's block went to the free list and is the first one handed out again.
    EXPECT_EQ(next.head, used);
    next.clear();
    EXPECT_EQ(next.head, nullptr);
    EXPECT_EQ(next.buffers_in_use, 0);
    EXPECT_EQ(next.is_empty(), 1);
}

TEST(SocketDataQueue, GetLineAndCopyWithoutRemove) {
    vask_socket_data_queue q;
    q.store("first\nsecond");
    Buffer b;
    // The copy returns 1 and leaves the text queued, so get_line still reads it afterwards.
    EXPECT_EQ(q.copy_text_without_remove(b), 1);
    EXPECT_STREQ(b.text(), "first\nsecond");
    EXPECT_EQ(q.get_line(b), 5);
    EXPECT_STREQ(b.text(), "first");
    // The last line has no newline, yet get_line returns it with its 6 characters.
    EXPECT_EQ(q.get_line(b), 6);
    EXPECT_STREQ(b.text(), "second");
    EXPECT_EQ(q.is_empty(), 1);

    log_capture log(2);
    q.store("a\0b", 3);
    // A zero byte in the data makes the copy fail with 0 and a logged warning.
    EXPECT_EQ(q.copy_text_without_remove(b), 0);
    EXPECT_NE(log.text().find("Warning in vask_socket_data_queue::copy_text_without_remove(), bailing on data zero."),
              std::string::npos);

    vask_socket_data_queue longq;
    std::string big(7000, 'z');
    longq.store(big.c_str());
    // A 7000-byte line is cut at 5999 characters and the cut is logged.
    EXPECT_EQ(longq.get_line(b), 5999);
    EXPECT_NE(log.text().find("Warning in vask_socket_data_queue::get_line(), dest buffer full."), std::string::npos);
}

// Engines on different threads share the free list.
TEST(SocketDataQueue, FreeListIsSafeAcrossThreads) {
    std::vector<std::thread> threads;
    // Four threads each run 200 queues of 3 blocks + t bytes, taking and returning blocks to the
    // one free list at once.
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([t] {
            std::string data = pattern(3 * block + t);
            for (int i = 0; i < 200; i++) {
                vask_socket_data_queue q;
                q.store(data.data(), (int)data.size());
                ASSERT_EQ(drain(q, 5000), data);
            }
        });
    }
    for (auto& th : threads) th.join();
}

}  // namespace
