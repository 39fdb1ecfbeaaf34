/*
 * Parses "window_create" text into a popup_definition and keeps the toolkit-free bookkeeping: two
 * newest-first record lists and the Popups menu's id table. parse_window_create needs four
 * newline-ended lines plus an optional fifth line of option words. It refuses bad names but clamps
 * sizes and cuts the refresh command. popup_records finds records by name or button and numbers
 * them strip first for nth. popups_menu_model hands out consecutive ids from first_entry_id up to
 * capacity.
 */
#include "text/popup_records.h"

#include <cstring>

#include "config/brindle_config.h"
#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "foundation/words.h"

namespace {

// Writes only at debug level 2 or above.
void log_create_error(const char* what) {
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("Error in vask_popup_manager::create_window(), %s\n", what);
}

// Reads one line into out (cut as a Buffer cuts, carriage returns dropped);
// returns the start of the next line, or null when no newline ended it.
const char* read_line(const char* p, std::string& out) {
    Buffer line;
    while (*p && *p != '\n') {
        if (*p != '\r') line.append_char(*p);
        p++;
    }
    out.assign(line.text());
    return *p == '\n' ? p + 1 : nullptr;
}

int clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

}  // namespace

int parse_window_create(const char* text, popup_definition& out) {
    // missing[i] names the first required line that is absent; for example, text with only two
    // newline-ended lines logs "no size.".
    static const char* const missing[] = {"no name.", "no title.", "no size.", "no command."};
    std::string lines[4];
    const char* p = text ? text : "";
    for (int i = 0; i < 4; i++) {
        // Null or empty text fails at the name line without being read.
        p = (text && *text) ? read_line(p, lines[i]) : nullptr;
        if (!p) {
            log_create_error(missing[i]);
            return 0;
        }
    }
    std::string options;
    // The option line needs no newline, so its return value is not checked.
    read_line(p, options);

    const std::string& name = lines[0];
    bool plain = !name.empty() && name.size() <= static_cast<size_t>(popup_definition::name_max);
    // The name is shown on a button and a menu entry and sent back in
    // "zqlwindow" lines: a control byte has no place there. 8-bit bytes are
    // the server's to use; the settings file keeps them as they are.
    for (unsigned char c : name)
        if (c < 32 || c == 127) plain = false;
    if (!plain) {
        log_create_error("bad name.");
        return 0;
    }
    // out is reset only after the name passes, so a refused definition leaves out untouched.
    out = popup_definition{};
    out.name = name;
    // The title goes to the window system as 7-bit text.
    for (unsigned char c : lines[1]) out.title += (c < 32 || c >= 127) ? '.' : static_cast<char>(c);
    const char* size = lines[2].c_str();
    // Each size word is clamped after reading, so 500 columns becomes 300 and 0 rows becomes 1.
    out.cols = clamp(clamped_atoi(size), 1, popup_definition::max_cols);
    out.rows = clamp(clamped_atoi(next_arg(size)), 1, popup_definition::max_rows);
    // The cut matches the window's refresh_command_max buffer.
    out.refresh_command = lines[3].substr(0, popup_definition::refresh_max);
    // Unknown words are ignored, and repeating a word changes nothing.
    for (const char* word = options.c_str(); word && *word; word = next_arg(word)) {
        word = skip_blanks(word);
        if (!*word) break;
        if (wordcmp(word, "noscroll"))
            out.noscroll = 1;
        else if (wordcmp(word, "nowrap"))
            out.nowrap = 1;
        else if (wordcmp(word, "menuonly"))
            out.menuonly = 1;
    }
    return 1;
}

// A null name finds nothing; the first exact match wins, strip list first.
popup_record* popup_records::find(const char* name) {
    if (!name) return nullptr;
    for (auto* list : {&button_list, &menu_only_list})
        for (popup_record& r : *list)
            if (r.name == name) return &r;
    return nullptr;
}

// The name is used only in the log message.
bool popup_records::room_for(const char* name) const {
    if (!full()) return true;
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function(
            "Error in vask_popup_manager::create_window(), too many popup windows, '%s' not created.\n",
            name ? name : "");
    return false;
}

popup_data opening_placement(const popup_definition& d) {
    popup_data placement = BrindleConfig::GetPopupData(d.name.c_str());
    placement.cols = d.cols;
    placement.rows = d.rows;
    return placement;
}

popup_record* popup_records::find_button(const vask_popup_button* button) {
    for (auto* list : {&button_list, &menu_only_list})
        for (popup_record& r : *list)
            if (r.button == button) return &r;
    return nullptr;
}

void popup_records::add(const std::string& name, int menu_only, vask_popup_button* button) {
    popup_record r{name, menu_only, button};
    auto& list = menu_only ? menu_only_list : button_list;
    // Inserting at the front keeps each list newest first, which nth's numbering and same-name
    // lookups rely on.
    list.insert(list.begin(), r);
}

// For example, with 3 strip and 2 menu-only popups, n = 4 is the newest menu-only popup and n = 6
// is null.
popup_record* popup_records::nth(int n) {
    if (n < 1) return nullptr;
    size_t i = static_cast<size_t>(n - 1);
    if (i < button_list.size()) return &button_list[i];
    i -= button_list.size();
    if (i < menu_only_list.size()) return &menu_only_list[i];
    return nullptr;
}

void popup_records::clear() {
    button_list.clear();
    menu_only_list.clear();
}

int popups_menu_model::add(vask_popup_button* button) {
    // The model is full once popup_menu_count reaches capacity; a new entry takes index count and
    // id first_entry_id + count.
    if (popup_menu_count > capacity - 1) return 0;
    entries[popup_menu_count] = button;
    return first_entry_id + popup_menu_count++;
}

vask_popup_button* popups_menu_model::button_for_id(int id) const {
    int k = id - first_entry_id;
    if (k < 0 || k >= popup_menu_count) return nullptr;
    return entries[k];
}

int popups_menu_model::id_for_button(const vask_popup_button* button) const {
    for (int k = 0; k < popup_menu_count; k++)
        if (entries[k] == button) return first_entry_id + k;
    return 0;
}

// For example, "R&D" becomes "R&&D".
std::string popups_menu_model::menu_label(const std::string& name) {
    std::string label;
    for (char c : name) {
        if (c == '&') label += '&';
        label += c;
    }
    return label;
}
