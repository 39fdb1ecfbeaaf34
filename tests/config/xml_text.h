/*
 * Test helpers that move a character_config to and from XML text. record_text saves through a
 * writer that appends each printed piece to a string. The two loaders read the opening tag with a
 * file reader, then hand that reader to load_config_xml.
 */
#pragma once

#include <cstdio>
#include <string>

#include "config/character_config.h"
#include "foundation/xml.h"

class string_xml_writer : public vask_xml_writer {
public:
    void internal_print_function(const char* text) override { out += text; }
    std::string out;
};

inline std::string record_text(const character_config& c) {
    string_xml_writer w;
    c.save_config_xml(&w);
    return w.out;
}

// Reads the single_config element at the start of text into c.
inline void load_record_text(character_config& c, const std::string& text) {
    std::string copy = text;
    // fmemopen needs a writable buffer, so the text is copied into one that lives until fclose.
    FILE* f = fmemopen(copy.data(), copy.size(), "rb");
    if (!f) return;
    vask_xml_file_reader reader(f);
    char tag[10000];
    if (reader.read_tag(tag, sizeof tag)) c.load_config_xml(&reader);
    fclose(f);
}

inline bool load_record_file(character_config& c, const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    vask_xml_file_reader reader(f);
    char tag[10000];
    // Only a return of exactly 1 counts as success here, while load_record_text accepts any
    // nonzero result.
    bool ok = reader.read_tag(tag, sizeof tag) == 1;
    if (ok) c.load_config_xml(&reader);
    fclose(f);
    return ok;
}
