/*
 * Declares the main window's configuration-word target: reads and setters for server-driven
 * options, plus a flash call for each panel, all acting through a window reference.
 */
#pragma once

#include "client/config_words.h"

class vask_mw;

// The main window's side of the configuration words.
class vask_mw_config_words_target final : public vask_config_words_target {
public:
    explicit vask_mw_config_words_target(vask_mw& mw) : mw(mw) {}

    int automap_enable() override;
    void set_automap_display_enable(int on) override;
    void set_hint_button(int on) override;
    void set_fkey_button(int on) override;
    void set_hpbar_enable(int on) override;
    void set_popup_display(int on) override;
    void set_direction_button(int on) override;
    void set_exp_display(int on) override;

    void flash_automap() override;
    void flash_hint_buttons() override;
    void flash_status_display() override;
    void flash_popup_buttons() override;
    void flash_main_view() override;
    void flash_input_window() override;

private:
    // A reference, so this target must not outlive the window.
    vask_mw& mw;
};
