#include "foundation/xml.h"

#include <algorithm>
#include <cstring>

#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "foundation/words.h"

namespace {

constexpr int source_xml = 6;

constexpr const char* ends_early = "it ends early";
constexpr const char* stray_bytes = "it holds stray bytes";
constexpr const char* mismatched_tag = "it holds a closing tag that does not match its element";
constexpr const char* not_a_number = "it holds text where a number belongs";
constexpr const char* nested_too_deep = "its elements are nested too deeply";

void warn(const char* text) { library_code_notify(text, 64, source_xml); }

vask_xml_tag_entry* new_entry(const char* name, vask_xml_tag_entry* next) {
    auto* e = new vask_xml_tag_entry;
    size_t n = strnlen(name, vask_xml_tag_entry::name_size - 1);
    memcpy(e->name, name, n);
    e->name[n] = 0;
    e->next = next;
    return e;
}

// Iterative, so that a deeply nested file cannot exhaust the call stack.
void delete_stack(vask_xml_tag_entry* top) {
    while (top) {
        vask_xml_tag_entry* next = top->next;
        delete top;
        top = next;
    }
}

bool is_printable(int c) { return c >= 32 && c <= 126; }

// The whole text is one integer, as the writer's "%d" makes it; is_int
// alone would take "1O" for 1.
bool is_whole_int(const char* text, int* out) {
    int value;
    if (!is_int(text, &value)) return false;
    const char* p = text + (text[0] == '-' || text[0] == '+');
    while (*p >= '0' && *p <= '9') p++;
    if (*p) return false;
    *out = value;
    return true;
}

bool is_end_of_line(char c) { return c == 0 || c == '\n' || c == '\r'; }

int hex_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// XML 1.0 has no form at all for the control characters other than TAB, line
// feed and carriage return, so those bytes travel as references to the
// private-use characters U+E001 .. U+E01F, which no settings text holds.
constexpr int control_reference_base = 0xE000;

bool xml_has_control(unsigned char c) { return c == '\t' || c == '\n' || c == '\r'; }

// Element text as the file holds it: printable ASCII as it stands, the three
// markup characters as entities, every other byte as a character reference
// (the file is declared ISO-8859-1, so "&#233;" is the byte 0xE9). out needs
// 10 bytes; returns the length written.
int escape_text_byte(unsigned char c, char* out) {
    const char* entity = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : nullptr;
    if (entity) {
        size_t n = strlen(entity);
        memcpy(out, entity, n);
        return static_cast<int>(n);
    }
    if (is_printable(c)) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 32 && !xml_has_control(c)) return snprintf(out, 10, "&#x%X;", control_reference_base + c);
    return snprintf(out, 10, "&#%d;", c);
}

// The byte of the character reference at text ("&#233;", "&#xE9;", or one of
// the control forms), with the reference's length in *length; 0 when text
// holds no reference to a byte the writer could have written.
int character_reference_byte(const char* text, int* length) {
    const char* p = text + 2;
    if (text[0] != '&' || text[1] != '#') return 0;
    int base = 10;
    if (*p == 'x' || *p == 'X') {
        base = 16;
        p++;
    }
    long value = 0;
    int digits = 0;
    for (int d; (d = hex_value(*p)) >= 0 && d < base; p++) {
        // Longer than any reference to a byte: not one of ours.
        if (++digits > 6) return 0;
        value = value * base + d;
    }
    if (!digits || *p != ';') return 0;
    *length = static_cast<int>(p + 1 - text);
    if (value >= 1 && value <= 255) return static_cast<int>(value);
    if (value > control_reference_base && value < control_reference_base + 32)
        return static_cast<int>(value - control_reference_base);
    return 0;
}

}  // namespace

vask_xml_reader::~vask_xml_reader() = default;

int vask_xml_reader::next_character() { return stopped_ ? -1 : internal_get_character_function(); }

void vask_xml_reader::push_stack_entry(const char* name) {
    if (stopped_) return;
    if (static_cast<int>(stack_.size()) >= max_depth) {
        note_damage(nested_too_deep);
        // Read to the end, so that a caller that loops until its stream ends
        // stops too; nothing more is kept.
        while (internal_get_character_function() >= 0) {
        }
        stopped_ = true;
        return;
    }
    const size_t n = strnlen(name, vask_xml_tag_entry::name_size - 1);
    stack_.push_back({std::string(name, n), block_cut_ || name[n] != 0});
}

size_t vask_xml_reader::pop_stack_entry(const char* text) {
    const char* compared = text;
    if (text[0] != '/') {
        Buffer msg("Warning in vask_xml_reader::pop_stack_entry() - got bad closing tag '");
        msg.append(text);
        msg.append("'?");
        warn(msg.text());
    } else {
        compared = text + 1;
    }
    const size_t depth = stack_.size();
    bool matches = depth && stack_.back().name == compared;
    if (depth && !matches && (block_cut_ || stack_.back().cut)) {
        const std::string& name = stack_.back().name;
        const size_t n = std::min(name.size(), strlen(compared));
        matches = name.compare(0, n, compared, n) == 0;
    }
    if (!matches) {
        Buffer msg("Warning in vask_xml_reader::pop_stack_entry() - popped tag '");
        msg.append(compared);
        msg.append("' did not match expected tag '");
        msg.append(depth ? stack_.back().name.c_str() : "(null)");
        msg.append("'.");
        warn(msg.text());
        // The writer closes every element by its own name: a file that does
        // not was changed, and the element it read may be the wrong one.
        note_damage(mismatched_tag);
    }
    if (depth) stack_.pop_back();
    return depth;
}

namespace {

// Reports a destination that cannot take even the terminating NUL; op names
// the reader operation as it appears in the report.
bool usable_dest(const char* op, const char* dest, int size) {
    if (dest && size >= 1) return true;
    Buffer msg("Error in vask_xml_reader::");
    msg.append(op);
    msg.append(dest ? ", dest is too small?" : ", NULL dest?");
    library_code_notify(msg.text(), 4, source_xml);
    return false;
}

}  // namespace

int vask_xml_reader::read_block(char* dest, int size, bool tag, block_end* end) {
    *end = block_end::end_of_input;
    block_cut_ = false;
    if (!usable_dest("read_block()", dest, size)) return 0;
    int n = 0;
    int unprintable = 0;
    for (;;) {
        int c = next_character();
        if (c < 0) {
            dest[n] = 0;
            warn("Warning in vask_xml_reader::read_block(), file corruption - got EOF before trailing bracket.");
            note_damage(ends_early);
            return 0;
        }
        if (c == '<') {
            *end = block_end::open_bracket;
            if (tag) {
                warn("Warning in vask_xml_reader::read_block(), got second open bracket?");
                if (n == 0 || dest[0] != '!') note_damage(stray_bytes);
            }
            break;
        }
        if (c == '>') {
            *end = block_end::close_bracket;
            if (!tag) {
                warn("Warning in vask_xml_reader::read_block(), got second closing bracket?");
                note_damage(stray_bytes);
            }
            break;
        }
        if (n < size - 1) {
            dest[n++] = static_cast<char>(c);
            if (!is_printable(c)) unprintable++;
        } else {
            block_cut_ = true;
        }
    }
    dest[n] = 0;
    if (unprintable) {
        // A comment may span lines; the writer escapes every other such byte.
        if (!(tag && dest[0] == '!')) note_damage(stray_bytes);
        return 0;
    }
    compact_string(dest);
    return 1;
}

int vask_xml_reader::read_tag(char* dest, int size) {
    if (!usable_dest("read_tag()", dest, size)) return 0;
    dest[0] = 0;
    if (!skip_chunk()) return 0;
    block_end end;
    if (!read_block(dest, size, true, &end)) return 0;
    if (dest[0] == '/') {
        pop_stack_entry(dest);
        return 0;
    }
    push_stack_entry(dest);
    return stopped_ ? 0 : 1;
}

// Reads until the closing tag of the element at element_depth pops it; 1
// when that happened.
int vask_xml_reader::skip_element(size_t element_depth) {
    char tag[vask_xml_tag_entry::name_size];
    for (;;) {
        int c = next_character();
        if (c < 0) {
            warn("Warning in vask_xml_reader::skip_data() - unable to read chunk?");
            note_damage(ends_early);
            return 0;
        }
        if (c == '>') {
            warn("Warning in vask_xml_reader::skip_chunk(), got closing bracket?");
            note_damage(stray_bytes);
            continue;
        }
        if (c != '<') {
            // Skipped text is printable as well: the writer escapes every other byte.
            if (!is_printable(c) && c != '\t' && c != '\n' && c != '\r') note_damage(stray_bytes);
            continue;
        }
        block_end end;
        int ok = read_block(tag, sizeof tag, true, &end);
        // Comments and CDATA sections may span lines; they are skipped whole.
        if (tag[0] == '!' && end != block_end::end_of_input) continue;
        if (!ok) {
            warn("Warning in vask_xml_reader::skip_data() - unable to read block?");
            return 0;
        }
        if (tag[0] == '/') {
            const size_t popped = pop_stack_entry(tag);
            if (popped <= element_depth) return popped == element_depth ? 1 : 0;
        } else {
            push_stack_entry(tag);
        }
    }
}

void vask_xml_reader::skip_data() {
    if (stack_.empty()) {
        library_code_notify(
            "Error in vask_xml_reader::skip_data() - you must read at least the opening tag before skipping data.", 4,
            source_xml);
        return;
    }
    skip_element(stack_.size());
}

// Reads the tag that follows element text, which closes the element on top
// of the stack. When the element holds other elements instead, the rest of
// it is skipped, so the caller's next read_tag sees the following element.
// Returns 1 when the element was closed right after its text.
int vask_xml_reader::finish_element(block_end text_end, char* tag, int size) {
    if (text_end == block_end::end_of_input) return 0;
    if (text_end == block_end::close_bracket && !skip_chunk()) return 0;
    const size_t element = stack_.size();
    block_end end;
    int ok = read_block(tag, size, true, &end);
    if (end == block_end::end_of_input) return 0;
    if (tag[0] == '/') {
        pop_stack_entry(tag);
        return ok;
    }
    if (!element) return 0;
    if (tag[0] != '!') push_stack_entry(tag);
    skip_element(element);
    return 0;
}

int vask_xml_reader::read_data(char* dest, int size) {
    if (!usable_dest("read_data(char[])", dest, size)) return 0;
    block_end end;
    int ok = read_block(dest, size, false, &end);
    char tag[vask_xml_tag_entry::name_size];
    int closed = finish_element(end, tag, sizeof tag);
    return ok && closed ? 1 : 0;
}

int vask_xml_reader::read_data(int* out) {
    if (!out) {
        library_code_notify("Error in vask_xml_reader::read_data(int), NULL dest?", 4, source_xml);
        return 0;
    }
    char text[100];
    block_end end;
    int ok = read_block(text, sizeof text, false, &end);
    if (ok && !is_whole_int(text, out)) {
        Buffer msg("Warning in vask_xml_reader::read_data(int) - got non-number'");
        msg.append(text);
        msg.append("'.");
        warn(msg.text());
        note_damage(not_a_number);
        ok = 0;
    }
    int closed = finish_element(end, text, sizeof text);
    return ok && closed ? 1 : 0;
}

int vask_xml_reader::read_cdata(char* dest, int size) {
    if (!usable_dest("read_cdata()", dest, size)) return 0;
    int c;
    do c = next_character();
    while (c >= 0 && c != '<');
    if (c < 0) return 0;
    static const char header[] = "![CDATA[";
    char got[sizeof header];
    int limit = size - 1 < 8 ? size - 1 : 8;
    int k = 0;
    while (k < limit) {
        c = next_character();
        if (c < 0) return 0;
        got[k++] = static_cast<char>(c);
    }
    got[k] = 0;
    if (strcmp(got, header) != 0) {
        warn("Warning in vask_xml_reader::read_cdata(), did not get ![CDATA[ header.");
        return 0;
    }
    int count = 0;
    int high = -1;
    while (count < size) {
        c = next_character();
        if (c < 0) return 0;
        if (c == '<' || c == '>') break;
        int v = hex_value(c);
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            dest[count++] = static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    skip_data();
    return count;
}

int vask_xml_reader::skip_chunk() {
    for (;;) {
        int c = next_character();
        if (c < 0) {
            // The end of input is the end of the file only outside every element.
            if (!stack_.empty()) note_damage(ends_early);
            return 0;
        }
        if (c == '<') return 1;
        if (c == '>') warn("Warning in vask_xml_reader::skip_chunk(), got closing bracket?");
        // Between tags the writer puts nothing but line ends and indentation.
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') note_damage(stray_bytes);
    }
}

int vask_xml_reader::check_xml_header_string(const char* line) {
    auto fail = [](const char* what) {
        Buffer msg("Warning in vask_xml_reader::check_xml_header_string(), ");
        msg.append(what);
        library_code_notify(msg.text(), 128, source_xml);
        return 0;
    };
    if (!wordcmp(line, "<?xml")) return fail("missing opening '<?xml' tag.");
    const char* p = next_arg(line);
    if (!p) return fail("didn't get either version or encoding.");
    bool got_version = false;
    bool got_encoding = false;
    while (!is_end_of_line(*p) && strncmp(p, "?>", 2) != 0) {
        bool version;
        if (strncmp(p, "version", 7) == 0) {
            version = true;
            p += 7;
        } else if (strncmp(p, "encoding", 8) == 0) {
            version = false;
            p += 8;
        } else {
            return fail("unknown tag found.");
        }
        while (is_blank(*p)) p++;
        if (*p != '=') return fail(version ? "'version' tag found, but no version." : "'encoding' tag found, but no encoding.");
        p++;
        while (is_blank(*p)) p++;
        if (*p != '"')
            return fail(version ? "'version' tag found, but no opening version quote."
                                : "'encoding' tag found, but no opening encoding quote.");
        p++;
        while (!is_end_of_line(*p) && *p != '"') p++;
        if (*p != '"')
            return fail(version ? "'version' tag found, but no closing version quote."
                                : "'encoding' tag found, but no closing encoding quote.");
        p++;
        while (is_blank(*p)) p++;
        (version ? got_version : got_encoding) = true;
    }
    if (!got_version) return fail("didn't get version.");
    if (!got_encoding) return fail("didn't get encoding.");
    return 1;
}

void vask_xml_reader::compact_string(char* text) {
    if (!text) return;
    char* w = text;
    const char* r = text;
    while (*r) {
        if (*r == '&') {
            if (strncmp(r, "&lt;", 4) == 0) {
                *w++ = '<';
                r += 4;
                continue;
            }
            if (strncmp(r, "&gt;", 4) == 0) {
                *w++ = '>';
                r += 4;
                continue;
            }
            if (strncmp(r, "&amp;", 5) == 0) {
                *w++ = '&';
                r += 5;
                continue;
            }
            if (int length = 0, byte = character_reference_byte(r, &length); byte > 0) {
                *w++ = static_cast<char>(byte);
                r += length;
                continue;
            }
            warn("Warning in vask_xml_reader::compact_string(), unknown '&' conversion found?");
        }
        *w++ = *r++;
    }
    *w = 0;
}

vask_xml_file_reader::vask_xml_file_reader(FILE* f) : file_(f) {
    if (!f)
        library_code_notify("Error in vask_xml_file_reader::vask_xml_file_reader(), NULL file handle.", 1, source_xml);
}

int vask_xml_file_reader::internal_get_character_function() { return file_ ? fgetc(file_) : -1; }

vask_xml_writer::~vask_xml_writer() { delete_stack(stack_); }

void vask_xml_writer::print_standard_header() {
    internal_print_function("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n");
}

void vask_xml_writer::print_blank_line() { internal_print_function("\n"); }

void vask_xml_writer::print_indent() {
    for (int i = 0; i < level; i++) internal_print_function("  ");
}

// Escapes &, < and >. Element text keeps every other byte through a
// character reference; a tag name, which cannot hold one, gets '.' for the
// bytes the reader would refuse.
void vask_xml_writer::write_escaped(const char* text, bool element_text) {
    char chunk[256];
    int n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        if (n > static_cast<int>(sizeof chunk) - 12) {
            chunk[n] = 0;
            internal_print_function(chunk);
            n = 0;
        }
        if (element_text || *p == '&' || *p == '<' || *p == '>')
            n += escape_text_byte(*p, chunk + n);
        else
            chunk[n++] = is_printable(*p) ? static_cast<char>(*p) : '.';
    }
    chunk[n] = 0;
    if (n) internal_print_function(chunk);
}

void vask_xml_writer::start_tag(const char* name, int newline, const char* attributes) {
    if (!name) {
        library_code_notify("Error in vask_xml_writer::write_tag(), NULL tag.\n", 4, source_xml);
        return;
    }
    stack_ = new_entry(name, stack_);
    open_tag(name, attributes);
    internal_print_function(newline ? ">\n" : ">");
    level++;
}

// An indented "<" with the name and the attributes, left open for its end.
void vask_xml_writer::open_tag(const char* name, const char* attributes) {
    print_indent();
    internal_print_function("<");
    write_escaped(name, false);
    if (attributes) {
        internal_print_function(" ");
        write_attributes(attributes);
    }
}

void vask_xml_writer::write_string(const char* text) {
    if (!text) {
        library_code_notify("Error in vask_xml_writer::write_string(), NULL data.\n", 4, source_xml);
        return;
    }
    write_escaped(text, true);
}

void vask_xml_writer::end_tag(const char* name, int indent) {
    level--;
    if (indent && level >= 1) print_indent();
    internal_print_function("</");
    if (!stack_) {
        library_code_notify("Error in vask_xml_writer::end_tag(), tag stack empty.\n", 4, source_xml);
        internal_print_function("_BOGUS_ENDING_TAG_");
    } else {
        write_escaped(stack_->name, false);
    }
    internal_print_function(">\n");
    if (!stack_) return;
    if (name && strcmp(name, stack_->name) != 0)
        library_code_notify("Warning in vask_xml_writer::end_tag(), tried to close wrong tag.\n", 64, source_xml);
    vask_xml_tag_entry* popped = stack_;
    stack_ = popped->next;
    delete popped;
}

void vask_xml_writer::write_isolated_tag(const char* name, const char* attributes) {
    if (!name) {
        library_code_notify("Error in vask_xml_writer::write_tag(), NULL tag.\n", 4, source_xml);
        return;
    }
    open_tag(name, attributes);
    internal_print_function(" />\n");
}

// Attributes go out as given, except for the bytes the reader would refuse.
void vask_xml_writer::write_attributes(const char* attributes) {
    char chunk[256];
    int n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(attributes); *p; p++) {
        if (n == static_cast<int>(sizeof chunk) - 1) {
            chunk[n] = 0;
            internal_print_function(chunk);
            n = 0;
        }
        chunk[n++] = is_printable(*p) ? static_cast<char>(*p) : '.';
    }
    chunk[n] = 0;
    if (n) internal_print_function(chunk);
}

void vask_xml_writer::write_cdata(const char* data, int n) {
    static const char digits[] = "0123456789abcdef";
    internal_print_function("<![CDATA[\n");
    char line[32 * 2 + 2];
    int used = 0;
    for (int i = 0; data && i < n; i++) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        line[used++] = digits[b >> 4];
        line[used++] = digits[b & 15];
        if (used == 64) {
            line[used++] = '\n';
            line[used] = 0;
            internal_print_function(line);
            used = 0;
        }
    }
    if (used) {
        line[used++] = '\n';
        line[used] = 0;
        internal_print_function(line);
    }
    internal_print_function("]]>\n");
}

vask_xml_file_writer::vask_xml_file_writer(FILE* f) : file_(f) {
    if (!f) {
        library_code_notify("Error in vask_xml_file_writer::vask_xml_file_writer(), NULL file handle.\n", 1, source_xml);
        failed_ = true;
    }
}

void vask_xml_file_writer::internal_print_function(const char* text) {
    if (!file_ || fputs(text, file_) == EOF) failed_ = true;
}

int vask_xml_file_writer::finish() {
    if (file_ && (fflush(file_) != 0 || ferror(file_))) failed_ = true;
    if (failed_) library_code_notify("Error in vask_xml_file_writer::finish(), write failed.", 2, source_xml);
    return failed_ ? 0 : 1;
}
