/*
 * Forwards each call of the main window's settings seam to the settings registry. The
 * per-character getters pass to BrindleConfig getters of matching meaning, select and apply pass
 * to SelectConfig and ApplyCurrentConfig, and the uuid and save operations pass to free functions.
 * The class holds no state of its own, so each call reads or writes the registry or a global at
 * the moment it is made. The voting reminder flag and the client id are read straight from globals
 * rather than through BrindleConfig.
 */
#include "client/config_settings_link.h"

#include "config/brindle_config.h"
#include "foundation/settings_files.h"

int vask_mw_config_settings::local_echo() { return BrindleConfig::GetLocalEcho(); }
int vask_mw_config_settings::command_separator() { return BrindleConfig::GetCommandSeparator(); }
int vask_mw_config_settings::channel_window() { return BrindleConfig::GetChannelWindow(); }
int vask_mw_config_settings::channel_dupe() { return BrindleConfig::GetChannelDupe(); }
int vask_mw_config_settings::color_flash() { return BrindleConfig::GetColorFlash(); }
int vask_mw_config_settings::system_audio() { return BrindleConfig::GetSystemAudio(); }
int vask_mw_config_settings::direction_button() { return BrindleConfig::GetDirectionButton(); }
int vask_mw_config_settings::hint_button() { return BrindleConfig::GetHintButton(); }
int vask_mw_config_settings::fkey_button() { return BrindleConfig::GetFkeyButton(); }
int vask_mw_config_settings::status_bar() { return BrindleConfig::GetStatusBar(); }
int vask_mw_config_settings::sky_bar() { return BrindleConfig::GetSkyBar(); }
int vask_mw_config_settings::exp_display() { return BrindleConfig::GetExpDisplay(); }
int vask_mw_config_settings::hpbar_enable() { return BrindleConfig::GetHpbarEnable(); }
int vask_mw_config_settings::enemy_hpbar_enable() { return BrindleConfig::GetEnemyHpbarEnable(); }
int vask_mw_config_settings::popup_display() { return BrindleConfig::GetPopupDisplay(); }
int vask_mw_config_settings::group_status() { return BrindleConfig::GetGroupStatus(); }
int vask_mw_config_settings::layout() { return BrindleConfig::GetLayout(); }
int vask_mw_config_settings::automap_enable() { return BrindleConfig::GetAutomapEnable(); }
int vask_mw_config_settings::automap_docked() { return BrindleConfig::GetAutomapDocked(); }
int vask_mw_config_settings::font_colors() { return BrindleConfig::GetFontColors(); }
int vask_mw_config_settings::button_theme() { return BrindleConfig::GetButtonTheme(); }
int vask_mw_config_settings::background_color() { return BrindleConfig::GetBackgroundColor(); }
int vask_mw_config_settings::background_style() { return BrindleConfig::GetBackgroundStyle(); }
// Unlike every getter above it, this one reads a global variable, not a BrindleConfig getter.
int vask_mw_config_settings::voting_reminder_enable() { return global_voting_reminder_enable; }

void vask_mw_config_settings::select_config(const char* name) { BrindleConfig::SelectConfig(name); }
int vask_mw_config_settings::apply_config() { return BrindleConfig::ApplyCurrentConfig(); }
// The :: qualifier reaches the free function of the same name; unqualified, the name would find
// this member first and the call would recurse into itself.
void vask_mw_config_settings::set_uuid(const char* id) { ::set_uuid(id); }
void vask_mw_config_settings::save_pending_uuid(int64_t now_us) { ::save_pending_uuid(now_us); }
// Hands back global_uuid as it is; nothing here copies the text.
const char* vask_mw_config_settings::client_id() { return global_uuid; }
void vask_mw_config_settings::save_system_config() { ::save_system_config(); }

// save_during_play and save_owed forward to free functions with different names, so they need no
// :: qualifier.
void vask_mw_config_settings::save_during_play() { save_system_config_during_play(); }

void vask_mw_config_settings::save_owed() { save_owed_system_config(); }

// The list is built by unsaved_settings_files and returned to the caller by value.
std::vector<std::string> vask_mw_config_settings::unsaved_files() { return unsaved_settings_files(); }
