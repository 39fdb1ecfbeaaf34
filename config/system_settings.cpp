/*
 * Reads, writes and merges the values of the system settings file. write emits one
 * system_config_list element with a child element per value, and file_text puts the standard
 * header in front of it. read_file_text hands the text to read_settings_elements, whose callback
 * runs read_elements over the element's children. merged combines three snapshots value by value,
 * so a save keeps this run's changes and takes everything else from the disk.
 */
#include "config/system_settings.h"

#include <cstdio>
#include <cstring>

#include "config/settings_on_disk.h"
#include "config/settings_xml.h"
#include "foundation/words.h"
#include "foundation/xml.h"

namespace {

// Buffer sizes for one element's tag name and for one text value, as read_tag and read_data fill
// them.
constexpr int tag_size = 10000;
constexpr int text_size = 1000;

// Three-way choice: this run's value wins only when it differs from base. With base audio 1, ours
// 0 and disk 1 the result is 0; with ours 1 it is whatever disk holds.
template <typename T>
const T& pick(const T& base, const T& ours, const T& disk) {
    return ours != base ? ours : disk;
}

// Leaves *out as it was when the element holds no number, so an absent or broken value keeps its
// previous value.
void read_int(vask_xml_reader& reader, int* out) {
    int v;
    if (reader.read_data(&v)) *out = v;
}

}  // namespace

// Accepts only bytes 32 to 126; an empty string counts as printable.
bool is_printable_text(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        if (*p < ' ' || *p >= 127) return false;
    return true;
}

// Builds both tag names for each index in turn, so vote_menu3_url gives 3 with *is_url true.
// *is_url is left untouched when the result is -1.
int system_settings_vote_element(const char* tag, bool* is_url) {
    for (int i = 0; i < system_settings::vote_pairs; i++) {
        char element[32];
        snprintf(element, sizeof element, "vote_menu%d_name", i);
        if (wordcmp(tag, element)) {
            *is_url = false;
            return i;
        }
        snprintf(element, sizeof element, "vote_menu%d_url", i);
        if (wordcmp(tag, element)) {
            *is_url = true;
            return i;
        }
    }
    return -1;
}

void system_settings::write(vask_xml_writer* writer) const {
    writer->start_tag("system_config_list", 1, nullptr);
    write_text_element(writer, "uuid", uuid.c_str());
    write_int_element(writer, "uuid_create_time", uuid_create_time);
    // An empty character name writes no element, so a later read leaves curr_config empty.
    if (!curr_config.empty()) write_text_element(writer, "curr_config", curr_config.c_str());
    write_int_element(writer, "system_audio_enable", system_audio_enable);
    write_int_element(writer, "last_voting_time", last_voting_time);
    write_int_element(writer, "last_voting_reminder_time", last_voting_reminder_time);
    write_int_element(writer, "voting_reminders", voting_reminders);
    for (int i = 0; i < vote_pairs; i++) {
        // Pairs without a name are left out entirely; a named pair without a URL still gets an
        // empty url element.
        if (!votes[i].name) continue;
        char element[32];
        snprintf(element, sizeof element, "vote_menu%d_name", i);
        write_text_element(writer, element, votes[i].name->c_str());
        snprintf(element, sizeof element, "vote_menu%d_url", i);
        write_text_element(writer, element, votes[i].url ? votes[i].url->c_str() : nullptr);
    }
    writer->end_tag("system_config_list", 1);
    writer->print_blank_line();
}

std::string system_settings::file_text() const {
    xml_text_writer writer;
    writer.print_standard_header();
    write(&writer);
    return std::move(writer.text);
}

bool system_settings::read_file_text(const std::string& text) {
    std::string damage;
    return read_file_text(text, &damage);
}

bool system_settings::read_file_text(const std::string& text, std::string* damage) {
    bool found = false;
    // found is set only when the callback runs, that is, when the named element was present. A
    // returned reason means damage, and true needs the element found and no reason.
    const char* why = read_settings_elements(text, true, "system_config_list", [&](vask_xml_reader& reader) {
        found = true;
        read_elements(reader);
    });
    if (why) *damage = why;
    return found && !why;
}

void system_settings::read_elements(vask_xml_reader& reader,
                                    const std::function<void(vask_xml_reader&)>& older_record) {
    char tag[tag_size];
    while (reader.read_tag(tag, sizeof tag)) {
        char value[text_size];
        bool is_url = false;
        // Worked out once per tag, before the chain, which consults it only after every fixed name
        // has failed to match.
        const int vote = system_settings_vote_element(tag, &is_url);
        if (wordcmp(tag, "curr_config")) {
            if (reader.read_data(value, sizeof value)) curr_config = value;
        } else if (wordcmp(tag, "system_audio_enable")) {
            int v;
            // Any non-zero number is stored as 1.
            if (reader.read_data(&v)) system_audio_enable = v ? 1 : 0;
        } else if (wordcmp(tag, "uuid")) {
            // Only printable text: a character reference must not put a
            // control byte into the hello line.
            if (reader.read_data(value, sizeof value) && is_printable_text(value)) {
                // value has room for text_size bytes, so cutting at uuid_max_length keeps at most
                // 33 characters.
                value[uuid_max_length] = 0;
                uuid = value;
            }
        } else if (wordcmp(tag, "uuid_create_time")) {
            read_int(reader, &uuid_create_time);
        } else if (wordcmp(tag, "last_voting_time")) {
            read_int(reader, &last_voting_time);
        } else if (wordcmp(tag, "last_voting_reminder_time")) {
            read_int(reader, &last_voting_reminder_time);
        } else if (wordcmp(tag, "voting_reminders")) {
            read_int(reader, &voting_reminders);
        } else if (vote >= 0) {
            // Sets whichever half of the pair the tag named; the other half is untouched.
            if (reader.read_data(value, sizeof value)) (is_url ? votes[vote].url : votes[vote].name) = value;
        } else if (wordcmp(tag, "single_config") && older_record) {
            older_record(reader);
        } else {
            // Also the old updater's bootloader_version and autoupdate
            // states. Characters of an older layout move to files of their
            // own at start-up, never through a merge.
            reader.skip_data();
        }
    }
}

system_settings system_settings::merged(const system_settings& base, const system_settings& ours,
                                        const system_settings& disk) {
    // Every field is assigned below, so none of the defaults survive into the result.
    system_settings out;
    out.uuid = pick(base.uuid, ours.uuid, disk.uuid);
    out.uuid_create_time = pick(base.uuid_create_time, ours.uuid_create_time, disk.uuid_create_time);
    out.curr_config = pick(base.curr_config, ours.curr_config, disk.curr_config);
    out.system_audio_enable = pick(base.system_audio_enable, ours.system_audio_enable, disk.system_audio_enable);
    out.last_voting_time = pick(base.last_voting_time, ours.last_voting_time, disk.last_voting_time);
    out.last_voting_reminder_time =
        pick(base.last_voting_reminder_time, ours.last_voting_reminder_time, disk.last_voting_reminder_time);
    out.voting_reminders = pick(base.voting_reminders, ours.voting_reminders, disk.voting_reminders);
    // A pair counts as changed when its name or its url differs, and it then moves as a whole.
    for (int i = 0; i < vote_pairs; i++) out.votes[i] = pick(base.votes[i], ours.votes[i], disk.votes[i]);
    return out;
}
