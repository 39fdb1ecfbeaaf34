/*
 * Grows by doubling capacity, copying the pointers out of the inline slots or an earlier heap
 * array; only a heap array is ever freed.
 */
#include "foundation/pointer_array.h"

#include <cstring>

VoidPointerArray::~VoidPointerArray() {
    if (items != slots) delete[] items;
}

void VoidPointerArray::push(const void* p) {
    if (count >= capacity) {
        int grown = capacity * 2;
        void** larger = new void*[grown];
        std::memcpy(larger, items, sizeof(void*) * count);
        if (items != slots) delete[] items;
        items = larger;
        capacity = grown;
    }
    items[count++] = const_cast<void*>(p);
}
