/*
 * Copies only the damaged rectangle of the bitmap into a cairo RGB24 image surface kept across
 * paints, then fills that rectangle on the dc's cairo context. The surface is rebuilt only when
 * the bitmap's size changes, and every failure returns false.
 */
#include "draw/screen_copy.h"

#include <cairo.h>
#include <wx/graphics.h>

vask_screen_copy::~vask_screen_copy() {
    if (surface) cairo_surface_destroy(surface);
}

bool vask_screen_copy::paint(wxDC& dc, const vask_bitmap& bmp, const wxRect& damage) {
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    cairo_t* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    if (!cr) return false;
    vask_bitmap_pixels px(bmp);
    if (!px.ok()) return false;
    const pixel_view& v = px.view();
    // Width and height are stored before the status check, but a failed surface is set to null, so
    // the next paint tries to rebuild it.
    if (!surface || width != v.width || height != v.height) {
        if (surface) cairo_surface_destroy(surface);
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, v.width, v.height);
        width = v.width;
        height = v.height;
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            surface = nullptr;
            return false;
        }
    }
    wxRect area = damage.Intersect(wxRect(0, 0, width, height));
    if (area.IsEmpty()) return true;
    // Cairo needs a flush before its pixel data is written directly and a dirty mark afterwards;
    // the stride is divided by 4 because RGB24 keeps one 32-bit word per pixel.
    cairo_surface_flush(surface);
    pixel_view_to_xrgb(v, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
                       cairo_image_surface_get_stride(surface) / 4, area.x, area.y, area.width, area.height);
    cairo_surface_mark_dirty_rectangle(surface, area.x, area.y, area.width, area.height);
    cairo_save(cr);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_rectangle(cr, area.x, area.y, area.width, area.height);
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
}
