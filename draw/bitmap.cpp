/*
 * Implements the 32-bit off-screen bitmap on top of the toolkit's bitmap. Each drawing call opens
 * a vask_bitmap_pixels over the target, and over the source for copies and glyphs, then hands the
 * resulting pixel_view to the matching pixel_view function. A failed access either reports at
 * debug level 2 or above, or, for pixels, lines and polygons, silently draws nothing. Copies go
 * through copy_from, which takes a full-size sub-bitmap so pixel data are not shared. Text is
 * drawn glyph by glyph from the font's glyph bitmaps.
 */
#include "draw/bitmap.h"

#include "draw/font.h"
#include "foundation/debug_log.h"

namespace {

// Silent unless the debug log level is 2 or more.
void report(const char* message) {
    if (vask_client_debug_log_level >= 2) vask_client_debug_log_function("%s", message);
}

}  // namespace

vask_bitmap_pixels::vask_bitmap_pixels(const wxBitmap& bmp) {
    // Only valid 32-bit bitmaps get raw access; anything else leaves ok_ false.
    if (!bmp.IsOk() || bmp.GetDepth() != 32) return;
    // The pixel data object takes a non-const bitmap, hence the cast. Keeping it in data_ ties the
    // raw access to this object's lifetime.
    data_.emplace(const_cast<wxBitmap&>(bmp));
    // A pixel data object that failed to get access tests false, and ok_ stays false.
    if (!*data_) return;
    using format = wxAlphaPixelData::Iterator::PixelFormat;
    wxAlphaPixelData::Iterator start(*data_);
    view_.base = reinterpret_cast<uint8_t*>(start.m_ptr);
    view_.width = data_->GetWidth();
    view_.height = data_->GetHeight();
    view_.stride = data_->GetRowStride();
    // The channel offsets within a pixel come from the toolkit's pixel format, so the pixel_view
    // functions need not know the platform's byte order.
    view_.red_offset = format::RED;
    view_.green_offset = format::GREEN;
    view_.blue_offset = format::BLUE;
    view_.alpha_offset = format::ALPHA;
    ok_ = view_.base != nullptr;
}

vask_bitmap::vask_bitmap(int w, int h) {
    // The toolkit refuses an empty size; the bitmap then stays invalid and
    // every drawing call on it does nothing.
    if (w > 0 && h > 0) Create(w, h, 32);
    // Sets every alpha to 255 on a created bitmap; on an invalid one it only reports.
    InitClearAlpha();
}

// A bitmap built without a size is 16 x 16.
vask_bitmap::vask_bitmap() : vask_bitmap(16, 16) {}

vask_bitmap::vask_bitmap(const wxImage& image) {
    // An image that did not decode gives an invalid bitmap, on which drawing
    // does nothing.
    if (image.IsOk()) wxBitmap::operator=(wxBitmap(image, -1, 1.0));
}

vask_bitmap::vask_bitmap(const vask_bitmap& other) : wxBitmap() { copy_from(other); }

vask_bitmap& vask_bitmap::operator=(const vask_bitmap& other) {
    if (this != &other) copy_from(other);
    return *this;
}

vask_bitmap::~vask_bitmap() = default;

void vask_bitmap::copy_from(const vask_bitmap& other) {
    // The toolkit shares pixel data between copies; a sub-bitmap is a copy
    // of its own.
    if (other.IsOk())
        wxBitmap::operator=(other.GetSubBitmap(wxRect(0, 0, other.GetWidth(), other.GetHeight())));
    else
        wxBitmap::operator=(wxBitmap());
}

int vask_bitmap::GetWidth() const { return wxBitmap::GetWidth(); }

void vask_bitmap::ensure_size(int w, int h) {
    if (IsOk() && GetWidth() == w && GetHeight() == h) return;
    // The toolkit shares pixel data between plain copies: the fresh bitmap's
    // data become this one's alone once the temporary is gone.
    wxBitmap::operator=(vask_bitmap(w, h));
}

int vask_bitmap::GetHeight() const { return wxBitmap::GetHeight(); }

void vask_bitmap::InitClearAlpha() {
    vask_bitmap_pixels px(*this);
    if (!px.ok()) return report("Error in vask_bitmap::ClearAlpha(), pixel data failed?\n");
    pixel_view_set_alpha(px.view(), 255);
}

void vask_bitmap::Clear(const vask_color& c) {
    vask_bitmap_pixels px(*this);
    if (!px.ok()) return report("Error in vask_bitmap::Clear(), pixel data failed?\n");
    pixel_view_clear(px.view(), c);
}

void vask_bitmap::DrawPixel(int x, int y, const vask_color& c) { DrawPixel(x, y, c.red, c.green, c.blue); }

void vask_bitmap::DrawPixel(int x, int y, int r, int g, int b) {
    vask_bitmap_pixels px(*this);
    if (px.ok()) pixel_view_draw_pixel(px.view(), x, y, r, g, b);
}

void vask_bitmap::GetTextSize(vask_font* f, const char* text, int* w, int* h) {
    // Without a font, *w and *h are left as the caller set them.
    if (f) f->GetTextSize(text, w, h);
}

void vask_bitmap::RenderText(vask_font* f, const char* text, int x, int y, const vask_color& fg,
                             const vask_color& bg) {
    render_text(f, text, x, y, fg, &bg);
}

void vask_bitmap::RenderTextTransparent(vask_font* f, const char* text, int x, int y, const vask_color& fg) {
    render_text(f, text, x, y, fg, nullptr);
}

void vask_bitmap::render_text(vask_font* f, const char* text, int x, int y, const vask_color& fg,
                              const vask_color* bg) {
    // Nothing is drawn without text or font, or when the start lies past the right or bottom edge.
    if (!text || !f || y > GetHeight() || x > GetWidth()) return;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        // Only the low 7 bits select a glyph, so byte 0xC1 draws glyph 0x41. A byte without a
        // glyph is skipped and does not move the pen.
        const vask_bitmap* glyph = f->glyph(*p & 127);
        if (!glyph) continue;
        if (bg)
            DrawTextGlyph(*glyph, x, y, fg, *bg);
        else
            DrawTextGlyphTransparent(*glyph, x, y, fg);
        x += glyph->GetWidth();
        // Text only moves right: the rest of a long line is off the bitmap.
        if (x >= GetWidth()) return;
    }
}

void vask_bitmap::DrawTextGlyph(const vask_bitmap& glyph, int x, int y, const vask_color& fg, const vask_color& bg) {
    // Every glyph opens raw access to both bitmaps anew, destination first; a failure on either
    // reports and draws nothing.
    vask_bitmap_pixels dst(*this);
    if (!dst.ok()) return report("Error in vask_bitmap::DrawTextGlyph(), pixel data dest failed?\n");
    vask_bitmap_pixels src(glyph);
    if (!src.ok()) return report("Error in vask_bitmap::DrawTextGlyph(), pixel data src failed?\n");
    pixel_view_draw_glyph(dst.view(), src.view(), x, y, fg, bg);
}

void vask_bitmap::DrawTextGlyphTransparent(const vask_bitmap& glyph, int x, int y, const vask_color& fg) {
    vask_bitmap_pixels dst(*this);
    if (!dst.ok()) return report("Error in vask_bitmap::DrawTextGlyphTransparent(), pixel data dest failed?\n");
    vask_bitmap_pixels src(glyph);
    if (!src.ok()) return report("Error in vask_bitmap::DrawTextGlyphTransparent(), pixel data src failed?\n");
    pixel_view_draw_glyph_transparent(dst.view(), src.view(), x, y, fg);
}

// Copies colour bytes only, leaving the destination's alpha as it was.
void vask_bitmap::DrawBitmapIgnoreAlpha(const vask_bitmap& src, int x, int y) {
    vask_bitmap_pixels d(*this);
    if (!d.ok()) return report("Error in vask_bitmap::DrawBitmapIgnoreAlpha(), pixel data dest failed?\n");
    vask_bitmap_pixels s(src);
    if (!s.ok()) return report("Error in vask_bitmap::DrawBitmapIgnoreAlpha(), pixel data src failed?\n");
    pixel_view_copy_ignore_alpha(d.view(), s.view(), x, y);
}

void vask_bitmap::DrawBitmapUseAlpha(const vask_bitmap& src, int x, int y) {
    vask_bitmap_pixels d(*this);
    if (!d.ok()) return report("Error in vask_bitmap::DrawBitmapUseAlpha(), pixel data dest failed?\n");
    vask_bitmap_pixels s(src);
    if (!s.ok()) return report("Error in vask_bitmap::DrawBitmapUseAlpha(), pixel data src failed?\n");
    pixel_view_copy_use_alpha(d.view(), s.view(), x, y);
}

void vask_bitmap::DrawFilledRectangle(int x1, int y1, int x2, int y2, const vask_color& c) {
    vask_bitmap_pixels px(*this);
    if (!px.ok()) return report("Error in vask_bitmap::DrawFilledRectangle(), pixel data failed?\n");
    pixel_view_filled_rectangle(px.view(), x1, y1, x2, y2, c);
}

void vask_bitmap::DrawFilledCircle(int cx, int cy, int r, const vask_color& c) {
    vask_bitmap_pixels px(*this);
    if (!px.ok()) return report("Error in vask_bitmap::DrawFilledCircle(), pixel data failed?\n");
    pixel_view_filled_circle(px.view(), cx, cy, r, c);
}

void vask_bitmap::DrawXGradientRectangle(int x1, int y1, int x2, int y2, const vask_color& c1,
                                         const vask_color& c2) {
    vask_bitmap_pixels px(*this);
    if (!px.ok()) return report("Error in vask_bitmap::DrawXGradientRectangle(), pixel data failed?\n");
    pixel_view_x_gradient(px.view(), x1, y1, x2, y2, c1, c2);
}

void vask_bitmap::DrawYGradientRectangle(int x1, int y1, int x2, int y2, const vask_color& c1,
                                         const vask_color& c2) {
    vask_bitmap_pixels px(*this);
    if (!px.ok()) return report("Error in vask_bitmap::DrawYGradientRectangle(), pixel data failed?\n");
    pixel_view_y_gradient(px.view(), x1, y1, x2, y2, c1, c2);
}

void vask_bitmap::DrawLine(int x1, int y1, int x2, int y2, const vask_color& c) {
    vask_bitmap_pixels px(*this);
    if (px.ok()) pixel_view_line(px.view(), x1, y1, x2, y2, c);
}

void vask_bitmap::DrawGradientLine(int x1, int y1, int x2, int y2, const vask_color& c1, const vask_color& c2) {
    vask_bitmap_pixels px(*this);
    if (px.ok()) pixel_view_gradient_line(px.view(), x1, y1, x2, y2, c1, c2);
}

void vask_bitmap::DrawPolygon(int n, wxPoint* pts, int xoff, int yoff, const vask_color& outline,
                              const vask_color& fill) {
    if (n < 3 || n >= vask_polygon_max_points || !pts) {
        pixel_view_polygon(pixel_view(), pts ? n : 0, nullptr, xoff, yoff, outline, fill);
        return;
    }
    // n is below vask_polygon_max_points on this path, so all n points fit in the array. They are
    // converted to the pixel_view point type before raw access is taken.
    vask_point points[vask_polygon_max_points - 1];
    for (int i = 0; i < n; i++) points[i] = {pts[i].x, pts[i].y};
    vask_bitmap_pixels px(*this);
    if (px.ok()) pixel_view_polygon(px.view(), n, points, xoff, yoff, outline, fill);
}
