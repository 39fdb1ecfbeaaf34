#include "draw/frame.h"

#include <gtk/gtk.h>
#include <wx/display.h>
#include <wx/mstream.h>

#include <algorithm>

#include "draw/area_fit.h"
#include "draw/embedded_images.h"
#include "foundation/debug_log.h"

namespace {

gboolean frame_mapped(GtkWidget*, GdkEvent*, gpointer frame) {
    static_cast<vask_frame*>(frame)->mapped_handler();
    return FALSE;
}

gboolean frame_unmapped(GtkWidget*, GdkEvent*, gpointer frame) {
    static_cast<vask_frame*>(frame)->unmapped_handler();
    return FALSE;
}

// Handled, so that the toolkit keeps the frame and its children instead of
// destroying them behind the program's back.
gboolean frame_destroyed(GtkWidget*, GdkEvent*, gpointer frame) {
    static_cast<vask_frame*>(frame)->destroyed_handler();
    return TRUE;
}

}  // namespace

vask_frame::vask_frame(wxWindow* parent, int id, const wxString& title, const wxPoint& pos, const wxSize& size,
                       long style)
    : wxFrame(parent, id, title, pos, size, style, title) {
    SetName("vask frame " + title);
    if (wxIconBundle* icons = vask_gui_app_services::vask_gui_app_get_frame_icon_bundle()) SetIcons(*icons);
    g_signal_connect(GetHandle(), "map-event", G_CALLBACK(frame_mapped), this);
    g_signal_connect(GetHandle(), "unmap-event", G_CALLBACK(frame_unmapped), this);
    g_signal_connect(GetHandle(), "destroy-event", G_CALLBACK(frame_destroyed), this);
}

// Where a frame stands, and why each piece below is there. Without a window
// manager the toolkit's figures are the window system's; under one they are
// not, in four ways:
// - The manager places a frame after the program has given it a place: while
//   the toolkit holds a first show back until it knows the decorations, the
//   manager (openbox) moves the frame to the decorations' offset from the top
//   left corner and the toolkit maps it there, and a frame shown at once may
//   be placed by the manager's own policy. So DoSetSize notes a place given
//   while the frame is off the screen, and the map event asks for it once
//   more, when the manager follows such a request.
// - The toolkit calls a frame mapped before the window system has placed it,
//   so on_screen() goes by the map event itself, from the last show on. A
//   minimised frame is unmapped by the manager but keeps its place, so only
//   a hide clears it. Whether it is minimised goes by the unmap event: the
//   toolkit calls every unmap it did not ask for a minimise, also that of a
//   window another program destroyed.
// - While the manager draws a frame's way to and from its icon, the frame
//   stands where the drawing has got to; the toolkit keeps where it stood,
//   and that is where a minimised frame is.
// - The toolkit reckons a shown frame's position from decorations it may not
//   know yet (it then gives the client area's corner): outer_rect() reads the
//   frame's extents from the window system while it is on the screen.
// - Once hidden, the manager drops the decorations, and the toolkit's outer
//   size and position of the frame lose them: Show(false) keeps the last
//   placement seen on the screen in kept, and DoSetSize updates kept with
//   what the program gives the hidden frame, so that placement() still says
//   where and how big it will show. Its size is the client's, the one kind
//   that holds with and without a manager.
void vask_frame::DoSetSize(int x, int y, int width, int height, int size_flags) {
    wxFrame::DoSetSize(x, y, width, height, size_flags);
    if (on_screen()) return;
    // A size the program gives now is the one to show.
    if (width >= 0 || height >= 0) lost_window_size = wxSize();
    const bool placed = x != wxDefaultCoord || y != wxDefaultCoord || (size_flags & wxSIZE_ALLOW_MINUS_ONE);
    if (placed) {
        place_pending = true;
        pending_place = GetPosition();
    }
    if (!kept_valid) return;
    if (placed) kept.corner = GetPosition();
    if (width >= 0 || height >= 0) kept.client = GetClientSize();
}

void vask_frame::mapped_handler() {
    // Mapped again with no hide in between: brought back from minimised. The
    // window manager may still be drawing the frame's way back from its
    // icon (openbox starts it beyond the screen's edge), so the window
    // system's place now is not where the frame will stand. It comes back
    // where it stood, which the toolkit kept.
    const bool restored = mapped;
    mapped = true;
    taken_off = false;
    wxRect outer = outer_rect();
    if (restored) outer.SetPosition(GetPosition());
    if (place_pending) {
        place_pending = false;
        move_corner(pending_place);
        outer.SetPosition(pending_place);
    }
    on_mapped(outer);
}

void vask_frame::on_mapped(const wxRect&) {}

void vask_frame::unmapped_handler() {
    // The program's own hide has cleared mapped already.
    if (on_screen()) taken_off = true;
}

bool vask_frame::minimised() const { return on_screen() && taken_off; }

void vask_frame::restore() {
    if (!minimised()) return;
    // Maps the window again: a window manager takes that as the way back
    // from the icon.
    gtk_window_deiconify(GTK_WINDOW(GetHandle()));
    Raise();
}

// Another program destroyed the frame's window. Nothing may ask the window
// system about it any more; the toolkit makes a new one at the next show,
// at a size of its own. Where the frame stood and how large its window was
// are kept, as a hide keeps them, for that show: the toolkit's figures are
// still those of the last move and resize.
void vask_frame::destroyed_handler() {
    GtkWidget* widget = static_cast<GtkWidget*>(GetHandle());
    if (on_screen() || !kept_valid) {
        kept = {GetPosition(), client_size()};
        kept_valid = true;
    }
    taken_off = false;
    GdkWindow* window = gtk_widget_get_window(widget);
    lost_window_size = window ? wxSize(gdk_window_get_width(window), gdk_window_get_height(window)) : wxSize();
    mapped = false;
    gtk_widget_unrealize(widget);
    CallAfter([this] { on_destroyed_outside(); });
}

// As the close box would; a frame that stays open is shown again where it
// stood, as large as it was (the toolkit's new window would stand where the
// window system puts a new one).
void vask_frame::on_destroyed_outside() {
    Close();
    if (!IsShown() || IsBeingDeleted()) return;
    GtkWidget* widget = static_cast<GtkWidget*>(GetHandle());
    gtk_widget_hide(widget);
    resize_lost_window();
    place_pending = true;
    pending_place = kept.corner;
    move_corner(pending_place);
    gtk_widget_show(widget);
}

// The toolkit believes the window a lost one had is still this size, so
// only the window system is told.
void vask_frame::resize_lost_window() {
    if (lost_window_size.GetWidth() > 0 && lost_window_size.GetHeight() > 0)
        gtk_window_resize(GTK_WINDOW(GetHandle()), lost_window_size.GetWidth(), lost_window_size.GetHeight());
    lost_window_size = wxSize();
}

void vask_frame::move_corner(const wxPoint& corner) { gtk_window_move(GTK_WINDOW(GetHandle()), corner.x, corner.y); }

std::optional<vask_frame::work_area_fit> vask_frame::fit_to_work_area(const wxRect& outer, const wxSize& client,
                                                                      const wxSize& least, const wxRect& area) {
    if (area.IsEmpty()) return std::nullopt;
    const vask_layout_rect fit = fit_into_area({outer.x, outer.y, outer.width, outer.height}, least.GetWidth(),
                                               least.GetHeight(), {area.x, area.y, area.width, area.height});
    work_area_fit done;
    done.corner = wxPoint(fit.x, fit.y);
    done.client = client;
    done.moved = fit.x != outer.x || fit.y != outer.y;
    done.shrunk = fit.w != outer.width || fit.h != outer.height;
    if (done.shrunk) {
        done.client = wxSize(std::max(1, client.GetWidth() - (outer.width - fit.w)),
                             std::max(1, client.GetHeight() - (outer.height - fit.h)));
        SetClientSize(done.client);
    }
    if (done.moved) move_corner(done.corner);
    return done;
}

wxRect vask_frame::outer_rect() const {
    GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(GetHandle()));
    if (!on_screen() || !window || gdk_window_is_destroyed(window)) return GetRect();
    GdkRectangle frame{};
    gdk_window_get_frame_extents(window, &frame);
    return wxRect(frame.x, frame.y, frame.width, frame.height);
}

wxSize vask_frame::window_system_size() const {
    GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(GetHandle()));
    if (!window || gdk_window_is_destroyed(window)) return GetClientSize();
    return {gdk_window_get_width(window), gdk_window_get_height(window)};
}

wxRect display_work_area(int number) {
    return wxDisplay(number == wxNOT_FOUND ? 0u : static_cast<unsigned>(number)).GetClientArea();
}

frame_placement vask_frame::placement() const {
    if (minimised()) return {GetPosition(), client_size()};
    if (on_screen()) return {outer_rect().GetPosition(), client_size()};
    if (kept_valid) return kept;
    return {GetPosition(), client_size()};
}

// The toolkit takes a minimised frame's whole size for its decorations and
// would grow the frame by it; the window manager then brings the frame back
// at a size of its own (a frame without a resize border came back 1x1). A
// frame keeps its own size while minimised, and a new one counts from it.
void vask_frame::DoSetClientSize(int width, int height) {
    if (!IsIconized()) {
        wxFrame::DoSetClientSize(width, height);
        return;
    }
    const wxSize client = client_size();
    if (client == wxSize(width, height)) return;
    const wxSize decorations = GetSize() - client;
    SetSize(width + decorations.GetWidth(), height + decorations.GetHeight());
}

// The toolkit gives a minimised frame no client area; its size without the
// decorations is still known (the client size of a frame without bars, as
// the popups are).
wxSize vask_frame::client_size() const {
    if (!IsIconized()) return GetClientSize();
    int width = 0, height = 0;
    GTKDoGetSize(&width, &height);
    return {width, height};
}

bool vask_frame::Show(bool show) {
    if (!show && on_screen()) {
        kept = placement();
        kept_valid = true;
    }
    if (!show) mapped = taken_off = false;
    if (show) resize_lost_window();
    return wxFrame::Show(show);
}

bool vask_frame::on_screen() const { return mapped && IsShown(); }

wxIconBundle vask_gui_app_services::global_frame_icons;
int vask_gui_app_services::global_frame_icons_built = 0;

wxIconBundle* vask_gui_app_services::vask_gui_app_get_frame_icon_bundle() {
    return global_frame_icons_built ? &global_frame_icons : nullptr;
}

void vask_gui_app_services::vask_gui_app_set_frame_icon(wxIcon& icon) {
    global_frame_icons.AddIcon(icon);
    global_frame_icons_built = 1;
}

vask_bitmap* quellmoor_logo_bitmap = nullptr;
vask_bitmap* lock_bitmap = nullptr;
vask_bitmap* icon_bitmaps[5] = {};

vask_bitmap* decode_embedded_png(const char* name, const unsigned char* data, int len) {
    wxMemoryInputStream stream(data, len);
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG) || !image.IsOk()) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("Error in construct_all_images(), embedded image '%s' does not decode.\n",
                                           name);
        return nullptr;
    }
    return new vask_bitmap(image);
}

int construct_all_images() {
    quellmoor_logo_bitmap = decode_embedded_png("quellmoor_text_transparent_white",
                                                quellmoor_text_transparent_white_png,
                                                quellmoor_text_transparent_white_png_len);
    lock_bitmap = decode_embedded_png("lock", lock_png, lock_png_len);
    for (vask_bitmap*& icon : icon_bitmaps) icon = nullptr;
    icon_bitmaps[0] = decode_embedded_png("unwield", unwield_png, unwield_png_len);
    icon_bitmaps[1] = decode_embedded_png("sleep", sleep_png, sleep_png_len);
    icon_bitmaps[2] = decode_embedded_png("burn2", burn2_png, burn2_png_len);
    icon_bitmaps[3] = decode_embedded_png("shock2", shock2_png, shock2_png_len);
    icon_bitmaps[4] = decode_embedded_png("sicken2", sicken2_png, sicken2_png_len);
    if (!quellmoor_logo_bitmap || !lock_bitmap) return 0;
    for (vask_bitmap* icon : icon_bitmaps)
        if (!icon) return 0;
    return 1;
}
