#pragma once

#include <string>

#include "config/file_baseline.h"
#include "foundation/buffer.h"

enum class settings_item;
class settings_save_round;
struct settings_replace;
class vask_font;
class vask_xml_reader;
class vask_xml_writer;

// One saved popup window placement, a node of a character's popup list.
struct popup_data {
    char name[100];
    int x;
    int y;
    int cols;
    int rows;
    int width;
    int height;
    popup_data* next;
};

// A character name may name a file only when it is 1 to 64 letters, digits,
// '_' and '-', and not the system settings file's own name; anything else
// the server sends keeps its record in memory.
int is_plain_config_name(const char* name);

// The settings of one game character: fonts, switches and choices of the
// menus, and the placements of the server's popup windows.
class character_config {
public:
    char* name = nullptr;
    char* font = nullptr;
    int font_size;
    char* button_font = nullptr;
    int button_font_size;
    int keypad_walking;
    int url_hotlinking;
    int compact_mode;
    int cmd_pushthrough;
    int local_echo;
    int cmd_separator;
    int button_tooltips;
    int direction_button_enable;
    int hint_button_enable;
    int fkey_button_display;
    int status_bar;
    int sky_bar;
    int exp_display;
    int hp_display;
    int hpbar_enable;
    int enemy_hp_display;
    int enemy_hpbar_enable;
    int popup_display;
    int mw_scrollbar_enable;
    int locking_scrollback_enable;
    int group_status_display;
    int group_status_inverted_bars;
    int current_layout;
    int current_theme;
    int current_background_theme;
    int font_colors_setting;
    int theme_bg_setting;
    int automap_docked;
    int automap_display;
    int automap_size;
    int input_height;
    int channel_window_enable;
    int channel_window_height;
    int channel_window_dupe;
    int colorflash_enable;
    popup_data* popup_list = nullptr;

    character_config();
    ~character_config();
    // The popup list makes a shallow copy unsafe; copies go through operator=.
    character_config(const character_config&) = delete;
    character_config& operator=(const character_config& other);

    void load_defaults();
    void sanity_check_system_config();

    void set_name(const char* new_name);
    int is_name(const char* other) const;

    void set_font(const vask_font* f);
    void set_button_font(const vask_font* f);

    // Writes the character's own file; 1 when it was saved.
    int save_config_xml();
    // Writes the file only when the record differs from what this run last
    // read from it or wrote to it, and then only what differs, setting by
    // setting and popup by popup, onto the file as it is on disk now:
    // another copy of the program may have changed other settings since. A
    // file on disk that cannot be read whole as this character's gets the
    // whole record. 1 when the file holds this run's changes.
    // With round, the save is one of a save round (settings_save_round).
    int save_if_changed(settings_save_round* round = nullptr);
    // The record counts as changed until it is next saved.
    void mark_unsaved();
    // Its file is not the one this run read (file_baseline::take_up_anew).
    void take_up_anew() { baseline_.take_up_anew(); }
    // The record as it is now counts as what its file holds: after it was
    // read from the file, or after a step that only restated what was read.
    // A record marked unsaved stays so.
    void mark_saved();
    // A record made in this run: its file does not hold it, and only what
    // changes from now on counts as this run's when another copy of the
    // program wrote the file meanwhile.
    void mark_new();
    // 1 when save_if_changed would write.
    int needs_save() const;
    // Puts the record in place of its file at path, which could not be used
    // (item, why) and is set aside in the same step; 1 when it stands there.
    // Otherwise the record counts as changed, and its file is not written
    // over until its copy is made.
    int replace_damaged_file(const char* path, settings_item item, const std::string& why);
    // The single_config element as the file holds it.
    std::string xml_text() const;
    // Reads the record from a character file's text: the last single_config
    // named as this record is, popups in the order of the file. False unless
    // the text read whole, undamaged, and held such an element.
    bool read_file_text(const std::string& text);
    // The same; a text that is damaged or holds no such element also says
    // why in *damage, in the player's words.
    bool read_file_text(const std::string& text, std::string* damage);
    // This run's record for a character beyond the new ones a run may save:
    // never written. Copies do not take this over.
    void keep_in_memory_only() { memory_only_ = true; }
    bool memory_only() const { return memory_only_; }
    void save_config_xml(vask_xml_writer* writer) const;
    void load_config_xml(vask_xml_reader* reader);

    // The clamping that loading applies to each ranged setting, shared with
    // the setters so that a value set is the value reloaded.
    static int clamp_font_size(int v) { return v < 2 || v > 150 ? 10 : v; }
    // The same range for the small button font, falling back to its start-up 7.
    static int clamp_button_font_size(int v) { return v < 2 || v > 150 ? 7 : v; }
    static int clamp_group_status(int v) { return v < 0 || v >= 3 ? 0 : v; }
    static int clamp_layout(int v) { return v < 0 ? 0 : v >= 3 ? 2 : v; }
    static int clamp_font_colors(int v) { return v < 0 || v > 3 ? 0 : v; }
    static int clamp_background_style(int v) { return v < 0 || v > 5 ? 3 : v; }
    static int clamp_automap_size(int v) { return v < 1 || v > 400 ? 11 : v; }
    static int clamp_input_height(int v) { return v < 24 || v > 800 ? 48 : v; }
    static int clamp_channel_height(int v) { return v < 10 || v > 80 ? 25 : v; }

private:
    void clear_popup_list();
    int write_file(std::string text);
    // Writes text as the file (write_settings_file with replace and round);
    // the baseline is left to the caller.
    int write_text(const std::string& text, const settings_replace* replace = nullptr,
                   settings_save_round* round = nullptr);
    void read_popup_list(vask_xml_reader* reader);

    // The record's file as this run last read or wrote it; none for a record
    // made in this run. Copies between records leave it alone, except that a
    // copy of a record marked unsaved is unsaved too.
    file_baseline baseline_;
    bool memory_only_ = false;
};

// The character's file: configuration directory + "/char_configs/" + name + ".cfg".
void character_config_path(const char* name, Buffer& out);

// Whether the character files' folder may be read and written: absent, or a
// real folder of the player's own. A link, a plain file or another user's
// folder in its place is set aside (and the player told), so that the
// player's files go into a folder of their own; false, with the reason in
// *why (when given), only when that fails. One that could not be examined
// (an I/O error) is said and left in place: true, as each file's own read
// and write check the folder again.
bool character_folder_usable(std::string* why);
