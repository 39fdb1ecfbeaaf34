#pragma once

#include <string>

#include "foundation/buffer.h"
#include "foundation/xml.h"

// One settings value as an element of its own, the way every settings file
// stores it: decimal text for numbers, an empty element for a missing text.
inline void write_text_element(vask_xml_writer* writer, const char* element, const char* text) {
    writer->start_tag(element, 0, nullptr);
    writer->write_string(text ? text : "");
    writer->end_tag(element, 0);
}

inline void write_int_element(vask_xml_writer* writer, const char* element, int value) {
    Buffer text;
    text.append_int(value);
    write_text_element(writer, element, text.text());
}

// Collects what a writer writes: a file's text before it is written, to
// compare with what the file held.
class xml_text_writer : public vask_xml_writer {
public:
    void internal_print_function(const char* piece) override { text += piece; }
    std::string text;
};
