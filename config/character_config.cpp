/*
 * Holds one character's settings and moves them between memory and that character's XML file under
 * char_configs. The int_elements table drives copying, writing, reading and merging, so adding a
 * setting there reaches all four. load_config_xml and read_popup_list parse the file, and
 * sanity_check_system_config then clamps the result. xml_text serializes the record, and baseline_
 * compares that text with the file as last read or written to decide whether a save is due.
 * save_if_changed merges only what this run changed onto the file as it is now on disk
 * (merge_changes), then writes through write_text, which refuses bad names and unusable folders.
 */
#include "config/character_config.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "config/brindle_config.h"
#include "config/damaged_settings_file.h"
#include "config/settings_save.h"
#include "config/settings_on_disk.h"
#include "config/settings_seams.h"
#include "config/settings_xml.h"
#include "foundation/config_dir.h"
#include "foundation/debug_log.h"
#include "foundation/file_utils.h"
#include "foundation/own_files.h"
#include "foundation/settings_files.h"
#include "foundation/words.h"
#include "foundation/xml.h"

namespace {

// The font sizes of the global fonts as the application makes them, for
// records built before any font exists.
constexpr int startup_font_size = 10;
// Used only when get_settings_fonts returns null, as the text font size is for the same case.
constexpr int startup_button_font_size = 7;

// Capacity of the buffers that receive tag names and text values while reading the file.
constexpr int tag_size = 10000;

// Field and element name of every integer setting, in the order of the file.
struct int_element {
    // The file's element name; load_config_xml matches tags against it and save_config_xml writes
    // it.
    const char* element;
    // Pointer to member, so one loop can read, write, copy or compare any record's field through
    // this->*field.
    int character_config::* field;
};

// Entry 0 must stay font_size and entry 1 button_font_size: save_config_xml writes font_size on
// its own and loops from index 1, and merge_changes skips both because fonts are merged with their
// sizes.
constexpr int_element int_elements[] = {
    {"font_size", &character_config::font_size},
    {"button_font_size", &character_config::button_font_size},
    {"keypad_walking", &character_config::keypad_walking},
    {"url_hotlinking", &character_config::url_hotlinking},
    {"compact_mode", &character_config::compact_mode},
    {"local_echo", &character_config::local_echo},
    {"cmd_separator", &character_config::cmd_separator},
    {"cmd_pushthrough", &character_config::cmd_pushthrough},
    {"hint_button_enable", &character_config::hint_button_enable},
    {"direction_button_enable", &character_config::direction_button_enable},
    {"fkey_button_display", &character_config::fkey_button_display},
    {"button_tooltips", &character_config::button_tooltips},
    {"status_bar", &character_config::status_bar},
    {"sky_bar", &character_config::sky_bar},
    {"exp_display", &character_config::exp_display},
    {"hpbar_enable", &character_config::hpbar_enable},
    {"hp_display", &character_config::hp_display},
    {"enemy_hpbar_enable", &character_config::enemy_hpbar_enable},
    {"enemy_hp_display", &character_config::enemy_hp_display},
    {"group_status_display", &character_config::group_status_display},
    {"group_status_inverted_bars", &character_config::group_status_inverted_bars},
    {"popup_display", &character_config::popup_display},
    {"locking_scrollback_enable", &character_config::locking_scrollback_enable},
    {"mw_scrollbar_enable", &character_config::mw_scrollbar_enable},
    {"current_layout", &character_config::current_layout},
    {"current_theme", &character_config::current_theme},
    {"current_background_theme", &character_config::current_background_theme},
    {"font_colors_setting", &character_config::font_colors_setting},
    {"theme_bg_setting", &character_config::theme_bg_setting},
    {"automap_docked", &character_config::automap_docked},
    {"automap_display", &character_config::automap_display},
    {"automap_size", &character_config::automap_size},
    {"input_height", &character_config::input_height},
    {"channel_window_enable", &character_config::channel_window_enable},
    {"channel_window_height", &character_config::channel_window_height},
    {"channel_window_dupe", &character_config::channel_window_dupe},
    {"colorflash_enable", &character_config::colorflash_enable},
};

// The switches whose clamping keeps the lowest bit, in clamping order.
constexpr int character_config::* switch_fields[] = {
    &character_config::keypad_walking,
    &character_config::url_hotlinking,
    &character_config::compact_mode,
    &character_config::cmd_pushthrough,
    &character_config::local_echo,
    &character_config::cmd_separator,
    &character_config::button_tooltips,
    &character_config::direction_button_enable,
    &character_config::hint_button_enable,
    &character_config::fkey_button_display,
    &character_config::status_bar,
    &character_config::sky_bar,
    &character_config::exp_display,
    &character_config::hp_display,
    &character_config::hpbar_enable,
    &character_config::enemy_hp_display,
    &character_config::enemy_hpbar_enable,
    &character_config::popup_display,
    &character_config::mw_scrollbar_enable,
    &character_config::locking_scrollback_enable,
    &character_config::automap_display,
    &character_config::automap_docked,
    &character_config::channel_window_enable,
    &character_config::channel_window_dupe,
    &character_config::colorflash_enable,
};

// Frees the old string first, so a null text leaves the field null rather than keeping the old
// value.
void replace_string(char** field, const char* text) {
    sfree(field);
    if (text) *field = vask_string_dup(text);
}

// Letters, digits, underscore and hyphen only, so a name can never add a slash or a dot to the
// file's path.
bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// A null string compares equal to an empty one.
bool same_text(const char* a, const char* b) { return strcmp(a ? a : "", b ? b : "") == 0; }

// Linear search by exact name; the first match wins.
const popup_data* find_popup(const popup_data* list, const char* name) {
    for (const popup_data* p = list; p; p = p->next)
        if (strcmp(p->name, name) == 0) return p;
    return nullptr;
}

// Whether two placements are the same as far as the file holds them.
bool same_placement(const popup_data* a, const popup_data* b) {
    // Two missing placements count as the same; one missing and one present count as different.
    if (!a || !b) return a == b;
    return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height;
}

// Puts onto disk every setting and popup placement that ours changed from
// base; the rest stays as disk has it. A font and its size are one setting.
void merge_changes(const character_config& base, const character_config& ours, character_config& disk) {
    // The font and its size move as one pair: if either differs from base, disk takes both from
    // ours.
    if (!same_text(ours.font, base.font) || ours.font_size != base.font_size) {
        replace_string(&disk.font, ours.font);
        disk.font_size = ours.font_size;
    }
    if (!same_text(ours.button_font, base.button_font) || ours.button_font_size != base.button_font_size) {
        replace_string(&disk.button_font, ours.button_font);
        disk.button_font_size = ours.button_font_size;
    }
    // For example, base automap_size 11, ours 15, disk 13 gives 15; if ours were still 11, disk
    // keeps 13 from the other copy.
    for (const int_element& e : int_elements) {
        if (e.field == &character_config::font_size || e.field == &character_config::button_font_size) continue;
        if (ours.*e.field != base.*e.field) disk.*e.field = ours.*e.field;
    }

    // Ours in its order, each as ours where ours moved it and as disk has it
    // otherwise; then the ones only disk has, up to the bound of a list.
    std::vector<popup_data> popups;
    // A placement ours moved wins. One ours left alone takes disk's value. One ours left alone
    // that disk no longer has is dropped, since the other copy removed it.
    for (const popup_data* p = ours.popup_list; p; p = p->next) {
        const popup_data* on_disk = find_popup(disk.popup_list, p->name);
        if (!same_placement(p, find_popup(base.popup_list, p->name)))
            popups.push_back(*p);
        else if (on_disk)
            popups.push_back(*on_disk);
    }
    // Kept only when neither ours nor base knew the name, so the other copy added it. One in base
    // that ours dropped stays dropped.
    for (const popup_data* p = disk.popup_list; p; p = p->next)
        if (!find_popup(ours.popup_list, p->name) && !find_popup(base.popup_list, p->name)) popups.push_back(*p);
    // Applies the same 256 bound as the rest of the registry, cutting from the end, so disk-only
    // placements go first.
    if (popups.size() > static_cast<size_t>(BrindleConfig::popup_data_max)) popups.resize(BrindleConfig::popup_data_max);
    // disk's old list is freed before it is rebuilt from the vector.
    while (disk.popup_list) {
        popup_data* next = disk.popup_list->next;
        delete disk.popup_list;
        disk.popup_list = next;
    }
    // Walking the vector backwards while pushing at the head leaves the list in the vector's
    // order.
    for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
        popup_data* copy = new popup_data(*it);
        copy->next = disk.popup_list;
        disk.popup_list = copy;
    }
}

// Whether the folder at path is to go through set-up's check (which makes
// it, takes the write access of group and others away and writes a probe
// file into it) before a file is saved there: a folder of the player's own
// that only the player may write to needs none at every save.
bool folder_needs_set_up(const char* path) {
    // Finds the folder's parent and its last name, so fstatat can examine the link itself and not
    // follow it.
    own_place place;
    struct stat st;
    // A path that cannot be located or stat'ed goes through set-up, the stricter path.
    if (!place.locate(path) || fstatat(place.folder(), place.name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    // Set-up is also needed when own_item_refusal objects to the folder or when group or others
    // may write to it.
    return own_item_refusal(st, own_kind::folder) || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

// Returns 1 only for a 1 to 64 character name made of name characters that is not "quellmoor" in
// any case.
int is_plain_config_name(const char* name) {
    if (!name) return 0;
    // Reading at most 65 characters is enough to tell an over-long name from one of 64. For
    // example, 70 characters gives n = 65, which is rejected.
    size_t n = strnlen(name, 65);
    if (n < 1 || n > 64) return 0;
    for (size_t i = 0; i < n; i++)
        if (!is_name_character(name[i])) return 0;
    // Its old-layout file would be the system settings file itself.
    if (strcasecmp(name, "quellmoor") == 0) return 0;
    return 1;
}

void character_config_path(const char* name, Buffer& out) {
    // No check happens here: a null name yields ".../char_configs/.cfg", so callers check with
    // is_plain_config_name first.
    out.assign(vask_client_get_config_directory_path());
    out.append("/char_configs/");
    out.append(name ? name : "");
    out.append(".cfg");
}

// True when a save may go ahead: the folder is usable, missing (a save makes it), unreadable but
// not known to be wrong, or damaged and successfully set aside. Otherwise why receives the reason
// when it is not null.
bool character_folder_usable(std::string* why) {
    const char* base = vask_client_get_config_directory_path();
    // Without a settings directory there is no folder to use.
    if (!base) return false;
    Buffer dir(base);
    dir.append("/char_configs");
    std::string reason;
    const settings_item item = check_settings_folder(dir.text(), &reason);
    if (item == settings_item::usable || item == settings_item::missing) return true;
    if (item == settings_item::read_failed) {
        // No sign of anything wrong with the folder: it stays, and each
        // file's own read and write check it again.
        tell_settings_folder_unexamined(dir.text(), "settings folder", reason);
        return true;
    }
    // A damaged folder that could be moved aside counts as usable, because the save recreates it.
    if (set_aside_and_tell(dir.text(), "settings folder", item, reason)) return true;
    if (why) *why = reason;
    return false;
}

// Font names come from the live global fonts when they exist; otherwise they stay empty with the
// startup sizes 10 and 7. Every other setting takes its default.
character_config::character_config() {
    Buffer description;
    int size = startup_font_size;
    settings_fonts* fonts = get_settings_fonts();
    if (fonts) {
        // describe_font may write a size, but text_font_size overrides it on the next line.
        fonts->describe_font(nullptr, description, &size);
        size = fonts->text_font_size();
    }
    font = vask_string_dup(description.text());
    font_size = size;

    description.clear();
    size = startup_button_font_size;
    if (fonts) fonts->describe_button_font(description, &size);
    button_font = vask_string_dup(description.text());
    button_font_size = size;

    load_defaults();
}

// Owns its three strings and every popup node; copies go through operator=, which duplicates them.
character_config::~character_config() {
    sfree(&name);
    sfree(&font);
    sfree(&button_font);
    clear_popup_list();
}

void character_config::clear_popup_list() {
    while (popup_list) {
        popup_data* next = popup_list->next;
        delete popup_list;
        popup_list = next;
    }
}

// The self-assignment guard matters: without it, clear_popup_list would free the very list about
// to be copied.
character_config& character_config::operator=(const character_config& other) {
    if (this == &other) return *this;
    replace_string(&name, other.name);
    replace_string(&font, other.font);
    replace_string(&button_font, other.button_font);
    // Copies both font sizes along with every other integer setting in one loop.
    for (const int_element& e : int_elements) this->*e.field = other.*e.field;
    baseline_.copy_unsaved_from(other.baseline_);
    clear_popup_list();
    // Pushing at the head reverses the copy; the registry relies on it to
    // undo the reversal of loading.
    for (const popup_data* p = other.popup_list; p; p = p->next) {
        popup_data* copy = new popup_data(*p);
        copy->next = popup_list;
        popup_list = copy;
    }
    return *this;
}

// Covers only integer settings; the name, fonts and popup list stay as they are.
void character_config::load_defaults() {
    keypad_walking = 1;
    url_hotlinking = 1;
    compact_mode = 0;
    cmd_pushthrough = 0;
    local_echo = 1;
    cmd_separator = 1;
    button_tooltips = 0;
    direction_button_enable = 0;
    hint_button_enable = 1;
    fkey_button_display = 0;
    status_bar = 1;
    sky_bar = 1;
    exp_display = 1;
    hp_display = 0;
    hpbar_enable = 1;
    enemy_hp_display = 1;
    enemy_hpbar_enable = 1;
    popup_display = 1;
    mw_scrollbar_enable = 1;
    locking_scrollback_enable = 0;
    group_status_display = 1;
    group_status_inverted_bars = 1;
    current_layout = 2;
    current_theme = 1;
    current_background_theme = 2;
    font_colors_setting = 0;
    theme_bg_setting = 3;
    automap_docked = 1;
    automap_display = 1;
    automap_size = 11;
    input_height = 48;
    channel_window_enable = 0;
    channel_window_height = 25;
    channel_window_dupe = 1;
    colorflash_enable = 1;
}

// Run after every load, so values out of range in the file never reach the rest of the program.
// Each switch keeps only its lowest bit, so 2 becomes 0 and 3 becomes 1.
void character_config::sanity_check_system_config() {
    font_size = clamp_font_size(font_size);
    button_font_size = clamp_button_font_size(button_font_size);
    for (auto field : switch_fields) this->*field &= 1;
    current_layout = clamp_layout(current_layout);
    group_status_display = clamp_group_status(group_status_display);
    // Not in switch_fields, so it is clamped to one bit here.
    group_status_inverted_bars &= 1;
    font_colors_setting = clamp_font_colors(font_colors_setting);
    theme_bg_setting = clamp_background_style(theme_bg_setting);
    automap_size = clamp_automap_size(automap_size);
    input_height = clamp_input_height(input_height);
    channel_window_height = clamp_channel_height(channel_window_height);
}

void character_config::set_name(const char* new_name) { replace_string(&name, new_name); }

// A null name and an empty one count as equal on either side.
int character_config::is_name(const char* other) const {
    return strcmp(name ? name : "", other ? other : "") == 0 ? 1 : 0;
}

// Does nothing without a font or without the global fonts. Otherwise the name comes from
// describe_font, with the current size as its starting value, and the size is clamped.
void character_config::set_font(const vask_font* f) {
    settings_fonts* fonts = get_settings_fonts();
    if (!fonts || !f) return;
    Buffer description;
    int size = font_size;
    fonts->describe_font(f, description, &size);
    replace_string(&font, description.text());
    font_size = clamp_font_size(size);
}

void character_config::set_button_font(const vask_font* f) {
    settings_fonts* fonts = get_settings_fonts();
    if (!fonts || !f) return;
    Buffer description;
    int size = button_font_size;
    fonts->describe_font(f, description, &size);
    replace_string(&button_font, description.text());
    button_font_size = clamp_button_font_size(size);
}

// Writes the current text unconditionally; the baseline moves only when the write succeeds.
int character_config::save_config_xml() { return write_file(xml_text()); }

// Returns 1 both when nothing changed and when the save succeeded, and 0 when the save failed.
int character_config::save_if_changed(settings_save_round* round) {
    std::string text = xml_text();
    // Unchanged text touches neither the folder nor the file.
    if (!baseline_.differs(text)) return 1;
    Buffer path;
    // The folder first: one set aside leaves no file in it to count as damaged.
    const bool has_path =
        is_plain_config_name(name) && vask_client_get_config_directory_path() && character_folder_usable(nullptr);
    if (has_path) character_config_path(name, path);
    // The callbacks name a record read back from disk after ours, merge ours onto it, and write
    // the merged text. A null path is passed when the name or folder rules out a file.
    const bool saved = save_onto_file<character_config>(
        baseline_, has_path ? path.text() : nullptr, std::move(text),
        [this](character_config& record) { record.set_name(name); },
        [](const character_config& base, const character_config& mine, character_config& disk) {
            merge_changes(base, mine, disk);
            return disk.xml_text();
        },
        [this, round](const std::string& file, const settings_replace* replace) {
            return write_text(file, replace, round) != 0;
        });
    return saved ? 1 : 0;
}

void character_config::mark_unsaved() { baseline_.mark_unsaved(); }

// The current text becomes the baseline, yet the record is still marked unsaved, so a record new
// to this run is written out even though nothing in it has changed.
void character_config::mark_new() {
    baseline_.saved(xml_text());
    baseline_.mark_unsaved();
}

// When the damaged file is replaced, the written text becomes the baseline. When it is not, the
// record stays unsaved so a later save tries again.
int character_config::replace_damaged_file(const char* path, settings_item item, const std::string& why) {
    std::string text = xml_text();
    if (replace_damaged_settings_file(path, "settings file", item, why, text)) {
        baseline_.saved(std::move(text));
        return 1;
    }
    baseline_.mark_unsaved();
    return 0;
}

void character_config::mark_saved() { baseline_.restated(xml_text()); }

// Compares the text this record would write now against the baseline.
int character_config::needs_save() const { return baseline_.differs(xml_text()) ? 1 : 0; }

std::string character_config::xml_text() const {
    xml_text_writer writer;
    save_config_xml(&writer);
    return std::move(writer.text);
}

// For callers that only need success; the reason for a failure is discarded.
bool character_config::read_file_text(const std::string& text) {
    std::string damage;
    return read_file_text(text, &damage);
}

// Reads every single_config record in the text and keeps the last one whose name matches this
// one's; records for other names are ignored. Returns true only when such a record was found and
// the whole text read. Otherwise damage receives the reader's reason, or says that no record
// matched.
bool character_config::read_file_text(const std::string& text, std::string* damage) {
    bool found = false;
    const char* why = read_settings_elements(text, false, "single_config", [&](vask_xml_reader& reader) {
        character_config record;
        record.load_config_xml(&reader);
        // Each candidate starts from a fresh record with defaults and current fonts, so elements
        // missing from the file take those values.
        if (!record.is_name(name)) return;
        // Loading reverses the list and copying reverses it back.
        *this = record;
        found = true;
    });
    if (why)
        *damage = why;
    else if (!found)
        *damage = "it holds no settings of this character";
    return found && !why;
}

// Takes the text by value so it can be moved into the baseline once the write succeeds.
int character_config::write_file(std::string text) {
    if (!write_text(text)) return 0;
    baseline_.saved(std::move(text));
    return 1;
}

// Returns 1 when the file was written, 0 when any check or the write fails. replace and round are
// passed through to write_settings_file.
int character_config::write_text(const std::string& text, const settings_replace* replace,
                                 settings_save_round* round) {
    // Without a name there is no file to write.
    if (!name || !*name) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("Error in character_config::write_text(), config has no name.\n");
        return 0;
    }
    // Refused here as well as in the path builder, because the name is joined into a path.
    if (!is_plain_config_name(name)) {
        if (vask_client_debug_log_level >= 1) {
            Buffer shown;
            // The name is logged in visible form, at most 100 characters.
            debug_log_visible(shown, name, 100);
            debug_log_outside(outside_character_name,
                              "Error in character_config::write_text(), '%s' is not a plain name, not saving.\n",
                              shown.text());
        }
        return 0;
    }
    const char* dir_path = vask_client_get_config_directory_path();
    Buffer dir(dir_path);
    dir.append("/char_configs");
    Buffer path;
    character_config_path(name, path);
    // A damaged file whose copy could not be made is not written over.
    if (!settings_file_writable(path.text())) return 0;
    std::string folder_why = "it cannot be made";
    // The check gives no reason; a folder that is there and the player's own
    // still gets the save's try, whose failure names the system's reason.
    if (!dir_path || !character_folder_usable(&folder_why) ||
        (folder_needs_set_up(dir.text()) && !vask_client_verify_config_directory_path(dir.text()) &&
         check_settings_folder(dir.text(), nullptr) != settings_item::usable)) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Unable to create directory for config file '%s'.\n", dir.text());
        // Tells the player only when a directory exists to name.
        if (dir_path)
            note_settings_save_failed(path.text(),
                                      std::string("its folder ") + dir.text() + " cannot be used: " + folder_why);
        return 0;
    }
    // Only a result of saved counts as success.
    if (write_settings_file(path.text(), text, replace, round) == settings_write::saved) return 1;
    if (vask_client_debug_log_level >= 1) vask_client_debug_log_function("Unable to save config file '%s'.\n", path.text());
    return 0;
}

// The element order is name, font, font_size, button_font, then each remaining int_elements entry
// from index 1 (button_font_size first), then the popup list. Popups are written in list order.
void character_config::save_config_xml(vask_xml_writer* writer) const {
    writer->start_tag("single_config", 1, nullptr);
    write_text_element(writer, "name", name);
    write_text_element(writer, "font", font);
    write_int_element(writer, "font_size", font_size);
    write_text_element(writer, "button_font", button_font);
    // Index 0, font_size, was already written before button_font.
    for (size_t i = 1; i < std::size(int_elements); i++)
        write_int_element(writer, int_elements[i].element, this->*int_elements[i].field);
    writer->start_tag("popup_window_list", 1, nullptr);
    for (const popup_data* p = popup_list; p; p = p->next) {
        writer->start_tag("single_popup_window", 1, nullptr);
        write_text_element(writer, "name", p->name);
        write_int_element(writer, "x", p->x);
        write_int_element(writer, "y", p->y);
        write_int_element(writer, "width", p->width);
        write_int_element(writer, "height", p->height);
        writer->end_tag("single_popup_window", 1);
    }
    writer->end_tag("popup_window_list", 1);
    writer->end_tag("single_config", 1);
}

// Every placement starts at x = 48, y = 48 with zero width and height, and takes the values the
// file gives. Each one is pushed at the head, so the list comes out in reverse file order.
void character_config::read_popup_list(vask_xml_reader* reader) {
    char tag[tag_size];
    while (reader->read_tag(tag, sizeof tag)) {
        // Anything other than a single_popup_window element is skipped whole.
        if (!wordcmp(tag, "single_popup_window")) {
            reader->skip_data();
            continue;
        }
        auto* p = new popup_data{};
        p->x = 48;
        p->y = 48;
        while (reader->read_tag(tag, sizeof tag)) {
            int v;
            if (wordcmp(tag, "name")) {
                char text[tag_size];
                if (reader->read_data(text, sizeof text)) {
                    // The name is cut to fit the field. For example, a 150-byte name keeps its
                    // first sizeof name - 1 bytes.
                    size_t n = strnlen(text, sizeof p->name - 1);
                    memcpy(p->name, text, n);
                    p->name[n] = 0;
                }
            } else if (wordcmp(tag, "x")) {
                if (reader->read_data(&v)) p->x = v;
            } else if (wordcmp(tag, "y")) {
                if (reader->read_data(&v)) p->y = v;
            } else if (wordcmp(tag, "width")) {
                if (reader->read_data(&v)) p->width = v;
            } else if (wordcmp(tag, "height")) {
                if (reader->read_data(&v)) p->height = v;
            } else {
                reader->skip_data();
            }
        }
        p->next = popup_list;
        popup_list = p;
    }
}

// Each known tag overwrites its field, so a tag repeated later in the file wins. Unknown tags are
// skipped, and a value that fails to read leaves the field unchanged.
void character_config::load_config_xml(vask_xml_reader* reader) {
    char tag[tag_size];
    while (reader->read_tag(tag, sizeof tag)) {
        int v;
        if (wordcmp(tag, "name") || wordcmp(tag, "font") || wordcmp(tag, "button_font")) {
            char text[tag_size];
            if (!reader->read_data(text, sizeof text)) continue;
            // A failed read skips the tag and keeps the old string.
            replace_string(wordcmp(tag, "name") ? &name : wordcmp(tag, "font") ? &font : &button_font, text);
            continue;
        }
        if (wordcmp(tag, "popup_window_list")) {
            read_popup_list(reader);
            continue;
        }
        // Legacy tag: any nonzero value maps to layout 1 and zero to layout 0; the clamp at the
        // end still applies.
        if (wordcmp(tag, "use_new_layout")) {
            if (reader->read_data(&v)) current_layout = v ? 1 : 0;
            continue;
        }
        static const char* const old_palettes[] = {"bright_color_display", "zmud_color_display", "gmud_color_display"};
        int palette = 0;
        // Legacy palette tags map to font colour settings 1, 2 and 3 in this order. A zero value
        // leaves the setting unchanged.
        for (int i = 0; i < 3; i++)
            if (wordcmp(tag, old_palettes[i])) palette = i + 1;
        if (palette) {
            if (reader->read_data(&v) && v) font_colors_setting = palette;
            continue;
        }
        const int_element* found = nullptr;
        for (const int_element& e : int_elements)
            if (wordcmp(tag, e.element)) found = &e;
        if (found) {
            if (reader->read_data(&v)) this->*found->field = v;
        } else {
            reader->skip_data();
        }
    }
    // Runs even when the file was partly unreadable, so the fields hold clamped values whatever
    // the input.
    sanity_check_system_config();
}
