#pragma once

#include <wx/event.h>

#include "draw/embedded_window.h"
#include "draw/font.h"
#include "text/text_store.h"

class vask_ansi_display;

// The scrollback store as a window: it measures its font and its size for
// the store, draws the visible lines and hands the focus back to the input
// line. A change of width or font re-wraps the whole scrollback once, on the
// next main tick, however many size events arrive before it.
class vask_textctrl : public vask_embedded_window, public text_store {
public:
    vask_textctrl(wxWindow* parent, int id, const wxString& name, const wxPoint& pos, const wxSize& size, long style);
    ~vask_textctrl() override;

    void resize(int changed) override;
    void repaint_dc(vask_bitmap& bmp) override;
    int animation_callback(int elapsed_ms) override;

    void set_display_font(vask_font* f);
    void recalc_font_sizes();
    // Runs a re-wrap that a size or font change asked for; the main tick
    // calls it through the animation list.
    void rewrap_if_pending();

    void OnFocusGot(wxFocusEvent& event);
    void mouse_event_handler(wxMouseEvent& event);
    void mouse_capture_lost_handler(wxMouseCaptureLostEvent& event);

    vask_font* font = nullptr;
    int rewrap_pending = 0;

protected:
    void on_repaint() override { repaint(); }
    void on_copy_to_clipboard(const std::string& text) override;
    void on_open_url(const char* url) override;
    void on_capture_mouse() override;
    void on_release_mouse() override;
    void on_start_animation() override;

private:
    void schedule_rewrap();

    wxDECLARE_EVENT_TABLE();
};
