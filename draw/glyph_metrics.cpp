/*
 * Stores glyph widths and heights for printable ASCII only, and measures characters, whole strings
 * and the longest prefix that fits a width; clear resets every table to no glyphs.
 */
#include "draw/glyph_metrics.h"

void glyph_metrics::clear() { *this = glyph_metrics(); }

void glyph_metrics::set(int c, int w, int h) {
    if (c < 32 || c > 126) return;
    width[c] = w;
    height[c] = h;
    present[c] = true;
}

void glyph_metrics::character_size(int c, int* w, int* h) const {
    bool have = c >= 32 && c <= 126 && present[c];
    if (w) *w = have ? width[c] : 0;
    if (h) *h = have ? height[c] : 0;
}

void glyph_metrics::text_size(const char* text, int* w, int* h) const {
    if (!text) return;
    int tw = 0, th = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        int c = *p & 127;
        if (!present[c]) continue;
        tw += width[c];
        th = height[c];
    }
    if (w) *w = tw;
    if (h) *h = th;
}

int glyph_metrics::max_char_count(const char* text, int w) const {
    const unsigned char* p = (const unsigned char*)(text ? text : "");
    long long sum = 0;
    int n = 1;
    for (;;) {
        if (p[n - 1]) {
            int c = p[n - 1] & 127;
            if (present[c]) sum += width[c];
        }
        // With five-pixel glyphs and w = 12 the limit is 10: sums 5 and 10 fit, the third glyph
        // makes 15, so 2 is returned; an empty text or a tiny w still returns 1.
        if (sum > (long long)w - 2) return n - 1 > 1 ? n - 1 : 1;
        if (!p[n - 1] || !p[n]) return n;
        if (n == 254) return 254;
        n++;
    }
}
