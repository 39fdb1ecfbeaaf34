#pragma once

// The menu items (menu_id, config/menu_ids.h) that the settings tick or
// select, by the stored value; 0 when the value has no item.
int settings_theme_menu_item(int code, bool background);
int settings_layout_menu_item(int layout);
int settings_group_menu_item(int group_status);
int settings_background_style_menu_item(int style);
