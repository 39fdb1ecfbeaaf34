/*
 * Hosts the colour text view as a window: ansi_display_core does the parsing and scroll
 * arithmetic, and this class answers its on_* hooks with toolkit calls on two child windows, the
 * text store and the vertical bar. Scroll-bar settings from the core are held and replayed once
 * per event-loop turn, or at once when the bar is read or moved. Focus that lands on the view or
 * its bar is offered first to the registered text_view_host and kept only when no host takes it.
 */
#include "text/ansi_display.h"

#include <algorithm>

#include <wx/settings.h>

#include "text/render_list.h"
#include "text/text_view_host.h"
#include "text/view_layout.h"

namespace {
text_view_host* views_host = nullptr;
}

void set_text_view_host(text_view_host* host) { views_host = host; }
text_view_host* get_text_view_host() { return views_host; }

// Returns 0 when no host is registered, so callers fall back to their own focus handling.
int text_host_transfer_focus(wxWindow* from) { return views_host ? views_host->transfer_focus_main(from) : 0; }

void text_host_repaint_status_bar() {
    if (views_host) views_host->repaint_status_bar();
}

wxBEGIN_EVENT_TABLE(vask_ansi_scrollbar, wxScrollBar)
    EVT_SET_FOCUS(vask_ansi_scrollbar::OnFocusGot)
wxEND_EVENT_TABLE()

vask_ansi_scrollbar::vask_ansi_scrollbar(wxWindow* parent, int id)
    : wxScrollBar(parent, id, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL) {}

void vask_ansi_scrollbar::OnFocusGot(wxFocusEvent& event) {
    // Skipping lets the toolkit focus the bar as usual when no host took the focus.
    if (!text_host_transfer_focus(this)) event.Skip();
}

wxBEGIN_EVENT_TABLE(vask_ansi_display, vask_embedded_window)
    EVT_MOUSEWHEEL(vask_ansi_display::mouseWheelEvent)
    EVT_SET_FOCUS(vask_ansi_display::OnFocusGot)
    EVT_SCROLL(vask_ansi_display::handle_scroll_event)
wxEND_EVENT_TABLE()

vask_ansi_display::vask_ansi_display(wxWindow* parent, int id, const wxString& name)
    : vask_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      ansi_display_core(nullptr) {
    textctrl = new vask_textctrl(this, id, name, wxDefaultPosition, wxDefaultSize, 0);
    textctrl->owner = this;
    // The core was built with no store; it must point at the text control before start(), which
    // reads the store.
    store = textctrl;
    scrollbar = new vask_ansi_scrollbar(this, id);
    start();
}

vask_ansi_display::~vask_ansi_display() {
    // The children go first, while this view is still whole.
    textctrl->owner = nullptr;
    // The pointers are nulled after, so a later apply_scrollbar, which checks scrollbar, does
    // nothing.
    DestroyChildren();
    textctrl = nullptr;
    scrollbar = nullptr;
    store = nullptr;
}

int vask_ansi_display::scrollbar_pixel_width() {
    int w = scrollbar->GetBestSize().GetWidth();
    if (w < 1) w = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    return w < 1 ? 1 : w;
}

void vask_ansi_display::on_repaint_display() { repaint(); }

void vask_ansi_display::on_repaint_text() { textctrl->repaint(); }

void vask_ansi_display::on_repaint_status_bar() { text_host_repaint_status_bar(); }

void vask_ansi_display::on_set_scrollbar(int position, int thumb, int range, int page) {
    // Keeps only the newest two settings, oldest in slot 0: calls A, B, C leave B and C with a
    // count of 2. Only the first call while nothing is pending schedules apply_scrollbar, so a
    // flood costs one toolkit pass per event-loop turn.
    scrollbar_calls[0] = scrollbar_calls[1];
    scrollbar_calls[1] = {position, thumb, range, page};
    if (scrollbar_call_count < 2) scrollbar_call_count++;
    if (!scrollbar_pending) {
        scrollbar_pending = 1;
        CallAfter(&vask_ansi_display::apply_scrollbar);
    }
}

void vask_ansi_display::apply_scrollbar() {
    if (!scrollbar_pending || !scrollbar) return;
    scrollbar_pending = 0;
    // Replays oldest first: a count of 1 applies slot 1 only, 2 applies both; a second call finds
    // nothing pending and returns.
    for (int i = 2 - scrollbar_call_count; i < 2; i++) {
        const scrollbar_setting& c = scrollbar_calls[i];
        scrollbar->SetScrollbar(c.position, c.thumb, c.range, c.page, true);
    }
    scrollbar_call_count = 0;
}

void vask_ansi_display::on_return_focus() {
    if (!text_host_transfer_focus(this)) SetFocus();
}

int vask_ansi_display::get_scroll_position() {
    // Pending settings go first so the thumb read is the newest one.
    apply_scrollbar();
    return scrollbar->GetThumbPosition();
}

void vask_ansi_display::handle_scroll_event(wxScrollEvent&) {
    // A setting still waiting holds the newest range and thumb; the player's
    // move holds the place. The bar gets both before the move is applied.
    if (scrollbar_pending) {
        // The thumb already shows the player's move; the held pair takes that place, as place - 1
        // then place like set_scrollbar sends, so the held range cannot pull the thumb back.
        int place = scrollbar->GetThumbPosition();
        scrollbar_calls[0] = scrollbar_calls[1];
        scrollbar_calls[0].position = place - 1;
        scrollbar_calls[1].position = place;
        scrollbar_call_count = 2;
        apply_scrollbar();
    }
    disable_and_set_scroll_position_i(scrollbar->GetThumbPosition());
}

void vask_ansi_display::mouseWheelEvent(wxMouseEvent& event) { mouse_wheel(event.GetWheelRotation()); }

void vask_ansi_display::refresh_text() {
    textctrl->repaint();
    set_scrollbar();
}

void vask_ansi_display::refresh() {
    repaint();
    textctrl->repaint();
}

void vask_ansi_display::set_scrollbar_enable(int on) {
    if (on == scrollbar_enabled) return;
    scrollbar_enabled = on;
    // Called as this class's own resize, so the layout is redone at once with the bar shown or
    // hidden.
    vask_ansi_display::resize(0);
}

// Four extra pixels cover the two-pixel border at top and bottom.
int vask_ansi_display::get_min_ysize() { return std::max(textctrl->line_height, 1) + (border_enabled ? 4 : 0); }

int vask_ansi_display::get_scrollbar_width() { return scrollbar->IsShown() ? scrollbar_pixel_width() : 0; }

void vask_ansi_display::resize(int) {
    wxSize size = GetClientSize();
    int sbw = scrollbar_pixel_width();
    int least = std::max(scrollbar->GetBestSize().GetHeight(), 1);
    ansi_display_layout l = layout_ansi_display(size.GetWidth(), size.GetHeight(), sbw, least, scrollbar_enabled,
                                                border_enabled);
    // Only a bar that shows is sized: a hidden one keeps its last size,
    // which the toolkit could draw.
    if (l.scrollbar_shown)
        scrollbar->SetSize(l.scrollbar.x, l.scrollbar.y, l.scrollbar.w, l.scrollbar.h, wxSIZE_AUTO);
    else
        scrollbar->Hide();
    resize_resume();
    if (l.scrollbar_shown) scrollbar->Show();
    textctrl->SetSize(l.text.x, l.text.y, l.text.w, l.text.h);
    set_scrollbar();
}

void vask_ansi_display::repaint_dc(vask_bitmap& bmp) {
    // The border spans the window less the bar: an outer ring on the edge pixels and an inner ring
    // one pixel in, coloured by the border switch, the flash and following.
    int w = GetSize().GetWidth() - get_scrollbar_width();
    int h = GetSize().GetHeight();
    vask_color inner, outer;
    ansi_border_colors(border_enabled, flash, following, &inner, &outer);
    bmp.DrawLine(1, 1, w - 1, 1, inner);
    bmp.DrawLine(1, 1, 1, h - 1, inner);
    bmp.DrawLine(1, h - 2, w - 1, h - 2, inner);
    bmp.DrawLine(w - 2, 1, w - 2, h - 1, inner);
    bmp.DrawLine(0, 0, w, 0, outer);
    bmp.DrawLine(0, 0, 0, h, outer);
    bmp.DrawLine(0, h - 1, w, h - 1, outer);
    bmp.DrawLine(w - 1, 0, w - 1, h, outer);
}

int vask_ansi_display::animation_callback(int elapsed_ms) {
    if (flash.step(elapsed_ms)) {
        repaint();
        set_scrollbar();
    }
    return flash.phases_left > 0 ? 1 : 0;
}

void vask_ansi_display::start_newbie_demo_mode_flashing() {
    // Repaints at once only when starting the flash changed the phase shown.
    int changed_phase = flash.start();
    start_animation();
    if (changed_phase) repaint();
}

void vask_ansi_display::set_initial_font(vask_font* font) { textctrl->set_display_font(font); }

void vask_ansi_display::change_font(vask_font* font) {
    textctrl->set_display_font(font);
    // -1 matches no attributes, so process_ansi_color cannot skip the current colour as already
    // applied and hands it to the store with the new font.
    applied_attributes = -1;
    process_ansi_color();
    set_scrollbar();
    repaint();
    textctrl->repaint();
}

void vask_ansi_display::resume_updates() {
    if (resume_updates_core()) repaint();
}

void vask_ansi_display::OnFocusGot(wxFocusEvent& event) {
    if (!text_host_transfer_focus(this)) event.Skip();
}

int vask_ansi_display::save_log(const wxString& path, int html, std::string& reason) {
    return render_save_log_file(
        path.fn_str(), [&](FILE* file) { return html ? render_html_to_file(file) : render_text_to_file(file); },
        reason);
}
