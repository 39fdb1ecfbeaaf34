// The server's configuration words on the main window: the words switch
// through the settings setters the menus use and flash the panels.
#include "client/main_window_config_words.h"

#include "automap/automap_display.h"
#include "client/main_window.h"
#include "client/panels_link.h"
#include "config/brindle_config.h"
#include "panels/command_buttons.h"
#include "panels/status_display.h"
#include "text/input_window.h"
#include "text/main_text_view.h"
#include "text/popup_manager.h"

using target = vask_mw_config_words_target;

// automap_enable reads the stored setting. set_automap_display_enable goes through the window; the
// other setters write BrindleConfig directly.
int target::automap_enable() { return BrindleConfig::GetAutomapEnable(); }
void target::set_automap_display_enable(int on) { mw.set_automap_display_enable(on); }
void target::set_hint_button(int on) { BrindleConfig::SetHintButton(on); }
void target::set_fkey_button(int on) { BrindleConfig::SetFkeyButton(on); }
void target::set_hpbar_enable(int on) { BrindleConfig::SetHpbarEnable(on); }
void target::set_popup_display(int on) { BrindleConfig::SetPopupDisplay(on); }
void target::set_direction_button(int on) { BrindleConfig::SetDirectionButton(on); }
void target::set_exp_display(int on) { BrindleConfig::SetExpDisplay(on); }

// Each flash starts a panel's newbie demo flashing. Hint buttons and status display are reached
// through mw.panels, the others through the window's own pointers, so each panel must exist when
// its word arrives.
void target::flash_automap() { mw.automap_display->start_newbie_demo_mode_flashing(); }
void target::flash_hint_buttons() { mw.panels->hint_buttons->start_newbie_demo_mode_flashing(); }
void target::flash_status_display() { mw.panels->status_display->start_newbie_demo_mode_flashing(); }
void target::flash_popup_buttons() { mw.popup_manager->start_newbie_demo_mode_flashing(); }
void target::flash_main_view() { mw.main_view->start_newbie_demo_mode_flashing(); }
void target::flash_input_window() { mw.input_window->start_newbie_demo_mode_flashing(); }

// The target is made first because the words object is built holding a reference to it.
void vask_mw::make_config_words() {
    config_words_target = std::make_unique<vask_mw_config_words_target>(*this);
    config_words = std::make_unique<vask_config_words>(*config_words_target);
}

// The whole data line goes to the words object. Calling this before make_config_words dereferences
// a null config_words.
void vask_mw::config_cmd_process(const char* data) { config_words->config_cmd_process(data); }
// One operation a configuration word, each the element's row of the words' table.
void vask_mw::parse_cmd_automap(const char* argument) { config_words->apply(config_element::automap, argument); }
void vask_mw::parse_cmd_hint_buttons(const char* argument) {
    config_words->apply(config_element::hint_buttons, argument);
}
void vask_mw::parse_cmd_fkey_buttons(const char* argument) {
    config_words->apply(config_element::fkey_buttons, argument);
}
void vask_mw::parse_cmd_status_bar(const char* argument) { config_words->apply(config_element::status_bar, argument); }
void vask_mw::parse_cmd_popup_display(const char* argument) {
    config_words->apply(config_element::popup_buttons, argument);
}
// The main_display word acts on the main_window element, just as popup_display acts on
// popup_buttons.
void vask_mw::parse_cmd_main_display(const char* argument) {
    config_words->apply(config_element::main_window, argument);
}
void vask_mw::parse_cmd_input_window(const char* argument) {
    config_words->apply(config_element::input_window, argument);
}
void vask_mw::parse_cmd_direction_buttons(const char* argument) {
    config_words->apply(config_element::direction_buttons, argument);
}
void vask_mw::parse_cmd_exp_bar(const char* argument) { config_words->apply(config_element::exp_bar, argument); }
