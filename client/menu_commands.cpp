#include "client/menu_commands.h"

#include "client/main_window_core.h"
#include "config/brindle_config.h"
#include "config/menu_ids.h"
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
    menu_id::item id;
    item_kind kind;
    int (*get)();
    void (*set)(int);
    int value;
};

using bc = BrindleConfig;

constexpr setting_row setting_rows[] = {
    {menu_id::view_layout_embedded, item_kind::value, nullptr, bc::SetLayout, 0},
    {menu_id::view_layout_left, item_kind::value, nullptr, bc::SetLayout, 1},
    {menu_id::view_layout_left_bottom, item_kind::value, nullptr, bc::SetLayout, 2},
    {menu_id::view_popup_display, item_kind::toggle_zero, bc::GetPopupDisplay, bc::SetPopupDisplay, 0},
    {menu_id::view_hint_buttons, item_kind::toggle_zero, bc::GetHintButton, bc::SetHintButton, 0},
    {menu_id::view_direction_buttons, item_kind::toggle_zero, bc::GetDirectionButton, bc::SetDirectionButton, 0},
    {menu_id::view_fkey_buttons, item_kind::toggle_zero, bc::GetFkeyButton, bc::SetFkeyButton, 0},
    {menu_id::pref_status_bar, item_kind::toggle_zero, bc::GetStatusBar, bc::SetStatusBar, 0},
    {menu_id::pref_sky_bar, item_kind::toggle_zero, bc::GetSkyBar, bc::SetSkyBar, 0},
    {menu_id::pref_hpbar, item_kind::toggle_zero, bc::GetHpbarEnable, bc::SetHpbarEnable, 0},
    {menu_id::pref_exp_display, item_kind::toggle_zero, bc::GetExpDisplay, bc::SetExpDisplay, 0},
    {menu_id::pref_enemy_hpbar, item_kind::toggle_zero, bc::GetEnemyHpbarEnable, bc::SetEnemyHpbarEnable, 0},
    {menu_id::view_group_status_off, item_kind::value, nullptr, bc::SetGroupStatus, 0},
    {menu_id::view_group_status_horizontal, item_kind::value, nullptr, bc::SetGroupStatus, 2},
    {menu_id::view_group_status_vertical, item_kind::value, nullptr, bc::SetGroupStatus, 1},
    {menu_id::view_group_status_inverted_bars, item_kind::toggle_xor, bc::UseGroupStatusInvertedBars,
     bc::SetGroupStatusInvertedBars, 0},
    {menu_id::pref_channel_window, item_kind::toggle_zero, bc::GetChannelWindow, bc::SetChannelWindow, 0},
    {menu_id::pref_channel_dupe, item_kind::toggle_zero, bc::GetChannelDupe, bc::SetChannelDupe, 0},
    {menu_id::pref_colorflash, item_kind::toggle_zero, bc::GetColorFlash, bc::SetColorFlash, 0},
    {menu_id::view_command_pushthrough, item_kind::toggle_xor, bc::GetCommandPushthrough, bc::SetCommandPushthrough, 0},
    {menu_id::view_command_separator, item_kind::toggle_xor, bc::GetCommandSeparator, bc::SetCommandSeparator, 0},
    {menu_id::view_local_echo, item_kind::toggle_xor, bc::GetLocalEcho, bc::SetLocalEcho, 0},
    {menu_id::view_keypad_walking, item_kind::toggle_xor, bc::GetKeypadWalking, bc::SetKeypadWalking, 0},
    {menu_id::view_mw_scrollbar, item_kind::toggle_zero, bc::GetMwScrollbar, bc::SetMwScrollbar, 0},
    {menu_id::view_locking_scrollback, item_kind::toggle_xor, bc::GetLockingScrollback, bc::SetLockingScrollback, 0},
    {menu_id::view_url_hotlinking, item_kind::toggle_xor, bc::GetUrlHotlinking, bc::SetUrlHotlinking, 0},
    {menu_id::pref_compact_mode, item_kind::toggle_zero, bc::GetCompactMode, bc::SetCompactMode, 0},
    {menu_id::view_audio_enable, item_kind::toggle_xor, bc::GetSystemAudio, bc::SetSystemAudio, 0},
    {menu_id::theme_background_red, item_kind::value, nullptr, bc::SetBackgroundColor, 2},
    {menu_id::theme_background_brown, item_kind::value, nullptr, bc::SetBackgroundColor, 40},
    {menu_id::theme_background_yellow, item_kind::value, nullptr, bc::SetBackgroundColor, 0},
    {menu_id::theme_background_ygreen, item_kind::value, nullptr, bc::SetBackgroundColor, 50},
    {menu_id::theme_background_green, item_kind::value, nullptr, bc::SetBackgroundColor, 60},
    {menu_id::theme_background_cyan, item_kind::value, nullptr, bc::SetBackgroundColor, 70},
    {menu_id::theme_background_blue, item_kind::value, nullptr, bc::SetBackgroundColor, 1},
    {menu_id::theme_background_purple, item_kind::value, nullptr, bc::SetBackgroundColor, 80},
    {menu_id::theme_background_grey, item_kind::value, nullptr, bc::SetBackgroundColor, 90},
    {menu_id::theme_buttons_red, item_kind::value, nullptr, bc::SetButtonTheme, 2},
    {menu_id::theme_buttons_brown, item_kind::value, nullptr, bc::SetButtonTheme, 40},
    {menu_id::theme_buttons_yellow, item_kind::value, nullptr, bc::SetButtonTheme, 0},
    {menu_id::theme_buttons_ygreen, item_kind::value, nullptr, bc::SetButtonTheme, 50},
    {menu_id::theme_buttons_green, item_kind::value, nullptr, bc::SetButtonTheme, 60},
    {menu_id::theme_buttons_cyan, item_kind::value, nullptr, bc::SetButtonTheme, 70},
    {menu_id::theme_buttons_blue, item_kind::value, nullptr, bc::SetButtonTheme, 1},
    {menu_id::theme_buttons_purple, item_kind::value, nullptr, bc::SetButtonTheme, 80},
    {menu_id::theme_buttons_grey, item_kind::value, nullptr, bc::SetButtonTheme, 90},
    {menu_id::theme_bg_none, item_kind::value, nullptr, bc::SetBackgroundStyle, 0},
    {menu_id::theme_bg_solid, item_kind::value, nullptr, bc::SetBackgroundStyle, 1},
    {menu_id::theme_bg_maze1, item_kind::value, nullptr, bc::SetBackgroundStyle, 2},
    {menu_id::theme_bg_maze2, item_kind::value, nullptr, bc::SetBackgroundStyle, 3},
    {menu_id::theme_bg_maze3, item_kind::value, nullptr, bc::SetBackgroundStyle, 5},
    {menu_id::theme_bg_bubbles, item_kind::value, nullptr, bc::SetBackgroundStyle, 4},
};

struct font_color_row {
    menu_id::item id;
    int setting;
    const char* name;
};

constexpr font_color_row font_color_rows[] = {
    {menu_id::view_font_color_default, 0, "default"},
    {menu_id::view_font_color_zmud, 2, "ZMud-style"},
    {menu_id::view_font_color_gmud, 3, "GMud-style"},
    {menu_id::view_font_color_bright, 1, "bright"},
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
    if (id == menu_id::pref_default) {
        BrindleConfig::UseDefaultPrefs();
        return 1;
    }
    if (id == menu_id::theme_default) {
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
