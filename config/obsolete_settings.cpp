/*
 * Reads the client's older flat key-value settings through wxFileConfig, where a key is the group,
 * an underscore and the name, and moves what it finds into the newer records.
 * load_and_nuke_oldstyle_system_config first reads the three voting entries into globals and
 * deletes them. It then reads profile pf001 into a character_config, hands it to BrindleConfig and
 * saves its file. Each key actually read is remembered by name, so the deletion passes remove only
 * those, and the profile's keys go only after its save succeeds.
 */
#include "config/obsolete_settings.h"

#include <wx/fileconf.h>
#include <wx/string.h>

#include <climits>
#include <string>
#include <vector>

#include "config/brindle_config.h"
#include "foundation/buffer.h"
#include "foundation/debug_log.h"

namespace {

// Builds the flat key from its two parts: group "main" and name "font" give "main_font".
wxString make_key(const char* group, const char* name) {
    Buffer key;
    key.append(group);
    key.append("_");
    key.append(name);
    return wxString::FromUTF8(key.text());
}

// Reads an integer entry of group and remembers it for deletion when found.
bool take_int(wxFileConfig* cfg, const char* group, const char* name, int* out,
              std::vector<std::string>* found) {
    // A key that is absent or not a number adds nothing to found, so the deletion pass leaves it
    // in the file.
    if (!config_read_int(cfg, group, name, out)) return false;
    found->push_back(name);
    return true;
}

}  // namespace

// Parses the entry's text as a base-10 long. A value that fits a long but not an int is refused
// like a non-number: 0 is returned and *out is left untouched.
int config_read_int(wxFileConfig* cfg, const char* group, const char* name, int* out) {
    wxString text;
    if (!cfg || !cfg->Read(make_key(group, name), &text)) return 0;
    long value;
    if (!text.ToLong(&value, 10) || value < INT_MIN || value > INT_MAX) return 0;
    *out = static_cast<int>(value);
    return 1;
}

int config_read_string(wxFileConfig* cfg, const char* group, const char* name, wxString* out) {
    return cfg && cfg->Read(make_key(group, name), out) ? 1 : 0;
}

// Writes decimal text, the form config_read_int parses back.
void config_write_int(wxFileConfig* cfg, const char* group, const char* name, int value) {
    if (cfg) cfg->Write(make_key(group, name), wxString::Format("%d", value));
}

void config_write_string(wxFileConfig* cfg, const char* group, const char* name, wxString& value) {
    if (cfg) cfg->Write(make_key(group, name), value);
}

void config_delete_entry(wxFileConfig* cfg, const char* group, const char* name) {
    if (cfg) cfg->DeleteEntry(make_key(group, name), true);
}

void load_and_nuke_oldstyle_system_config(wxFileConfig* cfg) {
    if (!cfg) return;
    int curr_config = 0;
    const char* curr_group = "main";
    // The profile number is looked for under "main" first, then under no group. curr_group keeps
    // the group where it was found, so the deletions at the end remove the key from that place.
    bool have_profile = config_read_int(cfg, curr_group, "curr_config", &curr_config);
    if (!have_profile) {
        curr_group = nullptr;
        have_profile = config_read_int(cfg, curr_group, "curr_config", &curr_config);
    }

    // The voting entries are read and deleted whether or not a profile follows. Only the keys that
    // were actually read are deleted.
    std::vector<std::string> main_found;
    take_int(cfg, "main", "last_voting_time", &global_last_voting_time, &main_found);
    take_int(cfg, "main", "last_voting_reminder_time", &global_last_voting_reminder_time, &main_found);
    take_int(cfg, "main", "voting_reminders", &global_voting_reminder_enable, &main_found);
    for (const std::string& entry : main_found) config_delete_entry(cfg, "main", entry.c_str());

    // Without a profile number there is nothing more to import.
    if (!have_profile) return;
    // The group read is always pf001, whatever number curr_config held.
    const int profile = 1;
    char group[16];
    snprintf(group, sizeof group, "pf%03d", profile);
    wxString name;
    // The profile number stays until its profile is safe, so a failed save
    // leaves the old file importable.
    if (!config_read_string(cfg, group, "name", &name)) {
        // A profile number with no profile name under it has nothing to import, so only the number
        // is dropped.
        config_delete_entry(cfg, curr_group, "curr_config");
        return;
    }
    Buffer name_text(name.utf8_str().data());
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("Loading and deleting old style system config %d '%s'.\n", profile,
                                       name_text.text());

    // found starts with "name", which was read above. Each key read below is added, so the final
    // pass deletes exactly these.
    std::vector<std::string> found{"name"};
    character_config record;
    record.set_name(name_text.text());
    wxString font;
    if (config_read_string(cfg, group, "font", &font)) {
        found.push_back("font");
        // An empty font leaves record.font as the constructor set it, though the key still counts
        // as found.
        if (!font.empty()) {
            sfree(&record.font);
            record.font = vask_string_dup(Buffer(font.utf8_str().data()).text());
        }
    }
    // Pairs each old integer key with the record field it fills, reached through a member pointer.
    // The old "button_display" key fills hint_button_enable.
    struct {
        const char* entry;
        int character_config::* field;
    } const ints[] = {
        {"font_size", &character_config::font_size},
        {"keypad_walking", &character_config::keypad_walking},
        {"url_hotlinking", &character_config::url_hotlinking},
        {"local_echo", &character_config::local_echo},
        {"cmd_pushthrough", &character_config::cmd_pushthrough},
        {"button_display", &character_config::hint_button_enable},
        {"fkey_button_display", &character_config::fkey_button_display},
        {"button_tooltips", &character_config::button_tooltips},
        {"hp_display", &character_config::hp_display},
        {"enemy_hp_display", &character_config::enemy_hp_display},
        {"group_status_display", &character_config::group_status_display},
        {"popup_display", &character_config::popup_display},
        {"mw_scrollbar_enable", &character_config::mw_scrollbar_enable},
        {"current_theme", &character_config::current_theme},
        {"automap_docked", &character_config::automap_docked},
        {"automap_display", &character_config::automap_display},
        {"automap_size", &character_config::automap_size},
        {"input_height", &character_config::input_height},
    };
    for (const auto& e : ints) take_int(cfg, group, e.entry, &(record.*e.field), &found);
    // Keys the record has no field for are still read, so that they count as found and are deleted
    // with the rest.
    static const char* const unused[] = {"mini_hp_display", "use_new_layout", "bright_color_display",
                                         "zmud_color_display", "gmud_color_display"};
    for (const char* entry : unused) {
        int ignored;
        take_int(cfg, group, entry, &ignored, &found);
    }
    // Runs the record's own checks on the imported values before the record is handed to
    // BrindleConfig.
    record.sanity_check_system_config();

    // The old entries go only once the settings are safe in their new file.
    character_config* kept = BrindleConfig::add(record);
    // The save is of the record that add returned. When it fails, every pf001 key and the profile
    // number stay in the file, and the next start imports them again.
    if (!kept->save_config_xml()) return;
    for (const std::string& entry : found) config_delete_entry(cfg, group, entry.c_str());
    // The profile number is removed last, after all of its group's keys.
    config_delete_entry(cfg, curr_group, "curr_config");
}
