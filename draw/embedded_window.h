#pragma once

#include <wx/event.h>
#include <wx/window.h>

#include "draw/animation.h"
#include "draw/bitmap.h"
#include "draw/screen_copy.h"

// The 19 mouse events that a custom-drawn panel takes through one handler.
#define VASK_EVT_MOUSE_GROUP(func) \
    EVT_LEFT_DOWN(func)            \
    EVT_LEFT_UP(func)              \
    EVT_LEFT_DCLICK(func)          \
    EVT_MIDDLE_DOWN(func)          \
    EVT_MIDDLE_UP(func)            \
    EVT_MIDDLE_DCLICK(func)        \
    EVT_RIGHT_DOWN(func)           \
    EVT_RIGHT_UP(func)             \
    EVT_RIGHT_DCLICK(func)         \
    EVT_MOUSE_AUX1_DOWN(func)      \
    EVT_MOUSE_AUX1_UP(func)        \
    EVT_MOUSE_AUX1_DCLICK(func)    \
    EVT_MOUSE_AUX2_DOWN(func)      \
    EVT_MOUSE_AUX2_UP(func)        \
    EVT_MOUSE_AUX2_DCLICK(func)    \
    EVT_MOTION(func)               \
    EVT_LEAVE_WINDOW(func)         \
    EVT_ENTER_WINDOW(func)         \
    EVT_MOUSEWHEEL(func)

// Base of every custom-drawn panel: it paints its whole picture into a back
// buffer of its own size and copies that to the screen in one go. Panels get
// their size only from the main window's layout, through SetSize.
class vask_embedded_window : public wxWindow, public vask_animated {
public:
    vask_embedded_window(wxWindow* parent, int id, const wxString& name, const wxPoint& pos, const wxSize& size,
                         long style);
    ~vask_embedded_window() override;

    // changed is 1 when the size really changed.
    virtual void resize(int changed) = 0;
    // Draws the whole panel into bmp.
    virtual void repaint_dc(vask_bitmap& bmp) = 0;
    int animation_callback(int elapsed_ms) override;
    virtual void SetSize(int x, int y, int w, int h);
    virtual void SetSize(int w, int h);
    virtual void ResetSize();

    void Refresh(bool erase = true, const wxRect* rect = nullptr) override;
    // Asks for a paint. A panel paced by frames (see pace_by_frames) asks
    // the toolkit only once a frame, however often this is called.
    void repaint();
    // Whether a paint this panel asked for waits for the next frame.
    bool paint_asked() const { return paint_waiting != 0; }

    // The paints that paced panels asked for since the last frame go to the
    // toolkit now. The main tick calls it after the animations; a frame
    // timer of 20 ms calls it when nothing ticks.
    static void paint_frame();
    static constexpr int frame_ms = 20;

    void repaint_handler(wxPaintEvent& event);
    void discard_erase_event_handler(wxEraseEvent& event);
    void resize_handler(wxSizeEvent& event);

    vask_bitmap* back_buffer;
    // The flash of panels shown to new players; subclasses that flash run it.
    vask_flash flash;

protected:
    // Panels fed by the server's tags (status panels, sky, group, automap,
    // buttons) call this in their constructor: a flood of tags then costs
    // one toolkit invalidation a frame, not one a tag. Text views stay
    // unpaced and keep their own rhythm.
    void pace_by_frames() { paced = 1; }

private:
    void apply_size(int x, int y, int w, int h, bool move);

    int paced = 0;
    int paint_waiting = 0;

    vask_screen_copy screen_copy;

    wxDECLARE_EVENT_TABLE();
};
