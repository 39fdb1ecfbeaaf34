/*
 * Implements BrindleConfig's getters and setters over the character record in use, along with the
 * helpers that map theme, layout and style values to menu items and those that keep popup
 * placements. Each getter reads one field through a member pointer and gives 0 when no record is
 * in use. Each setter normalizes its value, stores it, and then brings the settings window into
 * line by ticking or selecting menu items, re-laying out and raising the settings report. The
 * window is looked up afresh on every call, and every window step is skipped when there is none.
 */
#include <cstring>

#include "config/brindle_config.h"
#include "config/menu_ids.h"
#include "config/settings_menu_items.h"
#include "config/settings_seams.h"
#include "foundation/debug_log.h"

namespace {

using cc = character_config;

// Each accessor reads the record in use anew, so a change of character is seen on the next call.
character_config* current() { return BrindleConfig::Instance()->current_char_cfg; }

// Any nonzero value becomes 1: a switch set to 5 is stored and compared as 1.
int as_switch(int v) { return v ? 1 : 0; }

// Gives 0 when no record is in use, the same as a switch that is off.
int get(int cc::* field) {
    const character_config* c = current();
    return c ? c->*field : 0;
}

// Stores v in the record in use; false when there is none, or when the
// setter acts only on a change and v is already stored.
bool store(int cc::* field, int v, bool only_if_changed) {
    character_config* c = current();
    if (!c) return false;
    if (only_if_changed && c->*field == v) return false;
    c->*field = v;
    return true;
}

// Ticks or clears a menu item; nothing happens when there is no settings window.
void check(int id, int on) {
    if (settings_window* w = get_settings_window()) w->check_menu_item(id, on ? 1 : 0);
}

// An id of 0 selects nothing. The *_menu_item lookups give 0 for a value they do not know.
void select(int id) {
    if (id && get_settings_window()) get_settings_window()->select_menu_item(id);
}

// Raises the window's config update, the settings report that the setters send after a change.
void pending() {
    if (settings_window* w = get_settings_window()) w->raise_config_update();
}

void relayout() {
    if (settings_window* w = get_settings_window()) w->relayout();
}

// True only when a window exists and says it is playing. Status panel and bar visibility change
// only then.
bool playing() {
    settings_window* w = get_settings_window();
    return w && w->playing();
}

// The status panel shows while any of its three bars is switched on.
void show_status_panel_if_playing() {
    if (playing())
        get_settings_window()->show_status_panel(get(&cc::exp_display) || get(&cc::hpbar_enable) ||
                                                 get(&cc::enemy_hpbar_enable));
}

// Ties a theme code, as stored in current_theme or current_background_theme, to its button and
// background menu items.
struct theme_items {
    int code;
    menu_id::item button_item;
    menu_id::item background_item;
};

// The codes are not contiguous: 0, 1 and 2, then tens from 40 to 90. A code not listed maps to no
// item.
constexpr theme_items themes[] = {
    {0, menu_id::theme_buttons_yellow, menu_id::theme_background_yellow},
    {1, menu_id::theme_buttons_blue, menu_id::theme_background_blue},
    {2, menu_id::theme_buttons_red, menu_id::theme_background_red},
    {40, menu_id::theme_buttons_brown, menu_id::theme_background_brown},
    {50, menu_id::theme_buttons_ygreen, menu_id::theme_background_ygreen},
    {60, menu_id::theme_buttons_green, menu_id::theme_background_green},
    {70, menu_id::theme_buttons_cyan, menu_id::theme_background_cyan},
    {80, menu_id::theme_buttons_purple, menu_id::theme_background_purple},
    {90, menu_id::theme_buttons_grey, menu_id::theme_background_grey},
};

}  // namespace

// Searches the table in order. Code 60 gives theme_background_green when background is true and
// theme_buttons_green otherwise; code 30 gives 0.
int settings_theme_menu_item(int code, bool background) {
    for (const theme_items& t : themes)
        if (t.code == code) return background ? t.background_item : t.button_item;
    return 0;
}

// Layouts 0, 1 and 2 map to embedded, left and left-bottom. Any other value gives 0.
int settings_layout_menu_item(int v) {
    static constexpr menu_id::item items[] = {menu_id::view_layout_embedded, menu_id::view_layout_left,
                                              menu_id::view_layout_left_bottom};
    return v >= 0 && v <= 2 ? items[v] : 0;
}

// Group status 1 maps to vertical and 2 to horizontal, the reverse of the two identifiers' order
// in the enumeration.
int settings_group_menu_item(int v) {
    static constexpr menu_id::item items[] = {menu_id::view_group_status_off, menu_id::view_group_status_vertical,
                                              menu_id::view_group_status_horizontal};
    return v >= 0 && v <= 2 ? items[v] : 0;
}

// Bubbles is style 4 and Maze3 style 5, though the menu lists Maze3 first.
int settings_background_style_menu_item(int v) {
    static constexpr menu_id::item items[] = {
        menu_id::theme_bg_none,  menu_id::theme_bg_solid,   menu_id::theme_bg_maze1,
        menu_id::theme_bg_maze2, menu_id::theme_bg_bubbles, menu_id::theme_bg_maze3,
    };
    return v >= 0 && v <= 5 ? items[v] : 0;
}

namespace {

// A plain switch: stored every time, its menu mark follows, optionally the
// settings report.
void set_plain_switch(int cc::* field, int v, int menu_item, bool raises_pending) {
    v = as_switch(v);
    // store is told to store unconditionally, so the tick and the report follow even when the
    // value is unchanged. It fails only when no record is in use.
    if (!store(field, v, false)) return;
    // A menu_item of 0 means the switch has no menu item to tick.
    if (menu_item) check(menu_item, v);
    if (raises_pending) pending();
}

// A switch that only acts on a change, re-lays out and raises the report.
bool set_layout_switch(int cc::* field, int v, int menu_item) {
    v = as_switch(v);
    // Gives false for no record or an unchanged value, and callers then skip their follow-up
    // steps. Any relayout and report are done by the caller after a true return.
    if (!store(field, v, true)) return false;
    check(menu_item, v);
    return true;
}

// copy is the window method that takes the new value, such as set_status_hpbar. It gets the stored
// value read back, and the panel is then shown or hidden from all three bars before the relayout.
void set_status_switch(int cc::* field, int v, int menu_item, void (settings_window::*copy)(int)) {
    if (!set_layout_switch(field, v, menu_item)) return;
    if (settings_window* w = get_settings_window()) (w->*copy)(get(field));
    show_status_panel_if_playing();
    relayout();
    pending();
}

}  // namespace

int BrindleConfig::GetKeypadWalking() { return get(&cc::keypad_walking); }
void BrindleConfig::SetKeypadWalking(int v) {
    set_plain_switch(&cc::keypad_walking, v, menu_id::view_keypad_walking, false);
}

int BrindleConfig::GetUrlHotlinking() { return get(&cc::url_hotlinking); }
void BrindleConfig::SetUrlHotlinking(int v) {
    set_plain_switch(&cc::url_hotlinking, v, menu_id::view_url_hotlinking, false);
}

int BrindleConfig::GetCompactMode() { return get(&cc::compact_mode); }
void BrindleConfig::SetCompactMode(int v) {
    // Compact mode has no layout step; on every set the window resyncs its fonts instead.
    v = as_switch(v);
    if (!store(&cc::compact_mode, v, false)) return;
    check(menu_id::pref_compact_mode, v);
    if (settings_window* w = get_settings_window()) w->global_font_resync();
}

int BrindleConfig::GetCommandPushthrough() { return get(&cc::cmd_pushthrough); }
void BrindleConfig::SetCommandPushthrough(int v) {
    set_plain_switch(&cc::cmd_pushthrough, v, menu_id::view_command_pushthrough, false);
}

int BrindleConfig::GetLocalEcho() { return get(&cc::local_echo); }
void BrindleConfig::SetLocalEcho(int v) { set_plain_switch(&cc::local_echo, v, menu_id::view_local_echo, false); }

int BrindleConfig::GetCommandSeparator() { return get(&cc::cmd_separator); }
void BrindleConfig::SetCommandSeparator(int v) {
    // The command separator, like several switches below, also raises the settings report each
    // time it is set.
    set_plain_switch(&cc::cmd_separator, v, menu_id::view_command_separator, true);
}

int BrindleConfig::GetButtonTooltips() { return get(&cc::button_tooltips); }
// Tooltips have no menu item: the value is stored and nothing else follows.
void BrindleConfig::SetButtonTooltips(int v) { set_plain_switch(&cc::button_tooltips, v, 0, false); }

int BrindleConfig::GetDirectionButton() { return get(&cc::direction_button_enable); }
void BrindleConfig::SetDirectionButton(int v) {
    if (!set_layout_switch(&cc::direction_button_enable, v, menu_id::view_direction_buttons)) return;
    relayout();
    pending();
}

int BrindleConfig::GetHintButton() { return get(&cc::hint_button_enable); }
void BrindleConfig::SetHintButton(int v) {
    if (!set_layout_switch(&cc::hint_button_enable, v, menu_id::view_hint_buttons)) return;
    relayout();
    pending();
}

int BrindleConfig::GetFkeyButton() { return get(&cc::fkey_button_display); }
void BrindleConfig::SetFkeyButton(int v) {
    if (!set_layout_switch(&cc::fkey_button_display, v, menu_id::view_fkey_buttons)) return;
    relayout();
    pending();
}

int BrindleConfig::GetStatusBar() { return get(&cc::status_bar); }
void BrindleConfig::SetStatusBar(int v) {
    if (!set_layout_switch(&cc::status_bar, v, menu_id::pref_status_bar)) return;
    // The bar itself is shown or hidden only while playing, but its menu tick changes either way.
    if (playing()) get_settings_window()->show_status_bar(GetStatusBar());
    relayout();
    pending();
}

int BrindleConfig::GetSkyBar() { return get(&cc::sky_bar); }
void BrindleConfig::SetSkyBar(int v) {
    if (!set_layout_switch(&cc::sky_bar, v, menu_id::pref_sky_bar)) return;
    if (playing()) get_settings_window()->show_sky_bar(GetSkyBar());
    relayout();
    pending();
}

int BrindleConfig::GetExpDisplay() { return get(&cc::exp_display); }
void BrindleConfig::SetExpDisplay(int v) {
    set_status_switch(&cc::exp_display, v, menu_id::pref_exp_display, &settings_window::set_status_exp_display);
}

int BrindleConfig::GetHpbarEnable() { return get(&cc::hpbar_enable); }
void BrindleConfig::SetHpbarEnable(int v) {
    set_status_switch(&cc::hpbar_enable, v, menu_id::pref_hpbar, &settings_window::set_status_hpbar);
}

int BrindleConfig::GetEnemyHpbarEnable() { return get(&cc::enemy_hpbar_enable); }
void BrindleConfig::SetEnemyHpbarEnable(int v) {
    set_status_switch(&cc::enemy_hpbar_enable, v, menu_id::pref_enemy_hpbar, &settings_window::set_status_enemy_hpbar);
}

int BrindleConfig::GetPopupDisplay() { return get(&cc::popup_display); }
void BrindleConfig::SetPopupDisplay(int v) {
    if (!set_layout_switch(&cc::popup_display, v, menu_id::view_popup_display)) return;
    relayout();
    pending();
}

int BrindleConfig::GetMwScrollbar() { return get(&cc::mw_scrollbar_enable); }
void BrindleConfig::SetMwScrollbar(int v) {
    if (!set_layout_switch(&cc::mw_scrollbar_enable, v, menu_id::view_mw_scrollbar)) return;
    // The scrollbar switch resets the scrollbars and repaints, but does no relayout and raises no
    // report.
    if (settings_window* w = get_settings_window()) {
        w->reset_scrollbars();
        w->refresh();
    }
}

int BrindleConfig::GetLockingScrollback() { return get(&cc::locking_scrollback_enable); }
void BrindleConfig::SetLockingScrollback(int v) {
    set_plain_switch(&cc::locking_scrollback_enable, v, menu_id::view_locking_scrollback, false);
}

int BrindleConfig::GetGroupStatus() { return get(&cc::group_status_display); }
void BrindleConfig::SetGroupStatus(int v) {
    // An out-of-range group status becomes 0 (off) before the comparison, so setting 7 over a
    // stored 0 counts as no change.
    v = character_config::clamp_group_status(v);
    if (!store(&cc::group_status_display, v, true)) return;
    select(settings_group_menu_item(v));
    // Only turning group status off hides the panel here; other values do not show it at this
    // point.
    if (v == 0)
        if (settings_window* w = get_settings_window()) w->show_group_panel(0);
    relayout();
    pending();
}

int BrindleConfig::UseGroupStatusInvertedBars() { return get(&cc::group_status_inverted_bars); }
void BrindleConfig::SetGroupStatusInvertedBars(int v) {
    set_plain_switch(&cc::group_status_inverted_bars, v, menu_id::view_group_status_inverted_bars, false);
}

int BrindleConfig::GetLayout() { return get(&cc::current_layout); }
void BrindleConfig::SetLayout(int v) {
    // Values are pinned to 0..2: -1 becomes 0 and 5 becomes 2.
    v = character_config::clamp_layout(v);
    if (!store(&cc::current_layout, v, true)) return;
    select(settings_layout_menu_item(v));
    // The window's layout-change helper is called here in place of relayout.
    if (settings_window* w = get_settings_window()) w->menu_view_change_layout_helper();
    pending();
}

int BrindleConfig::GetButtonTheme() { return get(&cc::current_theme); }
void BrindleConfig::SetButtonTheme(int v) {
    // Theme codes are not clamped. A code missing from the table is still stored but selects no
    // menu item.
    if (!store(&cc::current_theme, v, true)) return;
    select(settings_theme_menu_item(v, false));
    // Button themes pass 0 to global_change_theme; background colour and style pass 1.
    if (settings_window* w = get_settings_window()) w->global_change_theme(0);
    pending();
}

int BrindleConfig::GetBackgroundColor() { return get(&cc::current_background_theme); }
void BrindleConfig::SetBackgroundColor(int v) {
    if (!store(&cc::current_background_theme, v, true)) return;
    select(settings_theme_menu_item(v, true));
    if (settings_window* w = get_settings_window()) w->global_change_theme(1);
    pending();
}

int BrindleConfig::GetFontColors() { return get(&cc::font_colors_setting); }
void BrindleConfig::SetFontColors(int v) {
    // Font colours are clamped (4 becomes 0) and raise the report on every set, with no menu
    // selection.
    if (store(&cc::font_colors_setting, character_config::clamp_font_colors(v), false)) pending();
}

int BrindleConfig::GetBackgroundStyle() { return get(&cc::theme_bg_setting); }
void BrindleConfig::SetBackgroundStyle(int v) {
    v = character_config::clamp_background_style(v);
    if (!store(&cc::theme_bg_setting, v, true)) return;
    select(settings_background_style_menu_item(v));
    if (settings_window* w = get_settings_window()) w->global_change_theme(1);
    pending();
}

int BrindleConfig::GetAutomapDocked() { return get(&cc::automap_docked); }
void BrindleConfig::SetAutomapDocked(int v) { set_plain_switch(&cc::automap_docked, v, 0, true); }

int BrindleConfig::GetAutomapEnable() { return get(&cc::automap_display); }
void BrindleConfig::SetAutomapEnable(int v) { set_plain_switch(&cc::automap_display, v, 0, true); }

int BrindleConfig::GetAutomapSize() { return get(&cc::automap_size); }
// Automap size, input height and channel height are stored clamped, with no menu, window or report
// step.
void BrindleConfig::SetAutomapSize(int v) { store(&cc::automap_size, character_config::clamp_automap_size(v), false); }

int BrindleConfig::GetInputHeight() { return get(&cc::input_height); }
void BrindleConfig::SetInputHeight(int v) { store(&cc::input_height, character_config::clamp_input_height(v), false); }

int BrindleConfig::GetChannelWindow() { return get(&cc::channel_window_enable); }
void BrindleConfig::SetChannelWindow(int v) {
    v = as_switch(v);
    // Acts only on a change and shows or hides the channel window directly, without ticking its
    // menu item.
    if (!store(&cc::channel_window_enable, v, true)) return;
    if (settings_window* w = get_settings_window()) w->show_channel_window(v);
    relayout();
    pending();
}

int BrindleConfig::GetChannelHeight() { return get(&cc::channel_window_height); }
void BrindleConfig::SetChannelHeight(int v) {
    store(&cc::channel_window_height, character_config::clamp_channel_height(v), false);
}

int BrindleConfig::GetChannelDupe() { return get(&cc::channel_window_dupe); }
void BrindleConfig::SetChannelDupe(int v) { set_plain_switch(&cc::channel_window_dupe, v, 0, true); }

int BrindleConfig::GetColorFlash() { return get(&cc::colorflash_enable); }
void BrindleConfig::SetColorFlash(int v) {
    set_plain_switch(&cc::colorflash_enable, v, menu_id::pref_colorflash, true);
}

// The audio switch is kept on BrindleConfig itself rather than in the character record, so it
// works with no record in use.
int BrindleConfig::GetSystemAudio() { return Instance()->system_audio_enable; }
void BrindleConfig::SetSystemAudio(int v) {
    BrindleConfig* self = Instance();
    v = as_switch(v);
    // An unchanged value returns before the report and before any audio start or stop.
    if (self->system_audio_enable == v) return;
    self->system_audio_enable = v;
    pending();
    settings_window* w = get_settings_window();
    if (!w) return;
    if (!v) {
        w->stop_audio();
    } else if (!w->start_audio()) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("BrindleConfig::SetSystemAudio() - unable to start audio.  Disabling.\n");
        // When audio cannot start, the switch is turned back off, the report is raised again and
        // audio is stopped, so the stored value matches what plays.
        if (self->system_audio_enable) {
            self->system_audio_enable = 0;
            pending();
            w->stop_audio();
            check(menu_id::view_audio_enable, 0);
        }
    }
    // The tick follows the final value: 1 when audio started, 0 when it was switched off or failed
    // to start.
    check(menu_id::view_audio_enable, self->system_audio_enable);
}

void BrindleConfig::SetFont(const vask_font* f) {
    if (character_config* c = current()) c->set_font(f);
}

void BrindleConfig::SetButtonFont(const vask_font* f) {
    if (character_config* c = current()) c->set_button_font(f);
}

// With no record in use the name is the literal "junk", never null.
const char* BrindleConfig::GetFontName() {
    const character_config* c = current();
    return c ? c->font : "junk";
}

const char* BrindleConfig::GetButtonFontName() {
    const character_config* c = current();
    return c ? c->button_font : "junk";
}

int BrindleConfig::GetFontSize() { return get(&cc::font_size); }
int BrindleConfig::GetButtonFontSize() { return get(&cc::button_font_size); }

int BrindleConfig::apply_font() {
    const character_config* c = current();
    if (!c) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("Error in BrindleConfig::apply_font(), null current_char_cfg.\n");
        return 0;
    }
    settings_fonts* fonts = get_settings_fonts();
    if (!fonts) return 0;
    fonts->set_text_font_size(c->font_size);
    const int text = fonts->apply_text_font(c->font, c->font_size);
    // The button fonts get two sizes: the record's size and that size plus 2, so size 7 gives 7
    // and 9.
    const int buttons = fonts->apply_button_fonts(c->button_font, c->button_font_size, c->button_font_size + 2);
    // Nonzero when either the text font or the button fonts were applied.
    return text || buttons;
}

popup_data BrindleConfig::GetPopupData(const char* name) {
    // Value-initialized, so fields not set are 0. The name is cut at 99 bytes and terminated, and
    // x and y start at 48; this is the placement returned when no record is in use or no name
    // matches.
    popup_data data{};
    size_t n = name ? strnlen(name, sizeof data.name - 1) : 0;
    if (n) memcpy(data.name, name, n);
    data.name[n] = 0;
    data.x = 48;
    data.y = 48;
    const character_config* c = current();
    if (!c || !name) return data;
    // A record keeps 99 bytes of a name: a longer name finds its placement
    // by the bytes that were kept, as saving stores it.
    for (const popup_data* p = c->popup_list; p; p = p->next) {
        if (strcmp(p->name, data.name) != 0) continue;
        data.x = p->x;
        data.y = p->y;
        data.cols = p->cols;
        data.rows = p->rows;
        data.width = p->width;
        data.height = p->height;
        break;
    }
    return data;
}

void BrindleConfig::SavePopupData(popup_data data) {
    character_config* c = current();
    if (!c) return;
    // Forces termination, so a full 100-byte name from the caller is matched and kept by its first
    // 99 bytes, the same as in GetPopupData.
    data.name[sizeof data.name - 1] = 0;
    popup_data* target = nullptr;
    int records = 0;
    // Every node is counted while searching, so the cap check below sees the whole list length
    // even when a match comes early.
    for (popup_data* p = c->popup_list; p; p = p->next, records++)
        if (!target && strcmp(p->name, data.name) == 0) target = p;
    if (!target) {
        // The names come from the server: the list a character file keeps
        // stays bounded however many popups the server invents.
        if (records >= popup_data_max) {
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function(
                    "Warning in BrindleConfig::SavePopupData(), %d popup placements kept, '%s' not saved.\n", records,
                    data.name);
            return;
        }
        // New placements go at the head of the list. The memcpy copies the whole terminated name
        // buffer.
        target = new popup_data{};
        memcpy(target->name, data.name, sizeof target->name);
        target->next = c->popup_list;
        c->popup_list = target;
    }
    target->x = data.x;
    target->y = data.y;
    target->cols = data.cols;
    target->rows = data.rows;
    target->width = data.width;
    target->height = data.height;
}

void BrindleConfig::UseDefaultPrefs() {
    character_config* c = current();
    if (!c) return;
    // The three theme values are kept before load_defaults so that the redraw below happens only
    // if the defaults changed them.
    const int button_theme = c->current_theme;
    const int background = c->current_background_theme;
    const int background_style = c->theme_bg_setting;
    c->load_defaults();
    // Only these switches go through their setters, for their ticks and reports. RefreshPrefs then
    // re-syncs the rest of the window from the record.
    SetCommandPushthrough(c->cmd_pushthrough);
    SetLocalEcho(c->local_echo);
    SetCommandSeparator(c->cmd_separator);
    SetKeypadWalking(c->keypad_walking);
    SetLockingScrollback(c->locking_scrollback_enable);
    SetUrlHotlinking(c->url_hotlinking);
    SetChannelDupe(c->channel_window_dupe);
    SetColorFlash(c->colorflash_enable);
    RefreshPrefs();
    // The defaults hold the themes too: shown now, as the next start shows them.
    const bool new_background = c->current_background_theme != background || c->theme_bg_setting != background_style;
    // A change of background colour or style redraws the background (1); a change of button theme
    // alone passes 0.
    if (new_background || c->current_theme != button_theme) refresh_themes(new_background ? 1 : 0);
}

void BrindleConfig::RefreshPrefs() {
    settings_window* w = get_settings_window();
    if (!w) return;
    // Re-syncs every menu mark and window part from the record, whatever changed, and ends with a
    // single report.
    select(settings_layout_menu_item(GetLayout()));
    select(settings_group_menu_item(GetGroupStatus()));
    check(menu_id::pref_status_bar, GetStatusBar());
    check(menu_id::pref_sky_bar, GetSkyBar());
    check(menu_id::pref_hpbar, GetHpbarEnable());
    check(menu_id::pref_enemy_hpbar, GetEnemyHpbarEnable());
    check(menu_id::pref_exp_display, GetExpDisplay());
    // Status panel and bar visibility change only while playing, while the channel window is shown
    // or hidden either way.
    if (w->playing()) {
        w->show_status_panel(GetExpDisplay() || GetHpbarEnable() || GetEnemyHpbarEnable());
        w->show_status_bar(GetStatusBar());
    }
    check(menu_id::pref_colorflash, GetColorFlash());
    check(menu_id::pref_channel_window, GetChannelWindow());
    check(menu_id::pref_channel_dupe, GetChannelDupe());
    w->show_channel_window(GetChannelWindow());
    check(menu_id::view_popup_display, GetPopupDisplay());
    check(menu_id::view_fkey_buttons, GetFkeyButton());
    check(menu_id::view_direction_buttons, GetDirectionButton());
    check(menu_id::view_hint_buttons, GetHintButton());
    check(menu_id::view_mw_scrollbar, GetMwScrollbar());
    check(menu_id::pref_compact_mode, GetCompactMode());
    check(menu_id::view_automap_display, GetAutomapEnable());
    check(menu_id::view_automap_docked, GetAutomapDocked());
    w->set_automap_size(GetAutomapSize());
    w->enable_menu_items();
    w->enable_automap();
    w->reset_scrollbars();
    w->menu_view_change_layout_helper();
    w->raise_config_update();
}

void BrindleConfig::RefreshThemes() { refresh_themes(0); }

void BrindleConfig::refresh_themes(int redraw_background) {
    settings_window* w = get_settings_window();
    if (!w) return;
    // With no record in use, yellow is selected for both buttons and background.
    // GetBackgroundStyle then gives 0, which selects theme_bg_none.
    const bool have_record = current() != nullptr;
    select(have_record ? settings_theme_menu_item(GetButtonTheme(), false) : menu_id::theme_buttons_yellow);
    select(have_record ? settings_theme_menu_item(GetBackgroundColor(), true) : menu_id::theme_background_yellow);
    select(settings_background_style_menu_item(GetBackgroundStyle()));
    w->global_change_theme(redraw_background);
    w->raise_config_update();
}
