/*
 * Test doubles for line_edit_logic. recording_host stands in for the main window and logs each
 * call as a string. fake_control keeps a text control's text, caret, selection, colours and
 * clipboard in plain fields. scoped_settings points the global configuration at a local record for
 * its lifetime. input_line_rig wires them together: settings, control and host are built before
 * edit, which takes their addresses, and are destroyed after it, with settings last so the
 * previous record returns only once nothing reads this one.
 */
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "config/brindle_config.h"
#include "text/input_line_host.h"
#include "text/line_edit_logic.h"

// The main window as the input line sees it: every call is recorded as one
// word (with its arguments), and the answers come from plain fields.
class recording_host : public input_line_host {
public:
    // Every recorded call in order, as a word and its arguments. display_write and the query
    // methods add nothing here.
    std::vector<std::string> calls;
    std::vector<std::string> commands;  // "line|echo"
    std::string display;
    int state = 0;
    // What scrolling_enabled answers. The scrolling, tty and default-colour calls change it, so a
    // test can see whether following was switched back on.
    int following = 1;
    int channel_following = 1;
    int mouse_selection = 0;

    void handle_async_control_command(const char* line, int echo) override {
        // Kept in both lists: commands for checks on the command alone, calls for its place among
        // the other calls.
        commands.push_back(std::string(line) + "|" + std::to_string(echo));
        calls.push_back("command " + std::string(line) + "|" + std::to_string(echo));
    }
    int login_state() override { return state; }
    void display_set_default_colors() override {
        following = 1;
        // Besides turning following on, this adds a line break to display, so a test reading
        // display sees where the call fell between writes.
        display += "\n";
        calls.push_back("display_set_default_colors");
    }
    void display_write(const char* text) override { display += text; }
    int scrolling_enabled() override { return following; }
    void enable_scrolling() override {
        following = 1;
        calls.push_back("enable_scrolling");
    }
    void disable_scrolling() override {
        following = 0;
        calls.push_back("disable_scrolling");
    }
    void handle_async_tty_start() override {
        following = 1;
        calls.push_back("tty_start");
    }
    void handle_async_tty_stop() override {
        following = 0;
        calls.push_back("tty_stop");
    }
    void scroll_up(int n) override { calls.push_back("scroll_up " + std::to_string(n)); }
    void scroll_down(int n) override { calls.push_back("scroll_down " + std::to_string(n)); }
    void scroll_up() override { calls.push_back("scroll_up half"); }
    void scroll_down() override { calls.push_back("scroll_down half"); }
    int has_mouse_selection() override { return mouse_selection; }
    void clear_mouse_selection() override {
        mouse_selection = 0;
        calls.push_back("clear_mouse_selection");
    }
    int channel_window_scrolling_enabled() override { return channel_following; }
    void set_channel_window_scrolling(int on) override {
        channel_following = on;
        calls.push_back("set_channel_window_scrolling " + std::to_string(on));
    }
    void clear_channel_window_selection() override { calls.push_back("clear_channel_window_selection"); }
    void handle_async_control_break() override { calls.push_back("break"); }
    void handle_async_control_abort() override { calls.push_back("abort"); }
    void toggle_popup_window(int n) override { calls.push_back("toggle_popup_window " + std::to_string(n)); }
    void zoom_in() override { calls.push_back("zoom_in"); }
    void zoom_out() override { calls.push_back("zoom_out"); }
    void toggle_automap_display() override { calls.push_back("toggle_automap_display"); }
    void incr_automap_size() override { calls.push_back("incr_automap_size"); }
    void decr_automap_size() override { calls.push_back("decr_automap_size"); }
    void incr_input_window_size() override { calls.push_back("incr_input_window_size"); }
    void decr_input_window_size() override { calls.push_back("decr_input_window_size"); }
    void incr_chan_window_size() override { calls.push_back("incr_chan_window_size"); }
    void decr_chan_window_size() override { calls.push_back("decr_chan_window_size"); }
};

// A text control that behaves like the toolkit's multi-line control: setting
// the caret drops the selection, text written at the caret replaces the
// selection. Every character remembers the colours it was written in.
class fake_control : public line_edit_control {
public:
    std::wstring value;
    // Always the same length as value, because every edit below changes both over the same range,
    // so shades[i] is the colour of value[i].
    std::wstring shades;  // 'n' normal, 'h' hidden, per character
    long caret = 0;
    // The selection runs from sel_from to sel_to, and equal ends mean there is none. Every method
    // that moves the caret makes them equal, except set_selection.
    long sel_from = 0, sel_to = 0;
    bool hidden = false;
    // How often the colours were set, either way.
    int colour_sets = 0;
    std::optional<std::wstring> clipboard;

    // What the player's typing does.
    void type(const std::wstring& text) { write_text(text); }

    std::wstring get_value() override { return value; }
    void clear() override {
        value.clear();
        shades.clear();
        caret = sel_from = sel_to = 0;
    }
    void append_text(const std::wstring& text) override {
        value += text;
        shades += std::wstring(text.size(), shade());
        caret = sel_from = sel_to = static_cast<long>(value.size());
    }
    void write_text(const std::wstring& text) override {
        // With a selection, the text replaces it. Otherwise it is inserted at the caret: "ab" with
        // caret 1 and "X" gives "aXb" with caret 2.
        if (sel_from != sel_to) {
            replace(sel_from, sel_to, text);
            return;
        }
        value.insert(static_cast<size_t>(caret), text);
        shades.insert(static_cast<size_t>(caret), std::wstring(text.size(), shade()));
        caret += static_cast<long>(text.size());
        sel_from = sel_to = caret;
    }
    void replace(long from, long to, const std::wstring& text) override {
        value.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), text);
        shades.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), std::wstring(text.size(), shade()));
        // The caret lands after the new text and the selection is dropped. For example, replace(1,
        // 3, "Z") on "abcd" gives "aZd" with caret 2.
        caret = sel_from = sel_to = from + static_cast<long>(text.size());
    }
    long get_insertion_point() override { return caret; }
    void set_insertion_point(long pos) override { caret = sel_from = sel_to = pos; }
    void set_insertion_point_end() override { set_insertion_point(get_last_position()); }
    long get_last_position() override { return static_cast<long>(value.size()); }
    void get_selection(long* from, long* to) override {
        *from = sel_from;
        *to = sel_to;
    }
    void set_selection(long from, long to) override {
        // A pair of -1 selects all the text.
        if (from == -1 && to == -1) {
            from = 0;
            to = get_last_position();
        }
        sel_from = from;
        // The caret follows the far end of the selection.
        sel_to = caret = to;
    }
    std::wstring get_string_selection() override {
        return value.substr(static_cast<size_t>(sel_from), static_cast<size_t>(sel_to - sel_from));
    }
    void set_normal_colors() override {
        colour_sets++;
        hidden = false;
        // Recolours every character already written as well as those written later, and counts the
        // call even when nothing changes.
        std::replace(shades.begin(), shades.end(), L'h', L'n');
    }
    void set_hidden_colors() override {
        colour_sets++;
        hidden = true;
        std::replace(shades.begin(), shades.end(), L'n', L'h');
    }
    void set_clipboard(const std::wstring& text) override { clipboard = text; }
    int get_clipboard(std::wstring& text) override {
        // An optional, so that no clipboard (0) differs from an empty text put there (1).
        if (!clipboard) return 0;
        text = *clipboard;
        return 1;
    }

private:
    wchar_t shade() const { return hidden ? L'h' : L'n'; }
};

// A settings record in use for the test's lifetime, with every switch the
// input line reads off unless the test turns it on.
class scoped_settings {
public:
    // Saves the record in use and installs this one. keypad_walking, cmd_pushthrough and
    // locking_scrollback_enable start at 0, so a test sees none of them unless it sets the field
    // on record.
    scoped_settings() {
        previous = BrindleConfig::Instance()->current_char_cfg;
        BrindleConfig::Instance()->current_char_cfg = &record;
        record.keypad_walking = 0;
        record.cmd_pushthrough = 0;
        record.locking_scrollback_enable = 0;
    }
    // Restores the saved pointer in the body, before record itself is destroyed.
    ~scoped_settings() { BrindleConfig::Instance()->current_char_cfg = previous; }
    character_config record;

private:
    character_config* previous;
};

// The logic with its fake control and host.
struct input_line_rig {
    scoped_settings settings;
    fake_control control;
    recording_host host;
    // Declared after control and host, so the pointers it takes are to objects already built.
    line_edit_logic edit{&control, &host};

    int key(int code, int control_down = 0, int shift = 0, int alt = 0, int meta = 0) {
        // Each press is followed by its release; the value returned is the one from key_down.
        int taken = edit.key_down({code, control_down, shift, alt, meta});
        edit.key_up();
        return taken;
    }
    // Types text and presses Return.
    void send(const std::wstring& text) {
        control.type(text);
        key(input_key::return_key);
    }
};
