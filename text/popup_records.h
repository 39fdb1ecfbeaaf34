#pragma once

#include <string>
#include <vector>

#include "config/character_config.h"
#include "config/menu_ids.h"

// The server's popup windows without the toolkit: the "window_create" tag
// data, the records of the popups that exist (strip and menu-only, newest
// first) and the entries of the Popups menu.

class vask_popup_button;

// One "window_create": five lines (name, title, columns and rows, refresh
// command, option words).
struct popup_definition {
    // A name is its button's label and goes back whole in the "zqlwindow"
    // lines: it is kept to what the label holds. Its placement is kept under
    // the first 99 bytes, as the settings record holds them.
    static constexpr int name_max = 400;
    static constexpr int refresh_max = 400;
    // Text sizes beyond these fit no screen.
    static constexpr int max_cols = 300;
    static constexpr int max_rows = 200;

    std::string name;
    std::string title;
    int cols = 1;
    int rows = 1;
    std::string refresh_command;
    int noscroll = 0;
    int nowrap = 0;
    int menuonly = 0;
};

// 1 when text describes a popup; otherwise logs why and returns 0. Carriage
// returns are dropped from every line; a name that is empty, longer than 400
// bytes or holds a control byte (below 32, or 127) is refused; columns and
// rows are clamped to 1 .. max.
int parse_window_create(const char* text, popup_definition& out);

struct popup_record {
    std::string name;
    int menu_only = 0;
    vask_popup_button* button = nullptr;
};

// The placement a new popup opens at: the one the character's settings keep
// under (the first 99 bytes of) its name, with the definition's columns and
// rows.
popup_data opening_placement(const popup_definition& d);

class popup_records {
public:
    // A server cannot make more popups than this in one connection.
    static constexpr int max_popups = 64;

    // The record of that exact name, strip first, then menu-only.
    popup_record* find(const char* name);
    // The same among the popups whose window is still there (has_window(r)
    // says): a popup whose window the window system destroyed keeps its
    // record, and a later popup of the same name is the one to find.
    template <typename HasWindow>
    popup_record* find_with_window(const char* name, HasWindow has_window) {
        if (!name) return nullptr;
        for (auto* list : {&button_list, &menu_only_list})
            for (popup_record& r : *list)
                if (has_window(r) && r.name == name) return &r;
        return nullptr;
    }
    // Whether a new popup of that name can be made; when it cannot, the
    // debug log (level 2) says so.
    bool room_for(const char* name) const;
    popup_record* find_button(const vask_popup_button* button);
    int count() const { return static_cast<int>(button_list.size() + menu_only_list.size()); }
    int full() const { return count() >= max_popups; }
    // Adds a popup at the head of its list.
    void add(const std::string& name, int menu_only, vask_popup_button* button);
    // The n-th popup (1 ..) of Control and a digit: strip popups newest
    // first, then menu-only popups newest first; null past the end.
    popup_record* nth(int n);
    void clear();

    // Newest first.
    std::vector<popup_record> button_list;
    std::vector<popup_record> menu_only_list;
};

// The popup entries of the Popups menu: ids 94 to 109 in the order the
// popups were created since the last clear.
class popups_menu_model {
public:
    static constexpr int first_entry_id = menu_id::popup_menu_1;
    static constexpr int capacity = menu_id::popup_menu_16 - menu_id::popup_menu_1 + 1;
    static constexpr int not_connected_id = menu_id::popup_menu_not_connected;
    static constexpr int reset_id = menu_id::popup_menu_reset;

    // The id of the new entry, or 0 when the menu is full.
    int add(vask_popup_button* button);
    // The popup of an entry id; null when there is none.
    vask_popup_button* button_for_id(int id) const;
    // The entry id of a popup; 0 when it has none.
    int id_for_button(const vask_popup_button* button) const;
    void clear() { popup_menu_count = 0; }

    // A popup name as a menu label: '&' would otherwise mark a mnemonic.
    static std::string menu_label(const std::string& name);

    int popup_menu_count = 0;
    vask_popup_button* entries[capacity] = {};
};
