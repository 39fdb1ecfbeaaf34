#pragma once

// Finding the first byte of a kind in a stretch of text, sixteen bytes at a
// time where the processor allows it. Each function looks at exactly the n
// bytes from p and returns the index of the first byte that qualifies, or n
// when none does.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The first byte equal to a, b or c.
inline int scan_for_any_of(const char* p, int n, char a, char b, char c) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
    for (; i + 16 <= n; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)), _mm_cmpeq_epi8(x, vc));
        int mask = _mm_movemask_epi8(hit);
        if (mask) return i + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; i < n; i++)
        if (p[i] == a || p[i] == b || p[i] == c) return i;
    return n;
}

// The first byte that is not printable ASCII (32 to 126).
inline int scan_past_printable(const char* p, int n) {
    int i = 0;
#if defined(__SSE2__)
    // Compared as signed bytes, everything from 128 up is below 32.
    const __m128i space = _mm_set1_epi8(32), del = _mm_set1_epi8(127);
    for (; i + 16 <= n; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi8(x, space), _mm_cmpeq_epi8(x, del)));
        if (mask) return i + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; i < n; i++) {
        unsigned char b = static_cast<unsigned char>(p[i]);
        if (b < 32 || b >= 127) return i;
    }
    return n;
}

// The first byte that is NUL, a tab, or 128 and above.
inline int scan_past_plain(const char* p, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), tab = _mm_set1_epi8('\t');
    for (; i + 16 <= n; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // The top bit marks 128 and above.
        int mask = _mm_movemask_epi8(_mm_or_si128(x, _mm_or_si128(_mm_cmpeq_epi8(x, zero), _mm_cmpeq_epi8(x, tab))));
        if (mask) return i + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    for (; i < n; i++) {
        unsigned char b = static_cast<unsigned char>(p[i]);
        if (b == 0 || b == '\t' || b >= 128) return i;
    }
    return n;
}

// The last byte equal to a or b, -1 when there is none.
inline int scan_back_for_either(const char* p, int n, char a, char b) {
    int i = n;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
    for (; i >= 16; i -= 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 16));
        int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)));
        if (mask) return i - 16 + 31 - __builtin_clz(static_cast<unsigned>(mask));
    }
#endif
    while (i > 0) {
        i--;
        if (p[i] == a || p[i] == b) return i;
    }
    return -1;
}
