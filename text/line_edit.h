#pragma once

#include <wx/event.h>
#include <wx/textctrl.h>

#include "text/line_edit_logic.h"

class input_line_host;
class vask_font;

// The command input line: the toolkit text control in which the player
// types. Its decisions live in line_edit_logic; this class forwards the
// toolkit's events there and carries out what the logic asks of the control.
class vask_line_edit : public wxTextCtrl, private line_edit_control {
public:
    vask_line_edit(wxWindow* parent, int id, const wxString& name);

    // The main window, which the line reaches through this seam. The main
    // window sets it right after construction; until then keys and wheel
    // events go to the control unhandled.
    void set_host(input_line_host* host);
    // Called with the control's height whenever its panel lays it out.
    void fit_scroll_bar(int height);

    void set_initial_font(vask_font* font);
    void change_font(vask_font* font);
    void force_set_color();

    void handle_line_input();
    void history_store(const wxString& line);
    void history_up();
    void history_down();
    void swap_history(int set);
    void history_display();
    int is_selection_empty();
    void manual_clipboard_paste();
    void pasteEvent(wxClipboardTextEvent& event);
    void mouseWheelEvent(wxMouseEvent& event);
    // Clicks that would select or open the control's own menu (Select All,
    // Copy) are kept from the control while a password is typed.
    void password_mouse_event(wxMouseEvent& event);
    void enable_echo();
    void disable_echo();
    void leave_password_mode();
    int local_echo_enabled();

    void keyDownEvent(wxKeyEvent& event);
    void keyUpEvent(wxKeyEvent& event);
    int process_function_key_press(wxKeyEvent& event);
    const char* get_keypad_command_string(wxKeyEvent& event);
    void process_keypad_key_press(const char* word);

private:
    void apply_font(vask_font* font);

    std::wstring get_value() override;
    void clear() override;
    void append_text(const std::wstring& text) override;
    void write_text(const std::wstring& text) override;
    void replace(long from, long to, const std::wstring& text) override;
    long get_insertion_point() override;
    void set_insertion_point(long pos) override;
    void set_insertion_point_end() override;
    long get_last_position() override;
    void get_selection(long* from, long* to) override;
    void set_selection(long from, long to) override;
    std::wstring get_string_selection() override;
    void set_normal_colors() override;
    void set_hidden_colors() override;
    void set_clipboard(const std::wstring& text) override;
    int get_clipboard(std::wstring& text) override;

    line_edit_logic edit;
    input_line_host* host = nullptr;

    wxDECLARE_EVENT_TABLE();
};
