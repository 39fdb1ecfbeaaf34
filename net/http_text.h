#pragma once

// Small text helpers shared by the HTTP engine's sources.

#include <cstring>

#include "foundation/words.h"

namespace http_text {

inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

inline const char* word_end(const char* s) {
    while (*s && !is_blank(*s) && *s != '\n') s++;
    return s;
}

// Case-insensitive (ASCII letters only) equality of s[0..n) and word.
inline bool equals_nocase(const char* s, size_t n, const char* word) {
    size_t m = strlen(word);
    if (m != n) return false;
    for (size_t i = 0; i < n; i++)
        if (fold(s[i]) != fold(word[i])) return false;
    return true;
}

inline bool starts_with_nocase(const char* s, const char* prefix) {
    for (; *prefix; s++, prefix++)
        if (fold(*s) != fold(*prefix)) return false;
    return true;
}

// Copies n bytes of s into a field of size bytes, cut to size - 1.
inline void copy_cut(char* dest, int size, const char* s, size_t n) {
    if (n > (size_t)(size - 1)) n = size - 1;
    memcpy(dest, s, n);
    dest[n] = 0;
}

inline void copy_cut(char* dest, int size, const char* s) { copy_cut(dest, size, s, strlen(s)); }

inline bool is_control(unsigned char c) { return c < 32 || c == 127; }

}  // namespace http_text
