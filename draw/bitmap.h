#pragma once

#include <optional>

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/rawbmp.h>

#include "draw/color.h"
#include "draw/pixel_view.h"

class vask_font;

// Raw access to a 32-bit bitmap's pixels for the length of one drawing call;
// ok() is false when the toolkit refuses it.
class vask_bitmap_pixels {
public:
    explicit vask_bitmap_pixels(const wxBitmap& bmp);
    bool ok() const { return ok_; }
    const pixel_view& view() const { return view_; }

private:
    std::optional<wxAlphaPixelData> data_;
    pixel_view view_;
    bool ok_ = false;
};

// The 32-bit off-screen bitmap that every panel paints into. Drawing writes
// only colour bytes and keeps alpha at 255; copies are deep.
class vask_bitmap : public wxBitmap {
public:
    vask_bitmap(int w, int h);
    vask_bitmap();
    explicit vask_bitmap(const wxImage& image);
    vask_bitmap(const vask_bitmap& other);
    vask_bitmap& operator=(const vask_bitmap& other);
    ~vask_bitmap() override;

    int GetWidth() const override;
    int GetHeight() const override;
    // Makes the bitmap w x h (contents undefined) unless it is that size
    // already, in which case it is kept as it is.
    void ensure_size(int w, int h);

    void InitClearAlpha();
    void Clear(const vask_color& c);
    void DrawPixel(int x, int y, const vask_color& c);
    void DrawPixel(int x, int y, int r, int g, int b);

    void GetTextSize(vask_font* f, const char* text, int* w, int* h);
    void RenderText(vask_font* f, const char* text, int x, int y, const vask_color& fg, const vask_color& bg);
    void RenderTextTransparent(vask_font* f, const char* text, int x, int y, const vask_color& fg);
    void DrawTextGlyph(const vask_bitmap& glyph, int x, int y, const vask_color& fg, const vask_color& bg);
    void DrawTextGlyphTransparent(const vask_bitmap& glyph, int x, int y, const vask_color& fg);

    void DrawBitmapIgnoreAlpha(const vask_bitmap& src, int x, int y);
    void DrawBitmapUseAlpha(const vask_bitmap& src, int x, int y);

    void DrawFilledRectangle(int x1, int y1, int x2, int y2, const vask_color& c);
    void DrawFilledCircle(int cx, int cy, int r, const vask_color& c);
    void DrawXGradientRectangle(int x1, int y1, int x2, int y2, const vask_color& c1, const vask_color& c2);
    void DrawYGradientRectangle(int x1, int y1, int x2, int y2, const vask_color& c1, const vask_color& c2);
    void DrawLine(int x1, int y1, int x2, int y2, const vask_color& c);
    void DrawGradientLine(int x1, int y1, int x2, int y2, const vask_color& c1, const vask_color& c2);
    void DrawPolygon(int n, wxPoint* pts, int xoff, int yoff, const vask_color& outline, const vask_color& fill);

private:
    void copy_from(const vask_bitmap& other);
    void render_text(vask_font* f, const char* text, int x, int y, const vask_color& fg, const vask_color* bg);
};
