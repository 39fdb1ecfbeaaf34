/*
 * Holds the one main window that panels call for commands, focus and scroll state.
 */
#include "panels/panels_host.h"

namespace {
panels_main_window* current_host = nullptr;
}

void set_panels_main_window(panels_main_window* host) { current_host = host; }

panels_main_window* get_panels_main_window() { return current_host; }

int give_focus_to_input_line(wxWindow* panel) { return current_host ? current_host->transfer_focus_main(panel) : 0; }
