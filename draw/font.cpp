/*
 * A wxFont that renders characters 32 to 126 into one bitmap each, white on black, and keeps their
 * sizes in glyph_sizes. The glyphs are drawn again at construction and on every point-size change.
 * Size queries read the cached metrics, not the toolkit. The free functions turn toolkit strings
 * into 7-bit text.
 */
#include "draw/font.h"

#include <string>

#include <wx/dcmemory.h>

#include "draw/utf8_text.h"

vask_font* global_font = nullptr;
vask_font* global_button_small_font = nullptr;
vask_font* global_button_large_font = nullptr;

vask_font::vask_font(int point_size, wxFontFamily family, wxFontStyle style, wxFontWeight weight, bool underline,
                     const wxString& face_name, wxFontEncoding encoding)
    : wxFont(point_size, family, style, weight, underline, face_name, encoding) {
    rebuild_font_glyphs();
}

vask_font::~vask_font() {
    // Only slots 32 to 126 are ever filled; the rest stay null.
    for (vask_bitmap*& g : glyphs) {
        delete g;
        g = nullptr;
    }
}

void vask_font::rebuild_font_glyphs() {
    // The measuring DC needs some bitmap selected; its 16 x 16 size does not limit the extents
    // measured.
    vask_bitmap scratch(16, 16);
    wxMemoryDC measure(scratch);
    measure.SetFont(*this);
    // Cleared first, so a character that now measures empty keeps no old size.
    glyph_sizes.clear();
    for (int c = 32; c <= 126; c++) {
        wxCoord w = 0, h = 0;
        measure.GetTextExtent(wxString((wxUniChar)c), &w, &h);
        vask_bitmap* g = nullptr;
        // A character measured empty keeps no glyph rather than an unusable
        // empty bitmap.
        if (w > 0 && h > 0) {
            g = new vask_bitmap(w, h);
            g->Clear({0, 0, 0});
            wxMemoryDC dc(*g);
            dc.SetFont(*this);
            dc.SetTextForeground(*wxWHITE);
            dc.SetTextBackground(*wxBLACK);
            dc.DrawText(wxString((wxUniChar)c), 0, 0);
            // Deselected before the DC ends, so the bitmap is free to be used as a glyph.
            dc.SelectObject(wxNullBitmap);
            glyph_sizes.set(c, w, h);
        }
        // On a rebuild this frees the previous glyph; on the first build the slot is null.
        delete glyphs[c];
        glyphs[c] = g;
    }
    measure.SelectObject(wxNullBitmap);
}

void vask_font::SetPointSize(int point_size) {
    wxFont::SetPointSize(point_size);
    rebuild_font_glyphs();
}

int vask_font::GetPointSize() const { return wxFont::GetPointSize(); }

bool vask_font::bulk_change_font(const wxFont& f) {
    if (GetFaceName() == f.GetFaceName() && GetStyle() == f.GetStyle() && GetUnderlined() == f.GetUnderlined() &&
        GetWeight() == f.GetWeight() && GetPointSize() == f.GetPointSize())
        return false;
    SetFaceName(f.GetFaceName());
    SetStyle(f.GetStyle());
    SetUnderlined(f.GetUnderlined());
    SetWeight(f.GetWeight());
    // The point size is set last because only SetPointSize redraws the glyphs. It is called even
    // when the size is unchanged, so the other four settings reach the glyphs too.
    SetPointSize(f.GetPointSize());
    return true;
}

void vask_font::GetCharacterSize(int c, int* w, int* h) { glyph_sizes.character_size(c, w, h); }

void vask_font::GetTextSize(const char* text, int* w, int* h) { glyph_sizes.text_size(text, w, h); }

void wx_utf8_buffer_print(const wxString& in, Buffer& out) { utf8_append_7bit(in.utf8_str().data(), out); }

void wx_utf8_buffer_print(const wxString& in, wxString& out) {
    std::string text;
    utf8_append_7bit(in.utf8_str().data(), text);
    // FromAscii can take this text because utf8_append_7bit left only 7-bit characters. The result
    // is appended to out, not put in its place.
    out += wxString::FromAscii(text.c_str());
}

wxString wx_unicode_destroy(const wxString& in) {
    wxString out;
    wx_utf8_buffer_print(in, out);
    return out;
}
