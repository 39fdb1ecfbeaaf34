#pragma once

class wxMenuBar;
class wxMenu;

// The main window's menu bar: seven menus whose items carry the command
// identifiers of menu_id (config/menu_ids.h), which the main window's event
// table binds to its handlers.
namespace vask_menu_bar {

// Builds the bar with every menu and its initial radio selections. The
// Popups menu holds the disabled "Not Connected" entry; its entries come and
// go with the server's popup windows.
wxMenuBar* build();

// The check marks of the settings switches (settings_menu_rows,
// config/settings_menu_items.h), set once the bar is attached.
void set_initial_check_marks(wxMenuBar* bar);

// Every item that carries id (an item may stand in more than one menu) gets
// the check mark; items without a check mark are left alone.
void check(wxMenuBar* bar, int id, bool on);
// Selects id in its radio group.
void select(wxMenuBar* bar, int id);
void enable(wxMenuBar* bar, int id, bool on);

// The Button Colors and Background Colors groups follow the theme settings:
// the item of the stored code is ticked and no other, none for a code that
// has no item.
void sync_theme_marks(wxMenuBar* bar);

// The item ticked for a theme code, 0 for none.
int theme_item(int code, bool background);
// 1 for the items of the two colour groups.
bool theme_item_group(int id);

}  // namespace vask_menu_bar
