#include "text/line_edit_logic.h"

#include <cstdio>

#include "config/brindle_config.h"
#include "foundation/debug_log.h"
#include "text/input_line_host.h"

namespace {

const char* const keypad_words[] = {"southwest", "south",     "southeast", "west",     "scan -zq",
                                    "east",      "northwest", "north",     "northeast"};

bool is_enter(int code) { return code == input_key::return_key || code == input_key::numpad_enter; }
bool is_end(int code) { return code == input_key::end || code == input_key::numpad_end; }
bool is_home(int code) { return code == input_key::home || code == input_key::numpad_home; }
bool is_function_key(int code) { return code >= input_key::f1 && code <= input_key::f12; }

// Keys that the control would turn into a selection.
bool selects(const input_key_press& key) {
    int code = key.code;
    bool cursor = code == input_key::left || code == input_key::right ||
                  (code >= input_key::numpad_left && code <= input_key::numpad_page_down) ||
                  code == input_key::numpad_begin;
    return (key.shift && cursor) || (key.control && (code == 'A' || code == '/'));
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
    std::string converted = seven_bit_text(control->get_value());
    std::string line = converted.substr(0, command_line_max);
    // With pushthrough the sent line stays selected so that the next key
    // replaces it; a password never stays in the line.
    if (host->login_state() == 2 && BrindleConfig::GetCommandPushthrough() && !history.password_mode)
        control->set_selection(0, control->get_last_position());
    else
        control->clear();
    if (!line.empty()) history_store(std::wstring(converted.begin(), converted.end()));
    host->handle_async_control_command(line.c_str(), 1);
    apply_mode_colors();
}

void line_edit_logic::history_store(const std::wstring& line) { history.store(line); }

void line_edit_logic::show_history_text(const std::wstring& text) {
    control->clear();
    apply_mode_colors();
    control->append_text(text);
    control->set_insertion_point_end();
    apply_mode_colors();
}

void line_edit_logic::history_up() {
    long caret = control->get_insertion_point();
    if (caret == control->get_last_position()) {
        std::wstring shown;
        if (history.up(control->get_value(), shown)) show_history_text(shown);
        return;
    }
    std::wstring text = control->get_value();
    size_t brk = caret > 0 ? text.rfind(L'\n', static_cast<size_t>(caret - 1)) : std::wstring::npos;
    control->set_insertion_point(brk == std::wstring::npos ? 0 : static_cast<long>(brk));
}

void line_edit_logic::history_down() {
    long caret = control->get_insertion_point();
    if (caret == control->get_last_position()) {
        std::wstring shown;
        if (history.history_position < 1) {
            control->clear();
            return;
        }
        if (history.down(control->get_value(), shown)) show_history_text(shown);
        return;
    }
    std::wstring text = control->get_value();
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
    if (from != to)
        control->replace(from, to, text);
    else
        control->write_text(text);
}

void line_edit_logic::mouse_wheel(int rotation, int delta) {
    if (rotation == 0) return;
    if (delta <= 0) delta = 1;
    int old_total = wheel_rotation;
    wheel_rotation += rotation;
    int old_notches = old_total / delta;
    int new_notches = wheel_rotation / delta;
    host->disable_scrolling();
    if (new_notches > old_notches)
        host->scroll_up(3);
    else if (new_notches < old_notches)
        host->scroll_down(3);
}

void line_edit_logic::enable_echo() {
    control->set_normal_colors();
    history.password_mode = 0;
}

void line_edit_logic::disable_echo() {
    control->set_hidden_colors();
    history.password_mode = 1;
}

const char* line_edit_logic::get_keypad_command_string(int code) {
    if (code >= input_key::numpad1 && code <= input_key::numpad9) return keypad_words[code - input_key::numpad1];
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
    if (key.control || key.meta)
        prefix = "c";
    else if (key.alt)
        return 0;
    else if (key.shift)
        prefix = "s";
    if (!is_function_key(key.code)) return 0;
    char name[8];
    snprintf(name, sizeof name, "%sf%02d", prefix, key.code - input_key::f1 + 1);
    host->handle_async_control_command(name, 0);
    host->enable_scrolling();
    return 1;
}

int line_edit_logic::default_step(const input_key_press& key) {
    if (!host->scrolling_enabled() && !BrindleConfig::GetLockingScrollback()) host->handle_async_tty_start();
    // A selected password would be drawn in the selection colours and offered
    // to other programs as the primary selection.
    return history.password_mode && selects(key) ? 1 : 0;
}

void line_edit_logic::escape() {
    if (!host->scrolling_enabled()) {
        host->handle_async_tty_start();
        return;
    }
    if (!host->channel_window_scrolling_enabled()) {
        host->set_channel_window_scrolling(1);
        return;
    }
    control->clear();
    host->clear_mouse_selection();
    host->clear_channel_window_selection();
}

void line_edit_logic::copy() {
    // A typed password is never copied: the line acts as if nothing were
    // selected in it.
    if (!history.password_mode && !is_selection_empty()) {
        long caret = control->get_insertion_point();
        control->set_clipboard(control->get_string_selection());
        control->set_selection(0, 0);
        control->set_insertion_point(caret);
        return;
    }
    control->clear();
    if (host->has_mouse_selection())
        host->clear_mouse_selection();
    else
        host->handle_async_control_break();
}

void line_edit_logic::toggle_setting(int (*get)(), void (*set)(int)) { set(get() == 0 ? 1 : 0); }

int line_edit_logic::key_down(const input_key_press& key) {
    int was_held = key_held;
    int was_control = last_key_control;
    int was_code = last_key_code;
    key_held = 1;
    last_key_control = key.control ? 1 : 0;
    last_key_code = key.code;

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

    if (key.control && was_held && was_control == 1 && was_code == key.code && key.code != input_key::back) return 1;

    return key.control ? key_down_control(key) : key_down_plain(key);
}

int line_edit_logic::key_down_plain(const input_key_press& key) {
    int code = key.code;
    if (is_enter(code)) {
        resume_if_paused();
        handle_line_input();
    } else if (code == input_key::escape) {
        escape();
    } else if (is_end(code)) {
        control->set_insertion_point_end();
    } else if (is_home(code)) {
        control->set_insertion_point(0);
    } else if (code == input_key::up) {
        history_up();
    } else if (code == input_key::down) {
        history_down();
    } else if (code == input_key::page_up) {
        host->handle_async_tty_stop();
        host->scroll_up();
    } else if (code == input_key::page_down) {
        host->scroll_down();
    } else if (is_function_key(code)) {
        if (host->login_state() != 2 || !process_function_key_press(key)) return default_step(key);
    } else {
        return default_step(key);
    }
    return 1;
}

int line_edit_logic::key_down_control(const input_key_press& key) {
    int code = key.code;
    int shift = key.shift;
    if (is_enter(code)) return 0;
    if (code == input_key::escape) {
        escape();
    } else if (is_end(code)) {
        control->set_insertion_point_end();
    } else if (is_home(code)) {
        control->set_insertion_point(0);
    } else if (code == input_key::up) {
        host->handle_async_tty_stop();
        host->scroll_up();
    } else if (code == input_key::down) {
        host->handle_async_tty_stop();
        host->scroll_down();
    } else if (code == input_key::page_up) {
        host->handle_async_tty_stop();
        host->scroll_up();
    } else if (code == input_key::page_down) {
        host->scroll_down();
    } else if (is_function_key(code)) {
        if (host->login_state() != 2 || !process_function_key_press(key)) return default_step(key);
    } else if (code == '+' || code == '=' || code == input_key::numpad_add) {
        if (shift)
            host->incr_chan_window_size();
        else
            host->zoom_in();
    } else if (code == '-' || code == '_' || code == input_key::numpad_subtract) {
        if (shift)
            host->decr_chan_window_size();
        else
            host->zoom_out();
    } else if (code >= '0' && code <= '9') {
        int digit = code - '0';
        if (!shift) {
            host->toggle_popup_window(digit == 0 ? 10 : digit);
        } else {
            switch (digit) {
            case 1: host->toggle_automap_display(); break;
            case 2: BrindleConfig::SetGroupStatus(BrindleConfig::GetGroupStatus() == 0 ? 1 : 0); break;
            case 3: toggle_setting(BrindleConfig::GetHpbarEnable, BrindleConfig::SetHpbarEnable); break;
            case 4: toggle_setting(BrindleConfig::GetEnemyHpbarEnable, BrindleConfig::SetEnemyHpbarEnable); break;
            case 5: toggle_setting(BrindleConfig::GetExpDisplay, BrindleConfig::SetExpDisplay); break;
            case 7: toggle_setting(BrindleConfig::GetFkeyButton, BrindleConfig::SetFkeyButton); break;
            case 8: toggle_setting(BrindleConfig::GetPopupDisplay, BrindleConfig::SetPopupDisplay); break;
            case 9: toggle_setting(BrindleConfig::GetMwScrollbar, BrindleConfig::SetMwScrollbar); break;
            default: break;
            }
        }
    } else if (code == 'C') {
        copy();
    } else if (code == 'D') {
        control->clear();
        host->handle_async_control_break();
    } else if (code == 'K') {
        control->clear();
    } else if (code == 'M') {
        host->toggle_automap_display();
    } else if (code == 'P') {
        toggle_setting(BrindleConfig::GetHpbarEnable, BrindleConfig::SetHpbarEnable);
    } else if (code == 'Q') {
        if (!host->scrolling_enabled())
            host->handle_async_tty_start();
        else if (!host->channel_window_scrolling_enabled())
            host->set_channel_window_scrolling(1);
    } else if (code == 'S' || code == 'Z') {
        host->handle_async_tty_stop();
    } else if (code == 'V') {
        manual_clipboard_paste();
    } else if (code == '[') {
        if (shift)
            host->decr_input_window_size();
        else
            host->decr_automap_size();
    } else if (code == ']') {
        if (shift)
            host->incr_input_window_size();
        else
            host->incr_automap_size();
    } else if (code == '\\') {
        control->clear();
        host->handle_async_control_abort();
    } else {
        return default_step(key);
    }
    return 1;
}
