#pragma once

// A growable array of caller-owned pointers. The first 64 live inside the
// object, so short lists never touch the heap; the array never frees what
// its elements point to.
class VoidPointerArray {
public:
    static constexpr int inline_slots = 64;

    void* slots[inline_slots];
    void** items;
    int capacity;
    int count;

    VoidPointerArray() : items(slots), capacity(inline_slots), count(0) {}
    VoidPointerArray(const VoidPointerArray&) = delete;
    VoidPointerArray& operator=(const VoidPointerArray&) = delete;
    ~VoidPointerArray();

    void push(const void* p);
};

// Typed view: elements are read as T* through items[0] .. items[count - 1].
template <class T>
class PointerArray : public VoidPointerArray {
public:
    void push(const T* p) { VoidPointerArray::push(p); }
    T* operator[](int i) const { return static_cast<T*>(items[i]); }
};
