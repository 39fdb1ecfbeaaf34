#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The small streaming XML dialect of the settings files: no attributes are
// parsed, element text is printable ASCII on one line with &, < and >
// escaped and any other byte written as a character reference, and raw
// bytes travel as hexadecimal pairs in a CDATA section.

// One open element; the stacks are singly linked lists with their top first.
struct vask_xml_tag_entry {
    static constexpr int name_size = 1000;
    char name[name_size];
    vask_xml_tag_entry* next;
};

class vask_xml_reader {
public:
    vask_xml_reader() = default;
    vask_xml_reader(const vask_xml_reader&) = delete;
    vask_xml_reader& operator=(const vask_xml_reader&) = delete;

    // The next byte 0 to 255, or -1 at the end of input.
    virtual int internal_get_character_function() = 0;
    virtual ~vask_xml_reader();

    // Skips to the next '<' and reads the tag into dest. An opening tag is
    // pushed and gives 1; a closing tag is popped and gives 0, leaving its
    // text (beginning with '/') in dest; the end of input or an unreadable
    // tag gives 0 too.
    int read_tag(char* dest, int size);

    // Reads the text of the element whose opening tag was just read, and its
    // closing tag. 0 when the text is not valid; the element is consumed
    // through its closing tag in every case, so reading stays in step.
    int read_data(char* dest, int size);
    int read_data(int* out);

    // Skips the rest of the element on top of the stack, through its closing tag.
    void skip_data();

    // Decodes a hexadecimal CDATA section into dest; returns the byte count.
    int read_cdata(char* dest, int size);

    // Skips to the next '<'; 1 when there was one.
    int skip_chunk();

    // 1 when line is an acceptable XML declaration with a version and an encoding.
    int check_xml_header_string(const char* line);

    // Decodes "&lt;", "&gt;", "&amp;" and the character references that the
    // writer makes ("&#233;" or "&#xE9;" for the byte 0xE9, "&#xE001;" ..
    // "&#xE01F;" for the control bytes that XML cannot hold) in place.
    void compact_string(char* text);

    // Name of the innermost open element, or null.
    const char* top_tag() const { return stack_.empty() ? nullptr : stack_.back().name.c_str(); }

    // How many elements are open.
    int depth() const { return static_cast<int>(stack_.size()); }

    // The deepest nesting read. No settings file nests beyond four; a
    // deeper one is damage, and reading ends there, so that a file of
    // nothing but opening tags costs no memory per tag.
    static constexpr int max_depth = 64;

    // What the input held that no file the writer makes holds, in words for
    // the player, or null: it ended inside an element ("it ends early"), it
    // held bytes or brackets out of place ("it holds stray bytes"), a closing
    // tag that does not close the open element, text where a number is read,
    // or elements nested deeper than max_depth. Reading goes on as before
    // (except past max_depth, where the input is read to its end unused);
    // this only tells the caller.
    const char* damage() const { return damage_; }

private:
    enum class block_end { open_bracket, close_bracket, end_of_input };

    int read_block(char* dest, int size, bool tag, block_end* end);
    int next_character();
    void push_stack_entry(const char* name);
    // Pops the innermost element; the depth it had (0 when none was open).
    size_t pop_stack_entry(const char* text);
    int skip_element(size_t element_depth);
    int finish_element(block_end text_end, char* tag, int size);

    void note_damage(const char* what) {
        if (!damage_) damage_ = what;
    }

    struct open_element {
        std::string name;
        // The tag was longer than what was read of it: a closing tag that
        // begins the same closes it.
        bool cut;
    };
    // The open elements, innermost last, each name as long as it is.
    std::vector<open_element> stack_;
    // The last block read dropped characters that did not fit.
    bool block_cut_ = false;
    const char* damage_ = nullptr;
    // Past max_depth the rest of the input is read and dropped.
    bool stopped_ = false;
};

// Reads a stdio stream that the caller opened and closes.
class vask_xml_file_reader : public vask_xml_reader {
public:
    explicit vask_xml_file_reader(FILE* f);
    int internal_get_character_function() override;

private:
    FILE* file_;
};

class vask_xml_writer {
public:
    vask_xml_writer() = default;
    vask_xml_writer(const vask_xml_writer&) = delete;
    vask_xml_writer& operator=(const vask_xml_writer&) = delete;

    // Receives every byte of the output.
    virtual void internal_print_function(const char* text) = 0;
    virtual ~vask_xml_writer();

    void print_standard_header();
    void print_blank_line();
    void print_indent();

    // Opens an element at the current depth; newline 1 for a container.
    // attributes (when not null) follow the name as given.
    void start_tag(const char* name, int newline, const char* attributes);

    // Element text, escaped so that the file stays printable ASCII and reads
    // back byte for byte: control characters and bytes from 127 up become
    // character references.
    void write_string(const char* text);

    // Closes the innermost open element; indent 1 for a container.
    void end_tag(const char* name, int indent);

    // An empty element "<name />"; the reader does not understand this form.
    void write_isolated_tag(const char* name, const char* attributes);

    // n raw bytes as a hexadecimal CDATA section.
    void write_cdata(const char* data, int n);

    int level = 0;

private:
    void write_escaped(const char* text, bool element_text);
    void open_tag(const char* name, const char* attributes);
    void write_attributes(const char* attributes);

    vask_xml_tag_entry* stack_ = nullptr;
};

// Writes to a stdio stream that the caller opened and closes. A failed write
// is remembered, so that the caller can keep the old file instead of
// replacing it with a broken one.
class vask_xml_file_writer : public vask_xml_writer {
public:
    explicit vask_xml_file_writer(FILE* f);
    void internal_print_function(const char* text) override;

    // Flushes the stream; 1 when every write so far succeeded.
    int finish();

    int write_failed() const { return failed_ ? 1 : 0; }

private:
    FILE* file_;
    bool failed_ = false;
};
