/*
 * Table-driven tests of how the input line's key handler answers single key presses, the mouse
 * wheel, clipboard keys and password mode, all run against fake host, settings and text-control
 * objects from the rig. Each `key_row` sets up the host state (playing, paused, channel paused,
 * mouse selection), the keypad-walking and locking-scrollback settings, types "abc" and puts the
 * caret after the "a". It then sends one key-down and checks four things: the returned "taken"
 * flag, the host calls made in order, the text left in the line and the caret. Returning 1 means
 * the handler kept the key; 0 means the text control gets it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_line_fakes.h"

namespace {

using calls = std::vector<std::string>;
namespace k = input_key;

// One expected outcome per key press. The rows fill the fields by position, so a row's trailing
// numbers map in order to taken, text, caret, walking, playing, paused, channel_paused,
// mouse_selection and locking.
struct key_row {
    const char* name;
    input_key_press key;
    calls want;
    // Expected return of `key_down`: 1 when the handler keeps the key, 0 when it is left for the
    // text control to handle.
    int taken = 1;
    // Text left in the line ("abc" typed before the key), or null to skip.
    const wchar_t* text = L"abc";
    // Expected caret position afterwards; a negative value skips the check. The caret starts at 1,
    // so "end" expects 3 and "home" expects 0.
    long caret = -1;
    // Each of these flags is 0 or 1. `run_rows` turns each one into a setting or a host state
    // before the key is sent.
    int walking = 0;
    int playing = 0;
    int paused = 0;
    int channel_paused = 0;
    int mouse_selection = 0;
    int locking = 0;
};

// Build a key press in the order code, control, shift, then two more modifier flags. The rows name
// those last two alt and meta, and these helpers leave both at 0.
input_key_press plain(int code) { return {code, 0, 0, 0, 0}; }
input_key_press ctrl(int code) { return {code, 1, 0, 0, 0}; }
input_key_press ctrl_shift(int code) { return {code, 1, 1, 0, 0}; }
input_key_press shift(int code) { return {code, 0, 1, 0, 0}; }

// Each row gets a fresh rig, so no history, repeat state or clipboard carries over from one row to
// the next.
void run_rows(const std::vector<key_row>& rows) {
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        input_line_rig rig;
        rig.settings.record.keypad_walking = r.walking;
        rig.settings.record.locking_scrollback_enable = r.locking;
        // "Playing" is host state 2 and anything else is 0. Function keys only send their command
        // in state 2 ("F1 before login only resumes").
        rig.host.state = r.playing ? 2 : 0;
        rig.host.following = !r.paused;
        rig.host.channel_following = !r.channel_paused;
        rig.host.mouse_selection = r.mouse_selection;
        // The history is swapped for the host state before typing, so each row sees the history
        // for that state.
        rig.edit.swap_history(rig.host.state);
        rig.control.type(L"abc");
        // The caret sits after "a" rather than at either end, so moving home and moving to the end
        // both show up as a change.
        rig.control.set_insertion_point(1);
        // The return value and the call list are checked together: a key can be passed on (0) and
        // still trigger "tty_start", as "typing resumes" does.
        EXPECT_EQ(rig.edit.key_down(r.key), r.taken);
        EXPECT_EQ(rig.host.calls, r.want);
        // A null `text` skips the text check. The walking rows use this where only the command
        // matters.
        if (r.text) {
            EXPECT_EQ(rig.control.value, r.text);
        }
        if (r.caret >= 0) {
            EXPECT_EQ(rig.control.caret, r.caret);
        }
    }
}

// With walking on, keypad digits, Enter, plus and minus become movement commands with a "|1"
// suffix and leave the typed "abc" alone. Shift or Control on a keypad key, or walking off, lets
// the key through to the control. Keypad 5 also resumes a paused host before its command.
TEST(InputLineKeys, KeypadWalking) {
    run_rows({
        {"keypad 1", plain(k::numpad1), {"command southwest|1"}, 1, L"abc", 1, 1},
        {"keypad 2", plain(k::numpad1 + 1), {"command south|1"}, 1, L"abc", 1, 1},
        {"keypad 3", plain(k::numpad1 + 2), {"command southeast|1"}, 1, nullptr, -1, 1},
        {"keypad 4", plain(k::numpad1 + 3), {"command west|1"}, 1, nullptr, -1, 1},
        {"keypad 5 resumes", plain(k::numpad1 + 4), {"tty_start", "command scan -zq|1"}, 1, L"abc", 1, 1, 0, 1},
        {"keypad 6", plain(k::numpad1 + 5), {"command east|1"}, 1, nullptr, -1, 1},
        {"keypad 7", plain(k::numpad1 + 6), {"command northwest|1"}, 1, nullptr, -1, 1},
        {"keypad 8", plain(k::numpad1 + 7), {"command north|1"}, 1, nullptr, -1, 1},
        {"keypad 9", plain(k::numpad9), {"command northeast|1"}, 1, nullptr, -1, 1},
        {"keypad enter", plain(k::numpad_enter), {"command down|1"}, 1, L"abc", -1, 1},
        {"keypad plus", plain(k::numpad_add), {"command up|1"}, 1, nullptr, -1, 1},
        {"keypad minus", plain(k::numpad_subtract), {"command down|1"}, 1, nullptr, -1, 1},
        {"shift keypad 8 is typed", shift(k::numpad1 + 7), {}, 0, L"abc", -1, 1},
        {"control keypad 8 is typed", ctrl(k::numpad1 + 7), {}, 0, L"abc", -1, 1},
        {"walking off: keypad enter sends the line", plain(k::numpad_enter), {"command abc|1"}, 1, L""},
        {"walking off: keypad plus is typed", plain(k::numpad_add), {}, 0},
        {"walking off: keypad 8 resumes and is typed", plain(k::numpad1 + 7), {"tty_start"}, 0, L"abc", -1, 0, 0, 1},
    });
}

// Keys without Control. Return sends the line and clears it, resuming first when paused. Escape
// clears selections or resumes. Home and End move the caret. Page keys scroll by half. Function
// keys send a command with a "|0" suffix only while playing. Tab is kept but does nothing, not
// even resume. Locking scrollback stops typing from resuming a paused host.
TEST(InputLineKeys, WithoutControl) {
    run_rows({
        {"return", plain(k::return_key), {"command abc|1"}, 1, L""},
        {"return resumes first", plain(k::return_key), {"tty_start", "command abc|1"}, 1, L"", -1, 0, 0, 1},
        {"shift return", shift(k::return_key), {"command abc|1"}, 1, L""},
        {"escape clears", plain(k::escape), {"clear_mouse_selection", "clear_channel_window_selection"}, 1, L""},
        {"escape lets the channel follow", plain(k::escape), {"set_channel_window_scrolling 1"}, 1, L"abc", -1, 0, 0,
         0, 1},
        {"escape resumes", plain(k::escape), {"tty_start"}, 1, L"abc", -1, 0, 0, 1, 1},
        {"end", plain(k::end), {}, 1, L"abc", 3},
        {"keypad end", plain(k::numpad_end), {}, 1, L"abc", 3},
        {"home", plain(k::home), {}, 1, L"abc", 0},
        {"keypad home", plain(k::numpad_home), {}, 1, L"abc", 0},
        {"up browses, or moves the caret up a line", plain(k::up), {}, 1, L"abc", 0},
        {"down", shift(k::down), {}, 1, L"abc", 3},
        {"page up", plain(k::page_up), {"tty_stop", "scroll_up half"}},
        {"page down", plain(k::page_down), {"scroll_down half"}},
        {"F1 playing", plain(k::f1), {"command f01|0", "enable_scrolling"}, 1, L"abc", -1, 0, 1},
        {"shift F3 playing", shift(k::f1 + 2), {"command sf03|0", "enable_scrolling"}, 1, L"abc", -1, 0, 1},
        {"meta F12 playing", {k::f12, 0, 0, 0, 1}, {"command cf12|0", "enable_scrolling"}, 1, L"abc", -1, 0, 1},
        {"alt F1 playing is passed on", {k::f1, 0, 0, 1, 0}, {}, 0, L"abc", -1, 0, 1},
        {"F1 before login only resumes", plain(k::f1), {"tty_start"}, 0, L"abc", -1, 0, 0, 1},
        {"typing resumes", plain('A'), {"tty_start"}, 0, L"abc", -1, 0, 0, 1},
        {"typing with locking scrollback", plain('A'), {}, 0, L"abc", -1, 0, 0, 1, 0, 0, 1},
        {"backspace typed", plain(k::back), {}, 0},
        {"tab does nothing, not even resume", plain(k::tab), {}, 1, L"abc", 1, 0, 0, 1},
        {"shift tab", shift(k::tab), {}, 1, L"abc", 1},
        {"keypad tab", plain(k::numpad_tab), {}, 1, L"abc", 1},
    });
}

// Control shortcuts. Each row expects its own host call: zoom, window-size changes, popup toggles,
// break and abort, or pause and resume. Control+0 maps to popup 10. Control with Shift usually
// picks the window-size variant. Control+Return, Control+Backspace and Control+X are passed to the
// control with taken 0.
TEST(InputLineKeys, WithControl) {
    run_rows({
        {"control return is left to the control", ctrl(k::return_key), {}, 0, L"abc", -1, 0, 0, 1},
        {"control keypad enter", ctrl(k::numpad_enter), {}, 0, L"abc", -1, 0, 0, 1},
        {"control escape", ctrl(k::escape), {"tty_start"}, 1, L"abc", -1, 0, 0, 1},
        {"control end", ctrl(k::end), {}, 1, L"abc", 3},
        {"control keypad end", ctrl_shift(k::numpad_end), {}, 1, L"abc", 3},
        {"control home", ctrl_shift(k::home), {}, 1, L"abc", 0},
        {"control keypad home", ctrl(k::numpad_home), {}, 1, L"abc", 0},
        {"control up", ctrl(k::up), {"tty_stop", "scroll_up half"}},
        {"control down", ctrl_shift(k::down), {"tty_stop", "scroll_down half"}},
        {"control page up", ctrl(k::page_up), {"tty_stop", "scroll_up half"}},
        {"control page down", ctrl(k::page_down), {"scroll_down half"}},
        {"control shift F1", ctrl_shift(k::f1), {"command cf01|0", "enable_scrolling"}, 1, L"abc", -1, 0, 1},
        {"control F2 before login", ctrl(k::f1 + 1), {}, 0},
        {"control plus", ctrl('+'), {"zoom_in"}},
        {"control equals", ctrl('='), {"zoom_in"}},
        {"control keypad plus", ctrl(k::numpad_add), {"zoom_in"}, 1, L"abc", -1, 1},
        {"control shift plus", ctrl_shift('+'), {"incr_chan_window_size"}},
        {"control shift equals", ctrl_shift('='), {"incr_chan_window_size"}},
        {"control shift keypad plus", ctrl_shift(k::numpad_add), {"incr_chan_window_size"}},
        {"control minus", ctrl('-'), {"zoom_out"}},
        {"control underscore", ctrl('_'), {"zoom_out"}},
        {"control keypad minus", ctrl(k::numpad_subtract), {"zoom_out"}},
        {"control shift minus", ctrl_shift('-'), {"decr_chan_window_size"}},
        {"control shift underscore", ctrl_shift('_'), {"decr_chan_window_size"}},
        {"control shift keypad minus", ctrl_shift(k::numpad_subtract), {"decr_chan_window_size"}},
        {"control 1", ctrl('1'), {"toggle_popup_window 1"}},
        {"control 5", ctrl('5'), {"toggle_popup_window 5"}},
        {"control 9", ctrl('9'), {"toggle_popup_window 9"}},
        {"control 0", ctrl('0'), {"toggle_popup_window 10"}},
        {"control shift 1", ctrl_shift('1'), {"toggle_automap_display"}},
        {"control shift 6", ctrl_shift('6'), {}},
        {"control shift 0", ctrl_shift('0'), {}},
        {"control D", ctrl('D'), {"break"}, 1, L""},
        {"control K", ctrl_shift('K'), {}, 1, L""},
        {"control M", ctrl('M'), {"toggle_automap_display"}},
        {"control Q resumes", ctrl('Q'), {"tty_start"}, 1, L"abc", -1, 0, 0, 1, 1},
        {"control Q lets the channel follow", ctrl('Q'), {"set_channel_window_scrolling 1"}, 1, L"abc", -1, 0, 0, 0,
         1},
        {"control Q with both following", ctrl('Q'), {}},
        {"control S", ctrl('S'), {"tty_stop"}},
        {"control Z", ctrl_shift('Z'), {"tty_stop"}},
        {"control [", ctrl('['), {"decr_automap_size"}},
        {"control shift [", ctrl_shift('['), {"decr_input_window_size"}},
        {"control ]", ctrl(']'), {"incr_automap_size"}},
        {"control shift ]", ctrl_shift(']'), {"incr_input_window_size"}},
        {"control backslash", ctrl('\\'), {"abort"}, 1, L""},
        {"control C breaks", ctrl('C'), {"break"}, 1, L""},
        {"control C clears the view's selection", ctrl('C'), {"clear_mouse_selection"}, 1, L"", -1, 0, 0, 0, 0, 1},
        {"control X resumes and is passed on", ctrl('X'), {"tty_start"}, 0, L"abc", -1, 0, 0, 1},
        {"control backspace", ctrl(k::back), {}, 0},
        {"control tab", ctrl_shift(k::tab), {}, 1, L"abc", 1},
    });
}

// Control+Shift on a digit flips an int setting between 0 and 1 without any host call; the second
// press flips it back.
TEST(InputLineKeys, ControlShiftDigitsSwitchDisplaySettings) {
    struct row {
        int digit;
        // Pointer to the `character_config` member that the digit is expected to toggle.
        int character_config::*field;
    } rows[] = {
        {'3', &character_config::hpbar_enable},        {'4', &character_config::enemy_hpbar_enable},
        {'5', &character_config::exp_display},         {'7', &character_config::fkey_button_display},
        {'8', &character_config::popup_display},       {'9', &character_config::mw_scrollbar_enable},
    };
    // A fresh rig for each digit, so one digit's toggle can't mask another's.
    for (const auto& r : rows) {
        input_line_rig rig;
        // Start from 0 so the first press must produce 1 and the second must bring it back to 0.
        rig.settings.record.*r.field = 0;
        EXPECT_EQ(rig.key(r.digit, 1, 1), 1);
        EXPECT_EQ(rig.settings.record.*r.field, 1) << char(r.digit);
        rig.key(r.digit, 1, 1);
        EXPECT_EQ(rig.settings.record.*r.field, 0) << char(r.digit);
        EXPECT_TRUE(rig.host.calls.empty());
    }
    // Control+P without Shift turns the hp bar off: 1 becomes 0.
    input_line_rig rig;
    rig.settings.record.hpbar_enable = 1;
    rig.key('P', 1);
    EXPECT_EQ(rig.settings.record.hpbar_enable, 0);
    // The group panel: horizontal (2) switches off, off switches to 1.
    rig.settings.record.group_status_display = 2;
    // Unlike the other digits, the group panel value cycles 2 → 0 → 1 rather than simply toggling.
    rig.key('2', 1, 1);
    EXPECT_EQ(rig.settings.record.group_status_display, 0);
    rig.key('2', 1, 1);
    EXPECT_EQ(rig.settings.record.group_status_display, 1);
}

// Repeated key-downs of one key before a key-up act only once for walking and Control shortcuts.
// Keys passed to the control (Control+Backspace, plain letters) return 0 every time, so their
// repeats still reach it.
TEST(InputLineKeys, AutoRepeatIsSwallowedForWalkingAndControlShortcutsOnly) {
    input_line_rig rig;
    rig.settings.record.keypad_walking = 1;
    // Keypad 5 held: three key-downs, one key-up.
    for (int i = 0; i < 3; i++) EXPECT_EQ(rig.edit.key_down({k::numpad1 + 4, 0, 0, 0, 0}), 1);
    // The key-up ends the held state, which is what lets a later press of the same key act again.
    rig.edit.key_up();
    // `commands` holds only the command text, without the "command " prefix used in `calls`; three
    // presses yield one scan.
    EXPECT_EQ(rig.host.commands, std::vector<std::string>{"scan -zq|1"});

    rig.host.calls.clear();
    // `calls` was cleared but the repeat state was not. Control+1 pressed three times toggles
    // popup 1 once.
    for (int i = 0; i < 3; i++) EXPECT_EQ(rig.edit.key_down({'1', 1, 0, 0, 0}), 1);
    rig.edit.key_up();
    EXPECT_EQ(rig.host.calls, calls{"toggle_popup_window 1"});

    // Control+Backspace repeats; a different key while held is no repeat.
    for (int i = 0; i < 3; i++) EXPECT_EQ(rig.edit.key_down({k::back, 1, 0, 0, 0}), 0);
    // Control+2 arrives while Control+Backspace is still down. It differs from the held key, so it
    // counts as a fresh press and returns 1.
    EXPECT_EQ(rig.edit.key_down({'2', 1, 0, 0, 0}), 1);
    rig.edit.key_up();
    EXPECT_EQ(rig.host.calls, (calls{"toggle_popup_window 1", "toggle_popup_window 2"}));
    // The same key after a release acts again.
    rig.key('1', 1);
    EXPECT_EQ(rig.host.calls.back(), "toggle_popup_window 1");
    // Held typing keys keep reaching the control.
    for (int i = 0; i < 3; i++) EXPECT_EQ(rig.edit.key_down({'A', 0, 0, 0, 0}), 0);
}

// With a selection in the line, Control+C copies it and makes no host call, unlike "control C
// breaks" with no selection. Selecting 4..9 of "say hello" copies "hello". The caret lands on the
// selection's end (9) and the selection collapses.
TEST(InputLineKeys, ControlCCopiesTheLinesSelectionAndPutsTheCaretBack) {
    input_line_rig rig;
    rig.control.type(L"say hello");
    // Selection from index 4 up to but not including 9, which covers "hello".
    rig.control.set_selection(4, 9);
    EXPECT_EQ(rig.edit.is_selection_empty(), 0);
    EXPECT_EQ(rig.key('C', 1), 1);
    ASSERT_TRUE(rig.control.clipboard.has_value());
    EXPECT_EQ(*rig.control.clipboard, L"hello");
    EXPECT_EQ(rig.control.value, L"say hello");
    EXPECT_EQ(rig.control.caret, 9);
    EXPECT_EQ(rig.control.sel_from, rig.control.sel_to);
    EXPECT_TRUE(rig.host.calls.empty());
}

// Control+V replaces the selection, turning "say hello" into "say bye". `manual_clipboard_paste`
// at caret 0 inserts the text and leaves the caret after it: 0 + 3 = 3. With no clipboard value,
// the line stays unchanged.
TEST(InputLineKeys, PasteReplacesTheSelectionOrInsertsAtTheCaret) {
    input_line_rig rig;
    rig.control.type(L"say hello");
    rig.control.clipboard = L"bye";
    rig.control.set_selection(4, 9);
    EXPECT_EQ(rig.key('V', 1), 1);
    EXPECT_EQ(rig.control.value, L"say bye");
    rig.control.set_insertion_point(0);
    // The same paste path called directly, without a key press.
    rig.edit.manual_clipboard_paste();
    EXPECT_EQ(rig.control.value, L"byesay bye");
    EXPECT_EQ(rig.control.caret, 3);
    rig.control.clipboard.reset();
    // Clipboard emptied by `reset`, so this paste must leave the line as it was.
    rig.key('V', 1);
    EXPECT_EQ(rig.control.value, L"byesay bye");
}

// Every event with nonzero rotation pauses scrolling. The view scrolls 3 lines only when the
// rotation adds up to a whole delta. Three steps of 40 with delta 120 reach 120 on the third step,
// so only that step scrolls. Plus and minus 60 never reach it.
TEST(InputLineKeys, WheelScrollsTheMainViewThreeLinesPerCrossedNotch) {
    struct row {
        const char* name;
        std::vector<std::pair<int, int>> events;  // rotation, delta
        calls want;
    } rows[] = {
        {"one notch up", {{120, 120}}, {"disable_scrolling", "scroll_up 3"}},
        {"one notch down", {{-120, 120}}, {"disable_scrolling", "scroll_down 3"}},
        {"no rotation is ignored", {{0, 120}}, {}},
        {"fine steps pause, then scroll at the notch",
         {{40, 120}, {40, 120}, {40, 120}},
         {"disable_scrolling", "disable_scrolling", "disable_scrolling", "scroll_up 3"}},
        {"back and forth within a notch", {{60, 120}, {-60, 120}}, {"disable_scrolling", "disable_scrolling"}},
        {"no delta counts as 1", {{2, 0}, {-1, -5}}, {"disable_scrolling", "scroll_up 3", "disable_scrolling",
                                                     "scroll_down 3"}},
    };
    for (const auto& r : rows) {
        input_line_rig rig;
        // The events of one row go to the same rig, so rotation carries over between them within a
        // row.
        for (auto [rotation, delta] : r.events) rig.edit.mouse_wheel(rotation, delta);
        EXPECT_EQ(rig.host.calls, r.want) << r.name;
    }
}

// With echo on, these keys go to the control (0). After `disable_echo`, keys that move or extend
// the selection, or select everything, are kept (1), so hidden text can't be selected. Plain
// movement, typing and backspace still pass, and Control+Shift+V is kept in both modes.
TEST(InputLineKeys, KeysThatWouldSelectAPasswordAreKeptFromTheControl) {
    struct row {
        const char* name;
        input_key_press key;
        int taken_with_echo;
        int taken_in_password_mode;
    } rows[] = {
        {"shift left", shift(k::left), 0, 1},
        {"shift right", shift(k::right), 0, 1},
        {"control shift right", ctrl_shift(k::right), 0, 1},
        {"shift keypad left", shift(k::numpad_left), 0, 1},
        {"shift keypad page down", shift(k::numpad_page_down), 0, 1},
        {"control A", ctrl('A'), 0, 1},
        {"control slash", ctrl('/'), 0, 1},
        {"left", plain(k::left), 0, 0},
        {"shift A types a capital", shift('A'), 0, 0},
        {"backspace", plain(k::back), 0, 0},
        {"control shift V pastes", ctrl_shift('V'), 1, 1},
    };
    for (const auto& r : rows) {
        input_line_rig rig;
        rig.control.type(L"secret");
        EXPECT_EQ(rig.key(r.key.code, r.key.control, r.key.shift), r.taken_with_echo) << r.name << " with echo";
        // The same rig and typed text, so the only change between the two checks is password mode.
        rig.edit.disable_echo();
        EXPECT_EQ(rig.key(r.key.code, r.key.control, r.key.shift), r.taken_in_password_mode) << r.name;
    }
}

}  // namespace
