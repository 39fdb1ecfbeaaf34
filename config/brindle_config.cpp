#include "config/brindle_config.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "config/damaged_settings_file.h"
#include "config/settings_save.h"
#include "config/settings_on_disk.h"
#include "config/settings_seams.h"
#include "config/settings_xml.h"
#include "foundation/config_dir.h"
#include "foundation/debug_log.h"
#include "foundation/file_utils.h"
#include "foundation/player_notices.h"
#include "foundation/random.h"
#include "foundation/record_reader.h"
#include "foundation/settings_files.h"
#include "foundation/settings_save_lock.h"
#include "foundation/threads.h"
#include "foundation/words.h"
#include "foundation/xml.h"

char global_uuid[34] = "";
int global_uuid_create_time = 0;
int global_last_voting_time = 0;
int global_last_voting_reminder_time = 0;
int global_voting_reminder_enable = 1;
voting_url voting_urls[voting_url_count] = {};

BrindleConfig* BrindleConfig::instance = nullptr;

namespace {

constexpr int tag_size = 10000;
constexpr int default_uuid_length = 32;
// The longest id kept. The server's id and the one read back at start-up
// are cut to the same length, so a restart brings back the id in use.
constexpr int uuid_max_length = static_cast<int>(sizeof global_uuid) - 1;
// A save takes well under a second: a temporary file nothing has written to
// for a minute is what a save cut short left, not another client's save.
constexpr int stale_temporary_age_s = 60;

void config_file_path(const char* file_name, Buffer& out) {
    out.assign(vask_client_get_config_directory_path());
    out.append("/");
    out.append(file_name);
}

void delete_config_file(const char* file_name) {
    if (!vask_client_get_config_directory_path()) return;
    Buffer path;
    config_file_path(file_name, path);
    vask_file_unlink(path.text());
}

// The id goes into the hello line, where a blank would split it, and into
// the 7-bit settings file, which would keep another byte as another id.
bool is_sendable_id(const char* id) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(id); *p; p++)
        if (*p <= ' ' || *p >= 127) return false;
    return true;
}

// Sets the old layout's file at old_path aside, when the current layout's
// file at current_path is there as well, and says so.
void set_old_layout_file_aside(const char* old_path, const char* current_path) {
    std::string kept_as;
    std::string failure;
    std::string line = std::string("did not use the settings file ") + old_path + ": it is of an older layout, and " +
                       current_path + " is in use";
    if (set_settings_item_aside(old_path, "old-layout", &kept_as, &failure))
        line += "; it is kept as " + kept_as;
    else
        line += "; it could not be moved aside (" + failure + ")";
    post_player_notice(line.c_str());
}

// The old layout's file at old_path could not be opened (why), which says
// nothing of whether one is there: it is not the file in use, and is left
// as it is.
void tell_old_layout_file_unchecked(const char* old_path, const std::string& why, const char* current_path) {
    const std::string line = std::string("could not check the settings file ") + old_path +
                             " of an older layout: " + why + "; " + current_path + " is in use, and " + old_path +
                             " is left as it is";
    post_player_notice(line.c_str());
}

// Runs read_from(f) over text, the bytes of a settings file read whole
// (item and why as read_settings_file_text gave them); read_from gives the
// words for damage, which make a usable file damaged. What could be read
// of a file too large for settings is read too, for its salvage.
template <typename Read>
void read_settings_bytes(std::string& text, settings_item& item, std::string& why, Read read_from) {
    if (item != settings_item::usable && !(item == settings_item::damaged && !text.empty())) return;
    if (text.empty()) {
        item = settings_item::damaged;
        why = "it is empty";
        return;
    }
    FILE* f = fmemopen(text.data(), text.size(), "rb");
    if (!f) {
        item = settings_item::read_failed;
        why = std::string("it cannot be read (") + strerror(errno) + ")";
        return;
    }
    const char* damage = read_from(f);
    fclose(f);
    if (item == settings_item::usable && damage) {
        item = settings_item::damaged;
        why = damage;
    }
}

// Reads a character's file of either layout whole. Another user's file or a
// link is set aside, with a word to the player, and counts as missing: it
// hides no file of the player's, and its reason is no reason against one.
settings_item read_character_text(const char* path, std::string* text, std::string* why) {
    const settings_item item = read_settings_file_text(path, text, why);
    if (item != settings_item::not_yours) return item;
    set_aside_and_tell(path, "settings file", item, *why);
    why->clear();
    return settings_item::missing;
}

// Why a settings file was not read whole, in words for the player, or null;
// what could be read of it is in use all the same.
const char* why_not_read_whole(FILE* f, const vask_xml_reader& reader) {
    if (ferror(f)) return "it cannot be read to its end";
    if (ftell(f) == 0) return "it is empty";
    return reader.damage();
}

}  // namespace

BrindleConfig* BrindleConfig::Instance() {
    if (!instance) instance = new BrindleConfig;
    return instance;
}

void load_system_config() {
    BrindleConfig::load_system_config_file();
    if (vask_client_debug_log_level >= 3) {
        vask_client_debug_log_function("load_system_config() - finished\n");
        vask_client_debug_log_function("\n");
    }
    delete_config_file("bootname.txt");
}

void save_system_config() { BrindleConfig::save_system_config_file(settings_save_when::at_quit); }

void save_system_config_during_play() { BrindleConfig::save_system_config_file(settings_save_when::during_play); }

void save_owed_system_config() {
    if (BrindleConfig::save_owed()) BrindleConfig::save_system_config_file(settings_save_when::during_play);
}

void create_default_uuid() {
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < default_uuid_length; i++) global_uuid[i] = digits[xrand() & 15];
    global_uuid[default_uuid_length] = 0;
    memcpy(global_uuid, "DFLT", 4);
    if (vask_client_debug_log_level >= 3)
        vask_client_debug_log_function("create_default_uuid() - created default uuid '%s'.\n", global_uuid);
}

namespace {

void save_uuid_now(int64_t now_us) {
    BrindleConfig* self = BrindleConfig::Instance();
    self->uuid_saved_once = true;
    self->uuid_unsaved = false;
    self->uuid_saved_us = now_us;
    BrindleConfig::save_system_config_file();
}

}  // namespace

void set_uuid(const char* id) {
    if (!id || !*id) {
        if (vask_client_debug_log_level >= 1) debug_log_outside(outside_id_tag, "Error in set_uuid(), null string?\n");
        create_default_uuid();
        return;
    }
    if (!is_sendable_id(id)) {
        if (vask_client_debug_log_level >= 1)
            debug_log_outside(outside_id_tag,
                              "Error in set_uuid(), refusing id with a blank, control or 8-bit character.\n");
        return;
    }
    // A server that repeats the id must not set off a write each time.
    if (strncmp(id, global_uuid, uuid_max_length) == 0) return;
    safe_strcpy(global_uuid, id, uuid_max_length + 1);
    if (vask_client_debug_log_level >= 3) vask_client_debug_log_function("Changed uuid to '%s'.\n", global_uuid);
    int now = static_cast<int>(time(nullptr));
    global_uuid_create_time = now;
    global_last_voting_reminder_time = now;
    global_last_voting_time = now;
    // The first new id of a run is kept at once; a server that sends a new
    // one with every line would otherwise have the file rewritten for each.
    BrindleConfig* self = BrindleConfig::Instance();
    if (self->uuid_saved_once) {
        self->uuid_unsaved = true;
        return;
    }
    save_uuid_now(vask_gettimeofday_useconds());
}

void save_pending_uuid(int64_t now_us) {
    BrindleConfig* self = BrindleConfig::Instance();
    if (!self->uuid_unsaved) return;
    // A clock set back counts as time passed.
    const int64_t since = now_us - self->uuid_saved_us;
    if (since >= 0 && since < BrindleConfig::uuid_save_spacing_us) return;
    save_uuid_now(now_us);
}

void BrindleConfig::load_system_config_file() {
    if (!vask_client_get_config_directory_path()) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("Unable to load system config - no config file directory.\n");
        return;
    }
    delete_config_file("sound_version.cfg");
    remove_stale_save_temporaries(vask_client_get_config_directory_path(), stale_temporary_age_s);
    if (character_folder_usable(nullptr)) {
        Buffer characters;
        config_file_path("char_configs", characters);
        remove_stale_save_temporaries(characters.text(), stale_temporary_age_s);
    }
    Buffer path;
    config_file_path("quellmoor.cfg", path);
    if (vask_client_debug_log_level >= 3)
        vask_client_debug_log_function("load_system_config_file() - using core config file name '%s'.\n", path.text());

    Buffer curr_config;
    std::string text;
    std::string why;
    settings_item item = read_settings_file_text(path.text(), &text, &why);
    // No file at all is a first start, not a failure: said as one.
    if (item == settings_item::missing && vask_client_debug_log_level >= 1)
        vask_client_debug_log_function("load_system_config() - no config file '%s' yet, a first start: "
                                       "starting with the default settings.\n",
                                       path.text());
    else if (item != settings_item::usable && text.empty() && vask_client_debug_log_level >= 1)
        vask_client_debug_log_function("Unable to load system config - cannot open config file '%s'.\n",
                                       path.text());
    // What could be read stays in use, the client id above all.
    read_settings_bytes(text, item, why, [&curr_config](FILE* f) { return read_system_config_file(f, curr_config); });
    // A file that could not be read is no damage: it stays as it is, and
    // nothing of this run's defaults goes onto it unless changed.
    if (item == settings_item::read_failed) tell_settings_read_failed(path.text(), why);
    if (!global_uuid[0]) {
        // A first run, or a file without an id: the id must last. One in
        // a file that could not be read now is read again at the next start.
        create_default_uuid();
        if (item != settings_item::read_failed) mark_system_file_unsaved();
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function("load_system_config_file() - created default uuid '%s'.\n", global_uuid);
    }
    setup_default_config(curr_config.text());
    apply_font();
    BrindleConfig* self = Instance();
    if (item == settings_item::damaged || item == settings_item::not_yours) {
        // What was salvaged, the client id above all, takes the file's place
        // as the file is set aside, not at the next save minutes later.
        std::string salvage = system_file_xml();
        if (replace_damaged_settings_file(path.text(), "settings file", item, why, salvage)) {
            self->system_file.saved(std::move(salvage));
        } else {
            mark_system_file_unsaved();
        }
        return;
    }
    self->system_file.restated(system_file_xml());
}

const char* BrindleConfig::read_system_config_file(FILE* f, Buffer& curr_config) {
    char line[tag_size] = "";
    fget_line(f, line, sizeof line);
    vask_xml_file_reader reader(f);
    if (!reader.check_xml_header_string(line)) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("Warning in load_system_config_file() - bad XML header, bailing.\n");
        const char* why = why_not_read_whole(f, reader);
        return why ? why : "it does not begin as a settings file does";
    }
    char tag[tag_size];
    while (!feof(f) && !ferror(f)) {
        if (!reader.read_tag(tag, sizeof tag)) continue;
        if (wordcmp(tag, "system_config_list")) {
            load_xml_system_config(&reader, curr_config);
        } else {
            if (vask_client_debug_log_level >= 1)
                vask_client_debug_log_function("BrindleConfig::load_system_config_file() got unknown tag '%s'\n", tag);
            reader.skip_data();
        }
    }
    return why_not_read_whole(f, reader);
}

void BrindleConfig::load_xml_system_config(vask_xml_reader* reader, Buffer& curr_config) {
    // The values start as they are, so that an element that is absent or no
    // number leaves its value alone. No id read as ours holds a line break:
    // one left there says that no id was read.
    system_settings read = system_settings_now();
    read.uuid.assign(1, '\n');
    read.curr_config = curr_config.text();
    read.read_elements(*reader, [](vask_xml_reader& record) {
        // The record moves to its own file, and out of this one.
        load_xml_single_system_config(&record, nullptr);
        mark_system_file_unsaved();
    });
    curr_config.assign(read.curr_config.c_str());
    Instance()->system_audio_enable = read.system_audio_enable;
    if (read.uuid != "\n") {
        safe_strcpy(global_uuid, read.uuid.c_str(), sizeof global_uuid);
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function("load_xml_system_config() - loaded uuid '%s'.\n", global_uuid);
    }
    global_uuid_create_time = read.uuid_create_time;
    global_last_voting_time = read.last_voting_time;
    global_last_voting_reminder_time = read.last_voting_reminder_time;
    global_voting_reminder_enable = read.voting_reminders;
    for (int i = 0; i < voting_url_count; i++) {
        const system_settings::vote_pair& pair = read.votes[i];
        if (pair.name && (!voting_urls[i].name || *pair.name != voting_urls[i].name)) {
            sfree(&voting_urls[i].name);
            voting_urls[i].name = vask_string_dup(pair.name->c_str());
        }
        if (pair.url && (!voting_urls[i].url || *pair.url != voting_urls[i].url)) {
            sfree(&voting_urls[i].url);
            voting_urls[i].url = vask_string_dup(pair.url->c_str());
        }
    }
}

void BrindleConfig::load_xml_single_system_config(vask_xml_reader* reader, const char* expected_name) {
    character_config record;
    record.load_config_xml(reader);
    if (!record.name || !*record.name) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function(
                "Error in BrindleConfig::load_xml_single_system_config(), missing name for loaded config.  "
                "Ignoring.\n");
        return;
    }
    if (expected_name && strcmp(record.name, expected_name) != 0) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function(
                "Error in BrindleConfig::load_xml_single_system_config(), got bad name '%s' for loaded config "
                "'%s'.\n",
                record.name, expected_name);
        return;
    }
    add(record);
    if (vask_client_debug_log_level >= 3) {
        vask_client_debug_log_function("BrindleConfig::load_xml_single_system_config() - Font size %d, '%s'.\n",
                                       record.font_size, record.font);
        vask_client_debug_log_function("BrindleConfig::load_xml_single_system_config() - Button font size %d, '%s'.\n",
                                       record.button_font_size, record.button_font);
    }
}

void BrindleConfig::save_system_config_file(settings_save_when when) {
    const char* folder = vask_client_get_config_directory_path();
    if (!folder) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("Unable to save system config - no config file directory.\n");
        return;
    }
    BrindleConfig* self = Instance();
    if (vask_client_recheck_config_directory()) {
        // Another folder at the settings path (a backup restored over it):
        // every change of this run goes onto its files, and a file it lacks
        // gets this run's values whole.
        self->system_file.take_up_anew();
        for (auto& record : self->config_list) record->take_up_anew();
    }
    std::string text = system_file_xml();
    Buffer path;
    config_file_path("quellmoor.cfg", path);
    // Records that live in memory only said so when they were made.
    auto saved_here = [](const character_config& record) {
        return is_plain_config_name(record.name) && !record.memory_only();
    };
    const bool system_changed = self->system_file.differs(text);
    bool changed = system_changed;
    for (auto& record : self->config_list) changed = changed || (saved_here(*record) && record->needs_save());
    if (!changed) {
        self->save_owed_since.reset();
        return;
    }
    // One lock for the whole round: another copy's save waits for all of it.
    const bool at_quit = when == settings_save_when::at_quit;
    settings_save_lock lock(folder, at_quit ? settings_save_lock_wait_ms : 0);
    if (lock.busy()) {
        if (!at_quit) {
            const auto now = std::chrono::steady_clock::now();
            if (!self->save_owed_since) self->save_owed_since = now;
            if (now - *self->save_owed_since < std::chrono::milliseconds(settings_save_lock_wait_ms)) return;
        }
        lock.tell_going_ahead(settings_save_lock_wait_ms);
    }
    self->save_owed_since.reset();
    settings_save_round round;
    if (system_changed) {
        save_onto_file<system_settings>(
            self->system_file, path.text(), std::move(text), [](system_settings&) {},
            [](const system_settings& base, const system_settings& mine, const system_settings& disk) {
                return system_settings::merged(base, mine, disk).file_text();
            },
            [&path, &round](const std::string& file, const settings_replace* replace) {
                // A damaged file whose copy could not be made is not written over.
                if (!settings_file_writable(path.text())) return false;
                const settings_write outcome = write_settings_file(path.text(), file, replace, &round);
                if (outcome == settings_write::saved) return true;
                if (vask_client_debug_log_level >= 1) {
                    if (outcome == settings_write::not_opened)
                        vask_client_debug_log_function(
                            "Unable to save system config - cannot open config file '%s'.\n", path.text());
                    else
                        vask_client_debug_log_function(
                            "Error in BrindleConfig::save_system_config_file(), unable to write to system config "
                            "file '%s'.\n",
                            path.text());
                }
                return false;
            });
    }
    for (auto& record : self->config_list)
        if (saved_here(*record)) record->save_if_changed(&round);
    // A file whose folder could not be flushed may not outlast a power cut:
    // it is saved again.
    for (const std::string& failed : round.finish()) {
        if (failed == path.text()) self->system_file.mark_unsaved();
        for (auto& record : self->config_list) {
            Buffer record_path;
            character_config_path(record->name, record_path);
            if (failed == record_path.text()) record->mark_unsaved();
        }
    }
    fflush(nullptr);
}

bool BrindleConfig::save_owed() { return Instance()->save_owed_since.has_value(); }

std::string BrindleConfig::system_file_xml() { return system_settings_now().file_text(); }

void BrindleConfig::mark_system_file_unsaved() { Instance()->system_file.mark_unsaved(); }

system_settings BrindleConfig::system_settings_now() {
    static_assert(system_settings::uuid_max_length == uuid_max_length);
    static_assert(system_settings::vote_pairs == voting_url_count);
    BrindleConfig* self = Instance();
    system_settings now;
    now.uuid = global_uuid;
    now.uuid_create_time = global_uuid_create_time;
    // A name that may not name a file would not be found again at start-up,
    // nor would a record kept in memory only.
    const character_config* current = self->current_char_cfg;
    if (current && is_plain_config_name(current->name) && !current->memory_only()) now.curr_config = current->name;
    now.system_audio_enable = self->system_audio_enable;
    now.last_voting_time = global_last_voting_time;
    now.last_voting_reminder_time = global_last_voting_reminder_time;
    now.voting_reminders = global_voting_reminder_enable;
    for (int i = 0; i < voting_url_count; i++) {
        if (voting_urls[i].name) now.votes[i].name = voting_urls[i].name;
        if (voting_urls[i].url) now.votes[i].url = voting_urls[i].url;
    }
    return now;
}

void BrindleConfig::save_xml_system_config(vask_xml_writer* writer) { system_settings_now().write(writer); }

character_config* BrindleConfig::add(const character_config& record) {
    character_config* existing = get_only(record.name);
    if (existing) {
        *existing = record;
        if (existing == Instance()->applied_char_cfg) Instance()->applied_char_cfg = nullptr;
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function("BrindleConfig::add(), replacing config for %s.\n",
                                           record.name ? record.name : "");
        return existing;
    }
    auto copy = std::make_unique<character_config>();
    *copy = record;
    Instance()->config_list.push_back(std::move(copy));
    return Instance()->config_list.back().get();
}

character_config* BrindleConfig::get_only(const char* name) {
    for (auto& record : Instance()->config_list)
        if (record->is_name(name)) return record.get();
    return nullptr;
}

const char* BrindleConfig::read_character_file(FILE* f, const char* name) {
    vask_xml_file_reader reader(f);
    char tag[tag_size];
    while (!feof(f) && !ferror(f)) {
        if (!reader.read_tag(tag, sizeof tag)) continue;
        if (wordcmp(tag, "single_config"))
            load_xml_single_system_config(&reader, name);
        else
            reader.skip_data();
    }
    return why_not_read_whole(f, reader);
}

character_config* BrindleConfig::get_or_load(const char* name) {
    character_config* found = get_only(name);
    if (found) return found;
    if (!is_plain_config_name(name)) {
        // The name is the server's: shown escaped, and such lines are limited.
        if (vask_client_debug_log_level >= 1) {
            Buffer shown;
            debug_log_visible(shown, name ? name : "", 100);
            debug_log_outside(outside_character_name,
                              "BrindleConfig::get_or_load() - '%s' is not a plain character name (1 to 64 letters, "
                              "digits, '_' or '-'), its config is kept in memory only.\n",
                              shown.text());
        }
        return nullptr;
    }
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("BrindleConfig::get_or_load() - trying load of config '%s'.\n", name);
    if (!vask_client_get_config_directory_path()) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("BrindleConfig::get_or_load() - no config file for '%s'.\n", name);
        return nullptr;
    }

    Buffer path;
    config_file_path(name, path);
    path.append(".cfg");
    bool old_layout = true;
    std::string text;
    std::string why;
    settings_item item = read_character_text(path.text(), &text, &why);
    if (item != settings_item::missing && character_folder_usable(nullptr)) {
        // A file of the current layout beside it is the one this version
        // wrote last: the old one came back with a restored backup or a
        // folder copied from elsewhere, and must not replace it.
        Buffer current_path;
        character_config_path(name, current_path);
        std::string current_text;
        std::string current_why;
        const settings_item current_item = read_character_text(current_path.text(), &current_text, &current_why);
        // Bytes count, and a file that could not be read now (it stays, with
        // the old one, for the next start); what is no plain file holds
        // nothing to prefer, and the old file is read.
        const bool current_holds = current_item == settings_item::usable ||
                                   current_item == settings_item::read_failed || !current_text.empty();
        if (current_item == settings_item::damaged && !current_holds &&
            !settings_item_is_no_plain_file(current_path.text())) {
            // The player's own item that cannot be used may hold more than
            // the old one: it is kept aside before the old file's record is
            // saved in its place, and without that copy it is not replaced.
            set_damaged_settings_file_aside(current_path.text(), "settings file", current_item, current_why);
        }
        if (current_holds) {
            if (item == settings_item::read_failed)
                tell_old_layout_file_unchecked(path.text(), why, current_path.text());
            else if (current_item != settings_item::read_failed)
                set_old_layout_file_aside(path.text(), current_path.text());
            path.assign(current_path.text());
            text = std::move(current_text);
            why = current_why;
            item = current_item;
            old_layout = false;
        }
    }
    if (item == settings_item::missing) {
        old_layout = false;
        if (!character_folder_usable(nullptr)) return nullptr;
        character_config_path(name, path);
        item = read_settings_file_text(path.text(), &text, &why);
    } else if (old_layout && vask_client_debug_log_level >= 1) {
        vask_client_debug_log_function("BrindleConfig::get_or_load() - got old style per-char config file '%s'.\n",
                                       path.text());
    }
    if (item == settings_item::missing) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("BrindleConfig::get_or_load() - no config file for '%s'.\n", name);
        return nullptr;
    }
    read_settings_bytes(text, item, why, [name](FILE* f) { return read_character_file(f, name); });
    if (item == settings_item::read_failed) {
        // No damage: the file stays as it is, and the login makes a record
        // whose saves put only its changes onto the file.
        tell_settings_read_failed(path.text(), why);
        return nullptr;
    }
    found = get_only(name);
    // Only a file of the new layout would be replaced by the new record.
    if (item == settings_item::usable && !found && !old_layout) {
        why = "it holds no settings of this character";
        item = settings_item::damaged;
    }
    if (item != settings_item::usable) {
        if (found && !old_layout) {
            // What was salvaged takes the file's place at once.
            found->replace_damaged_file(path.text(), item, why);
        } else if (old_layout) {
            // The salvage of an old file goes to its new place before the
            // old file moves, so that one of them always holds it: when it
            // cannot be saved there, the old file stays, to be read again at
            // the next start.
            if (found && !found->save_config_xml()) {
                found->mark_unsaved();
                Buffer new_path;
                character_config_path(name, new_path);
                const std::string line = std::string("could not read the settings file ") + path.text() + ": " + why +
                                         "; it stays in place, as what was read of it cannot be saved to " +
                                         new_path.text();
                post_player_notice(line.c_str());
            } else {
                set_aside_and_tell(path.text(), "settings file", item, why);
            }
        } else {
            set_damaged_settings_file_aside(path.text(), "settings file", item, why);
        }
    }

    // The old file goes only once its content is safe in the new place.
    if (found && old_layout && item == settings_item::usable && found->save_config_xml())
        vask_file_unlink(path.text());
    if (found && !old_layout) found->mark_saved();
    if (found && vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("BrindleConfig::get_or_load() - load of config '%s' success.\n", name);
    return found;
}

void BrindleConfig::setup_default_config(const char* name) {
    BrindleConfig* self = Instance();
    if (name && *name) {
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function(
                "BrindleConfig::setup_default_config() - trying to use previous config '%s'.\n", name);
        self->current_char_cfg = get_or_load(name);
        if (self->current_char_cfg) return;
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function(
                "BrindleConfig::setup_default_config() - unable to load or find previous config, using default.\n");
    } else if (vask_client_debug_log_level >= 3) {
        vask_client_debug_log_function(
            "BrindleConfig::setup_default_config() - no previous config specified, using default.\n");
    }
    character_config blank;
    self->current_char_cfg = add(blank);
}

character_config* BrindleConfig::create_new_config(const char* name, character_config* current) {
    BrindleConfig* self = Instance();
    if (!current) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function(
                "Error in BrindleConfig::create_new_config(), NULL old config?  Creating new.\n");
        character_config blank;
        return add(blank);
    }
    if (self->new_records >= new_records_max) return memory_only_record(name, *current);
    self->new_records++;
    Buffer shown;
    if (vask_client_debug_log_level >= 3) debug_log_visible(shown, name ? name : "", 100);
    if (current->is_name("")) {
        if (vask_client_debug_log_level >= 3)
            debug_log_outside(outside_character_name,
                              "BrindleConfig::create_new_config() - attaching name '%s' to current blank config.\n",
                              shown.text());
        current->set_name(name);
        current->mark_new();
        return current;
    }
    if (vask_client_debug_log_level >= 3) {
        Buffer current_shown;
        debug_log_visible(current_shown, current->name, 100);
        debug_log_outside(
            outside_character_name,
            "BrindleConfig::create_new_config() - making a copy of current config '%s' to create config '%s'.\n",
            current_shown.text(), shown.text());
    }
    character_config copy;
    copy = *current;
    copy.set_name(name);
    character_config* record = add(copy);
    // Another copy of the program may make the same character's file
    // before this one saves: its settings stay, apart from this run's
    // changes.
    record->mark_new();
    return record;
}

character_config* BrindleConfig::memory_only_record(const char* name, const character_config& settings) {
    BrindleConfig* self = Instance();
    if (!self->overflow_record) {
        // Only a plain name is safe to repeat to the player.
        std::string line = "the settings of more than " + std::to_string(new_records_max) +
                           " new characters in one session are not saved: those of ";
        if (is_plain_config_name(name)) {
            line += '\'';
            line += name;
            line += '\'';
        } else {
            line += "this character";
        }
        line += " and of any later new character are kept in memory only";
        post_player_notice(line.c_str());
        auto record = std::make_unique<character_config>();
        record->keep_in_memory_only();
        self->config_list.push_back(std::move(record));
        self->overflow_record = self->config_list.back().get();
    }
    character_config* record = self->overflow_record;
    // The new character starts from the settings in use, as a saved one does.
    if (record != &settings) {
        *record = settings;
        if (record == self->applied_char_cfg) self->applied_char_cfg = nullptr;
    }
    record->set_name(name);
    return record;
}

void BrindleConfig::UseConfig(const char* name) {
    SelectConfig(name);
    ApplyCurrentConfig();
}

void BrindleConfig::SelectConfig(const char* name) {
    BrindleConfig* self = Instance();
    character_config* record = get_or_load(name);
    if (!record) record = create_new_config(name, self->current_char_cfg);
    self->current_char_cfg = record;
}

int BrindleConfig::ApplyCurrentConfig() {
    BrindleConfig* self = Instance();
    character_config* record = self->current_char_cfg;
    if (record && record == self->applied_char_cfg) return 0;
    self->applied_char_cfg = record;
    RefreshThemes();
    RefreshPrefs();
    // Rebuilding a font and handing it to every view costs more than all the
    // rest: another character with the same fonts keeps them.
    if (!apply_font()) return 1;
    if (settings_window* window = get_settings_window()) {
        // The resync stores the toolkit's own description of the fonts just
        // applied: a record that was as its file holds it stays so.
        const bool saved = !record->needs_save();
        window->global_font_resync();
        window->button_font_resync();
        if (saved) record->mark_saved();
    }
    return 1;
}
