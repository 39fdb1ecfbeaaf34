#pragma once

#include <cstdio>

// The everyday fixed-capacity text buffer. Text that does not fit is cut at
// 5999 characters; once a string append has overflowed (len == 6000) every
// later string or character append adds nothing.
class Buffer {
public:
    static constexpr int capacity = 6000;

    char data[capacity];
    int len;

    Buffer() : len(0) { data[0] = 0; }
    explicit Buffer(const char* s) : len(0) {
        data[0] = 0;
        append(s);
    }
    Buffer(const Buffer&) = default;
    Buffer& operator=(const Buffer&) = default;
    ~Buffer() {
        // A stale reference shows "dead" rather than old text; volatile so
        // the compiler does not drop the stores as dead.
        volatile char* d = data;
        d[0] = 'd';
        d[1] = 'e';
        d[2] = 'a';
        d[3] = 'd';
        d[4] = 0;
        *static_cast<volatile int*>(&len) = 4;
    }

    void clear() {
        len = 0;
        data[0] = 0;
    }

    void append(const char* s) {
        if (!s) s = "(null)";
        if (len >= capacity) {
            data[capacity - 1] = 0;
            return;
        }
        while (len < capacity) {
            char c = *s++;
            data[len] = c;
            if (c == 0) return;
            len++;
        }
        data[capacity - 1] = 0;
    }

    void append_char(char c) {
        if (len < capacity - 1) {
            data[len++] = c;
            data[len] = 0;
        }
    }

    void append_int(int n) {
        char tmp[16];
        snprintf(tmp, sizeof tmp, "%d", n);
        append(tmp);
    }

    // Copies s up to its first NUL, TAB, LF or blank.
    void append_first_word(const char* s) { append_until(s, true); }

    // Copies s up to its first NUL or LF.
    void append_first_line(const char* s) { append_until(s, false); }

    void assign(const char* s) {
        clear();
        append(s);
    }

    Buffer& operator=(const char* s) {
        assign(s);
        return *this;
    }
    Buffer& operator+=(const char* s) {
        append(s);
        return *this;
    }
    Buffer& operator+=(char c) {
        append_char(c);
        return *this;
    }
    Buffer& operator+=(int n) {
        append_int(n);
        return *this;
    }

    const char* text() const { return data; }
    int length() const { return len; }

private:
    void append_until(const char* s, bool stop_at_blank) {
        if (!s) s = "(null)";
        if (len >= capacity) {
            data[capacity - 1] = 0;
            return;
        }
        for (;;) {
            char c = *s++;
            if (c == 0 || c == '\n' || (stop_at_blank && (c == '\t' || c == ' '))) break;
            data[len++] = c;
            if (len >= capacity) {
                len = capacity - 1;
                break;
            }
        }
        data[len] = 0;
    }
};

// Owned heap C strings: made with vask_string_dup, released with sfree or
// vask_string_free, which also reset the holder to null.
char* vask_string_dup(const char* s);
void sfree(const char** p);
void vask_string_free(const char** p);
inline void sfree(char** p) { sfree(const_cast<const char**>(p)); }
inline void vask_string_free(char** p) { vask_string_free(const_cast<const char**>(p)); }

// Copies src with its NUL into dest of size bytes. Returns 1 when it fitted;
// otherwise dest holds the first size - 1 characters, the overflow is
// reported and 0 is returned.
int safe_strcpy(char* dest, const char* src, int size);

// Writes n bytes into the debug log as characters (at debug level 2 or
// more), then flushes every stdio stream.
void hexdump_data(const char* data, int n);
