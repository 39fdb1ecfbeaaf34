/*
 * Checks the string and byte hashes against fixed values, then exercises VoidPointerHashTable. The
 * table stores only the addresses of caller-owned Records and finds them through three callbacks:
 * one hashes a stored thing, one hashes a lookup key, and one compares a thing with a key. Each
 * Record lives in a vector or local that outlives the checks on it. The tests trace growth from
 * 256 buckets, lookups after removals and re-adds, equal keys, refused duplicates, crowded-bucket
 * reports, removal by pointer and original hash, and clear.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/hash_table.h"
#include "support/log_capture.h"

// Expected values computed once from the algorithm's description with an
// independent reimplementation.
TEST(Hash, StringAndDataGoldenValues) {
    struct Case {
        std::string text;
        uint32_t expected;
    };
    const Case string_cases[] = {
        {"", 447547777u},
        {"abc", 1257601186u},
        {"a", 1519329944u},
        {"hello world", 1406837455u},
        {std::string(300, 'x'), 4206090364u},  // the length's second byte counts
        {"\xff\x80\x41", 1196821952u},         // bytes taken unsigned
    };
    // calc_string_uint32_hash stops at the terminating NUL, so text with embedded zeros can only
    // be hashed by calc_data_uint32_hash with an explicit length.
    for (const Case& c : string_cases) EXPECT_EQ(calc_string_uint32_hash(c.text.c_str()), c.expected) << c.text;

    const Case data_cases[] = {
        {"abc", 2564960460u},
        {"", 3333685062u},
        {std::string("\x00\x01\x00\xff", 4), 1424274911u},
        {std::string(300, 'x'), 1575438140u},
    };
    for (const Case& c : data_cases)
        EXPECT_EQ(calc_data_uint32_hash(reinterpret_cast<const unsigned char*>(c.text.data()), static_cast<int>(c.text.size())),
                  c.expected)
            << c.text;
}

namespace {

// The table keeps only this object's address, so a Record must not move or die while added;
// forced_hash lets a test pick the bucket whatever the name.
struct Record {
    std::string name;
    uint32_t forced_hash = 0;  // used when use_forced_hash is set
    bool use_forced_hash = false;
};

// Must agree with hash_name for the same name, or get() would search a bucket the thing was never
// put in.
uint32_t hash_record(const hash_table_thing* thing) {
    auto* r = reinterpret_cast<const Record*>(thing);
    return r->use_forced_hash ? r->forced_hash : calc_string_uint32_hash(r->name.c_str());
}

uint32_t hash_name(const hash_table_key* key) { return calc_string_uint32_hash(reinterpret_cast<const char*>(key)); }

// Returns nonzero when the record's name equals the NUL-terminated key.
int record_has_name(const hash_table_thing* thing, const hash_table_key* key) {
    return reinterpret_cast<const Record*>(thing)->name == reinterpret_cast<const char*>(key);
}

hash_table_thing* as_thing(Record* r) { return reinterpret_cast<hash_table_thing*>(r); }
const hash_table_key* as_key(const char* s) { return reinterpret_cast<const hash_table_key*>(s); }
Record* as_record(hash_table_thing* t) { return reinterpret_cast<Record*>(t); }

class HashTable : public ::testing::Test {
protected:
    VoidPointerHashTable table{hash_record, hash_name, record_has_name};
};

}  // namespace

// 129 things fit in 256 buckets; the 130th add doubles size to 512, and mask stays size minus one.
TEST_F(HashTable, StartsWith256BucketsAndExpandsOnThe130thAdd) {
    EXPECT_EQ(table.size, 256u);
    EXPECT_EQ(table.mask, 255u);
    std::vector<Record> records(130);
    for (int i = 0; i < 129; i++) {
        records[i].name = "r" + std::to_string(i);
        table.add(as_thing(&records[i]));
    }
    EXPECT_EQ(table.size, 256u);
    records[129].name = "last";
    table.add(as_thing(&records[129]));
    EXPECT_EQ(table.size, 512u);
    EXPECT_EQ(table.mask, 511u);
    EXPECT_EQ(table.count, 130);
}

TEST_F(HashTable, StaysCorrectAcrossExpansionsWithThousandsOfRecords) {
    const int n = 20000;
    std::vector<Record> records(n);
    for (int i = 0; i < n; i++) {
        records[i].name = "sounds/area" + std::to_string(i % 97) + "/file" + std::to_string(i) + ".ogg";
        table.add(as_thing(&records[i]));
    }
    EXPECT_EQ(table.count, n);
    EXPECT_EQ(table.size, 65536u);
    EXPECT_EQ(table.mask, 65535u);
    for (int i = 0; i < n; i++) ASSERT_EQ(as_record(table.get(as_key(records[i].name.c_str()))), &records[i]) << i;
    EXPECT_EQ(table.get(as_key("sounds/none.ogg")), nullptr);

    // Removing every even record after several doublings checks that removal unlinks only the
    // given thing from its bucket.
    for (int i = 0; i < n; i += 2) ASSERT_EQ(table.remove(as_thing(&records[i])), 1);
    EXPECT_EQ(table.count, n / 2);
    for (int i = 0; i < n; i++) {
        hash_table_thing* found = table.get(as_key(records[i].name.c_str()));
        ASSERT_EQ(found, i % 2 ? as_thing(&records[i]) : nullptr) << i;
    }
    for (int i = 0; i < n; i += 2) table.add(as_thing(&records[i]));
    EXPECT_EQ(table.count, n);
    for (int i = 0; i < n; i++) ASSERT_EQ(as_record(table.get(as_key(records[i].name.c_str()))), &records[i]) << i;
}

TEST_F(HashTable, EqualKeysAreBothStoredAndExpansionReversesTheirOrder) {
    Record first{"same"};
    Record second{"same"};
    table.add(as_thing(&first));
    table.add(as_thing(&second));
    EXPECT_EQ(table.count, 2);
    // With equal keys get returns the thing added last.
    EXPECT_EQ(as_record(table.get(as_key("same"))), &second);

    // The 200 fillers take the count past the 130 that trigger doubling to 512; after the re-hash,
    // first is found before second.
    std::vector<Record> filler(200);
    for (int i = 0; i < 200; i++) {
        filler[i].name = "filler" + std::to_string(i);
        table.add(as_thing(&filler[i]));
    }
    ASSERT_EQ(table.size, 512u);
    EXPECT_EQ(as_record(table.get(as_key("same"))), &first);
}

TEST_F(HashTable, DuplicateThingIsRefusedAndReported) {
    log_capture log;
    Record r{"twice"};
    table.add(as_thing(&r));
    table.add(as_thing(&r));
    EXPECT_EQ(table.count, 1);
    EXPECT_EQ(log.text(), "Error in VoidPointerHashTable::add(), attempt to add duplicate thing.\n");
    EXPECT_EQ(table.remove(as_thing(&r)), 1);
    EXPECT_EQ(table.get(as_key("twice")), nullptr);
}

// All records share hash 0x12345, so they land in bucket 0x12345 & 255 = 69; the report appears
// only when 51 things already sit there.
TEST_F(HashTable, CrowdedBucketIsReportedFromTheFiftySecondThing) {
    log_capture log;
    std::vector<Record> records(52);
    for (int i = 0; i < 51; i++) {
        records[i] = Record{"c" + std::to_string(i), 0x12345u, true};
        table.add(as_thing(&records[i]));
    }
    EXPECT_EQ(log.text(), "");
    records[51] = Record{"c51", 0x12345u, true};
    table.add(as_thing(&records[51]));
    EXPECT_EQ(log.text(), "Error in VoidPointerHashTable::add(), found 51 things in bucket 69.\n");
    EXPECT_EQ(table.count, 52);
}

TEST_F(HashTable, RemoveNeedsTheThingItselfAndItsOriginalHash) {
    Record stored{"stored", 77u, true};
    Record twin{"stored", 77u, true};
    table.add(as_thing(&stored));
    // The twin has the same name and hash but another address, so removal matches the pointer
    // itself.
    EXPECT_EQ(table.remove(as_thing(&twin)), 0);

    stored.forced_hash = 78u;
    // Hash 78 sends remove to another bucket, so removal must see the hash the thing had when
    // added.
    EXPECT_EQ(table.remove(as_thing(&stored)), 0);
    stored.forced_hash = 77u;
    EXPECT_EQ(table.remove(as_thing(&stored)), 1);
    EXPECT_EQ(table.remove(as_thing(&stored)), 0);
    EXPECT_EQ(table.count, 0);
}

TEST_F(HashTable, ClearForgetsEverythingAndKeepsTheGrownSize) {
    std::vector<Record> records(300);
    for (int i = 0; i < 300; i++) {
        records[i].name = "k" + std::to_string(i);
        table.add(as_thing(&records[i]));
    }
    // 300 adds double the table twice, at the 130th and 258th, reaching 1024 buckets.
    ASSERT_EQ(table.size, 1024u);
    table.clear();
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(table.size, 1024u);
    for (int i = 0; i < 300; i++) EXPECT_EQ(table.get(as_key(records[i].name.c_str())), nullptr);
    table.add(as_thing(&records[5]));
    EXPECT_EQ(as_record(table.get(as_key("k5"))), &records[5]);
}
