#include "client/config_words.h"

#include "foundation/debug_log.h"
#include "foundation/words.h"

namespace {

enum config_argument { argument_none, argument_enable, argument_disable, argument_flash, argument_unknown };

config_argument read_argument(const char* argument) {
    if (!argument) return argument_none;
    if (wordcmp(argument, "enable")) return argument_enable;
    if (wordcmp(argument, "disable")) return argument_disable;
    if (wordcmp(argument, "flash")) return argument_flash;
    return argument_unknown;
}

void bad_command(const char* operation, const char* argument) {
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("Error in vask_mw::%s(), bad command '%s'.\n", operation, argument);
}

// The elements whose switch is one setter and whose flash, where taken,
// switches them on first.
void switch_element(const char* operation, const char* argument, void (vask_config_words_target::*set)(int),
                    void (vask_config_words_target::*flash)(), vask_config_words_target& target) {
    switch (read_argument(argument)) {
    case argument_none:
        return;
    case argument_enable:
        (target.*set)(1);
        return;
    case argument_disable:
        (target.*set)(0);
        return;
    case argument_flash:
        if (flash) {
            (target.*set)(1);
            (target.*flash)();
            return;
        }
        break;
    case argument_unknown:
        break;
    }
    bad_command(operation, argument);
}

// The elements that only flash.
void flash_element(const char* operation, const char* argument, void (vask_config_words_target::*flash)(),
                   vask_config_words_target& target) {
    config_argument a = read_argument(argument);
    if (a == argument_none) return;
    if (a == argument_flash)
        (target.*flash)();
    else
        bad_command(operation, argument);
}

struct config_word {
    const char* word;
    void (vask_config_words::*operation)(const char* argument);
};

const config_word config_word_table[] = {
    {"automap", &vask_config_words::parse_cmd_automap},
    {"hint_buttons", &vask_config_words::parse_cmd_hint_buttons},
    {"fkey_buttons", &vask_config_words::parse_cmd_fkey_buttons},
    {"status_bar", &vask_config_words::parse_cmd_status_bar},
    {"popup_buttons", &vask_config_words::parse_cmd_popup_display},
    {"main_window", &vask_config_words::parse_cmd_main_display},
    {"input_window", &vask_config_words::parse_cmd_input_window},
    {"direction_buttons", &vask_config_words::parse_cmd_direction_buttons},
    {"exp_bar", &vask_config_words::parse_cmd_exp_bar},
};

}  // namespace

void vask_config_words::config_cmd_process(const char* data) {
    if (!data || !*data) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Warning in vask_mw::config_cmd_process() - got null string?\n");
        return;
    }
    for (const config_word& entry : config_word_table) {
        if (wordcmp(data, entry.word)) {
            (this->*entry.operation)(next_arg(data));
            return;
        }
    }
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("Warning in vask_mw::config_cmd_process() - got unknown command '%s'.\n", data);
}

void vask_config_words::parse_cmd_automap(const char* argument) {
    switch (read_argument(argument)) {
    case argument_none:
        return;
    case argument_enable:
        if (!target.automap_enable()) target.set_automap_display_enable(1);
        return;
    case argument_disable:
        if (target.automap_enable()) target.set_automap_display_enable(0);
        return;
    case argument_flash:
        if (!target.automap_enable()) target.set_automap_display_enable(1);
        target.flash_automap();
        return;
    case argument_unknown:
        bad_command("parse_cmd_automap", argument);
        return;
    }
}

void vask_config_words::parse_cmd_hint_buttons(const char* argument) {
    switch_element("parse_cmd_hint_buttons", argument, &vask_config_words_target::set_hint_button,
                   &vask_config_words_target::flash_hint_buttons, target);
}

void vask_config_words::parse_cmd_fkey_buttons(const char* argument) {
    switch_element("parse_cmd_fkey_buttons", argument, &vask_config_words_target::set_fkey_button, nullptr, target);
}

void vask_config_words::parse_cmd_status_bar(const char* argument) {
    switch_element("parse_cmd_status_bar", argument, &vask_config_words_target::set_hpbar_enable,
                   &vask_config_words_target::flash_status_display, target);
}

void vask_config_words::parse_cmd_popup_display(const char* argument) {
    switch_element("parse_cmd_popup_display", argument, &vask_config_words_target::set_popup_display,
                   &vask_config_words_target::flash_popup_buttons, target);
}

void vask_config_words::parse_cmd_main_display(const char* argument) {
    flash_element("parse_cmd_main_display", argument, &vask_config_words_target::flash_main_view, target);
}

void vask_config_words::parse_cmd_input_window(const char* argument) {
    flash_element("parse_cmd_input_window", argument, &vask_config_words_target::flash_input_window, target);
}

void vask_config_words::parse_cmd_direction_buttons(const char* argument) {
    switch_element("parse_cmd_direction_buttons", argument, &vask_config_words_target::set_direction_button, nullptr,
                   target);
}

void vask_config_words::parse_cmd_exp_bar(const char* argument) {
    switch_element("parse_cmd_exp_bar", argument, &vask_config_words_target::set_exp_display, nullptr, target);
}
