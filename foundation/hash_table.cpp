/*
 * Hashes strings and byte runs, and keeps a chained hash table of caller-owned things that it
 * reaches only through three callbacks. add hashes the thing, grows the table when it is over half
 * full, refuses the same pointer twice and stores the node at the front of its bucket. get walks
 * the key's bucket with compare, and remove walks the thing's bucket by pointer identity. Each
 * node keeps its full hash, so growing needs no callback. When the first allocation fails, buckets
 * is null; each entry point checks this, and add tries again.
 */
#include "foundation/hash_table.h"

#include <cstdio>
#include <new>

#include "foundation/debug_log.h"

namespace {

constexpr uint32_t hash_start = 0x5D3B915Du;

// Multiplying by 1025 is h + (h << 10); the xor then folds the high bits back down.
inline uint32_t hash_step(uint32_t h, uint32_t c) {
    h = (h + c) * 1025u;
    return h ^ (h >> 6);
}

// The factors 9 and 32769 are h + (h << 3) and h + (h << 15), each followed by a fold.
inline uint32_t hash_finish(uint32_t h) {
    h *= 9u;
    h ^= h >> 11;
    return h * 32769u;
}

}  // namespace

uint32_t calc_string_uint32_hash(const char* s) {
    uint32_t h = hash_start;
    uint32_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p, ++n) h = hash_step(h, *p);
    // The length goes in as four bytes, low byte first: a length of 300 mixes in 44, 1, 0, 0.
    h = hash_step(h, n & 255u);
    h = hash_step(h, (n >> 8) & 255u);
    h = hash_step(h, (n >> 16) & 255u);
    h = hash_step(h, n >> 24);
    return hash_finish(h);
}

uint32_t calc_data_uint32_hash(const unsigned char* data, int n) {
    // Here the length is added to the start value instead of being mixed in at the end.
    uint32_t h = hash_start + static_cast<uint32_t>(n);
    for (int i = 0; i < n; i++) h = hash_step(h, data[i]);
    return hash_finish(h);
}

VoidPointerHashTable::VoidPointerHashTable(hash_thing_function hash_thing_fn, hash_key_function hash_key_fn,
                                           compare_function compare_fn)
    : buckets(nullptr),
      size(0),
      mask(0),
      count(0),
      hash_thing(hash_thing_fn),
      hash_key(hash_key_fn),
      compare(compare_fn) {
    allocate_initial_table();
}

// When the first allocation failed, size is 0, so delete_nodes touches no bucket.
VoidPointerHashTable::~VoidPointerHashTable() {
    hash_thing = nullptr;
    hash_key = nullptr;
    compare = nullptr;
    delete_nodes();
    delete[] buckets;
    buckets = nullptr;
    size = 0;
    mask = 0;
    count = 0;
}

int VoidPointerHashTable::allocate_initial_table() {
    // The trailing () starts every bucket as null. size must stay a power of two so that mask
    // selects the low bits of the hash.
    buckets = new (std::nothrow) node*[initial_size]();
    if (!buckets) {
        library_code_notify("Error in VoidPointerHashTable(), initial table alloc failed.", notify_resource, 1);
        size = 0;
        mask = 0;
        return 0;
    }
    size = initial_size;
    mask = initial_size - 1;
    return 1;
}

void VoidPointerHashTable::delete_nodes() {
    for (uint32_t b = 0; b < size; b++) {
        node* n = buckets[b];
        while (n) {
            node* next = n->next;
            delete n;
            n = next;
        }
        buckets[b] = nullptr;
    }
}

void VoidPointerHashTable::expand_hash_table() {
    // If this allocation fails, the old table stays in use and its chains simply get longer.
    uint32_t new_size = size * 2;
    node** grown = new (std::nothrow) node*[new_size]();
    if (!grown) {
        char msg[160];
        snprintf(msg, sizeof msg,
                 "Error in VoidPointerHashTable::expand_hash_table(), unable to allocate table of size %d.  Using old "
                 "table.",
                 static_cast<int>(new_size));
        library_code_notify(msg, notify_failed, 1);
        return;
    }
    uint32_t new_mask = new_size - 1;
    for (uint32_t b = 0; b < size; b++) {
        node* n = buckets[b];
        while (n) {
            node* next = n->next;
            // Each node moves to the bucket that its stored hash picks under the new mask.
            node*& head = grown[n->hash & new_mask];
            n->next = head;
            head = n;
            n = next;
        }
    }
    delete[] buckets;
    buckets = grown;
    size = new_size;
    mask = new_mask;
}

void VoidPointerHashTable::add(hash_table_thing* thing) {
    // A table whose first allocation failed tries again rather than dropping
    // every later thing.
    if (!buckets && !allocate_initial_table()) return;
    // The table grows before the insert: with 256 buckets, an add made while count is 129 doubles
    // the table to 512.
    if (static_cast<uint32_t>(count) > size / 2) expand_hash_table();

    uint32_t h = hash_thing(thing);
    uint32_t bucket = h & mask;
    int chain_length = 0;
    for (node* n = buckets[bucket]; n; n = n->next) {
        if (n->thing == thing) {
            library_code_notify("Error in VoidPointerHashTable::add(), attempt to add duplicate thing.", notify_misuse, 1);
            return;
        }
        chain_length++;
    }
    // A chain of 51 or more is only reported; the thing is still stored.
    if (chain_length >= crowded_chain_length) {
        char msg[128];
        snprintf(msg, sizeof msg, "Error in VoidPointerHashTable::add(), found %d things in bucket %d.", chain_length,
                 static_cast<int>(bucket));
        library_code_notify(msg, notify_crowded, 1);
    }
    buckets[bucket] = new node{h, thing, buckets[bucket]};
    count++;
}

hash_table_thing* VoidPointerHashTable::get(const hash_table_key* key) const {
    if (!buckets) return nullptr;
    for (node* n = buckets[hash_key(key) & mask]; n; n = n->next)
        if (compare(n->thing, key)) return n->thing;
    return nullptr;
}

int VoidPointerHashTable::remove(const hash_table_thing* thing) {
    if (!buckets) return 0;
    // Walking the links lets the head and a middle node be unlinked the same way.
    // hash_thing(thing) must still give the hash the thing had when it was added.
    for (node** link = &buckets[hash_thing(thing) & mask]; *link; link = &(*link)->next) {
        node* n = *link;
        if (n->thing == thing) {
            *link = n->next;
            delete n;
            count--;
            return 1;
        }
    }
    return 0;
}

void VoidPointerHashTable::clear() {
    if (!buckets) return;
    // The bucket array is kept, so the table keeps its grown size.
    delete_nodes();
    count = 0;
}
