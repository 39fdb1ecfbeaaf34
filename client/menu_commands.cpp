#include "client/menu_commands.h"

#include "client/main_window_core.h"
#include "config/brindle_config.h"
#include "foundation/debug_log.h"

namespace {

void log2(const char* line) {
    if (vask_client_debug_log_level >= 2) vask_client_debug_log_function("%s", line);
}

// How a settings item calls its setter.
enum class item_kind {
    // Passes the current value XOR 1.
    toggle_xor,
    // Passes 1 when the current value is 0, else 0.
    toggle_zero,
    // Passes the fixed value.
    value,
};

struct setting_row {
    int id;
    item_kind kind;
    int (*get)();
    void (*set)(int);
    int value;
};

using bc = BrindleConfig;

constexpr setting_row setting_rows[] = {
    {7, item_kind::value, nullptr, bc::SetLayout, 0},
    {8, item_kind::value, nullptr, bc::SetLayout, 1},
    {9, item_kind::value, nullptr, bc::SetLayout, 2},
    {10, item_kind::toggle_zero, bc::GetPopupDisplay, bc::SetPopupDisplay, 0},
    {11, item_kind::toggle_zero, bc::GetHintButton, bc::SetHintButton, 0},
    {12, item_kind::toggle_zero, bc::GetDirectionButton, bc::SetDirectionButton, 0},
    {13, item_kind::toggle_zero, bc::GetFkeyButton, bc::SetFkeyButton, 0},
    {14, item_kind::toggle_zero, bc::GetStatusBar, bc::SetStatusBar, 0},
    {15, item_kind::toggle_zero, bc::GetSkyBar, bc::SetSkyBar, 0},
    {16, item_kind::toggle_zero, bc::GetHpbarEnable, bc::SetHpbarEnable, 0},
    {17, item_kind::toggle_zero, bc::GetExpDisplay, bc::SetExpDisplay, 0},
    {18, item_kind::toggle_zero, bc::GetEnemyHpbarEnable, bc::SetEnemyHpbarEnable, 0},
    {19, item_kind::value, nullptr, bc::SetGroupStatus, 0},
    {20, item_kind::value, nullptr, bc::SetGroupStatus, 2},
    {21, item_kind::value, nullptr, bc::SetGroupStatus, 1},
    {22, item_kind::toggle_xor, bc::UseGroupStatusInvertedBars, bc::SetGroupStatusInvertedBars, 0},
    {23, item_kind::toggle_zero, bc::GetChannelWindow, bc::SetChannelWindow, 0},
    {24, item_kind::toggle_zero, bc::GetChannelDupe, bc::SetChannelDupe, 0},
    {25, item_kind::toggle_zero, bc::GetColorFlash, bc::SetColorFlash, 0},
    {26, item_kind::toggle_xor, bc::GetCommandPushthrough, bc::SetCommandPushthrough, 0},
    {27, item_kind::toggle_xor, bc::GetCommandSeparator, bc::SetCommandSeparator, 0},
    {28, item_kind::toggle_xor, bc::GetLocalEcho, bc::SetLocalEcho, 0},
    {29, item_kind::toggle_xor, bc::GetKeypadWalking, bc::SetKeypadWalking, 0},
    {30, item_kind::toggle_zero, bc::GetMwScrollbar, bc::SetMwScrollbar, 0},
    {31, item_kind::toggle_xor, bc::GetLockingScrollback, bc::SetLockingScrollback, 0},
    {32, item_kind::toggle_xor, bc::GetUrlHotlinking, bc::SetUrlHotlinking, 0},
    {33, item_kind::toggle_zero, bc::GetCompactMode, bc::SetCompactMode, 0},
    {34, item_kind::toggle_xor, bc::GetSystemAudio, bc::SetSystemAudio, 0},
    {36, item_kind::value, nullptr, bc::SetBackgroundColor, 2},
    {37, item_kind::value, nullptr, bc::SetBackgroundColor, 40},
    {38, item_kind::value, nullptr, bc::SetBackgroundColor, 0},
    {39, item_kind::value, nullptr, bc::SetBackgroundColor, 50},
    {40, item_kind::value, nullptr, bc::SetBackgroundColor, 60},
    {41, item_kind::value, nullptr, bc::SetBackgroundColor, 70},
    {42, item_kind::value, nullptr, bc::SetBackgroundColor, 1},
    {43, item_kind::value, nullptr, bc::SetBackgroundColor, 80},
    {44, item_kind::value, nullptr, bc::SetBackgroundColor, 90},
    {45, item_kind::value, nullptr, bc::SetButtonTheme, 2},
    {46, item_kind::value, nullptr, bc::SetButtonTheme, 40},
    {47, item_kind::value, nullptr, bc::SetButtonTheme, 0},
    {48, item_kind::value, nullptr, bc::SetButtonTheme, 50},
    {49, item_kind::value, nullptr, bc::SetButtonTheme, 60},
    {50, item_kind::value, nullptr, bc::SetButtonTheme, 70},
    {51, item_kind::value, nullptr, bc::SetButtonTheme, 1},
    {52, item_kind::value, nullptr, bc::SetButtonTheme, 80},
    {53, item_kind::value, nullptr, bc::SetButtonTheme, 90},
    {54, item_kind::value, nullptr, bc::SetBackgroundStyle, 0},
    {55, item_kind::value, nullptr, bc::SetBackgroundStyle, 1},
    {56, item_kind::value, nullptr, bc::SetBackgroundStyle, 2},
    {57, item_kind::value, nullptr, bc::SetBackgroundStyle, 3},
    {58, item_kind::value, nullptr, bc::SetBackgroundStyle, 5},
    {59, item_kind::value, nullptr, bc::SetBackgroundStyle, 4},
};

struct font_color_row {
    int id;
    int setting;
    const char* name;
};

constexpr font_color_row font_color_rows[] = {
    {61, 0, "default"},
    {62, 2, "ZMud-style"},
    {63, 3, "GMud-style"},
    {64, 1, "bright"},
};

}  // namespace

void vask_menu_commands::menu_file_connect() {
    if (mw.connected()) {
        mw.display_set_default_colors();
        mw.display_write("\nYou are already connected to the server.\n");
    } else {
        mw.handle_async_control_command("connect", 0);
    }
    mw.display_refresh();
}

vask_mw_dialog vask_menu_commands::menu_file_disconnect() {
    vask_mw_dialog dialog = vask_mw_dialog::none;
    if (!mw.connected()) {
        mw.display_set_default_colors();
        mw.display_write("\nYou are not connected to the server.\n");
    } else if (mw.login_state == 1 || mw.login_state == 2) {
        log2("vask_mw::verify_disconnect\n");
        dialog = mw.login_state == 1 ? vask_mw_dialog::newbie_disconnect : vask_mw_dialog::disconnect;
    } else {
        mw.handle_async_control_command("//disconnect", 0);
    }
    mw.display_refresh();
    return dialog;
}

vask_mw_dialog vask_menu_commands::menu_file_save_and_quit() {
    log2("vask_mw::menu_file_save_and_quit()\n");
    if (mw.connected() && mw.login_state == 2) return vask_mw_dialog::save_quit;
    if (mw.connected() && mw.login_state == 1) return vask_mw_dialog::newbie_quit;
    mw.system_shutdown_handler();
    return vask_mw_dialog::none;
}

vask_mw_dialog vask_menu_commands::verify_program_exit() {
    log2("vask_mw::verify_program_exit()\n");
    if (mw.connected() && mw.login_state == 2) {
        mw.handle_async_control_command("quit -check", 0);
        return vask_mw_dialog::pgm_exit;
    }
    if (mw.connected() && mw.login_state == 1) {
        log2("vask_mw::verify_program_exit() - raising dialog for newbie create mode\n");
        return vask_mw_dialog::newbie_quit;
    }
    mw.system_shutdown_handler();
    return vask_mw_dialog::none;
}

vask_mw_dialog vask_menu_commands::verify_disconnect() {
    log2("vask_mw::verify_disconnect\n");
    if (!mw.connected()) return vask_mw_dialog::none;
    return mw.login_state == 1 ? vask_mw_dialog::newbie_disconnect : vask_mw_dialog::disconnect;
}

void vask_menu_commands::menu_view_clear_scrollback() {
    mw.seams.display->clear_scrollback(mw.main_view);
    if (mw.seams.channels) mw.seams.channels->clear();
    mw.display_set_default_colors();
    mw.display_write("\n");
    mw.display_write("\n");
    mw.display_write("Scrollback cleared.\n");
    mw.display_write("\n");
    mw.display_refresh();
}

void vask_menu_commands::logfile_saved(const char* path, int html, int ok) {
    if (ok) {
        mw.display_write(html ? "\n\nHTML log saved to file '" : "\n\nPlain text log saved to file '");
        mw.display_write(path);
        mw.display_write("'.\n\n");
    } else {
        // A file that opened but could not be written whole is no saved log either.
        mw.display_write("\n\nError - unable to open file '");
        mw.display_write(path);
        mw.display_write("'.\nLogfile was not saved!\n\n");
    }
    mw.display_refresh();
}

int vask_menu_commands::setting_item(int id) {
    if (id == 35) {
        BrindleConfig::UseDefaultPrefs();
        return 1;
    }
    if (id == 60) {
        BrindleConfig::SetButtonTheme(1);
        BrindleConfig::SetBackgroundColor(2);
        BrindleConfig::SetBackgroundStyle(3);
        return 1;
    }
    for (const setting_row& row : setting_rows) {
        if (row.id != id) continue;
        switch (row.kind) {
        case item_kind::toggle_xor:
            row.set(row.get() ^ 1);
            break;
        case item_kind::toggle_zero:
            row.set(row.get() == 0 ? 1 : 0);
            break;
        case item_kind::value:
            row.set(row.value);
            break;
        }
        return 1;
    }
    return 0;
}

int vask_menu_commands::font_color_item(int id) {
    for (const font_color_row& row : font_color_rows) {
        if (row.id != id) continue;
        BrindleConfig::SetFontColors(row.setting);
        send_ansi_palette_change_notify(row.name);
        return row.setting;
    }
    return -1;
}

void vask_menu_commands::send_ansi_palette_change_notify(const char* name) {
    mw.display_set_default_colors();
    mw.display_write("\n");
    mw.display_write("\n");
    mw.display_write("Future text will now use ");
    mw.display_write(name ? name : "(null)");
    mw.display_write(" ansi colors.\n");
    mw.display_write("\n");
    mw.display_refresh();
}

int vask_menu_commands::font_size_up(int size) {
    if (size < min_font_size) return min_font_size;
    return size >= max_font_size ? size : size + 1;
}

int vask_menu_commands::font_size_down(int size) { return size <= min_font_size ? min_font_size : size - 1; }

int vask_menu_commands::chosen_font_size(int size) {
    return size < min_font_size ? min_font_size : size > max_font_size ? max_font_size : size;
}

int vask_menu_commands::input_height_up(int height) {
    if (height >= max_input_height) return height;
    height += input_height_step;
    return height > max_input_height ? max_input_height : height;
}

int vask_menu_commands::input_height_down(int height) {
    height -= input_height_step;
    return height < min_input_height ? min_input_height : height;
}

int vask_menu_commands::channel_height_up(int height) {
    height += channel_height_step;
    return height > max_channel_height ? max_channel_height : height;
}

int vask_menu_commands::channel_height_down(int height) {
    height -= channel_height_step;
    return height < min_channel_height ? min_channel_height : height;
}

void vask_menu_commands::incr_input_window_size() {
    BrindleConfig::SetInputHeight(input_height_up(BrindleConfig::GetInputHeight()));
}

void vask_menu_commands::decr_input_window_size() {
    BrindleConfig::SetInputHeight(input_height_down(BrindleConfig::GetInputHeight()));
}

void vask_menu_commands::incr_chan_window_size() {
    BrindleConfig::SetChannelHeight(channel_height_up(BrindleConfig::GetChannelHeight()));
}

void vask_menu_commands::decr_chan_window_size() {
    BrindleConfig::SetChannelHeight(channel_height_down(BrindleConfig::GetChannelHeight()));
}
