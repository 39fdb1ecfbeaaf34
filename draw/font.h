#pragma once

#include <wx/font.h>
#include <wx/string.h>

#include "draw/bitmap.h"
#include "draw/glyph_metrics.h"
#include "foundation/buffer.h"

// A toolkit font with one pre-rendered glyph per printable ASCII character,
// drawn white on black, so that text drawing at paint time only blends
// cached glyphs. Not copyable: the font owns its glyphs.
class vask_font : public wxFont {
public:
    vask_font(int point_size, wxFontFamily family, wxFontStyle style, wxFontWeight weight, bool underline,
              const wxString& face_name, wxFontEncoding encoding);
    vask_font(const vask_font&) = delete;
    vask_font& operator=(const vask_font&) = delete;
    ~vask_font() override;

    void rebuild_font_glyphs();
    void SetPointSize(int point_size) override;
    int GetPointSize() const override;
    // Takes f's face, style, underline, weight and size, and draws every
    // glyph again; false, with nothing drawn, when they are this font's
    // already.
    bool bulk_change_font(const wxFont& f);

    void GetCharacterSize(int c, int* w, int* h);
    void GetTextSize(const char* text, int* w, int* h);

    // The glyph of c (0 to 127), or null when the character has none.
    const vask_bitmap* glyph(int c) const { return c >= 0 && c < 128 ? glyphs[c] : nullptr; }
    const glyph_metrics& metrics() const { return glyph_sizes; }

private:
    vask_bitmap* glyphs[128] = {};
    glyph_metrics glyph_sizes;
};

extern vask_font* global_font;
extern vask_font* global_button_small_font;
extern vask_font* global_button_large_font;

// Toolkit text into the program's 7-bit text (tab, line feed and carriage
// return kept, everything else outside 32 to 126 becomes '.').
void wx_utf8_buffer_print(const wxString& in, Buffer& out);
void wx_utf8_buffer_print(const wxString& in, wxString& out);
wxString wx_unicode_destroy(const wxString& in);
