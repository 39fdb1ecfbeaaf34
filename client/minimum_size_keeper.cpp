#include "client/minimum_size_keeper.h"

#include <algorithm>

#include <wx/toplevel.h>

// Last: Xlib's macros would clash with the toolkit's headers.
#include <gtk/gtk.h>
#include <gdk/gdkx.h>

namespace {

// Whether some client redirects the root's children: a window manager.
bool window_manager_running(Display* display) {
    XWindowAttributes root{};
    return XGetWindowAttributes(display, DefaultRootWindow(display), &root) &&
           (root.all_event_masks & SubstructureRedirectMask);
}

// The least outer size: the one the window asks for, and at least the
// toolkit's own for its widgets (the menu bar).
void least_size(wxTopLevelWindow* window, int* w, int* h) {
    const wxSize asked = window->GetMinSize();
    GtkRequisition widgets{};
    gtk_widget_get_preferred_size(static_cast<GtkWidget*>(window->GetHandle()), &widgets, nullptr);
    *w = std::max({asked.GetWidth(), widgets.width, 1});
    *h = std::max({asked.GetHeight(), widgets.height, 1});
}

// Sees the raw X events before the toolkit does.
GdkFilterReturn hold_least_size(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* window = static_cast<wxTopLevelWindow*>(data);
    auto* e = static_cast<XEvent*>(xevent);
    // A manager's synthetic notices only tell where the window stands.
    if (e->type != ConfigureNotify || e->xconfigure.send_event) return GDK_FILTER_CONTINUE;
    GdkWindow* own = gtk_widget_get_window(static_cast<GtkWidget*>(window->GetHandle()));
    if (!own || e->xconfigure.window != GDK_WINDOW_XID(own)) return GDK_FILTER_CONTINUE;
    int w = 0, h = 0;
    least_size(window, &w, &h);
    if (e->xconfigure.width >= w && e->xconfigure.height >= h) return GDK_FILTER_CONTINUE;
    if (window_manager_running(e->xconfigure.display)) return GDK_FILTER_CONTINUE;
    // The toolkit takes the event for the size the window is about to have
    // again, so it never lays out the smaller one.
    e->xconfigure.width = std::max(e->xconfigure.width, w);
    e->xconfigure.height = std::max(e->xconfigure.height, h);
    XResizeWindow(e->xconfigure.display, e->xconfigure.window, static_cast<unsigned>(e->xconfigure.width),
                  static_cast<unsigned>(e->xconfigure.height));
    return GDK_FILTER_CONTINUE;
}

bool on_x_display() {
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display);
}

}  // namespace

void keep_minimum_size(wxTopLevelWindow* window) {
    if (on_x_display()) gdk_window_add_filter(nullptr, hold_least_size, window);
}

void stop_keeping_minimum_size(wxTopLevelWindow* window) {
    if (on_x_display()) gdk_window_remove_filter(nullptr, hold_least_size, window);
}
