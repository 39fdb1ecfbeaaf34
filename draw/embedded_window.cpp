/*
 * Base of the custom-drawn panels. Each panel draws its whole picture into a back buffer of its
 * own size, which the paint handler copies to the screen. A paced panel's repaint goes on a shared
 * waiting list instead of to the toolkit. The list is emptied by paint_frame, called from the main
 * tick or from a one-shot 20 ms timer, with one Refresh per waiting panel. Sizes reach a panel
 * only through SetSize, which replaces the buffer when the size changes and then calls the
 * subclass's resize.
 */
#include "draw/embedded_window.h"

#include <algorithm>
#include <vector>

#include <wx/dcclient.h>
#include <wx/timer.h>

#include "foundation/debug_log.h"

// The empty erase handler keeps the toolkit from clearing the window before the buffer is copied
// over it.
wxBEGIN_EVENT_TABLE(vask_embedded_window, wxWindow)
    EVT_PAINT(vask_embedded_window::repaint_handler)
    EVT_SIZE(vask_embedded_window::resize_handler)
    EVT_ERASE_BACKGROUND(vask_embedded_window::discard_erase_event_handler)
wxEND_EVENT_TABLE()

vask_embedded_window::vask_embedded_window(wxWindow* parent, int id, const wxString& name, const wxPoint& pos,
                                           const wxSize& size, long style)
    : wxWindow(parent, id, pos, size, style, name),
      back_buffer(new vask_bitmap(std::max(size.GetWidth(), 1), std::max(size.GetHeight(), 1))) {}

namespace {

// The paced panels that asked for a paint since the last frame, in order.
std::vector<vask_embedded_window*> paints_waiting;

class frame_timer : public wxTimer {
public:
    void Notify() override { vask_embedded_window::paint_frame(); }
};

// Made on first use: a timer needs the application object.
frame_timer& the_frame_timer() {
    static frame_timer* timer = new frame_timer;
    return *timer;
}

}  // namespace

vask_embedded_window::~vask_embedded_window() {
    // A panel destroyed while waiting must leave the list, or paint_frame would refresh a deleted
    // window.
    if (paint_waiting)
        paints_waiting.erase(std::remove(paints_waiting.begin(), paints_waiting.end(), this), paints_waiting.end());
    stop_animation();
    delete back_buffer;
    back_buffer = nullptr;
}

int vask_embedded_window::animation_callback(int) {
    if (vask_client_debug_log_level >= 1)
        vask_client_debug_log_function(
            "Error in vask_embedded_window::animation_callback(), this handler should never be called.\n");
    return 0;
}

void vask_embedded_window::apply_size(int x, int y, int w, int h, bool move) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    wxSize now = GetSize();
    // Compared before wxWindow::SetSize changes the size. A new buffer, whose old picture is lost,
    // is made only on a real change.
    int changed = w != now.GetWidth() || h != now.GetHeight();
    if (changed) {
        delete back_buffer;
        back_buffer = new vask_bitmap(w, h);
    }
    // wxSIZE_ALLOW_MINUS_ONE makes a -1 coordinate a real position rather than "keep the current
    // one".
    if (move)
        wxWindow::SetSize(x, y, w, h, wxSIZE_ALLOW_MINUS_ONE);
    else
        wxWindow::SetSize(w, h);
    resize(changed);
}

void vask_embedded_window::SetSize(int x, int y, int w, int h) { apply_size(x, y, w, h, true); }

void vask_embedded_window::SetSize(int w, int h) { apply_size(0, 0, w, h, false); }

// Has the subclass lay out again as if resized, keeping the buffer.
void vask_embedded_window::ResetSize() { resize(1); }

void vask_embedded_window::Refresh(bool erase, const wxRect* rect) { wxWindow::Refresh(erase, rect); }

void vask_embedded_window::repaint() {
    if (!paced) {
        Refresh(false);
        return;
    }
    // For example, fifty tags in one frame add one entry and cause one Refresh.
    if (paint_waiting) return;
    paint_waiting = 1;
    paints_waiting.push_back(this);
    frame_timer& timer = the_frame_timer();
    // Only the first request of a frame starts the timer, so a frame is at most 20 ms after it.
    // When the main tick has already emptied the list, the timer finds it empty.
    if (!timer.IsRunning()) timer.StartOnce(frame_ms);
}

void vask_embedded_window::paint_frame() {
    for (vask_embedded_window* w : paints_waiting) {
        w->paint_waiting = 0;
        w->Refresh(false);
    }
    paints_waiting.clear();
}

void vask_embedded_window::repaint_handler(wxPaintEvent&) {
    wxPaintDC dc(this);
    // The paint DC is made even for a hidden panel, as the toolkit expects of every paint handler.
    if (!IsShown()) return;
    repaint_dc(*back_buffer);
    // When screen_copy does not paint, the whole buffer is drawn at 0,0.
    if (!screen_copy.paint(dc, *back_buffer, GetUpdateRegion().GetBox())) dc.DrawBitmap(*back_buffer, 0, 0, false);
}

void vask_embedded_window::discard_erase_event_handler(wxEraseEvent&) {}

void vask_embedded_window::resize_handler(wxSizeEvent&) {}
