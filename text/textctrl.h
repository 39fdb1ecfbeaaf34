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

    vask_ansi_display* owner = nullptr;
    vask_font* font = nullptr;
    int rewrap_pending = 0;

protected:
    void on_repaint() override { repaint(); }

private:
    void schedule_rewrap();

    wxDECLARE_EVENT_TABLE();
};
