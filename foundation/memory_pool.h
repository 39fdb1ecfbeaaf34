#pragma once

#include <cstddef>
#include <new>

// GCC defines __SANITIZE_ADDRESS__ under AddressSanitizer; clang only
// answers __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define VASK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VASK_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(VASK_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

// Under AddressSanitizer a slot on a free list is poisoned, so that a use
// after free or a write into a free neighbour is reported as it would be on
// the heap; a slot handed out is addressable for exactly the bytes asked.
// Elsewhere both do nothing.
inline void vask_pool_slot_poison(void* p, std::size_t bytes) {
#if defined(VASK_ADDRESS_SANITIZER)
    ASAN_POISON_MEMORY_REGION(p, bytes);
#else
    (void)p, (void)bytes;
#endif
}
inline void vask_pool_slot_unpoison(void* p, std::size_t bytes) {
#if defined(VASK_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#else
    (void)p, (void)bytes;
#endif
}
// The size of the slots that vask_bulk_allocate carves for object_size.
inline int vask_pool_slot_bytes(int object_size) { return object_size < 8 ? 8 : (object_size + 7) / 8 * 8; }

// Carves one block of about block_bytes into objects of object_size (rounded
// up to a multiple of 8, at least 8) linked through their first word, and
// returns the first. Never returns null: when memory runs out even for a
// single object the process ends with status 1.
void* vask_bulk_allocate(int object_size, const char* type_name, int block_bytes);

// The same block, reported and counted the same way, but left untouched: the
// pools carve it an object at a time, so that no page of it is written before
// an object on it is handed out. *count receives the number of objects.
void* vask_bulk_allocate_untouched(int object_size, const char* type_name, int block_bytes, int* count);

// Makes the pages under [from, from + bytes) present in one call before they
// are first written. A store that fills fresh memory in order calls it a
// window ahead: one call costs far less than a page fault for every page.
// Where the system cannot do it, the pages fault in on first write as ever.
void vask_populate_pages(void* from, std::size_t bytes);
// How far ahead of their writes the text stores make pages present.
constexpr std::size_t vask_populate_window = 64 * 1024;
// How much of a pool's new block a refill makes present (all of the
// client's pool blocks).
constexpr std::size_t vask_refill_present_bytes = 256 * 1024;

// Bytes and blocks carved so far; either pointer may be null.
void vask_bulk_allocate_get_chunk_statistics(int* bytes, int* chunks);

// Equal-sized objects handed out from blocks that are never given back to
// the system. Objects given back go on a free list and are handed out first;
// otherwise the next object is carved off the newest block, which is only
// written when an object on it is used.
class vask_memory_pool_base {
public:
    void* free_list;
    const char* type_name;
    int block_bytes;
    int object_size;
    // The part of the newest block not yet handed out.
    char* carve_next;
    char* carve_end;

    constexpr vask_memory_pool_base(const char* type, int block, int object)
        : free_list(nullptr),
          type_name(type),
          block_bytes(block),
          object_size(object),
          carve_next(nullptr),
          carve_end(nullptr) {}
    vask_memory_pool_base(const vask_memory_pool_base&) = delete;
    vask_memory_pool_base& operator=(const vask_memory_pool_base&) = delete;

    // Called only when the free list is empty and the newest block is used
    // up: takes a new block to carve from and returns its first object.
    // The first vask_refill_present_bytes of it are made present at once,
    // so that taking stays a few pointer moves.
    void* bulk_allocate();
};

// The typed pool behind a class's own operator new and delete. No lock: a
// pool belongs to one thread.
template <class T>
class vask_memory_pool : public vask_memory_pool_base {
public:
    constexpr vask_memory_pool(const char* type, int block)
        : vask_memory_pool_base(type, block, static_cast<int>(sizeof(T))) {
        // Slots lie a multiple of 8 bytes apart in a malloc'ed block, so
        // nothing pooled may need more than 8-byte alignment; a free slot
        // holds the free list's link in its first word; the slot size is an
        // int. Checked here, not in the class body: a pool that is a static
        // member of T is declared while T is still incomplete.
        static_assert(alignof(T) <= 8, "a pooled type must not need more than 8-byte alignment");
        static_assert(sizeof(void*) <= 8, "a slot of 8 bytes must hold the free list's link");
        static_assert(sizeof(T) <= 0x7ffffff8, "a pooled type's slot size must fit an int");
    }

    ~vask_memory_pool() {
        free_list = nullptr;
        type_name = nullptr;
        carve_next = carve_end = nullptr;
    }

    void* take() {
        void* p = free_list;
        if (p) {
            vask_pool_slot_unpoison(p, sizeof(void*));
            free_list = *static_cast<void**>(p);
        } else {
            if (carve_next == carve_end) bulk_allocate();
            p = carve_next;
            carve_next += vask_pool_slot_bytes(object_size);
        }
        vask_pool_slot_unpoison(p, static_cast<std::size_t>(object_size));
        return p;
    }

    void give_back(void* p) {
        vask_pool_slot_unpoison(p, sizeof(void*));
        *static_cast<void**>(p) = free_list;
        free_list = p;
        vask_pool_slot_poison(p, static_cast<std::size_t>(vask_pool_slot_bytes(object_size)));
    }

    // For operator new(size_t): a derived class larger than a slot is served
    // by the global allocator, which a slot could not hold.
    void* allocate(std::size_t bytes) {
        if (bytes > static_cast<std::size_t>(object_size)) return ::operator new(bytes);
        return take();
    }

    // For the sized operator delete(void*, size_t), so that the object goes
    // back to where allocate took it from.
    void release(void* p, std::size_t bytes) {
        if (!p) return;
        if (bytes > static_cast<std::size_t>(object_size)) {
            ::operator delete(p);
            return;
        }
        give_back(p);
    }
};
