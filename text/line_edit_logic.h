#pragma once

#include <string>

#include "text/command_history.h"

class input_line_host;

// The toolkit's key codes that the input line acts on.
namespace input_key {
constexpr int back = 8;
constexpr int tab = 9;
constexpr int return_key = 13;
constexpr int escape = 27;
constexpr int end = 312;
constexpr int home = 313;
constexpr int left = 314;
constexpr int up = 315;
constexpr int right = 316;
constexpr int down = 317;
constexpr int numpad1 = 325;
constexpr int numpad9 = 333;
constexpr int f1 = 340;
constexpr int f12 = 351;
constexpr int page_up = 366;
constexpr int page_down = 367;
constexpr int numpad_tab = 369;
constexpr int numpad_enter = 370;
constexpr int numpad_home = 375;
constexpr int numpad_left = 376;
constexpr int numpad_page_down = 381;
constexpr int numpad_end = 382;
constexpr int numpad_begin = 383;
constexpr int numpad_add = 388;
constexpr int numpad_subtract = 390;
}  // namespace input_key

// What a key does in the input line; the table from keys to actions lives
// with the logic.
enum class input_key_action : unsigned char;

// One key-down as the toolkit reports it.
struct input_key_press {
    int code = 0;
    int control = 0;
    int shift = 0;
    int alt = 0;
    int meta = 0;
};

// The text control under the logic. Positions count characters, as the
// toolkit's do.
class line_edit_control {
public:
    virtual ~line_edit_control() = default;

    virtual std::wstring get_value() = 0;
    virtual void clear() = 0;
    virtual void append_text(const std::wstring& text) = 0;
    // Inserts at the caret.
    virtual void write_text(const std::wstring& text) = 0;
    virtual void replace(long from, long to, const std::wstring& text) = 0;
    virtual long get_insertion_point() = 0;
    virtual void set_insertion_point(long pos) = 0;
    virtual void set_insertion_point_end() = 0;
    virtual long get_last_position() = 0;
    virtual void get_selection(long* from, long* to) = 0;
    virtual void set_selection(long from, long to) = 0;
    virtual std::wstring get_string_selection() = 0;
    // The input colours: white on dark grey, or dark grey on dark grey while a
    // password is typed.
    virtual void set_normal_colors() = 0;
    virtual void set_hidden_colors() = 0;
    // The clipboard, as 7-bit plain text; get returns 0 when nothing came.
    virtual void set_clipboard(const std::wstring& text) = 0;
    virtual int get_clipboard(std::wstring& text) = 0;
};

// Everything the command input line decides: taking a typed line, the
// histories, password mode, the mouse wheel and the key handling. The window
// class forwards its events here; the logic acts on the control and on the
// main window through the two interfaces it is given (neither is owned).
class line_edit_logic {
public:
    static constexpr int command_line_max = 4999;

    line_edit_logic(line_edit_control* control, input_line_host* host);
    void set_host(input_line_host* h) { host = h; }

    void handle_line_input();
    void history_store(const std::wstring& line);
    void history_up();
    void history_down();
    void swap_history(int set);
    void history_display();
    int is_selection_empty();
    void manual_clipboard_paste();
    // The wheel over the line scrolls the main view, 3 lines a notch.
    void mouse_wheel(int rotation, int delta);
    // Leaving password mode drops the line typed into unseen rather than
    // show it or send it on; a line typed in normal mode stays.
    void enable_echo();
    void disable_echo();
    // The end of a connection ends password entry and drops whatever was
    // typed unseen; out of password mode it changes nothing.
    void leave_password_mode();
    int local_echo_enabled() const { return history.password_mode ? 0 : 1; }
    // The colours of the current mode: a hidden line stays hidden whatever
    // re-applies them.
    void apply_mode_colors();

    // Returns 1 when the key was taken as a client function, 0 when the
    // control must handle it.
    int key_down(const input_key_press& key);
    void key_up() { key_held = 0; }
    int process_function_key_press(const input_key_press& key);
    static const char* get_keypad_command_string(int code);
    void process_keypad_key_press(const char* word);

    command_history history;
    int key_held = 0;
    int last_key_control = -1;
    int last_key_code = -1;
    int wheel_rotation = 0;

private:
    int run_key_action(input_key_action action, const input_key_press& key);
    int default_step(const input_key_press& key);
    void show_history_text(const std::wstring& text);
    void resume_if_paused();
    int resume_views();
    void escape();
    void copy();
    static void toggle_setting(int (*get)(), void (*set)(int));

    line_edit_control* control;
    input_line_host* host;
};
