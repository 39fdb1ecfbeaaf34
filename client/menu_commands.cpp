/*
 * Carries out the main window's menu commands against the shared core window mw. Connection and
 * quit commands check the connection and login_state, then act at once, write a notice into the
 * main view, or return the confirmation dialog the caller should raise. Settings items are looked
 * up by id in the settings rows or the font-colour table, and the matching setter is called. The
 * size helpers are pure clamps on the header's bounds, and the window-size shortcuts read a stored
 * height, step it and store it back. Each notice written to the view ends with display_refresh so
 * it shows at once.
 */
#include "client/menu_commands.h"

#include <strings.h>

#include <cstring>

#include "client/main_window_core.h"
#include "config/brindle_config.h"
#include "config/menu_ids.h"
#include "config/settings_menu_items.h"
#include "foundation/debug_log.h"

namespace {

// Writes only at debug level 2 and above; line goes in as a "%s" argument, so a percent sign in it
// is printed as it is.
void log2(const char* line) {
    if (vask_client_debug_log_level >= 2) vask_client_debug_log_function("%s", line);
}

// One Font Colors item: its menu id, the value handed to SetFontColors, and the scheme name
// announced to the player.
struct font_color_row {
    menu_id::item id;
    int setting;
    const char* name;
};

// Rows are matched by id, not by position, so their order does not decide the stored value; for
// example view_font_color_bright stores 1 although it is listed last.
constexpr font_color_row font_color_rows[] = {
    {menu_id::view_font_color_default, 0, "default"},
    {menu_id::view_font_color_zmud, 2, "ZMud-style"},
    {menu_id::view_font_color_gmud, 3, "GMud-style"},
    {menu_id::view_font_color_bright, 1, "bright"},
};

}  // namespace

// When already connected, this only tells the player so; otherwise it passes "connect" to the
// control command handler with echo 0.
void vask_menu_commands::menu_file_connect() {
    if (mw.connected()) {
        mw.display_set_default_colors();
        mw.display_write("\nYou are already connected to the server.\n");
    } else {
        mw.handle_async_control_command("connect", 0);
    }
    mw.display_refresh();
}

// Connected at login_state 1 gives newbie_disconnect and at 2 disconnect, leaving the disconnect
// to the dialog; any other state while connected disconnects at once through "//disconnect" and
// returns none.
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

// Connected at login_state 2 gives save_quit and at 1 newbie_quit, so the dialog decides; in any
// other case the program shuts down here and none is returned.
vask_mw_dialog vask_menu_commands::menu_file_save_and_quit() {
    log2("vask_mw::menu_file_save_and_quit()\n");
    if (mw.connected() && mw.login_state == 2) return vask_mw_dialog::save_quit;
    if (mw.connected() && mw.login_state == 1) return vask_mw_dialog::newbie_quit;
    mw.system_shutdown_handler();
    return vask_mw_dialog::none;
}

// Unlike menu_file_save_and_quit, login_state 2 also sends "quit -check" through the control
// command handler before pgm_exit is returned.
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

// Any connected state other than 1 returns disconnect, including states where menu_file_disconnect
// would disconnect without asking.
vask_mw_dialog vask_menu_commands::verify_disconnect() {
    log2("vask_mw::verify_disconnect\n");
    if (!mw.connected()) return vask_mw_dialog::none;
    return mw.login_state == 1 ? vask_mw_dialog::newbie_disconnect : vask_mw_dialog::disconnect;
}

// The channel window is cleared only when its seam exists; the main view's scrollback is always
// cleared.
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

void vask_menu_commands::logfile_saved(const char* path, int html, const char* failure) {
    if (!failure) {
        // html only picks the wording; path is written exactly as given.
        mw.display_write(html ? "\n\nHTML log saved to file '" : "\n\nPlain text log saved to file '");
        mw.display_write(path);
        mw.display_write("'.\n\n");
    } else {
        // Why, so that the player can do something about it (a full disk, a
        // folder that is gone or not theirs).
        mw.display_write("\n\nError - unable to save file '");
        mw.display_write(path);
        mw.display_write("': ");
        mw.display_write(failure);
        mw.display_write(".\nLogfile was not saved!\n\n");
    }
    mw.display_refresh();
}

// Only the part after the last '/' is examined, so a dot in a folder name is ignored: "logs.d/out"
// gives -1, "a/b.HTM" gives 1, and "notes.txt.bak" gives -1 because the last dot decides.
int vask_menu_commands::logfile_format_of_name(const char* name) {
    const char* slash = strrchr(name, '/');
    const char* base = slash ? slash + 1 : name;
    const char* dot = strrchr(base, '.');
    // A name that starts with its only dot is a hidden file's, not an extension.
    if (!dot || dot == base) return -1;
    if (!strcasecmp(dot, ".html") || !strcasecmp(dot, ".htm")) return 1;
    if (!strcasecmp(dot, ".txt")) return 0;
    return -1;
}

// The two default items are handled before the table scan; any id that matches no row returns 0.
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
    for (const settings_menu_row& row : settings_menu_rows()) {
        if (row.id != id) continue;
        switch (row.kind) {
        // XOR flips only the low bit: 0 becomes 1 and 1 becomes 0, but a stored 2 would become 3.
        case settings_item_kind::toggle_xor:
            row.set(row.get() ^ 1);
            return 1;
        case settings_item_kind::toggle_zero:
            // Any nonzero stored value, such as 2, becomes 0, and 0 becomes 1.
            row.set(row.get() == 0 ? 1 : 0);
            return 1;
        case settings_item_kind::value:
            row.set(row.value);
            return 1;
        case settings_item_kind::window:
            // Window items are recognised but not carried out here; returning 0 leaves them to the
            // caller.
            return 0;
        }
    }
    return 0;
}

// Stores first, then announces; the return is the stored value, for example 2 for ZMud-style.
// Every row stores 0 to 3, so -1 cannot be confused with a setting.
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

// Traces: 2 becomes 3 (lifted to the minimum, not stepped), 10 becomes 11, 72 stays 72, and a size
// above the maximum, such as 80, is returned unchanged.
int vask_menu_commands::font_size_up(int size) {
    if (size < min_font_size) return min_font_size;
    return size >= max_font_size ? size : size + 1;
}

// 1 becomes 3 and 10 becomes 9; a size above the maximum, such as 80, only steps to 79.
int vask_menu_commands::font_size_down(int size) { return size <= min_font_size ? min_font_size : size - 1; }

// Clamps both ways: 100 gives 72, 0 gives 3.
int vask_menu_commands::chosen_font_size(int size) {
    return size < min_font_size ? min_font_size : size > max_font_size ? max_font_size : size;
}

// 290 steps to 302 and is capped at 300; a height below the minimum, such as 10, only steps to 22
// and is not lifted to 24.
int vask_menu_commands::input_height_up(int height) {
    if (height >= max_input_height) return height;
    height += input_height_step;
    return height > max_input_height ? max_input_height : height;
}

// 30 steps to 18 and is raised to 24; there is no upper cap here.
int vask_menu_commands::input_height_down(int height) {
    height -= input_height_step;
    return height < min_input_height ? min_input_height : height;
}

// No early return at the maximum: 78 steps to 83 and is capped at 80, and a stored 90 drops to 80.
int vask_menu_commands::channel_height_up(int height) {
    height += channel_height_step;
    return height > max_channel_height ? max_channel_height : height;
}

// 12 steps to 7 and is raised to 10.
int vask_menu_commands::channel_height_down(int height) {
    height -= channel_height_step;
    return height < min_channel_height ? min_channel_height : height;
}

// Each shortcut reads the stored height, passes it through its clamp helper and stores the result;
// nothing is laid out here.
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
