#pragma once

#include <string>

#include <wx/event.h>
#include <wx/scrolbar.h>

#include "draw/embedded_window.h"
#include "draw/font.h"
#include "text/ansi_display_core.h"
#include "text/textctrl.h"

// The view's vertical scroll bar; a click on it hands the focus back to the
// input line.
class vask_ansi_scrollbar : public wxScrollBar {
public:
    explicit vask_ansi_scrollbar(wxWindow* parent, int id);
    void OnFocusGot(wxFocusEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};

// The scrolling colour text view: the parser, colours, render list and
// scroll arithmetic of ansi_display_core, with its text store and scroll bar
// as child windows and a two-pixel border that turns red under scroll lock.
class vask_ansi_display : public vask_embedded_window, public ansi_display_core {
public:
    vask_ansi_display(wxWindow* parent, int id, const wxString& name);
    ~vask_ansi_display() override;

    void resize(int changed) override;
    void repaint_dc(vask_bitmap& bmp) override;
    int animation_callback(int elapsed_ms) override;

    int get_scroll_position();
    void handle_scroll_event(wxScrollEvent& event);
    void mouseWheelEvent(wxMouseEvent& event);
    void refresh_text();
    void refresh();
    void set_scrollbar_enable(int on);
    int get_scrollbar_width();
    // The least height that shows a line of text inside the border.
    int get_min_ysize();
    void start_newbie_demo_mode_flashing();

    void set_initial_font(vask_font* font);
    void change_font(vask_font* font);
    void resume_updates();
    void OnFocusGot(wxFocusEvent& event);

    // Saves the scrollback as HTML (html 1) or plain text into the file the
    // player chose, named exactly as the toolkit gives it, replacing it whole
    // or not at all. 1 on success; 0 with the reason when it was not saved.
    int save_log(const wxString& path, int html, std::string& reason);

    // Children owned by this window, as the toolkit wants.
    vask_textctrl* textctrl;
    vask_ansi_scrollbar* scrollbar;

protected:
    void on_repaint_display() override;
    void on_repaint_text() override;
    void on_repaint_status_bar() override;
    void on_set_scrollbar(int position, int thumb, int range, int page) override;
    void on_return_focus() override;

private:
    int scrollbar_pixel_width();
    // Hands the toolkit the last two scroll-bar settings asked for.
    void apply_scrollbar();

    // Server text synchronises the scroll bar after every block it reads,
    // thousands of times a second in a flood, and each toolkit call costs a
    // layout pass. So the calls are kept here (the newest two, as the
    // synchronisation makes them) and reach the toolkit once the event loop
    // comes round, or at once when the bar is read.
    struct scrollbar_setting {
        int position, thumb, range, page;
    };
    scrollbar_setting scrollbar_calls[2] = {};
    int scrollbar_call_count = 0;
    int scrollbar_pending = 0;

    wxDECLARE_EVENT_TABLE();
};
