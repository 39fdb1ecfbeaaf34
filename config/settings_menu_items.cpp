/*
 * Lists each settings menu item once, pairing its command with how that command calls a
 * BrindleConfig setter, the getter that shows its mark, and a fixed value. Value rows in one group
 * share a setter, as the nine SetBackgroundColor rows do, and differ only in the value they pass,
 * so they act as one choice among several. Toggle rows read their getter and store the flip:
 * toggle_xor flips only the low bit, so a getter returning 2 gets 3 back, while toggle_zero turns
 * any nonzero value into 0. Window rows give only a getter.
 */
#include "config/settings_menu_items.h"

#include "config/brindle_config.h"

namespace {

using bc = BrindleConfig;
using kind = settings_item_kind;

// The rows are constexpr with static storage, so the span handed out stays valid for the whole
// run. Value rows hold a null getter and window rows a null setter, so a caller must test kind
// before calling either pointer. Values follow the stored setting, not menu order: horizontal
// group status passes 2 and vertical passes 1, and maze3 passes 5 while bubbles passes 4. Within
// each setter's group every value is distinct, so a stored value picks at most one item, and a new
// row needs a value not yet used in its group.
constexpr settings_menu_row rows[] = {
    {menu_id::view_layout_embedded, kind::value, nullptr, bc::SetLayout, 0},
    {menu_id::view_layout_left, kind::value, nullptr, bc::SetLayout, 1},
    {menu_id::view_layout_left_bottom, kind::value, nullptr, bc::SetLayout, 2},
    {menu_id::view_popup_display, kind::toggle_zero, bc::GetPopupDisplay, bc::SetPopupDisplay, 0},
    {menu_id::view_hint_buttons, kind::toggle_zero, bc::GetHintButton, bc::SetHintButton, 0},
    {menu_id::view_direction_buttons, kind::toggle_zero, bc::GetDirectionButton, bc::SetDirectionButton, 0},
    {menu_id::view_fkey_buttons, kind::toggle_zero, bc::GetFkeyButton, bc::SetFkeyButton, 0},
    {menu_id::pref_status_bar, kind::toggle_zero, bc::GetStatusBar, bc::SetStatusBar, 0},
    {menu_id::pref_sky_bar, kind::toggle_zero, bc::GetSkyBar, bc::SetSkyBar, 0},
    {menu_id::pref_hpbar, kind::toggle_zero, bc::GetHpbarEnable, bc::SetHpbarEnable, 0},
    {menu_id::pref_exp_display, kind::toggle_zero, bc::GetExpDisplay, bc::SetExpDisplay, 0},
    {menu_id::pref_enemy_hpbar, kind::toggle_zero, bc::GetEnemyHpbarEnable, bc::SetEnemyHpbarEnable, 0},
    {menu_id::view_group_status_off, kind::value, nullptr, bc::SetGroupStatus, 0},
    {menu_id::view_group_status_horizontal, kind::value, nullptr, bc::SetGroupStatus, 2},
    {menu_id::view_group_status_vertical, kind::value, nullptr, bc::SetGroupStatus, 1},
    {menu_id::view_group_status_inverted_bars, kind::toggle_xor, bc::UseGroupStatusInvertedBars,
     bc::SetGroupStatusInvertedBars, 0},
    {menu_id::pref_channel_window, kind::toggle_zero, bc::GetChannelWindow, bc::SetChannelWindow, 0},
    {menu_id::pref_channel_dupe, kind::toggle_zero, bc::GetChannelDupe, bc::SetChannelDupe, 0},
    {menu_id::pref_colorflash, kind::toggle_zero, bc::GetColorFlash, bc::SetColorFlash, 0},
    {menu_id::view_command_pushthrough, kind::toggle_xor, bc::GetCommandPushthrough, bc::SetCommandPushthrough, 0},
    {menu_id::view_command_separator, kind::toggle_xor, bc::GetCommandSeparator, bc::SetCommandSeparator, 0},
    {menu_id::view_local_echo, kind::toggle_xor, bc::GetLocalEcho, bc::SetLocalEcho, 0},
    {menu_id::view_keypad_walking, kind::toggle_xor, bc::GetKeypadWalking, bc::SetKeypadWalking, 0},
    {menu_id::view_mw_scrollbar, kind::toggle_zero, bc::GetMwScrollbar, bc::SetMwScrollbar, 0},
    {menu_id::view_locking_scrollback, kind::toggle_xor, bc::GetLockingScrollback, bc::SetLockingScrollback, 0},
    {menu_id::view_url_hotlinking, kind::toggle_xor, bc::GetUrlHotlinking, bc::SetUrlHotlinking, 0},
    {menu_id::pref_compact_mode, kind::toggle_zero, bc::GetCompactMode, bc::SetCompactMode, 0},
    {menu_id::view_audio_enable, kind::toggle_xor, bc::GetSystemAudio, bc::SetSystemAudio, 0},
    // The window's own commands: they also show, hide or dock the map's window.
    {menu_id::view_automap_display, kind::window, bc::GetAutomapEnable, nullptr, 0},
    {menu_id::view_automap_docked, kind::window, bc::GetAutomapDocked, nullptr, 0},
    {menu_id::theme_background_red, kind::value, nullptr, bc::SetBackgroundColor, 2},
    {menu_id::theme_background_brown, kind::value, nullptr, bc::SetBackgroundColor, 40},
    {menu_id::theme_background_yellow, kind::value, nullptr, bc::SetBackgroundColor, 0},
    {menu_id::theme_background_ygreen, kind::value, nullptr, bc::SetBackgroundColor, 50},
    {menu_id::theme_background_green, kind::value, nullptr, bc::SetBackgroundColor, 60},
    {menu_id::theme_background_cyan, kind::value, nullptr, bc::SetBackgroundColor, 70},
    {menu_id::theme_background_blue, kind::value, nullptr, bc::SetBackgroundColor, 1},
    {menu_id::theme_background_purple, kind::value, nullptr, bc::SetBackgroundColor, 80},
    {menu_id::theme_background_grey, kind::value, nullptr, bc::SetBackgroundColor, 90},
    {menu_id::theme_buttons_red, kind::value, nullptr, bc::SetButtonTheme, 2},
    {menu_id::theme_buttons_brown, kind::value, nullptr, bc::SetButtonTheme, 40},
    {menu_id::theme_buttons_yellow, kind::value, nullptr, bc::SetButtonTheme, 0},
    {menu_id::theme_buttons_ygreen, kind::value, nullptr, bc::SetButtonTheme, 50},
    {menu_id::theme_buttons_green, kind::value, nullptr, bc::SetButtonTheme, 60},
    {menu_id::theme_buttons_cyan, kind::value, nullptr, bc::SetButtonTheme, 70},
    {menu_id::theme_buttons_blue, kind::value, nullptr, bc::SetButtonTheme, 1},
    {menu_id::theme_buttons_purple, kind::value, nullptr, bc::SetButtonTheme, 80},
    {menu_id::theme_buttons_grey, kind::value, nullptr, bc::SetButtonTheme, 90},
    {menu_id::theme_bg_none, kind::value, nullptr, bc::SetBackgroundStyle, 0},
    {menu_id::theme_bg_solid, kind::value, nullptr, bc::SetBackgroundStyle, 1},
    {menu_id::theme_bg_maze1, kind::value, nullptr, bc::SetBackgroundStyle, 2},
    {menu_id::theme_bg_maze2, kind::value, nullptr, bc::SetBackgroundStyle, 3},
    {menu_id::theme_bg_maze3, kind::value, nullptr, bc::SetBackgroundStyle, 5},
    {menu_id::theme_bg_bubbles, kind::value, nullptr, bc::SetBackgroundStyle, 4},
};

}  // namespace

// The span's length comes from the array itself, so adding or removing a row needs no count kept
// anywhere else, and callers see the rows in the order written here.
std::span<const settings_menu_row> settings_menu_rows() { return rows; }
