/*
 * Loads a settings file whole through the shared open and read checks, then walks its top-level
 * XML elements with a reader over the text in memory, so parsing never goes back to the file.
 */
#include "config/settings_on_disk.h"

#include <cstdio>

#include "foundation/settings_files.h"
#include "foundation/words.h"

namespace {

constexpr size_t tag_size = 10000;

}  // namespace

bool read_settings_text(const char* path, std::string* text) {
    std::string why;
    // The reason is dropped: any outcome but usable, including damaged with part of the text read,
    // gives false.
    return read_settings_file_text(path, text, &why) == settings_item::usable;
}

settings_item read_settings_file_text(const char* path, std::string* text, std::string* why) {
    FILE* f = nullptr;
    const settings_item item = open_settings_file(path, &f, why);
    if (item != settings_item::usable) return item;
    // The descriptor is only borrowed from f, which is closed right after, whatever the read
    // returns.
    const settings_item read = read_settings_fd(fileno(f), text, why);
    fclose(f);
    // Bytes that were not all read are no damage: the file stays.
    if (read == settings_item::read_failed) text->clear();
    return read;
}

const char* read_settings_elements(const std::string& text, bool declaration, const char* element,
                                   const std::function<void(vask_xml_reader&)>& read_one) {
    if (text.empty()) return "it is empty";
    size_t from = 0;
    if (declaration) {
        const size_t found_end = text.find('\n');
        const size_t line_end = found_end == std::string::npos ? text.size() : found_end;
        xml_string_reader line_reader(text);
        // A first line of tag_size bytes or more is refused before any other check, and a text
        // with no newline counts whole as that line.
        if (line_end >= tag_size || !line_reader.check_xml_header_string(text.substr(0, line_end).c_str()))
            return "it does not begin as a settings file does";
        from = found_end == std::string::npos ? text.size() : found_end + 1;
    }
    xml_string_reader reader(text, from);
    char tag[tag_size];
    while (!reader.at_end()) {
        if (!reader.read_tag(tag, sizeof tag)) continue;
        if (wordcmp(tag, element))
            read_one(reader);
        else
            reader.skip_data();
    }
    return reader.damage();
}
