#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/memory_pool.h"
#include "support/log_capture.h"

// Under AddressSanitizer a failed malloc must return null, and requests
// above 64 MB fail, so that the out-of-memory paths can run.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

namespace {

struct Statistics {
    int bytes = 0;
    int chunks = 0;
};

Statistics statistics() {
    Statistics s;
    vask_bulk_allocate_get_chunk_statistics(&s.bytes, &s.chunks);
    return s;
}

// Number of objects in the list; checks that they lie in address order at
// the given stride.
int walk_list(void* first, size_t stride) {
    int n = 0;
    for (char* p = static_cast<char*>(first); p; n++) {
        char* next = *reinterpret_cast<char**>(p);
        if (next) {
            EXPECT_EQ(static_cast<size_t>(next - p), stride);
        }
        p = next;
    }
    return n;
}

// Limits this (death-test child) process so that large mallocs fail.
void limit_memory() {
#if !defined(__SANITIZE_ADDRESS__)
    long pages = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages;
    rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (64u << 20);
    struct rlimit r = {limit, limit};
    setrlimit(RLIMIT_AS, &r);
#endif
}

struct Chunk40 {
    char bytes[40];
};

}  // namespace

TEST(BulkAllocate, RoundsSizeAndLinksObjectsInAddressOrder) {
    struct Case {
        int object_size;
        int block_bytes;
        size_t stride;
        int count;
    };
    const Case cases[] = {
        {1, 64, 8, 8},
        {40, 80, 40, 2},
        {41, 100, 48, 2},
        {41, 10, 48, 1},  // a block smaller than one object still gives one
        {40, 0x40000, 40, 6553},
    };
    for (const Case& c : cases) {
        Statistics before = statistics();
        void* list = vask_bulk_allocate(c.object_size, "case", c.block_bytes);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(walk_list(list, c.stride), c.count) << c.object_size << "/" << c.block_bytes;
        Statistics after = statistics();
        EXPECT_EQ(after.bytes - before.bytes, static_cast<int>(c.stride) * c.count);
        EXPECT_EQ(after.chunks - before.chunks, 1);
        free(list);
    }
}

TEST(BulkAllocate, ReportsEachBlockVerbosely) {
    log_capture log(3);
    void* list = vask_bulk_allocate(41, "class sample", 100);
    EXPECT_EQ(log.text(), "Allocating      2 objects of size     48 (       96 bytes), type 'class sample'\n");
    free(list);
}

TEST(BulkAllocate, FallsBackToOneObjectWhenTheBlockCannotBeHad) {
    log_capture log;
    EXPECT_EXIT(
        {
            limit_memory();
            void* list = vask_bulk_allocate(8, "class big", 1 << 28);
            exit(list && walk_list(list, 8) == 1 ? 3 : 4);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(log.text(),
              "Error in vask_bulk_allocate(), malloc failed for 33554432 objects of size      8 (268435456 bytes), "
              "type 'class big'.  Trying single object.\n");
}

TEST(BulkAllocate, EndsTheProcessWhenNotEvenOneObjectCanBeHad) {
    log_capture log;
    EXPECT_EXIT(
        {
            limit_memory();
            vask_bulk_allocate(1 << 28, "class huge", 1 << 28);
            exit(5);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(log.text(),
              "Error in vask_bulk_allocate(), malloc failed for      1 objects of size 268435456 (268435456 bytes), "
              "type 'class huge'.  Trying single object.\n"
              "Error in vask_bulk_allocate(), malloc failed for      1 objects of size 268435456 (268435456 bytes), "
              "type 'class huge'.  Failing and exiting.\n");
}

TEST(MemoryPool, ChunkPoolCarvesASecondBlockAtThe6554thTake) {
    vask_memory_pool<Chunk40> pool("class vask_textctrl_chunk", 0x40000);
    EXPECT_EQ(pool.object_size, 40);
    EXPECT_EQ(pool.free_list, nullptr);

    Statistics before = statistics();
    std::vector<void*> taken;
    for (int i = 0; i < 6553; i++) taken.push_back(pool.take());
    EXPECT_EQ(statistics().chunks - before.chunks, 1);
    EXPECT_EQ(pool.free_list, nullptr);
    taken.push_back(pool.take());
    Statistics after = statistics();
    EXPECT_EQ(after.bytes - before.bytes, 524240);
    EXPECT_EQ(after.chunks - before.chunks, 2);

    for (void* p : taken) std::memset(p, 0xA5, 40);
    for (void* p : taken) pool.give_back(p);
}

TEST(MemoryPool, GivenBackObjectIsTheNextOneTaken) {
    vask_memory_pool<Chunk40> pool("class sample", 400);
    void* a = pool.take();
    void* b = pool.take();
    pool.give_back(a);
    EXPECT_EQ(pool.take(), a);
    pool.give_back(b);
    pool.give_back(a);
    EXPECT_EQ(pool.take(), a);
    EXPECT_EQ(pool.take(), b);
}

namespace {

struct Pooled {
    static vask_memory_pool<Pooled> pool;
    virtual ~Pooled() = default;
    char payload[24] = {};

    static void* operator new(std::size_t n) { return pool.allocate(n); }
    static void operator delete(void* p, std::size_t n) { pool.release(p, n); }
};

vask_memory_pool<Pooled> Pooled::pool("struct Pooled", 4096);

struct LargerThanItsSlot : Pooled {
    char extra[512];
    LargerThanItsSlot() { std::memset(extra, 0x5A, sizeof extra); }
};

}  // namespace

TEST(MemoryPool, ClassAllocationUsesThePoolOnlyForObjectsThatFitASlot) {
    Pooled* small = new Pooled;
    char* next_carved = Pooled::pool.carve_next;
    ASSERT_NE(next_carved, nullptr);

    Statistics before = statistics();
    Pooled* large = new LargerThanItsSlot;
    EXPECT_EQ(Pooled::pool.carve_next, next_carved);
    EXPECT_EQ(Pooled::pool.free_list, nullptr);
    EXPECT_EQ(static_cast<LargerThanItsSlot*>(large)->extra[511], 0x5A);
    delete large;
    EXPECT_EQ(Pooled::pool.free_list, nullptr);
    EXPECT_EQ(statistics().chunks, before.chunks);

    delete small;
    EXPECT_EQ(Pooled::pool.free_list, static_cast<void*>(small));
}

namespace {

long resident_bytes() {
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace

// A new block is carved as objects are taken: taking a few objects from a
// 32 MiB block must not bring the whole block into memory.
TEST(MemoryPool, TakingFromANewBlockTouchesOnlyWhatIsHandedOut) {
    vask_memory_pool<Chunk40> pool("class sample", 32 << 20);
    long before = resident_bytes();
    Statistics stats_before = statistics();
    std::vector<void*> taken;
    for (int i = 0; i < 1000; i++) {
        taken.push_back(pool.take());
        std::memset(taken.back(), 0x11, sizeof(Chunk40));
    }
    EXPECT_EQ(statistics().chunks - stats_before.chunks, 1);
    // The sanitizer's shadow of the block is an eighth of it; the block
    // itself would be all of it.
    EXPECT_LT(resident_bytes() - before, 8l << 20);
    std::vector<char*> order;
    for (void* p : taken) order.push_back(static_cast<char*>(p));
    for (size_t i = 1; i < order.size(); i++) EXPECT_EQ(order[i] - order[i - 1], 40);
    for (void* p : taken) pool.give_back(p);
    EXPECT_EQ(pool.take(), taken.back());
}

// A refill makes the first part of its block present in one call, never
// the whole of a large block; taking then costs no page faults there.
TEST(MemoryPool, ARefillMakesTheStartOfItsBlockPresent) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(probe, MAP_FAILED);
    int supported = madvise(probe, page, MADV_POPULATE_WRITE) == 0;
    munmap(probe, page);
    if (!supported) GTEST_SKIP() << "this kernel cannot make pages present ahead";

    vask_memory_pool<Chunk40> pool("class sample", 32 << 20);
    char* first = static_cast<char*>(pool.take());
    char* start = first - reinterpret_cast<uintptr_t>(first) % page;
    auto resident_pages = [&](size_t bytes) {
        std::vector<unsigned char> pages((bytes + page - 1) / page);
        EXPECT_EQ(mincore(start, bytes, pages.data()), 0);
        size_t count = 0;
        for (unsigned char p : pages) count += p & 1;
        return count;
    };
    const size_t present_pages = vask_refill_present_bytes / page;
    EXPECT_GE(resident_pages(vask_refill_present_bytes), present_pages);
    EXPECT_LE(resident_pages(16 * vask_refill_present_bytes), present_pages + 1);
}

#if defined(VASK_ADDRESS_SANITIZER)
// A slot on the free list is poisoned, so that the sanitizer reports a use
// after free and an overrun into a free neighbour as it does on the heap.
TEST(MemoryPoolDeathTest, FreeSlotsAreVisibleToAddressSanitizer) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    vask_memory_pool<Chunk40> pool("class sample", 400);
    EXPECT_DEATH(
        {
            auto* a = static_cast<Chunk40*>(pool.take());
            pool.give_back(a);
            static_cast<volatile char*>(a->bytes)[20] = 1;
        },
        "use-after-poison");
    EXPECT_DEATH(
        {
            auto* a = static_cast<char*>(pool.take());
            static_cast<volatile char*>(a)[sizeof(Chunk40) + 4] = 1;
        },
        "use-after-poison");

    // What is taken again is writable to its last byte.
    auto* a = static_cast<Chunk40*>(pool.take());
    pool.give_back(a);
    a = static_cast<Chunk40*>(pool.take());
    std::memset(a->bytes, 0x5A, sizeof a->bytes);
    pool.give_back(a);
}
#endif
