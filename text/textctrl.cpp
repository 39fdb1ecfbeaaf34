/*
 * The window side of the scrollback store: it measures the font for the store, turns toolkit mouse
 * events into the store's own events, paints the lines into a bitmap through a sink and passes the
 * store's requests (clipboard, links, mouse capture, animation) on to the toolkit or the host. A
 * size or font change only sets rewrap_pending and starts the animation. The animation callback
 * then does the re-wrap, so several changes before the next tick lead to one re-wrap.
 */
#include "text/textctrl.h"

#include "config/brindle_config.h"
#include "foundation/debug_log.h"
#include "text/ansi_display.h"
#include "text/clipboard.h"
#include "text/text_view_host.h"

wxBEGIN_EVENT_TABLE(vask_textctrl, vask_embedded_window)
    VASK_EVT_MOUSE_GROUP(vask_textctrl::mouse_event_handler)
    EVT_MOUSE_CAPTURE_LOST(vask_textctrl::mouse_capture_lost_handler)
    EVT_SET_FOCUS(vask_textctrl::OnFocusGot)
wxEND_EVENT_TABLE()

namespace {

// Draws each text run that paint_lines hands it. Selected runs get the selection background, and
// the others are drawn transparent over the background that repaint_dc has just cleared. With no
// font or an empty run it draws nothing.
class bitmap_text_sink : public text_paint_sink {
public:
    bitmap_text_sink(vask_bitmap& bmp, vask_font* font) : bmp_(bmp), font_(font) {}
    void draw_text(const char* text, int x, int y, const vask_color& color, bool selected) override {
        if (!font_ || !*text) return;
        if (selected)
            bmp_.RenderText(font_, text, x, y, color, selected_background_color);
        else
            bmp_.RenderTextTransparent(font_, text, x, y, color);
    }

private:
    vask_bitmap& bmp_;
    vask_font* font_;
};

}  // namespace

vask_textctrl::vask_textctrl(wxWindow* parent, int id, const wxString& name, const wxPoint& pos, const wxSize& size,
                             long style)
    : vask_embedded_window(parent, id, name, pos, size, style) {
    phases = &flash;
    set_display_font(global_font);
}

vask_textctrl::~vask_textctrl() {
    owner = nullptr;
    // A window destroyed while it still holds the mouse capture would leave the toolkit's capture
    // pointing at a dead window.
    if (HasCapture()) ReleaseMouse();
}

void vask_textctrl::recalc_font_sizes() {
    // Only the printable bytes 32 to 126 are measured; every other entry stays 0. The line height
    // is that of 'f', one pixel less in compact mode (a height of 14 becomes 13). With no font,
    // all widths and the height are 0.
    int widths[256] = {};
    int height = 0;
    if (font) {
        for (int b = 32; b <= 126; b++) font->GetCharacterSize(b, &widths[b], nullptr);
        font->GetCharacterSize('f', nullptr, &height);
        if (BrindleConfig::GetCompactMode()) height--;
    }
    set_font_metrics(widths, height);
}

void vask_textctrl::set_display_font(vask_font* f) {
    font = f;
    recalc_font_sizes();
    schedule_rewrap();
}

void vask_textctrl::schedule_rewrap() {
    // Starting the animation only when it is not already running means repeated calls still give
    // one callback and one re-wrap.
    rewrap_pending = 1;
    if (!is_animating()) start_animation();
}

void vask_textctrl::rewrap_if_pending() {
    if (!rewrap_pending) return;
    rewrap_pending = 0;
    // The width is recorded here, so resize compares against the width the lines were actually
    // wrapped at.
    last_width = view_width();
    recalc_line_sizes();
    // The scroll range follows the new line count.
    if (owner) owner->set_scrollbar();
}

void vask_textctrl::resize(int) {
    wxSize size = GetClientSize();
    set_view_size(size.GetWidth(), size.GetHeight());
    // Only a change of width re-wraps; going from 800x600 to 800x400 only repaints.
    if (size.GetWidth() != last_width) schedule_rewrap();
    repaint();
}

int vask_textctrl::animation_callback(int elapsed_ms) {
    // A pending re-wrap runs before the flash step, and the result is that of the flash step.
    rewrap_if_pending();
    return flash_animation_step(elapsed_ms);
}

void vask_textctrl::repaint_dc(vask_bitmap& bmp) {
    bmp.Clear(background_color);
    // A height below 1 (no font, or a 1-pixel font in compact mode) leaves only the cleared
    // background.
    if (line_height < 1) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in vask_textctrl::repaint_internal(), font height %d.\n",
                                           line_height);
        return;
    }
    bitmap_text_sink sink(bmp, font);
    paint_lines(sink);
}

void vask_textctrl::OnFocusGot(wxFocusEvent& event) {
    // If the host moved the focus to the input line, the event is consumed; otherwise the default
    // handling runs.
    if (!text_host_transfer_focus(this)) event.Skip();
}

// An event that is none of press, release or motion keeps the kind a text_mouse_event starts with.
// Wheel rotation is filled in only for the vertical axis.
void vask_textctrl::mouse_event_handler(wxMouseEvent& event) {
    text_mouse_event e;
    // A second press soon after the first comes as a double click, without
    // a press event of its own; it starts a selection all the same.
    if (event.ButtonDown() || event.ButtonDClick()) {
        e.kind = text_mouse_event::press;
        e.double_click = event.ButtonDClick();
    }
    else if (event.ButtonUp())
        e.kind = text_mouse_event::release;
    else if (event.Dragging() || event.Moving())
        e.kind = text_mouse_event::motion;
    int button = event.GetButton();
    // Any other button gives 0.
    e.button = button == wxMOUSE_BTN_LEFT     ? 1
               : button == wxMOUSE_BTN_MIDDLE ? 2
               : button == wxMOUSE_BTN_RIGHT  ? 3
               : button == wxMOUSE_BTN_AUX1   ? 4
               : button == wxMOUSE_BTN_AUX2   ? 5
                                              : 0;
    // The state during a press already holds its button, during a release not.
    e.left_down = event.LeftIsDown();
    e.middle_down = event.MiddleIsDown();
    e.right_down = event.RightIsDown();
    e.aux1_down = event.Aux1IsDown();
    e.aux2_down = event.Aux2IsDown();
    e.x = event.GetX();
    e.y = event.GetY();
    if (event.GetEventType() == wxEVT_MOUSEWHEEL && event.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL)
        e.wheel_rotation = event.GetWheelRotation();
    text_store::mouse_event_handler(e);
}

void vask_textctrl::mouse_capture_lost_handler(wxMouseCaptureLostEvent&) { text_store::mouse_capture_lost_handler(); }

void vask_textctrl::on_copy_to_clipboard(const std::string& text) {
    // Each byte becomes one character, with no UTF-8 decoding.
    wxString copy = wxString::From8BitData(text.data(), text.size());
    set_clipboard_data(copy);
}

void vask_textctrl::on_open_url(const char* url) {
    // Without a host, a clicked link opens nothing.
    if (text_view_host* host = get_text_view_host()) host->open_url(url);
}

void vask_textctrl::on_capture_mouse() {
    // The check keeps capture and release paired one to one.
    if (!HasCapture()) CaptureMouse();
}

void vask_textctrl::on_release_mouse() {
    if (HasCapture()) ReleaseMouse();
}

void vask_textctrl::on_start_animation() {
    if (!is_animating()) start_animation();
}
