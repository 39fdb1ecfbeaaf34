/*
 * Reorders windows from bottom to top by their place in the X server's stacking of the root
 * window's children, reaching Xlib through GDK.
 */
#include "client/window_stacking.h"

#include <algorithm>
#include <climits>
#include <numeric>

#include <wx/window.h>

// Last: Xlib's macros would clash with the toolkit's headers.
#include <gtk/gtk.h>
#include <gdk/gdkx.h>

#include "client/x_top_level.h"

void sort_by_screen_stacking(std::vector<wxWindow*>& windows) {
    GdkDisplay* gdk_display = gdk_display_get_default();
    // With fewer than two windows, or a display that is not X11, the order stays unchanged.
    if (windows.size() < 2 || !gdk_display || !GDK_IS_X11_DISPLAY(gdk_display)) return;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    std::vector<long> place(windows.size(), LONG_MAX);
    // A window may be destroyed between the look at the stack and the look
    // at its parents.
    gdk_x11_display_error_trap_push(gdk_display);
    Window root = 0, parent = 0;
    Window* stack = nullptr;
    unsigned count = 0;
    // XQueryTree lists the root's children bottommost first, so a larger index means higher on
    // screen.
    if (XQueryTree(display, gdk_x11_get_default_root_xwindow(), &root, &parent, &stack, &count)) {
        for (size_t i = 0; i < windows.size(); i++) {
            GdkWindow* own = gtk_widget_get_window(static_cast<GtkWidget*>(windows[i]->GetHandle()));
            // Hidden or unrealised windows, and any whose top level is not found, keep LONG_MAX
            // and sort last.
            if (!own || !gdk_window_is_visible(own)) continue;
            const Window top = x_top_level_of(display, GDK_WINDOW_XID(own));
            for (unsigned k = 0; top && k < count; k++)
                if (stack[k] == top) place[i] = k;
        }
        if (stack) XFree(stack);
    }
    gdk_x11_display_error_trap_pop_ignored(gdk_display);
    std::vector<size_t> order(windows.size());
    std::iota(order.begin(), order.end(), 0);
    // A stable sort keeps the given order among windows of equal place, such as all the unplaced
    // ones.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return place[a] < place[b]; });
    std::vector<wxWindow*> sorted;
    for (size_t i : order) sorted.push_back(windows[i]);
    windows = sorted;
}
