/*
 * Connects the main window and the automap panel in both directions. The automap tag calls go to
 * the panel or to its renderer, and the panel's requests for login state, walk commands, focus and
 * enable are forwarded to the main window or to its core.
 */
#include "client/automap_link.h"

#include "automap/automap_display.h"
#include "client/main_window.h"

void vask_mw_automap_link::display_socket_data(const char* data, int length) {
    display.renderer->display_socket_data(data, length);
}

void vask_mw_automap_link::walk_fail(const char* data, int length) { display.renderer->walk_fail(data, length); }

void vask_mw_automap_link::set_exit_mask(int exits) { display.renderer->set_exit_mask(exits); }

void vask_mw_automap_link::set_area_name(const char* name) { display.set_area_name(name); }

void vask_mw_automap_link::set_combat_mode(const char* data) { display.set_combat_mode(data); }

void vask_mw_automap_link::clear_combat_mode(const char* data) { display.clear_combat_mode(data); }

void vask_mw_automap_link::full_clear() { display.full_clear(); }

// The panel reads the core's login state directly, with no copy held here.
int vask_mw_automap_link::login_state() { return mw.core->login_state; }

// Walk words are commands of the player, but not typed into the input line.
void vask_mw_automap_link::handle_async_control_command(const char* line, int echo) {
    mw.core->handle_async_control_command(line, echo);
}

// The leading :: calls the free function of the same name, not this member, so the call does not
// recurse.
int vask_mw_automap_link::transfer_focus_main(wxWindow* from) { return ::transfer_focus_main(from); }

void vask_mw_automap_link::set_automap_display_enable(int on) { mw.set_automap_display_enable(on); }
