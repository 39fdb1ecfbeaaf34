#pragma once

#include <functional>
#include <optional>
#include <string>

class vask_xml_reader;
class vask_xml_writer;

// The values of quellmoor.cfg, apart from the globals that hold them in a
// running program: the file as this run would write it, as it is on disk,
// or as this run last read or wrote it, so that a save can put what this
// run changed onto what another copy of the program wrote meanwhile.
struct system_settings {
    static constexpr int vote_pairs = 16;
    // The longest client id kept (global_uuid's size less its NUL).
    static constexpr int uuid_max_length = 33;

    struct vote_pair {
        // A pair is written when its name is set.
        std::optional<std::string> name;
        std::optional<std::string> url;
        bool operator==(const vote_pair&) const = default;
    };

    std::string uuid;
    int uuid_create_time = 0;
    // The character in use; empty writes none.
    std::string curr_config;
    int system_audio_enable = 1;
    int last_voting_time = 0;
    int last_voting_reminder_time = 0;
    int voting_reminders = 1;
    vote_pair votes[vote_pairs];

    // The system_config_list element.
    void write(vask_xml_writer* writer) const;
    // Reads the elements inside a system_config_list element, after its
    // tag, into these values; a value whose element is absent or no number
    // stays. Each single_config element (a character of an older layout)
    // goes to older_record when given and is skipped otherwise. The one
    // reader of the file's values, so that start-up and the merge of a save
    // read the same file alike.
    void read_elements(vask_xml_reader& reader, const std::function<void(vask_xml_reader&)>& older_record = {});
    // The whole file: the declaration line, the element and a blank line.
    std::string file_text() const;
    // Reads a whole file's text; false unless it read as a file this program
    // writes does, whole and undamaged.
    bool read_file_text(const std::string& text);
    // The same; a text that is damaged (not one that merely lacks the
    // element) also says why in *damage, in the player's words.
    bool read_file_text(const std::string& text, std::string* damage);

    // Each value as ours where ours differs from base (this run changed it),
    // otherwise as on disk.
    static system_settings merged(const system_settings& base, const system_settings& ours,
                                  const system_settings& disk);
};

// Whether text holds only printable ASCII, as the settings files keep it.
bool is_printable_text(const char* text);
// The vote menu pair whose element tag names ("vote_menu<i>_name" or
// "vote_menu<i>_url", *is_url saying which), or -1.
int system_settings_vote_element(const char* tag, bool* is_url);
