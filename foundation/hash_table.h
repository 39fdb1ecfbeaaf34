#pragma once

#include <cstdint>

// One-at-a-time hash of a C string with a fixed start value and the length
// mixed in as four trailing bytes.
uint32_t calc_string_uint32_hash(const char* s);

// The same mixing over n bytes, with the length added to the start value
// instead; it gives other values than the string form for the same bytes.
uint32_t calc_data_uint32_hash(const unsigned char* data, int n);

// Opaque element and key types: callers cast their own records and keys.
struct hash_table_thing;
struct hash_table_key;

// A chained hash table of caller-owned things that knows them only through
// three callbacks. It keeps each thing's full hash so that growing the table
// never calls back, and it never frees the things.
class VoidPointerHashTable {
public:
    using hash_thing_function = uint32_t (*)(const hash_table_thing*);
    using hash_key_function = uint32_t (*)(const hash_table_key*);
    using compare_function = int (*)(const hash_table_thing*, const hash_table_key*);

    struct node {
        uint32_t hash;
        hash_table_thing* thing;
        node* next;
    };

    static constexpr uint32_t initial_size = 256;
    static constexpr int crowded_chain_length = 51;

    node** buckets;
    uint32_t size;
    uint32_t mask;
    int count;
    hash_thing_function hash_thing;
    hash_key_function hash_key;
    compare_function compare;

    // hash_key(key) must equal hash_thing(thing) for the thing the key names;
    // compare returns nonzero on a match.
    VoidPointerHashTable(hash_thing_function hash_thing, hash_key_function hash_key, compare_function compare);
    VoidPointerHashTable(const VoidPointerHashTable&) = delete;
    VoidPointerHashTable& operator=(const VoidPointerHashTable&) = delete;
    ~VoidPointerHashTable();

    // Stores thing at the front of its chain. The same pointer twice is
    // refused with a report; a different thing with an equal key is stored.
    void add(hash_table_thing* thing);

    // The first thing of the key's chain that compare accepts, or null.
    hash_table_thing* get(const hash_table_key* key) const;

    // 1 when this very thing was found in the chain of hash_thing(thing) and
    // unlinked, else 0.
    int remove(const hash_table_thing* thing);

    // Drops every node; the table keeps its size.
    void clear();

private:
    int allocate_initial_table();
    void expand_hash_table();
    void delete_nodes();
};
