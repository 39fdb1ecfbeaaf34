/*
 * Checks that VoidPointerArray keeps its first 64 pointers in the inline slots, moves to other
 * storage when a push finds it full and doubles capacity each time, keeping push order; and that
 * PointerArray<Entry> hands the same pointers back typed.
 */
#include <gtest/gtest.h>

#include "foundation/pointer_array.h"

TEST(VoidPointerArray, GrowsFromInlineSlotsByDoublingAndKeepsOrder) {
    static char objects[300];
    VoidPointerArray array;
    EXPECT_EQ(array.capacity, 64);
    EXPECT_EQ(array.count, 0);

    for (int i = 0; i < 300; i++) {
        array.push(&objects[i]);
        int n = i + 1;
        if (n <= 64) {
            EXPECT_EQ(array.items, array.slots);
            EXPECT_EQ(array.capacity, 64);
        }
        // Full at 64, 128 and 256, so the 65th, 129th and 257th pushes each double it.
        if (n == 65) {
            EXPECT_EQ(array.capacity, 128);
        } else if (n == 129) {
            EXPECT_EQ(array.capacity, 256);
        } else if (n == 257) {
            EXPECT_EQ(array.capacity, 512);
        }
    }
    EXPECT_NE(array.items, array.slots);
    ASSERT_EQ(array.count, 300);
    for (int i = 0; i < 300; i++) EXPECT_EQ(array.items[i], &objects[i]) << i;
}

TEST(PointerArray, TypesTheElements) {
    struct Entry {
        int value;
    };
    Entry entries[100];
    PointerArray<Entry> array;
    for (int i = 0; i < 100; i++) {
        entries[i].value = i * 3;
        array.push(&entries[i]);
    }
    ASSERT_EQ(array.count, 100);
    for (int i = 0; i < array.count; i++) EXPECT_EQ(array[i]->value, i * 3);
    EXPECT_EQ(static_cast<Entry*>(array.items[99]), &entries[99]);
}
