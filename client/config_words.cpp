/*
 * Turns the server's "config" words into calls on a vask_config_words_target through a table.
 * config_cmd_process finds the row whose word wordcmp matches, and apply reads the following word
 * as enable, disable or flash. It then calls that row's setter or flash. A row without the needed
 * setter or flash turns that argument into a bad command, which is logged under the row's
 * operation name. Rows are indexed by config_element, so the table order must follow the enum.
 */
#include "client/config_words.h"

#include <iterator>

#include "foundation/debug_log.h"
#include "foundation/words.h"

namespace {

// argument_none means a null argument, that is, no word after the element; apply then does nothing
// and logs nothing.
enum config_argument { argument_none, argument_enable, argument_disable, argument_flash, argument_unknown };

config_argument read_argument(const char* argument) {
    if (!argument) return argument_none;
    if (wordcmp(argument, "enable")) return argument_enable;
    if (wordcmp(argument, "disable")) return argument_disable;
    if (wordcmp(argument, "flash")) return argument_flash;
    return argument_unknown;
}

// Logged only at debug level 2 or above; the player is shown nothing.
void bad_command(const char* operation, const char* argument) {
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("Error in vask_mw::%s(), bad command '%s'.\n", operation, argument);
}

using target_type = vask_config_words_target;

// One element: the word that names it, the operation that reports its bad
// arguments, the setter that switches it (none for the elements that only
// flash), the getter that tells whether it is on when a switch that changes
// nothing must not reach the setter, and the flash (none for the elements
// that cannot flash). A flash switches the element on first.
struct element_row {
    const char* word;
    const char* operation;
    void (target_type::*set)(int);
    int (target_type::*get)();
    void (target_type::*flash)();
};

// In the order of config_element.
const element_row element_rows[] = {
    {"automap", "parse_cmd_automap", &target_type::set_automap_display_enable, &target_type::automap_enable,
     &target_type::flash_automap},
    {"hint_buttons", "parse_cmd_hint_buttons", &target_type::set_hint_button, nullptr,
     &target_type::flash_hint_buttons},
    {"fkey_buttons", "parse_cmd_fkey_buttons", &target_type::set_fkey_button, nullptr, nullptr},
    {"status_bar", "parse_cmd_status_bar", &target_type::set_hpbar_enable, nullptr, &target_type::flash_status_display},
    {"popup_buttons", "parse_cmd_popup_display", &target_type::set_popup_display, nullptr,
     &target_type::flash_popup_buttons},
    {"main_window", "parse_cmd_main_display", nullptr, nullptr, &target_type::flash_main_view},
    {"input_window", "parse_cmd_input_window", nullptr, nullptr, &target_type::flash_input_window},
    {"direction_buttons", "parse_cmd_direction_buttons", &target_type::set_direction_button, nullptr, nullptr},
    {"exp_bar", "parse_cmd_exp_bar", &target_type::set_exp_display, nullptr, nullptr},
};
// Checks the row count against the last enumerator, so a missing or extra row fails to compile;
// rows in the wrong order would still pass.
static_assert(std::size(element_rows) == static_cast<size_t>(config_element::exp_bar) + 1);

// Only rows with a getter (automap alone) skip a setter call that changes nothing. For example,
// enable while automap_enable() returns 5 compares true with true and returns early. Every other
// row calls its setter each time.
void switch_element(const element_row& row, int on, target_type& target) {
    if (row.get && ((target.*row.get)() != 0) == (on != 0)) return;
    (target.*row.set)(on);
}

}  // namespace

void vask_config_words::config_cmd_process(const char* data) {
    if (!data || !*data) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Warning in vask_mw::config_cmd_process() - got null string?\n");
        return;
    }
    // Linear search in table order, and the first matching row wins.
    for (size_t i = 0; i < std::size(element_rows); i++) {
        if (wordcmp(data, element_rows[i].word)) {
            apply(static_cast<config_element>(i), next_arg(data));
            return;
        }
    }
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("Warning in vask_mw::config_cmd_process() - got unknown command '%s'.\n",
                                       data);
}

void vask_config_words::apply(config_element element, const char* argument) {
    const element_row& row = element_rows[static_cast<size_t>(element)];
    const config_argument given = read_argument(argument);
    switch (given) {
    case argument_none:
        return;
    case argument_enable:
    case argument_disable:
        // main_window and input_window have no setter, so enable and disable on them fall through
        // to bad_command.
        if (!row.set) break;
        switch_element(row, given == argument_enable ? 1 : 0, target);
        return;
    case argument_flash:
        // fkey_buttons, direction_buttons and exp_bar have no flash, so "flash" on them is logged
        // as bad.
        if (!row.flash) break;
        // The element is switched on before it flashes; rows without a setter flash in whatever
        // state they are in.
        if (row.set) switch_element(row, 1, target);
        (target.*row.flash)();
        return;
    case argument_unknown:
        break;
    }
    // argument here is either an unknown word or a known one that this row cannot take.
    bad_command(row.operation, argument);
}
