#pragma once

// Sizes of the cached glyphs of one font, by character code. Only printable
// ASCII (32 to 126) can have a glyph; a byte measures as its low seven bits.
struct glyph_metrics {
    int width[128] = {};
    int height[128] = {};
    bool present[128] = {};

    void clear();
    void set(int c, int w, int h);

    // 0 and 0 for a character without a glyph; null outputs are not written.
    void character_size(int c, int* w, int* h) const;
    // Sum of the glyph widths and the height of the last glyph found; a null
    // text leaves both outputs untouched.
    void text_size(const char* text, int* w, int* h) const;
    // The longest prefix of text that fits into w - 2 pixels, between 1
    // and 254.
    int max_char_count(const char* text, int w) const;
};
