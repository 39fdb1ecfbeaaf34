#include "text/floating_keys.h"

#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include "text/text_view_host.h"

namespace {

struct floating_frame_keys {
    std::function<int(floating_key)> own_key;
};

floating_key kind_of(const GdkEventKey& key) {
    switch (key.keyval) {
    // The keypad's page keys stay the input line's: with keypad walking on
    // they walk.
    case GDK_KEY_Page_Up: return floating_key::page_up;
    case GDK_KEY_Page_Down: return floating_key::page_down;
    case GDK_KEY_c:
    case GDK_KEY_C: return (key.state & GDK_CONTROL_MASK) ? floating_key::copy : floating_key::other;
    default: return floating_key::other;
    }
}

// Hands the key to the input line's window as if it had been typed there,
// so that the input line's own handling and the text control's editing
// both see it.
void deliver(GdkEvent* event, wxWindow* input) {
    GtkWidget* top = gtk_widget_get_toplevel(static_cast<GtkWidget*>(input->GetHandle()));
    GdkWindow* window = top ? gtk_widget_get_window(top) : nullptr;
    if (!window) return;
    GdkEvent* copy = gdk_event_copy(event);
    if (copy->key.window) g_object_unref(copy->key.window);
    copy->key.window = GDK_WINDOW(g_object_ref(window));
    gtk_main_do_event(copy);
    gdk_event_free(copy);
}

// Runs before the frame's own key handling, whichever of its children has
// the focus (or none, after a click on the title bar).
gboolean frame_event(GtkWidget*, GdkEvent* event, gpointer data) {
    if (event->type != GDK_KEY_PRESS && event->type != GDK_KEY_RELEASE) return FALSE;
    text_view_host* host = get_text_view_host();
    if (!host) return FALSE;
    const bool press = event->type == GDK_KEY_PRESS;
    // Control alone may be the start of the frame's own Control+C; the
    // state of every key that goes on carries the modifiers anyway.
    if (press && event->key.is_modifier) return FALSE;
    if (press) {
        const auto* keys = static_cast<const floating_frame_keys*>(data);
        const floating_key kind = kind_of(event->key);
        if (kind != floating_key::other && keys->own_key && keys->own_key(kind)) return TRUE;
    }
    // Every release goes on, but moves no focus: the input line tells a key
    // held down from one pressed again by it.
    wxWindow* input = host->input_line_for_keys(press ? 1 : 0);
    if (!input) return FALSE;
    deliver(event, input);
    return TRUE;
}

void forget_frame_keys(gpointer data, GClosure*) { delete static_cast<floating_frame_keys*>(data); }

}  // namespace

void forward_floating_keys(wxTopLevelWindow* frame, std::function<int(floating_key)> own_key) {
    auto* widget = static_cast<GtkWidget*>(frame->GetHandle());
    if (!widget) return;
    g_signal_connect_data(widget, "event", G_CALLBACK(frame_event), new floating_frame_keys{std::move(own_key)},
                          forget_frame_keys, static_cast<GConnectFlags>(0));
}
