#pragma once

class vask_mw_core;

// The dialog that a menu command asks the window to raise.
enum class vask_mw_dialog { none, newbie_quit, save_quit, pgm_exit, newbie_disconnect, disconnect };

// The logic of the main window's menu commands: what each item does to the
// settings and what it tells the player. The toolkit window runs the dialogs,
// fonts and panels and calls these from its handlers of the same names.
class vask_menu_commands {
public:
    // Bounds that keep the window usable: a larger text font or input line
    // would push the main view off the window.
    static constexpr int min_font_size = 3;
    static constexpr int max_font_size = 72;
    static constexpr int min_input_height = 24;
    static constexpr int max_input_height = 300;
    static constexpr int input_height_step = 12;
    static constexpr int min_channel_height = 10;
    static constexpr int max_channel_height = 80;
    static constexpr int channel_height_step = 5;

    explicit vask_menu_commands(vask_mw_core& mw) : mw(mw) {}
    vask_menu_commands(const vask_menu_commands&) = delete;
    vask_menu_commands& operator=(const vask_menu_commands&) = delete;

    void menu_file_connect();
    // The dialog to raise, or none when the command was carried out here.
    vask_mw_dialog menu_file_disconnect();
    vask_mw_dialog menu_file_save_and_quit();
    vask_mw_dialog verify_program_exit();
    vask_mw_dialog verify_disconnect();
    void menu_view_clear_scrollback();
    // Tells the player how saving the scrollback into path went: saved when
    // failure is null, else not saved, and failure says why.
    void logfile_saved(const char* path, int html, const char* failure);
    // The format that a log file's name asks for by its extension, in any
    // case: 1 HTML (".html", ".htm"), 0 plain text (".txt"), -1 none.
    static int logfile_format_of_name(const char* name);
    // The extension that the chooser's format gives a name that asks for none.
    static const char* logfile_extension(int html) { return html ? ".html" : ".txt"; }

    // The Preferences and Themes items (menu_id::view_layout_embedded to
    // menu_id::theme_default) that call one settings setter: toggles, radio
    // values and the defaults. 1 when id is such an item.
    int setting_item(int id);
    // The Font Colors items: stores the font-colour setting, announces the
    // scheme and returns the setting, whose palette the window then selects;
    // -1 for another id.
    int font_color_item(int id);
    void send_ansi_palette_change_notify(const char* name);

    // The next text font size up or down; the same size when there is no
    // step left. Below the minimum the size becomes the minimum.
    static int font_size_up(int size);
    static int font_size_down(int size);
    // A size from a font chooser, text or button font, brought within the bounds.
    static int chosen_font_size(int size);
    static int input_height_up(int height);
    static int input_height_down(int height);
    static int channel_height_up(int height);
    static int channel_height_down(int height);

    // Settings of the input-line and channel window shortcuts; the window
    // lays itself out afterwards.
    void incr_input_window_size();
    void decr_input_window_size();
    void incr_chan_window_size();
    void decr_chan_window_size();

private:
    vask_mw_core& mw;
};
