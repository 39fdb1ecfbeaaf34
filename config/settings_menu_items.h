#pragma once

#include <span>

#include "config/menu_ids.h"

// The menu items (menu_id, config/menu_ids.h) that the settings tick or
// select, by the stored value; 0 when the value has no item.
int settings_theme_menu_item(int code, bool background);
int settings_layout_menu_item(int layout);
int settings_group_menu_item(int group_status);
int settings_background_style_menu_item(int style);

// How a settings item's command calls its setter.
enum class settings_item_kind {
    // Passes the current value XOR 1.
    toggle_xor,
    // Passes 1 when the current value is 0, else 0.
    toggle_zero,
    // Passes the row's fixed value.
    value,
    // Has no setter call: the window's own command switches the setting,
    // which does more than store it.
    window,
};

// A menu item that stands for one setting. A row with a getter is a check
// item whose mark shows the getter's value; its command flips it.
struct settings_menu_row {
    menu_id::item id;
    settings_item_kind kind;
    int (*get)();
    void (*set)(int);
    int value;
};

// Every such item: the check marks are set from it once the menu bar is
// attached, and the commands of its settings items call its setters.
std::span<const settings_menu_row> settings_menu_rows();
