/*
 * Declares the concrete settings seam handed to the main window. Each override of
 * vask_mw_settings_seam is a single call into the settings registry or a global, and the class
 * keeps no state between calls.
 */
#pragma once

#include "client/main_window_seams.h"

// The main window's settings seam over the settings registry: the current
// character's settings and the system-wide ones.
class vask_mw_config_settings : public vask_mw_settings_seam {
public:
    int local_echo() override;
    int command_separator() override;
    int channel_window() override;
    int channel_dupe() override;
    int color_flash() override;
    int system_audio() override;
    int direction_button() override;
    int hint_button() override;
    int fkey_button() override;
    int status_bar() override;
    int sky_bar() override;
    int exp_display() override;
    int hpbar_enable() override;
    int enemy_hpbar_enable() override;
    int popup_display() override;
    int group_status() override;
    int layout() override;
    int automap_enable() override;
    int automap_docked() override;
    int font_colors() override;
    int button_theme() override;
    int background_color() override;
    int background_style() override;
    int voting_reminder_enable() override;

    // The getters above only read; these select, apply, identify or save. Each is passed straight
    // on, so any order the registry needs between select_config and apply_config is left to the
    // caller.
    void select_config(const char* name) override;
    int apply_config() override;
    void set_uuid(const char* id) override;
    void save_pending_uuid(int64_t now_us) override;
    // The caller receives a pointer to the stored id and does not own it.
    const char* client_id() override;
    void save_system_config() override;
    void save_during_play() override;
    void save_owed() override;
    std::vector<std::string> unsaved_files() override;
};
