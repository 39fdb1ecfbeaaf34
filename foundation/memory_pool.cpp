/*
 * Takes blocks from malloc for the object pools and adds each one to file-wide byte and block
 * totals. vask_bulk_allocate links every object of its block into a chain at once.
 * vask_memory_pool_base::bulk_allocate instead hands the block to a pool that carves it an object
 * at a time. When a full block cannot be had, one object is tried, and the process ends if even
 * that fails. Under AddressSanitizer, blocks are left out of leak reports and a pool's fresh block
 * stays poisoned until carved.
 */
#include "foundation/memory_pool.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

#include "foundation/debug_log.h"

#if defined(VASK_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

int vask_bulk_alloc_bytes_alloced = 0;
int vask_bulk_alloc_chunks_alloced = 0;

void report_bulk(const char* format, int kind, int count, int size, int total, const char* type_name) {
    char msg[512];
    snprintf(msg, sizeof msg, format, count, size, total, type_name ? type_name : "(null)");
    library_code_notify(msg, kind, 9);
}

}  // namespace

void* vask_bulk_allocate_untouched(int object_size, const char* type_name, int block_bytes, int* count_out) {
    // The rounding is done in 64 bits so that the +7 cannot overflow an int. For example, 13
    // becomes 16 and 3 becomes 8.
    int size = object_size < 8 ? 8 : static_cast<int>((static_cast<int64_t>(object_size) + 7) / 8 * 8);
    int count = block_bytes / size;
    // A block_bytes below one slot still yields one object, so the block can be larger than
    // block_bytes.
    if (count < 1) count = 1;
    int total = count * size;

    if (vask_client_debug_log_level >= 3)
        report_bulk("Allocating %6d objects of size %6d (%9d bytes), type '%s'", notify_verbose, count, size, total,
                    type_name);

    char* block = static_cast<char*>(malloc(total));
    if (!block) {
        report_bulk(
            "Error in vask_bulk_allocate(), malloc failed for %6d objects of size %6d (%9d bytes), type '%s'.  Trying "
            "single object.",
            notify_resource, count, size, total, type_name);
        // The fallback block holds exactly one slot, and *count_out reports 1 so that callers
        // carve only that slot.
        count = 1;
        total = size;
        block = static_cast<char*>(malloc(total));
        if (!block) {
            report_bulk(
                "Error in vask_bulk_allocate(), malloc failed for %6d objects of size %6d (%9d bytes), type '%s'.  "
                "Failing and exiting.",
                notify_resource, 1, size, size, type_name);
            exit(1);
        }
    }

#if defined(VASK_ADDRESS_SANITIZER)
    // Blocks stay with the pool for the life of the process by design.
    __lsan_ignore_object(block);
#endif
    vask_bulk_alloc_bytes_alloced += total;
    vask_bulk_alloc_chunks_alloced += 1;
    *count_out = count;
    return block;
}

void* vask_bulk_allocate(int object_size, const char* type_name, int block_bytes) {
    int count = 0;
    char* block = static_cast<char*>(vask_bulk_allocate_untouched(object_size, type_name, block_bytes, &count));
    size_t size = static_cast<size_t>(vask_pool_slot_bytes(object_size));
    // Stores in each slot's first word the address of the next slot; the following line ends the
    // chain with null in the last slot.
    for (int i = 0; i < count - 1; i++) *reinterpret_cast<void**>(block + i * size) = block + (i + 1) * size;
    *reinterpret_cast<void**>(block + static_cast<size_t>(count - 1) * size) = nullptr;
    return block;
}

void vask_bulk_allocate_get_chunk_statistics(int* bytes, int* chunks) {
    if (bytes) *bytes = vask_bulk_alloc_bytes_alloced;
    if (chunks) *chunks = vask_bulk_alloc_chunks_alloced;
}

void vask_populate_pages(void* from, std::size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // Widens the range to whole pages. With 4096-byte pages, from 0x1010 and 100 bytes, start is
    // 0x1000 and end is 0x2000.
    uintptr_t start = reinterpret_cast<uintptr_t>(from) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(from) + bytes + page - 1) & ~(page - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)from, (void)bytes;
#endif
}

void* vask_memory_pool_base::bulk_allocate() {
    int count = 0;
    carve_next = static_cast<char*>(vask_bulk_allocate_untouched(object_size, type_name, block_bytes, &count));
    // carve_end is set from the count actually granted, so take moves carve_next one slot at a
    // time until the two meet.
    carve_end = carve_next + static_cast<size_t>(count) * vask_pool_slot_bytes(object_size);
    size_t block = static_cast<size_t>(carve_end - carve_next);
    // At most vask_refill_present_bytes of the block are made present here; the pages after that
    // fault in as objects on them are carved.
    vask_populate_pages(carve_next, block < vask_refill_present_bytes ? block : vask_refill_present_bytes);
    // Only the sanitizer's shadow is written here, never the block itself.
    vask_pool_slot_poison(carve_next, static_cast<size_t>(carve_end - carve_next));
    return carve_next;
}
