#pragma once

#include "text/popup_records.h"

class wxMenu;
class vask_popup_button;

// The main window's Popups menu, kept on the wxMenu that the menu bar holds
// under the label "&Popups". Entries are found by their ids.

// A new menu's contents: the single disabled entry "Not Connected".
void vask_popups_menu_fill_disconnected(wxMenu* menu);
// A popup's check entry at the top of the menu (the first one also brings
// the separator and "&Reset Window Positions"); 0 when the menu is full.
int vask_popups_menu_add(wxMenu* menu, popups_menu_model& model, vask_popup_button* button, const char* name);
void vask_popups_menu_check(wxMenu* menu, const popups_menu_model& model, const vask_popup_button* button, int on);
// Back to "Not Connected"; the menu object stays the same.
void vask_popups_menu_clear(wxMenu* menu, popups_menu_model& model);
