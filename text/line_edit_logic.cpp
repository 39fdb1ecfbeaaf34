/*
 * Decides what each key, wheel turn and sent line in the command input line does, acting only
 * through the line_edit_control and input_line_host interfaces. key_down first handles keypad
 * walking and a fully selected pushthrough line, then swallows Control auto-repeat, then looks the
 * key up in a table built at compile time from key_rows and runs the result in run_key_action. A
 * return of 1 means the key was used; 0 leaves it to the control. The history object holds past
 * lines and the password flag, which colouring, echo handling and copying all consult.
 */
#include "text/line_edit_logic.h"

#include <cstdio>

#include "config/brindle_config.h"
#include "foundation/debug_log.h"
#include "text/input_line_host.h"

// typing must stay first: the lookup table is zero-initialised, and zero reads as typing for every
// key and modifier state that no row names.
enum class input_key_action : unsigned char {
    typing,   // the default step: the control handles the key
    pass_on,  // left to the control at once
    send_line,
    escape,
    caret_end,
    caret_home,
    history_up,
    history_down,
    pause_and_scroll_up,
    pause_and_scroll_down,
    scroll_down,  // pauses the main view by itself
    function_key,
    zoom_in,
    zoom_out,
    incr_chan_window_size,
    decr_chan_window_size,
    toggle_popup_window,  // the digit's popup, 0 being the tenth
    toggle_automap_display,
    toggle_group_panel,
    toggle_hp_bar,
    toggle_enemy_hp_bar,
    toggle_exp_display,
    toggle_fkey_buttons,
    toggle_popup_buttons,
    toggle_scroll_bar,
    nothing,  // taken, with no effect
    copy,
    clear_and_break,
    clear_line,
    resume,
    pause,
    paste,
    incr_automap_size,
    decr_automap_size,
    incr_input_window_size,
    decr_input_window_size,
    clear_and_abort,
};

namespace {

// Indexed by code minus numpad1, which relies on the nine numpad digit codes being consecutive:
// numpad1 gives southwest, numpad5 gives the scan command and numpad9 gives northeast.
const char* const keypad_words[] = {"southwest", "south",     "southeast", "west",     "scan -zq",
                                    "east",      "northwest", "north",     "northeast"};

bool is_home(int code) { return code == input_key::home || code == input_key::numpad_home; }
// Relies on F1 to F12 having consecutive codes, as the range row in key_rows does.
bool is_function_key(int code) { return code >= input_key::f1 && code <= input_key::f12; }

// Keys that the control would turn into a selection.
bool selects(const input_key_press& key) {
    int code = key.code;
    bool cursor = code == input_key::left || code == input_key::right ||
                  (code >= input_key::numpad_left && code <= input_key::numpad_page_down) ||
                  code == input_key::numpad_begin;
    // Shift with a cursor key, or Control+A or Control+/, would select text.
    return (key.shift && cursor) || (key.control && (code == 'A' || code == '/'));
}

namespace k = input_key;
using act = input_key_action;

// The Control and Shift states a row covers; Alt and Meta matter only to the
// function keys, which read them themselves.
enum class mods : unsigned char { any, no_control, control, control_no_shift, control_shift };

// Covers codes first through last inclusive; the one-code constructor sets both ends to that code.
struct key_row {
    int first;
    int last;
    mods modifiers;
    act action;

    constexpr key_row(int code, mods m, act a) : key_row(code, code, m, a) {}
    constexpr key_row(int first, int last, mods m, act a) : first(first), last(last), modifiers(m), action(a) {}
};

// What each key does; a key or modifier state that no row names is typing.
constexpr key_row key_rows[] = {
    {k::return_key, mods::no_control, act::send_line},
    {k::numpad_enter, mods::no_control, act::send_line},
    // Control+Return belongs to the multi-line control.
    {k::return_key, mods::control, act::pass_on},
    {k::numpad_enter, mods::control, act::pass_on},
    {k::escape, mods::any, act::escape},
    // The toolkit would move the keyboard focus away from the line on Tab,
    // and the keys typed after it would be lost; nor is a tab ever typed.
    {k::tab, mods::any, act::nothing},
    {k::numpad_tab, mods::any, act::nothing},
    {k::end, mods::any, act::caret_end},
    {k::numpad_end, mods::any, act::caret_end},
    {k::home, mods::any, act::caret_home},
    {k::numpad_home, mods::any, act::caret_home},
    {k::up, mods::no_control, act::history_up},
    {k::down, mods::no_control, act::history_down},
    {k::up, mods::control, act::pause_and_scroll_up},
    {k::down, mods::control, act::pause_and_scroll_down},
    {k::page_up, mods::any, act::pause_and_scroll_up},
    {k::page_down, mods::any, act::scroll_down},
    {k::f1, k::f12, mods::any, act::function_key},
    {'+', mods::control_no_shift, act::zoom_in},
    {'=', mods::control_no_shift, act::zoom_in},
    {k::numpad_add, mods::control_no_shift, act::zoom_in},
    {'+', mods::control_shift, act::incr_chan_window_size},
    {'=', mods::control_shift, act::incr_chan_window_size},
    {k::numpad_add, mods::control_shift, act::incr_chan_window_size},
    {'-', mods::control_no_shift, act::zoom_out},
    {'_', mods::control_no_shift, act::zoom_out},
    {k::numpad_subtract, mods::control_no_shift, act::zoom_out},
    {'-', mods::control_shift, act::decr_chan_window_size},
    {'_', mods::control_shift, act::decr_chan_window_size},
    {k::numpad_subtract, mods::control_shift, act::decr_chan_window_size},
    {'0', '9', mods::control_no_shift, act::toggle_popup_window},
    {'1', mods::control_shift, act::toggle_automap_display},
    {'2', mods::control_shift, act::toggle_group_panel},
    {'3', mods::control_shift, act::toggle_hp_bar},
    {'4', mods::control_shift, act::toggle_enemy_hp_bar},
    {'5', mods::control_shift, act::toggle_exp_display},
    {'6', mods::control_shift, act::nothing},
    {'7', mods::control_shift, act::toggle_fkey_buttons},
    {'8', mods::control_shift, act::toggle_popup_buttons},
    {'9', mods::control_shift, act::toggle_scroll_bar},
    {'0', mods::control_shift, act::nothing},
    {'C', mods::control, act::copy},
    {'D', mods::control, act::clear_and_break},
    {'K', mods::control, act::clear_line},
    {'M', mods::control, act::toggle_automap_display},
    {'P', mods::control, act::toggle_hp_bar},
    {'Q', mods::control, act::resume},
    {'S', mods::control, act::pause},
    {'Z', mods::control, act::pause},
    {'V', mods::control, act::paste},
    {'[', mods::control_no_shift, act::decr_automap_size},
    {'[', mods::control_shift, act::decr_input_window_size},
    {']', mods::control_no_shift, act::incr_automap_size},
    {']', mods::control_shift, act::incr_input_window_size},
    {'\\', mods::control, act::clear_and_abort},
};

// Every code a row names must be below this; a row beyond it would index past the array during
// constant evaluation, and the build would fail. Larger codes at run time read as typing.
constexpr int key_code_count = k::numpad_subtract + 1;

// Control and Shift as an index: bit 1 Control, bit 0 Shift.
constexpr int modifier_index(bool control, bool shift) { return (control ? 2 : 0) | (shift ? 1 : 0); }

constexpr bool covers(mods m, bool control, bool shift) {
    switch (m) {
    case mods::any: return true;
    case mods::no_control: return !control;
    case mods::control: return control;
    case mods::control_no_shift: return control && !shift;
    case mods::control_shift: return control && shift;
    }
    return false;
}

// The rows spread out by modifier state and key code at compile time, so that
// a key press costs one look-up.
struct key_lookup {
    // Indexed by modifier_index and then key code; for example, Control+Shift on '1' reads
    // action[3]['1'].
    act action[4][key_code_count] = {};
    bool overlap = false;
};

constexpr key_lookup spread_key_rows() {
    key_lookup lookup;
    for (const key_row& row : key_rows) {
        for (int code = row.first; code <= row.last; code++) {
            for (int m = 0; m < 4; m++) {
                if (!covers(row.modifiers, m & 2, m & 1)) continue;
                // A cell that is already set marks a clash. For example, the no_control and
                // control rows for Return fill indices 0–1 and 2–3 and never meet.
                if (lookup.action[m][code] != act::typing) lookup.overlap = true;
                lookup.action[m][code] = row.action;
            }
        }
    }
    return lookup;
}

constexpr key_lookup key_actions = spread_key_rows();
// A clash is caught at build time instead of one row silently overriding another.
static_assert(!key_actions.overlap, "two key rows name the same key in the same modifier state");

act action_of(const input_key_press& key) {
    // Negative codes and codes past the table, such as wide character codes, are plain typing.
    if (key.code < 0 || key.code >= key_code_count) return act::typing;
    return key_actions.action[modifier_index(key.control, key.shift)][key.code];
}

}  // namespace

line_edit_logic::line_edit_logic(line_edit_control* control, input_line_host* host) : control(control), host(host) {}

void line_edit_logic::apply_mode_colors() {
    if (history.password_mode)
        control->set_hidden_colors();
    else
        control->set_normal_colors();
}

void line_edit_logic::handle_line_input() {
    // Only the first command_line_max characters are sent, but history stores the whole converted
    // text.
    std::string converted = seven_bit_text(control->get_value());
    std::string line = converted.substr(0, command_line_max);
    // With pushthrough the sent line stays selected so that the next key
    // replaces it; a password never stays in the line.
    if (host->login_state() == 2 && BrindleConfig::GetCommandPushthrough() && !history.password_mode)
        control->set_selection(0, control->get_last_position());
    else
        control->clear();
    // An empty line is still sent to the dispatcher but is not stored in history.
    if (!line.empty()) history_store(std::wstring(converted.begin(), converted.end()));
    host->handle_async_control_command(line.c_str(), 1);
    // Colours follow the password flag as it stands once the dispatcher has returned.
    apply_mode_colors();
}

void line_edit_logic::history_store(const std::wstring& line) { history.store(line); }

void line_edit_logic::show_history_text(const std::wstring& text) {
    control->clear();
    // Colours are set both before and after the insert, as in apply_font, so the new text takes
    // the mode's style.
    apply_mode_colors();
    control->append_text(text);
    control->set_insertion_point_end();
    apply_mode_colors();
}

void line_edit_logic::history_up() {
    long caret = control->get_insertion_point();
    // Only with the caret at the very end does Up step through history; elsewhere it moves within
    // wrapped multi-line text.
    if (caret == control->get_last_position()) {
        std::wstring shown;
        if (history.up(control->get_value(), shown)) show_history_text(shown);
        return;
    }
    std::wstring text = control->get_value();
    // Searches back from the character before the caret. In "ab\ncd" with the caret at 4, the
    // break at 2 is found and the caret goes to 2; with no earlier break the caret goes to 0.
    size_t brk = caret > 0 ? text.rfind(L'\n', static_cast<size_t>(caret - 1)) : std::wstring::npos;
    control->set_insertion_point(brk == std::wstring::npos ? 0 : static_cast<long>(brk));
}

void line_edit_logic::history_down() {
    long caret = control->get_insertion_point();
    if (caret == control->get_last_position()) {
        std::wstring shown;
        // Already at the newest entry: Down empties the line rather than stepping.
        if (history.history_position < 1) {
            control->clear();
            return;
        }
        if (history.down(control->get_value(), shown)) show_history_text(shown);
        return;
    }
    std::wstring text = control->get_value();
    // In "ab\ncd" with the caret at 0, the break at 2 is found; from the caret at 2 no later break
    // exists, so the caret goes to the end.
    size_t brk = text.find(L'\n', static_cast<size_t>(caret) + 1);
    if (brk == std::wstring::npos)
        control->set_insertion_point_end();
    else
        control->set_insertion_point(static_cast<long>(brk));
}

void line_edit_logic::swap_history(int set) { history.swap(set); }

void line_edit_logic::history_display() {
    host->display_set_default_colors();
    host->display_write(history.listing().c_str());
}

int line_edit_logic::is_selection_empty() { return seven_bit_text(control->get_string_selection()).empty() ? 1 : 0; }

void line_edit_logic::manual_clipboard_paste() {
    if (vask_client_debug_log_level >= 2) vask_client_debug_log_function("vask_line_edit::manual_clipboard_paste()\n");
    std::wstring text;
    if (!control->get_clipboard(text)) return;
    long from = 0, to = 0;
    control->get_selection(&from, &to);
    // A non-empty selection is replaced; otherwise the text goes in at the caret.
    if (from != to)
        control->replace(from, to, text);
    else
        control->write_text(text);
}

void line_edit_logic::mouse_wheel(int rotation, int delta) {
    if (rotation == 0) return;
    // A non-positive delta counts as 1, which keeps the division below defined.
    if (delta <= 0) delta = 1;
    int old_total = wheel_rotation;
    wheel_rotation += rotation;
    // Notches are compared by truncating division of the running total. With delta 120, two turns
    // of +60 give totals 60 and 120, notch counts 0 then 1, so the second turn scrolls up by 3
    // lines. Any nonzero turn pauses the main view, even when no notch is crossed.
    int old_notches = old_total / delta;
    int new_notches = wheel_rotation / delta;
    host->disable_scrolling();
    if (new_notches > old_notches)
        host->scroll_up(3);
    else if (new_notches < old_notches)
        host->scroll_down(3);
}

// Whatever was typed while the echo was off is a secret, the password half
// typed as much as what was typed ahead after the password line: when the
// echo returns it is dropped rather than shown, sent with the next line or
// kept. Out of password mode the line shows its normal colours already, so
// a server that repeats the echo's return (a login at every line) costs
// nothing.
void line_edit_logic::enable_echo() {
    // Leaving this early when already out of password mode keeps the line from being cleared.
    if (!history.password_mode) return;
    control->clear();
    control->set_normal_colors();
    history.password_mode = 0;
}

void line_edit_logic::disable_echo() {
    // Text already in the line stays but is drawn hidden; enable_echo clears it later.
    control->set_hidden_colors();
    history.password_mode = 1;
}

void line_edit_logic::leave_password_mode() {
    // enable_echo makes the same check, so this behaves the same as calling it directly.
    if (history.password_mode) enable_echo();
}

const char* line_edit_logic::get_keypad_command_string(int code) {
    if (code >= input_key::numpad1 && code <= input_key::numpad9) return keypad_words[code - input_key::numpad1];
    // Numpad Enter and numpad minus both mean down; numpad plus means up.
    if (code == input_key::numpad_enter || code == input_key::numpad_subtract) return "down";
    if (code == input_key::numpad_add) return "up";
    return nullptr;
}

void line_edit_logic::resume_if_paused() {
    if (!host->scrolling_enabled()) host->handle_async_tty_start();
}

void line_edit_logic::process_keypad_key_press(const char* word) {
    resume_if_paused();
    host->handle_async_control_command(word, 1);
}

int line_edit_logic::process_function_key_press(const input_key_press& key) {
    const char* prefix = "";
    // Control or Meta gives "c" and Shift gives "s"; Alt without Control or Meta is never taken,
    // even on a function key.
    if (key.control || key.meta)
        prefix = "c";
    else if (key.alt)
        return 0;
    else if (key.shift)
        prefix = "s";
    if (!is_function_key(key.code)) return 0;
    char name[8];
    // Shift+F3 gives "sf03" and Control+F12 gives "cf12", at most 5 bytes with the terminator in
    // the 8-byte buffer. The command is sent with echo 0, as a composed line.
    snprintf(name, sizeof name, "%sf%02d", prefix, key.code - input_key::f1 + 1);
    host->handle_async_control_command(name, 0);
    host->enable_scrolling();
    return 1;
}

int line_edit_logic::default_step(const input_key_press& key) {
    // Typing resumes a paused main view unless locking scrollback is set.
    if (!host->scrolling_enabled() && !BrindleConfig::GetLockingScrollback()) host->handle_async_tty_start();
    // A selected password would be drawn in the selection colours and offered
    // to other programs as the primary selection.
    return history.password_mode && selects(key) ? 1 : 0;
}

// Resumes the main view when it is paused, else the channel window's current
// channel when that is; returns 0 when both were following.
int line_edit_logic::resume_views() {
    if (!host->scrolling_enabled()) {
        host->handle_async_tty_start();
        return 1;
    }
    if (!host->channel_window_scrolling_enabled()) {
        host->set_channel_window_scrolling(1);
        return 1;
    }
    return 0;
}

void line_edit_logic::escape() {
    // Escape first resumes a paused view, one per press. With the main view paused, the first
    // press resumes it, the next resumes a paused channel, and only then does a press clear the
    // line and both selections.
    if (resume_views()) return;
    control->clear();
    host->clear_mouse_selection();
    host->clear_channel_window_selection();
}

void line_edit_logic::copy() {
    // A typed password is never copied: the line acts as if nothing were
    // selected in it.
    if (!history.password_mode && !is_selection_empty()) {
        // The caret is saved and restored so that collapsing the selection does not move it.
        long caret = control->get_insertion_point();
        control->set_clipboard(control->get_string_selection());
        control->set_selection(0, 0);
        control->set_insertion_point(caret);
        return;
    }
    // With nothing to copy, Control+C clears the line and then clears a mouse selection in the
    // main view, or sends a break if there is none.
    control->clear();
    if (host->has_mouse_selection())
        host->clear_mouse_selection();
    else
        host->handle_async_control_break();
}

// Any nonzero value turns to 0, and 0 turns to 1.
void line_edit_logic::toggle_setting(int (*get)(), void (*set)(int)) { set(get() == 0 ? 1 : 0); }

int line_edit_logic::key_down(const input_key_press& key) {
    // The previous key's state is kept before it is overwritten, for the repeat check below.
    int was_held = key_held;
    int was_control = last_key_control;
    int was_code = last_key_code;
    key_held = 1;
    last_key_control = key.control ? 1 : 0;
    last_key_code = key.code;

    // Only without Control or Shift. Because this runs before the table, numpad Enter here walks
    // down rather than sending the line. A held key's repeats are swallowed without sending the
    // word again.
    if (BrindleConfig::GetKeypadWalking() && !key.control && !key.shift) {
        if (const char* word = get_keypad_command_string(key.code)) {
            if (!was_held) process_keypad_key_press(word);
            return 1;
        }
    }

    // Pushthrough leaves the sent line wholly selected.
    long from = 0, to = 0;
    control->get_selection(&from, &to);
    long last = control->get_last_position();
    // True only when the entire non-empty line is selected, as pushthrough leaves it after a send.
    if (from == 0 && to == last && to > from) {
        if ((is_home(key.code) || key.code == input_key::left) && BrindleConfig::GetCommandPushthrough()) {
            control->set_selection(0, last);
            control->set_insertion_point(0);
            return 1;
        }
        if (key.code == input_key::up && !key.control && !key.shift) {
            control->set_selection(0, last);
            control->set_insertion_point_end();
            // The first step would only show the line just sent again.
            history_up();
            history_up();
            return 1;
        }
    }

    // A repeated key-down of the same Control chord, with no key-up between, is swallowed; holding
    // Control+D sends one break, not a stream. Backspace is left to repeat.
    if (key.control && was_held && was_control == 1 && was_code == key.code && key.code != input_key::back) return 1;

    return run_key_action(action_of(key), key);
}

int line_edit_logic::run_key_action(input_key_action action, const input_key_press& key) {
    switch (action) {
    // Only typing, pass_on and a function key that is not taken can return 0; every other action
    // returns 1.
    case act::typing: return default_step(key);
    case act::pass_on: return 0;
    case act::send_line:
        resume_if_paused();
        handle_line_input();
        break;
    case act::escape: escape(); break;
    case act::caret_end: control->set_insertion_point_end(); break;
    case act::caret_home: control->set_insertion_point(0); break;
    case act::history_up: history_up(); break;
    case act::history_down: history_down(); break;
    case act::pause_and_scroll_up:
        host->handle_async_tty_stop();
        host->scroll_up();
        break;
    case act::pause_and_scroll_down:
        host->handle_async_tty_stop();
        host->scroll_down();
        break;
    case act::scroll_down: host->scroll_down(); break;
    case act::function_key:
        // Function keys are sent only while playing; otherwise, or when refused (Alt), they fall
        // back to ordinary typing.
        if (host->login_state() != 2 || !process_function_key_press(key)) return default_step(key);
        break;
    case act::zoom_in: host->zoom_in(); break;
    case act::zoom_out: host->zoom_out(); break;
    case act::incr_chan_window_size: host->incr_chan_window_size(); break;
    case act::decr_chan_window_size: host->decr_chan_window_size(); break;
    // Control+1 to Control+9 toggle popups 1 to 9, and Control+0 toggles popup 10.
    case act::toggle_popup_window: host->toggle_popup_window(key.code == '0' ? 10 : key.code - '0'); break;
    case act::toggle_automap_display: host->toggle_automap_display(); break;
    case act::toggle_group_panel: toggle_setting(BrindleConfig::GetGroupStatus, BrindleConfig::SetGroupStatus); break;
    case act::toggle_hp_bar: toggle_setting(BrindleConfig::GetHpbarEnable, BrindleConfig::SetHpbarEnable); break;
    case act::toggle_enemy_hp_bar:
        toggle_setting(BrindleConfig::GetEnemyHpbarEnable, BrindleConfig::SetEnemyHpbarEnable);
        break;
    case act::toggle_exp_display: toggle_setting(BrindleConfig::GetExpDisplay, BrindleConfig::SetExpDisplay); break;
    case act::toggle_fkey_buttons: toggle_setting(BrindleConfig::GetFkeyButton, BrindleConfig::SetFkeyButton); break;
    case act::toggle_popup_buttons:
        toggle_setting(BrindleConfig::GetPopupDisplay, BrindleConfig::SetPopupDisplay);
        break;
    case act::toggle_scroll_bar: toggle_setting(BrindleConfig::GetMwScrollbar, BrindleConfig::SetMwScrollbar); break;
    case act::nothing: break;
    case act::copy: copy(); break;
    case act::clear_and_break:
        control->clear();
        host->handle_async_control_break();
        break;
    case act::clear_line: control->clear(); break;
    case act::resume: resume_views(); break;
    case act::pause: host->handle_async_tty_stop(); break;
    case act::paste: manual_clipboard_paste(); break;
    case act::incr_automap_size: host->incr_automap_size(); break;
    case act::decr_automap_size: host->decr_automap_size(); break;
    case act::incr_input_window_size: host->incr_input_window_size(); break;
    case act::decr_input_window_size: host->decr_input_window_size(); break;
    case act::clear_and_abort:
        control->clear();
        host->handle_async_control_abort();
        break;
    }
    return 1;
}
