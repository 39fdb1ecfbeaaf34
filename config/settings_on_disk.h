#pragma once

#include <functional>
#include <string>

#include "foundation/settings_files.h"
#include "foundation/xml.h"

// Reads the settings file at path whole into *text, through the same checks
// as every read of the player's files (a regular file of the player's own,
// no link). False when it is missing, not the player's, cannot be read to
// its end, or is larger than any settings file this program writes.
bool read_settings_text(const char* path, std::string* text);
// The same, saying what it found: usable with the text in *text, missing,
// a file that is not the player's own (not_yours), one too large for a
// settings file (damaged; *text holds its first part), or one that could
// not be opened or read (read_failed; an interrupted read is tried again),
// with *why in the player's words.
settings_item read_settings_file_text(const char* path, std::string* text, std::string* why);

// Reads the top-level elements of a settings file's text: each one named
// element goes to read_one, the reader just after its tag; any other is
// skipped whole. With declaration, the text must begin with the declaration
// line that quellmoor.cfg begins with. Null when the text reads whole,
// otherwise why not, in the player's words.
const char* read_settings_elements(const std::string& text, bool declaration, const char* element,
                                   const std::function<void(vask_xml_reader&)>& read_one);

// Reads the settings XML of a text in memory.
class xml_string_reader : public vask_xml_reader {
public:
    explicit xml_string_reader(const std::string& text, size_t from = 0) : text_(text), at_(from) {}
    int internal_get_character_function() override {
        return at_ < text_.size() ? static_cast<unsigned char>(text_[at_++]) : -1;
    }
    // Whether the reading got to the end of the text.
    bool at_end() const { return at_ >= text_.size(); }

private:
    const std::string& text_;
    size_t at_;
};
