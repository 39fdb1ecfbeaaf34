// The main window's background, its frame edge and the web-link corner.
#include <wx/dcclient.h>
#include <wx/font.h>

#include "client/background_patterns.h"
#include "client/help_texts.h"
#include "client/main_window.h"
#include "config/brindle_config.h"
#include "draw/bitmap.h"
#include "draw/frame.h"
#include "draw/themes.h"
#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "net/server_addresses.h"
#include "text/main_text_view.h"

namespace {

// Made on the first paint and kept for the whole run, with the size of the
// web host's name in it: the name never changes either, and measuring it
// again at every paint cost more than the rest of the paint.
wxFont* background_small_font = nullptr;
wxCoord web_host_width = 0, web_host_height = 0;

const vask_color black_theme[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

const vask_color* background_colors() {
    return current_background_theme ? current_background_theme : black_theme;
}

// Runs a painter over the bitmap's pixels; a bitmap the toolkit will not
// open for drawing is left as it is.
template <typename Painter>
void paint_pixels(vask_bitmap* bitmap, Painter painter) {
    if (!bitmap) return;
    vask_bitmap_pixels px(*bitmap);
    if (!px.ok()) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in vask_mw::redraw_background(), pixel data failed?\n");
        return;
    }
    painter(px.view());
}

wxColour to_wx(const vask_color& c) { return wxColour(c.red & 255, c.green & 255, c.blue & 255); }

}  // namespace

void vask_mw::redraw_background(int force) {
    wxSize client = GetClientSize();
    int style = BrindleConfig::GetBackgroundStyle();
    int color = BrindleConfig::GetBackgroundColor();
    if (!background_cache_update(background_state, background_image != nullptr, force, client.GetWidth(),
                                 client.GetHeight(), style, color))
        return;
    int width = background_state.width;
    int height = background_state.height;
    background_image = std::make_unique<vask_bitmap>(width, height);
    switch (style) {
    case background_style_none:
        background_image->Clear(vask_BLACK);
        break;
    case background_style_solid:
        background_image->Clear(background_colors()[2]);
        break;
    case background_style_maze1:
        paint_maze1_background(background_image.get(), width, height);
        break;
    case background_style_bubbles:
        paint_circles_background(background_image.get(), width, height);
        break;
    case background_style_maze3:
        paint_maze3_background(background_image.get(), width, height);
        break;
    default:
        paint_maze2_background(background_image.get(), width, height);
        break;
    }
}

void vask_mw::paint_black_background(vask_bitmap* bitmap, int, int) {
    if (bitmap) bitmap->Clear(vask_BLACK);
}

void vask_mw::paint_solid_background(vask_bitmap* bitmap, int, int) {
    if (bitmap) bitmap->Clear(background_colors()[2]);
}

void vask_mw::paint_maze1_background(vask_bitmap* bitmap, int width, int height) {
    paint_pixels(bitmap, [&](const pixel_view& v) { paint_maze1_pattern(v, width, height, background_colors()); });
}

void vask_mw::paint_maze2_background(vask_bitmap* bitmap, int width, int height) {
    paint_pixels(bitmap, [&](const pixel_view& v) { paint_maze2_pattern(v, width, height, background_colors()); });
}

void vask_mw::paint_maze3_background(vask_bitmap* bitmap, int width, int height) {
    paint_pixels(bitmap, [&](const pixel_view& v) { paint_maze3_pattern(v, width, height, background_colors()); });
}

void vask_mw::paint_circles_background(vask_bitmap* bitmap, int width, int height) {
    paint_pixels(bitmap, [&](const pixel_view& v) { paint_circles_pattern(v, width, height, background_colors()); });
}

void vask_mw::repaint_handler(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (!background_image) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in vask_mw::repaint_handler() - no background image?\n");
        return;
    }
    dc.DrawBitmap(*background_image, 0, 0, false);

    // The name's text, made once as its size is.
    static const wxString host = wxString::FromUTF8(brindle_web_host);
    if (!background_small_font) {
        background_small_font = new wxFont(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, true,
                                           wxEmptyString, wxFONTENCODING_DEFAULT);
        dc.SetFont(*background_small_font);
        dc.GetTextExtent(host, &web_host_width, &web_host_height);
    }
    wxSize client = GetClientSize();
    int W = client.GetWidth();
    int H = client.GetHeight();
    dc.SetTextForeground(*wxWHITE);
    dc.SetTextBackground(*wxBLACK);
    dc.SetFont(*background_small_font);
    const wxCoord tw = web_host_width, th = web_host_height;
    int lw = quellmoor_logo_bitmap ? quellmoor_logo_bitmap->GetWidth() : 0;
    int lh = quellmoor_logo_bitmap ? quellmoor_logo_bitmap->GetHeight() : 0;
    web_link_corner = compute_web_link_corner(BrindleConfig::GetLayout(), W, H, tw, th, lw, lh);
    if (quellmoor_logo_bitmap)
        dc.DrawBitmap(*quellmoor_logo_bitmap, web_link_corner.logo_x, web_link_corner.logo_y, true);
    // The panels in front repaint many times a second, each repainting the
    // background behind it first; drawing text measures it again, so it is
    // drawn only when the part to paint reaches it.
    const wxRect text_rect(web_link_corner.text_x, web_link_corner.text_y, tw, th);
    if (GetUpdateRegion().Contains(text_rect) != wxOutRegion)
        dc.DrawText(host, web_link_corner.text_x, web_link_corner.text_y);

    if (!current_button_theme) return;
    dc.SetPen(wxPen(to_wx(current_button_theme[3]), 1, wxPENSTYLE_SOLID));
    dc.DrawLine(1, 0, 1, H);
    dc.DrawLine(W - 2, 0, W - 2, H);
    dc.DrawLine(0, H - 2, W, H - 2);
    dc.SetPen(wxPen(to_wx(current_button_theme[0]), 1, wxPENSTYLE_SOLID));
    dc.DrawLine(0, 0, 0, H);
    dc.DrawLine(W - 1, 0, W - 1, H);
    dc.DrawLine(0, H - 1, W, H - 1);
}

// Only a press of the left button counts (holding it while the pointer
// moves does not), and the browser is started by the next tick, outside
// this handler.
void vask_mw::mouse_event_handler(wxMouseEvent& event) {
    if (event.LeftDown() && web_link_corner_hit(web_link_corner, event.GetX(), event.GetY())) web_link_pending = 1;
    event.Skip();
}

void vask_mw::open_pending_web_link() {
    if (!web_link_pending) return;
    web_link_pending = 0;
    Buffer url;
    help_web_page_url(0, "/?zq", url);
    if (!http_fork(url.text())) return;
    display_set_default_colors();
    display_write("\n");
    display_write("\nOpening the main Quellmoor web page in your browser...");
    display_write("\n");
    main_view->refresh_text();
}
