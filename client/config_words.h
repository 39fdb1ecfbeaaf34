#pragma once

#include "client/main_window_seams.h"

// What the server's configuration words switch and flash: the settings
// setters the menus use (they keep check marks, layout and the settings
// report in step) and the panels' new-player flashing.
class vask_config_words_target {
public:
    virtual ~vask_config_words_target() = default;

    virtual int automap_enable() = 0;
    virtual void set_automap_display_enable(int on) = 0;
    virtual void set_hint_button(int on) = 0;
    virtual void set_fkey_button(int on) = 0;
    virtual void set_hpbar_enable(int on) = 0;
    virtual void set_popup_display(int on) = 0;
    virtual void set_direction_button(int on) = 0;
    virtual void set_exp_display(int on) = 0;

    virtual void flash_automap() = 0;
    virtual void flash_hint_buttons() = 0;
    virtual void flash_status_display() = 0;
    virtual void flash_popup_buttons() = 0;
    virtual void flash_main_view() = 0;
    virtual void flash_input_window() = 0;
};

// The interface elements that configuration words name.
enum class config_element {
    automap,
    hint_buttons,
    fkey_buttons,
    status_bar,
    popup_buttons,
    main_window,
    input_window,
    direction_buttons,
    exp_bar,
};

// The "config" tag: a word naming an interface element and an argument
// "enable", "disable" or "flash". Words and arguments that match nothing
// are logged and ignored.
class vask_config_words final : public vask_mw_config_words_seam {
public:
    explicit vask_config_words(vask_config_words_target& target) : target(target) {}
    vask_config_words(const vask_config_words&) = delete;
    vask_config_words& operator=(const vask_config_words&) = delete;

    void config_cmd_process(const char* data) override;

    // What the word naming element does with argument (its first word on);
    // a null argument does nothing.
    void apply(config_element element, const char* argument);

private:
    vask_config_words_target& target;
};
