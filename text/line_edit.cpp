/*
 * Binds the toolkit text control to line_edit_logic. The event table routes key, wheel, paste and
 * mouse events; key presses are packed into input_key_press for the logic. The private
 * line_edit_control overrides carry out the logic's edits, colour changes and clipboard requests
 * on the control. The static_asserts pin the input_key codes to the toolkit's key codes, and the
 * GTK handle is used directly to tune the scroll bar.
 */
#include "text/line_edit.h"

#include <wx/colour.h>

#include <gtk/gtk.h>

#include "draw/font.h"
#include "foundation/debug_log.h"
#include "text/clipboard.h"

// input_key mirrors the toolkit's codes so key_press can pass GetKeyCode unchanged; any mismatch
// fails the build instead of sending keys to the wrong action.
static_assert(input_key::tab == WXK_TAB && input_key::numpad_tab == WXK_NUMPAD_TAB);
static_assert(input_key::back == WXK_BACK && input_key::return_key == WXK_RETURN && input_key::escape == WXK_ESCAPE);
static_assert(input_key::end == WXK_END && input_key::home == WXK_HOME && input_key::left == WXK_LEFT);
static_assert(input_key::up == WXK_UP && input_key::down == WXK_DOWN && input_key::right == WXK_RIGHT);
static_assert(input_key::numpad1 == WXK_NUMPAD1 && input_key::numpad9 == WXK_NUMPAD9);
static_assert(input_key::f1 == WXK_F1 && input_key::f12 == WXK_F12);
static_assert(input_key::page_up == WXK_PAGEUP && input_key::page_down == WXK_PAGEDOWN);
static_assert(input_key::numpad_enter == WXK_NUMPAD_ENTER && input_key::numpad_home == WXK_NUMPAD_HOME);
static_assert(input_key::numpad_end == WXK_NUMPAD_END && input_key::numpad_add == WXK_NUMPAD_ADD);
static_assert(input_key::numpad_subtract == WXK_NUMPAD_SUBTRACT && input_key::numpad_left == WXK_NUMPAD_LEFT);
static_assert(input_key::numpad_page_down == WXK_NUMPAD_PAGEDOWN && input_key::numpad_begin == WXK_NUMPAD_BEGIN);

namespace {

// Normal mode draws white on this grey; hidden mode uses the grey for both, so typed characters
// cannot be seen.
const wxColour input_grey(64, 64, 64);
const wxColour input_white(255, 255, 255);

// Values go in the order code, Control, Shift, Alt, Meta, each modifier as 0 or 1.
input_key_press key_press(const wxKeyEvent& event) {
    return {event.GetKeyCode(), event.ControlDown() ? 1 : 0, event.ShiftDown() ? 1 : 0, event.AltDown() ? 1 : 0,
            event.MetaDown() ? 1 : 0};
}

}  // namespace

// The four mouse button entries matter only in password mode; otherwise password_mouse_event skips
// them on to the control.
wxBEGIN_EVENT_TABLE(vask_line_edit, wxTextCtrl)
    EVT_KEY_UP(vask_line_edit::keyUpEvent)
    EVT_KEY_DOWN(vask_line_edit::keyDownEvent)
    EVT_MOUSEWHEEL(vask_line_edit::mouseWheelEvent)
    EVT_TEXT_PASTE(wxID_ANY, vask_line_edit::pasteEvent)
    EVT_LEFT_DOWN(vask_line_edit::password_mouse_event)
    EVT_LEFT_DCLICK(vask_line_edit::password_mouse_event)
    EVT_RIGHT_DOWN(vask_line_edit::password_mouse_event)
    EVT_RIGHT_UP(vask_line_edit::password_mouse_event)
wxEND_EVENT_TABLE()

vask_line_edit::vask_line_edit(wxWindow* parent, int id, const wxString& name)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxTE_MULTILINE | wxTE_RICH | wxTE_PROCESS_ENTER | wxTE_NOHIDESEL | wxBORDER_NONE, wxDefaultValidator,
                 name),
      edit(this, nullptr) {}

// The control shows a scroll bar of its own once the typed text wraps past
// its height. A line lower than the toolkit's smallest scroll bar would
// squeeze the bar below its minimum (the toolkit warns on the terminal), so
// such a line scrolls with the cursor and shows no bar.
void vask_line_edit::fit_scroll_bar(int height) {
    auto* widget = static_cast<GtkWidget*>(GetHandle());
    // If the handle is missing or is not a GTK scrolled window, the policy is left as it is.
    if (!widget || !GTK_IS_SCROLLED_WINDOW(widget)) return;
    GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(widget);
    int least = 0;
    int natural = 0;
    // With no vertical bar, least stays 0, so no height is below it and the policy stays
    // automatic.
    if (GtkWidget* bar = gtk_scrolled_window_get_vscrollbar(scrolled))
        gtk_widget_get_preferred_height(bar, &least, &natural);
    GtkPolicyType across = GTK_POLICY_NEVER;
    GtkPolicyType down = GTK_POLICY_AUTOMATIC;
    // Reading the current policy keeps the horizontal setting unchanged when the vertical one is
    // set.
    gtk_scrolled_window_get_policy(scrolled, &across, &down);
    const GtkPolicyType wanted = height < least ? GTK_POLICY_EXTERNAL : GTK_POLICY_AUTOMATIC;
    // Setting only on a change keeps each relayout from resetting the same policy.
    if (down != wanted) gtk_scrolled_window_set_policy(scrolled, across, wanted);
}

void vask_line_edit::set_host(input_line_host* h) {
    // Kept here as well, since the wheel and key handlers test it before calling into the logic.
    host = h;
    edit.set_host(h);
}

void vask_line_edit::apply_font(vask_font* font) {
    // Mode colours are applied again after SetFont, so they are the last styling the control
    // receives. A null font falls back to global_font; if that is null too, the font is left
    // unchanged.
    edit.apply_mode_colors();
    if (!font) font = global_font;
    if (font) SetFont(*font);
    edit.apply_mode_colors();
}

void vask_line_edit::set_initial_font(vask_font* font) { apply_font(font); }

void vask_line_edit::change_font(vask_font* font) { apply_font(font); }

void vask_line_edit::force_set_color() {
    SetBackgroundColour(input_grey);
    SetForegroundColour(input_white);
    // The default style affects text inserted from now on; it takes global_font when set, else the
    // control's current font.
    wxFont font = global_font ? wxFont(*global_font) : GetFont();
    SetDefaultStyle(wxTextAttr(input_white, input_grey, font));
}

void vask_line_edit::handle_line_input() { edit.handle_line_input(); }

// History keeps wide strings, so the line is converted before storing.
void vask_line_edit::history_store(const wxString& line) { edit.history_store(line.ToStdWstring()); }

void vask_line_edit::history_up() { edit.history_up(); }

void vask_line_edit::history_down() { edit.history_down(); }

void vask_line_edit::swap_history(int set) { edit.swap_history(set); }

void vask_line_edit::history_display() { edit.history_display(); }

// Returns 1 when nothing is selected.
int vask_line_edit::is_selection_empty() { return edit.is_selection_empty(); }

void vask_line_edit::manual_clipboard_paste() { edit.manual_clipboard_paste(); }

void vask_line_edit::pasteEvent(wxClipboardTextEvent&) {
    if (vask_client_debug_log_level >= 2) vask_client_debug_log_function("vask_line_edit::pasteEvent()\n");
    // The event is not skipped, so the control's own paste does not insert the text a second time.
    manual_clipboard_paste();
}

void vask_line_edit::mouseWheelEvent(wxMouseEvent& event) {
    // Without a host the control scrolls itself; with one, the wheel scrolls the main view and the
    // event is not skipped.
    if (!host) {
        event.Skip();
        return;
    }
    edit.mouse_wheel(event.GetWheelRotation(), event.GetWheelDelta());
}

void vask_line_edit::password_mouse_event(wxMouseEvent& event) {
    // With echo on, clicks behave normally. In password mode a left press only takes the focus,
    // and double clicks and right presses are swallowed, so no selection or context menu appears.
    if (edit.local_echo_enabled()) {
        event.Skip();
        return;
    }
    if (event.GetEventType() == wxEVT_LEFT_DOWN) SetFocus();
}

void vask_line_edit::enable_echo() { edit.enable_echo(); }

void vask_line_edit::disable_echo() { edit.disable_echo(); }

void vask_line_edit::leave_password_mode() { edit.leave_password_mode(); }

int vask_line_edit::local_echo_enabled() { return edit.local_echo_enabled(); }

void vask_line_edit::keyDownEvent(wxKeyEvent& event) {
    // The control handles the key only when there is no host or the logic returned 0 for it.
    if (!host || !edit.key_down(key_press(event))) event.Skip();
}

void vask_line_edit::keyUpEvent(wxKeyEvent& event) {
    // Always skipped, so the control still sees every key release.
    edit.key_up();
    event.Skip();
}

int vask_line_edit::process_function_key_press(wxKeyEvent& event) {
    return edit.process_function_key_press(key_press(event));
}

const char* vask_line_edit::get_keypad_command_string(wxKeyEvent& event) {
    // Only the key code is read here; modifiers are not checked, and null comes back for keys that
    // are not keypad keys.
    return line_edit_logic::get_keypad_command_string(event.GetKeyCode());
}

void vask_line_edit::process_keypad_key_press(const char* word) { edit.process_keypad_key_press(word); }

// These overrides are the line_edit_control side that the logic drives; each maps to the matching
// wxTextCtrl call and converts between std::wstring and wxString.
std::wstring vask_line_edit::get_value() { return GetValue().ToStdWstring(); }

void vask_line_edit::clear() { Clear(); }

void vask_line_edit::append_text(const std::wstring& text) { AppendText(wxString(text)); }

void vask_line_edit::write_text(const std::wstring& text) { WriteText(wxString(text)); }

void vask_line_edit::replace(long from, long to, const std::wstring& text) { Replace(from, to, wxString(text)); }

long vask_line_edit::get_insertion_point() { return GetInsertionPoint(); }

void vask_line_edit::set_insertion_point(long pos) { SetInsertionPoint(pos); }

void vask_line_edit::set_insertion_point_end() { SetInsertionPointEnd(); }

long vask_line_edit::get_last_position() { return GetLastPosition(); }

void vask_line_edit::get_selection(long* from, long* to) { GetSelection(from, to); }

void vask_line_edit::set_selection(long from, long to) { SetSelection(from, to); }

std::wstring vask_line_edit::get_string_selection() { return GetStringSelection().ToStdWstring(); }

void vask_line_edit::set_normal_colors() { force_set_color(); }

void vask_line_edit::set_hidden_colors() {
    // Text and background share one grey, so characters inserted while hidden stay unreadable.
    SetBackgroundColour(input_grey);
    SetForegroundColour(input_grey);
    wxFont font = global_font ? wxFont(*global_font) : GetFont();
    SetDefaultStyle(wxTextAttr(input_grey, input_grey, font));
}

void vask_line_edit::set_clipboard(const std::wstring& text) {
    wxString copy(text);
    set_clipboard_data(copy);
}

int vask_line_edit::get_clipboard(std::wstring& text) {
    wxString pasted;
    // On failure, text is left untouched and 0 tells the logic to paste nothing.
    if (!get_clipboard_data(pasted)) return 0;
    text = pasted.ToStdWstring();
    return 1;
}
