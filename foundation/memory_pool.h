#pragma once

#include <cstddef>
#include <new>

// Carves one block of about block_bytes into objects of object_size (rounded
// up to a multiple of 8, at least 8) linked through their first word, and
// returns the first. Never returns null: when memory runs out even for a
// single object the process ends with status 1.
void* vask_bulk_allocate(int object_size, const char* type_name, int block_bytes);

// Bytes and blocks carved so far; either pointer may be null.
void vask_bulk_allocate_get_chunk_statistics(int* bytes, int* chunks);

// A free list of equal-sized objects refilled a block at a time. Blocks are
// never given back to the system.
class vask_memory_pool_base {
public:
    void* free_list;
    const char* type_name;
    int block_bytes;
    int object_size;

    constexpr vask_memory_pool_base(const char* type, int block, int object)
        : free_list(nullptr), type_name(type), block_bytes(block), object_size(object) {}
    vask_memory_pool_base(const vask_memory_pool_base&) = delete;
    vask_memory_pool_base& operator=(const vask_memory_pool_base&) = delete;

    // Called only when the list is empty.
    void* bulk_allocate();
};

// The typed pool behind a class's own operator new and delete. No lock: a
// pool belongs to one thread.
template <class T>
class vask_memory_pool : public vask_memory_pool_base {
public:
    constexpr vask_memory_pool(const char* type, int block)
        : vask_memory_pool_base(type, block, static_cast<int>(sizeof(T))) {}

    ~vask_memory_pool() {
        free_list = nullptr;
        type_name = nullptr;
    }

    void* take() {
        if (!free_list) bulk_allocate();
        void* p = free_list;
        free_list = *static_cast<void**>(p);
        return p;
    }

    void give_back(void* p) {
        *static_cast<void**>(p) = free_list;
        free_list = p;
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
