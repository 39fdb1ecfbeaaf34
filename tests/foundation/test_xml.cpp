/*
 * Tests the XML writer and reader through two in-memory subclasses. string_writer gathers output
 * in a string, and string_reader feeds bytes from a string and returns -1 at the end.
 * write_settings builds a settings-shaped document, and read_settings walks it the way the loaders
 * do, so round trips through files, also checked with xmllint, can be compared value by value.
 * Reader tests cover escaping and character references, and refused values that must leave the
 * reader at the next element. They also cover damage() for cut, stray-byte or mismatched input,
 * bounded nesting, skipping unknown elements, hex CDATA, and the XML declaration check.
 */
#include "foundation/xml.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/file_utils.h"
#include "foundation/record_reader.h"
#include "foundation/words.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

// Only the output hook is overridden; tag, level and escaping handling stays in the base class.
class string_writer : public vask_xml_writer {
public:
    std::string out;
    void internal_print_function(const char* text) override { out += text; }
};

class string_reader : public vask_xml_reader {
public:
    explicit string_reader(std::string text) : text_(std::move(text)) {}
    // The byte is returned as unsigned, so 0xff is not confused with the -1 that marks the end of
    // input.
    int internal_get_character_function() override {
        return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : -1;
    }
    // Lets tests keep reading until every byte has been consumed.
    std::string rest() const { return text_.substr(pos_); }

private:
    std::string text_;
    size_t pos_ = 0;
};

// An exit status of 0 means xmllint parsed the file without complaint; its messages are merged
// into the test's output.
bool xmllint_accepts(const std::string& file) {
    std::string cmd = "xmllint --noout '" + file + "' 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// A second argument of 0 keeps the text inline on the tag's line, as the NestedLayoutAndEscaping
// output shows.
void text_element(vask_xml_writer& w, const char* name, const char* text) {
    w.start_tag(name, 0, nullptr);
    w.write_string(text);
    w.end_tag(name, 0);
}

void int_element(vask_xml_writer& w, const char* name, int value) {
    text_element(w, name, std::to_string(value).c_str());
}

// A settings-like document: known values, an unknown element with nested
// children, a container list, and text that needs escaping or cleaning.
void write_settings(vask_xml_writer& w) {
    w.print_standard_header();
    w.start_tag("system_config_list", 1, nullptr);
    // The ampersand and angle brackets must be escaped on writing and decoded again on reading.
    text_element(w, "name", "Rock & <Roll> > all");
    int_element(w, "font_size", -12);
    // read_settings does not know future_feature, so this element and its nested deeper child must
    // be skipped whole.
    w.start_tag("future_feature", 1, nullptr);
    text_element(w, "colour", "blue");
    w.start_tag("deeper", 1, nullptr);
    int_element(w, "x", 1);
    w.end_tag("deeper", 1);
    w.end_tag("future_feature", 1);
    // Tab, newline, DEL and the byte 0xe9 must all come back exactly.
    text_element(w, "note", "tab\there\nnewline\x7f\xe9");
    w.start_tag("popup_window_list", 1, nullptr);
    for (int i = 0; i < 2; i++) {
        w.start_tag("single_popup_window", 1, nullptr);
        text_element(w, "name", i ? "who" : "map");
        int_element(w, "x", 10 + i);
        int_element(w, "width", 300 - i);
        w.end_tag("single_popup_window", 1);
    }
    w.end_tag("popup_window_list", 1);
    int_element(w, "colorflash_enable", 1);
    w.end_tag("system_config_list", 1);
}

struct popup {
    std::string name;
    int x = 0, width = 0;
};

struct settings {
    std::string name, note;
    int font_size = 0, colorflash = 0;
    std::vector<popup> popups;
};

// Reads like the settings loaders do: loop on read_tag, skip what is unknown.
settings read_settings(vask_xml_reader& r) {
    settings s;
    char tag[1000], text[1000];
    // read_tag returns 1 for an opening tag. For a closing tag it returns 0 and leaves "/name" in
    // tag, which ends each loop below at its own level. read_data reads an element's text together
    // with its closing tag.
    EXPECT_EQ(r.read_tag(tag, sizeof tag), 1);
    EXPECT_STREQ(tag, "system_config_list");
    while (r.read_tag(tag, sizeof tag)) {
        if (wordcmp(tag, "name")) {
            EXPECT_EQ(r.read_data(text, sizeof text), 1);
            s.name = text;
        } else if (wordcmp(tag, "note")) {
            EXPECT_EQ(r.read_data(text, sizeof text), 1);
            s.note = text;
        } else if (wordcmp(tag, "font_size")) {
            EXPECT_EQ(r.read_data(&s.font_size), 1);
        } else if (wordcmp(tag, "colorflash_enable")) {
            EXPECT_EQ(r.read_data(&s.colorflash), 1);
        } else if (wordcmp(tag, "popup_window_list")) {
            // Each pass reads one single_popup_window; the loop ends at the closing tag of
            // popup_window_list.
            while (r.read_tag(tag, sizeof tag)) {
                EXPECT_STREQ(tag, "single_popup_window");
                popup p;
                while (r.read_tag(tag, sizeof tag)) {
                    if (wordcmp(tag, "name")) {
                        r.read_data(text, sizeof text);
                        p.name = text;
                    } else if (wordcmp(tag, "x")) {
                        r.read_data(&p.x);
                    } else if (wordcmp(tag, "width")) {
                        r.read_data(&p.width);
                    } else {
                        r.skip_data();
                    }
                }
                s.popups.push_back(p);
            }
        } else {
            // skip_data consumes the rest of the element just opened, nested children included.
            r.skip_data();
        }
    }
    // The outer loop stopped on the root's own closing tag, and an empty stack of open elements
    // shows nothing is left open.
    EXPECT_STREQ(tag, "/system_config_list");
    EXPECT_EQ(r.top_tag(), nullptr);
    return s;
}

}  // namespace

// A second argument of 1 puts the children on their own lines, indented two spaces per level.
TEST(XmlWriter, NestedLayoutAndEscaping) {
    string_writer w;
    w.start_tag("a", 1, nullptr);
    w.start_tag("b", 0, nullptr);
    w.write_string("x<y");
    w.end_tag("b", 0);
    w.end_tag("a", 1);
    EXPECT_EQ(w.out, "<a>\n  <b>x&lt;y</b>\n</a>\n");
    // level returns to 0 once every opened tag has been closed.
    EXPECT_EQ(w.level, 0);

    string_writer e;
    // The tag name is escaped, but the attribute text is written as given.
    e.start_tag("t&<>", 0, "k=\"v\"");
    e.write_string("a&b<c>d");
    // A null name closes whatever tag is on top and writes its stored, escaped name.
    e.end_tag(nullptr, 0);
    e.write_isolated_tag("i", nullptr);
    EXPECT_EQ(e.out, "<t&amp;&lt;&gt; k=\"v\">a&amp;b&lt;c&gt;d</t&amp;&lt;&gt;>\n<i />\n");
}

// A null tag writes and pushes nothing. A wrong name still closes the top tag "outer" with a
// warning. The later end_tag then finds the stack empty, logs an error and writes a placeholder
// closing tag.
TEST(XmlWriter, MisuseIsReportedAndStillClosesTheOpenTag) {
    string_writer w;
    std::string log = logged_by(1, [&] {
        w.start_tag("outer", 1, nullptr);
        w.start_tag(nullptr, 0, nullptr);
        w.write_string(nullptr);
        w.end_tag("wrong", 1);
        w.end_tag("outer", 1);
    });
    EXPECT_EQ(w.out, "<outer>\n</outer>\n</_BOGUS_ENDING_TAG_>\n");
    EXPECT_NE(log.find("Error in vask_xml_writer::write_tag(), NULL tag.\n"), std::string::npos);
    EXPECT_NE(log.find("Error in vask_xml_writer::write_string(), NULL data.\n"), std::string::npos);
    EXPECT_NE(log.find("Warning in vask_xml_writer::end_tag(), tried to close wrong tag.\n"), std::string::npos);
    EXPECT_NE(log.find("Error in vask_xml_writer::end_tag(), tag stack empty.\n"), std::string::npos);
}

TEST(XmlWriter, TextKeepsEveryByteAsAReferenceAndNamesGetDots) {
    string_writer w;
    w.start_tag("n\tm", 0, "a=\"\x01\"");
    w.write_string("tab\tlf\ncr\rhigh\xe9\x7f esc\x1b\x01 end");
    w.end_tag(nullptr, 0);
    EXPECT_EQ(w.out, "<n.m a=\".\">tab&#9;lf&#10;cr&#13;high&#233;&#127; esc&#xE01B;&#xE001; end</n.m>\n");
}

TEST(XmlFile, RoundTripThroughAFileThatXmllintAccepts) {
    temp_dir dir;
    std::string path = dir.file("quellmoor.cfg");
    {
        // The file is written through vask_atomic_file and read back only after commit has
        // reported 1.
        vask_atomic_file file;
        FILE* f = file.open(path.c_str());
        ASSERT_NE(f, nullptr);
        vask_xml_file_writer w(f);
        write_settings(w);
        ASSERT_EQ(w.finish(), 1);
        ASSERT_EQ(file.commit(), 1);
    }
    EXPECT_TRUE(xmllint_accepts(path));

    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char line[10000];
    // The first line is the XML declaration, read here and handed to check_xml_header_string,
    // because the reader starts after it.
    ASSERT_GT(fget_line(f, line, sizeof line), 0);
    vask_xml_file_reader r(f);
    EXPECT_EQ(r.check_xml_header_string(line), 1);
    settings s;
    // A well-formed file must produce no message at level 2.
    std::string log = logged_by(2, [&] { s = read_settings(r); });
    fclose(f);
    EXPECT_EQ(log, "");
    EXPECT_EQ(s.name, "Rock & <Roll> > all");
    EXPECT_EQ(s.note, "tab\there\nnewline\x7f\xe9");
    EXPECT_EQ(s.font_size, -12);
    EXPECT_EQ(s.colorflash, 1);
    ASSERT_EQ(s.popups.size(), 2u);
    EXPECT_EQ(s.popups[0].name, "map");
    EXPECT_EQ(s.popups[1].name, "who");
    EXPECT_EQ(s.popups[1].x, 11);
    EXPECT_EQ(s.popups[1].width, 299);
}

TEST(XmlFile, WriteErrorsReachTheCaller) {
    // Every write to /dev/full fails with ENOSPC; the failure reaches the caller through finish,
    // which returns 0 and logs.
    FILE* full = fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    vask_xml_file_writer w(full);
    write_settings(w);
    std::string log = logged_by(1, [&] { EXPECT_EQ(w.finish(), 0); });
    fclose(full);
    EXPECT_NE(log.find("Error in vask_xml_file_writer::finish(), write failed."), std::string::npos);

    // With a null handle the constructors log an error, and the objects still answer: the writer
    // reports write_failed as 1 and the reader's read_tag returns 0.
    std::string nulls = logged_by(1, [] {
        vask_xml_file_writer nw(nullptr);
        nw.start_tag("a", 0, nullptr);
        EXPECT_EQ(nw.write_failed(), 1);
        vask_xml_file_reader nr(nullptr);
        char tag[10];
        EXPECT_EQ(nr.read_tag(tag, sizeof tag), 0);
    });
    EXPECT_NE(nulls.find("Error in vask_xml_file_writer::vask_xml_file_writer(), NULL file handle.\n"),
              std::string::npos);
    EXPECT_NE(nulls.find("Error in vask_xml_file_reader::vask_xml_file_reader(), NULL file handle."),
              std::string::npos);
}

TEST(XmlReader, RefusedValuesKeepTheReaderInStep) {
    // A hand-edited file: a TAB inside a value, a non-number, a container read
    // as text, a stray '>' and a too-long value.
    string_reader r(
        "<root>\n"
        "  <a>bad\tvalue</a>\n"
        "  <n>12x3</n>\n"
        "  <m>seven</m>\n"
        "  <c>\n    <d>1</d>\n    <e><f>2</f></e>\n  </c>\n"
        "  <g>x>y</g>\n"
        "  <long>0123456789abcdef</long>\n"
        "  <ok>fine</ok>\n"
        "</root>\n");
    // text holds 7 characters plus the NUL, which makes the long value below be cut.
    char tag[1000], text[8];
    int n = 0;
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    std::string log = logged_by(2, [&] {
        ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
        // A TAB inside a value is refused; the reader must still move on to the next sibling.
        EXPECT_EQ(r.read_data(text, sizeof text), 0);
        ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
        EXPECT_EQ(r.read_data(&n), 0);  // a number with letters after it is none
        // n was 0 before the call and is still 0 after the refusal.
        EXPECT_EQ(n, 0);
        ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
        EXPECT_EQ(r.read_data(&n), 0);
        EXPECT_EQ(n, 0);
        ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
        EXPECT_STREQ(tag, "c");
        // A container read as text is refused, but it is consumed with all its children, so root
        // is again the open element.
        EXPECT_EQ(r.read_data(text, sizeof text), 0);
        EXPECT_STREQ(r.top_tag(), "root");
        ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
        EXPECT_STREQ(tag, "g");
        // The stray '>' ends the value at "x" with a warning, and the element still closes.
        EXPECT_EQ(r.read_data(text, sizeof text), 1);
        EXPECT_STREQ(text, "x");
    });
    EXPECT_NE(log.find("Warning in vask_xml_reader::read_data(int) - got non-number'seven'.\n"), std::string::npos);
    EXPECT_NE(log.find("Warning in vask_xml_reader::read_block(), got second closing bracket?\n"),
              std::string::npos);
    // No pop_stack_entry warning means every closing tag matched the element it closed.
    EXPECT_EQ(log.find("pop_stack_entry"), std::string::npos) << log;

    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    EXPECT_EQ(r.read_data(text, sizeof text), 1);
    // A value longer than the destination is cut to what fits and still counts as read.
    EXPECT_STREQ(text, "0123456");
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    EXPECT_STREQ(tag, "ok");
    EXPECT_EQ(r.read_data(text, sizeof text), 1);
    EXPECT_STREQ(text, "fine");
    // read_tag returns 0 on the root's closing tag, then 0 with an empty tag once the input has
    // ended.
    EXPECT_EQ(r.read_tag(tag, sizeof tag), 0);
    EXPECT_STREQ(tag, "/root");
    EXPECT_EQ(r.read_tag(tag, sizeof tag), 0);
    EXPECT_STREQ(tag, "");
}

TEST(XmlReader, MalformedInputIsReportedAndReadingGoesOn) {
    char tag[1000], text[100];
    std::string log = logged_by(2, [&] {
        // The stray closing tag comes when nothing is open, so the mismatch warning names '(null)'
        // as the expected tag. &quot; is not among the decoded entities, so it stays as written
        // with a warning while &lt; is decoded.
        string_reader r("</stray><a>x &quot;y&lt;</a><b>never closed");
        EXPECT_EQ(r.read_tag(tag, sizeof tag), 0);
        EXPECT_STREQ(tag, "/stray");
        EXPECT_EQ(r.read_tag(tag, sizeof tag), 1);
        EXPECT_EQ(r.read_data(text, sizeof text), 1);
        EXPECT_STREQ(text, "x &quot;y<");
        EXPECT_EQ(r.read_tag(tag, sizeof tag), 1);
        // Input ends inside <b>, so read_data fails with the end-of-input warning.
        EXPECT_EQ(r.read_data(text, sizeof text), 0);
        r.skip_data();
        EXPECT_EQ(r.read_tag(nullptr, 5), 0);
        EXPECT_EQ(r.read_data(text, 0), 0);
        EXPECT_EQ(r.read_data(static_cast<int*>(nullptr)), 0);
        string_reader empty("");
        // skip_data on a reader that has read no tag is refused with an error.
        empty.skip_data();
    });
    EXPECT_NE(log.find("Warning in vask_xml_reader::pop_stack_entry() - popped tag 'stray' did not match expected "
                       "tag '(null)'.\n"),
              std::string::npos);
    EXPECT_NE(log.find("Warning in vask_xml_reader::compact_string(), unknown '&' conversion found?\n"),
              std::string::npos);
    EXPECT_NE(log.find("Warning in vask_xml_reader::read_block(), file corruption - got EOF before trailing "
                       "bracket.\n"),
              std::string::npos);
    EXPECT_NE(log.find("Error in vask_xml_reader::read_tag(), NULL dest?\n"), std::string::npos);
    EXPECT_NE(log.find("Error in vask_xml_reader::read_data(char[]), dest is too small?\n"), std::string::npos);
    EXPECT_NE(log.find("Error in vask_xml_reader::read_data(int), NULL dest?\n"), std::string::npos);
    EXPECT_NE(log.find("Error in vask_xml_reader::skip_data() - you must read at least the opening tag before "
                       "skipping data.\n"),
              std::string::npos);
}

// Reads every element as the settings loaders do, whatever the input; the
// reader's damage ("" for none) and the last value of colorflash_enable.
std::pair<std::string, int> read_leniently(const std::string& text) {
    string_reader r(text);
    int colorflash = -1;
    // The lambda takes itself as a parameter so it can recurse into container elements; each call
    // returns when read_tag meets the closing tag of its level.
    auto walk = [&](auto& self) -> void {
        char tag[1000], value[1000];
        int v;
        while (r.read_tag(tag, sizeof tag)) {
            if (wordcmp(tag, "system_config_list") || wordcmp(tag, "popup_window_list") ||
                wordcmp(tag, "single_popup_window"))
                self(self);
            else if (wordcmp(tag, "future_feature"))
                r.skip_data();
            else if (wordcmp(tag, "colorflash_enable"))
                r.read_data(&colorflash);
            else if (wordcmp(tag, "font_size") || wordcmp(tag, "x") || wordcmp(tag, "width"))
                r.read_data(&v);
            else
                r.read_data(value, sizeof value);
        }
    };
    while (!r.rest().empty()) walk(walk);
    // damage() is null for undamaged input; the empty string stands for that in comparisons.
    return {r.damage() ? r.damage() : "", colorflash};
}

// The reader tells a file cut short or holding stray bytes from a whole one
// (its callers set such a file aside), and still reads what it can.
TEST(XmlReader, TellsInputCutShortOrHoldingStrayBytes) {
    string_writer w;
    write_settings(w);
    // The declaration line is dropped, since the reader starts at the root element just as a file
    // reader does after fget_line.
    const std::string whole = w.out.substr(w.out.find('\n') + 1);
    EXPECT_EQ(read_leniently(whole), std::make_pair(std::string(), 1));
    std::string crlf;
    for (char c : whole) crlf += c == '\n' ? std::string("\r\n\t") : std::string(1, c);
    // Each newline becomes CR, LF and a tab, which must still count only as blanks between tags.
    EXPECT_EQ(read_leniently(crlf).first, "") << "blanks between tags are no damage";

    // end is one past the final '>'. Every cut before it, down to the single character "<", must
    // report input that ends early.
    const size_t end = whole.rfind('>') + 1;
    for (size_t cut = 1; cut < end; cut++)
        ASSERT_EQ(read_leniently(whole.substr(0, cut)).first, "it ends early") << whole.substr(0, cut);

    struct stray {
        const char* after;
        const char* bytes;
    };
    const stray strays[] = {
        {"</font_size>", "x"},        // text between tags
        {"</font_size>", "\x01\x02"}, // control bytes between tags
        {"</font_size>", ">"},        // a bracket out of place
        {"<colour>bl", "\x01"},       // a control byte in element text
        {"<colour>bl", "\xe9"},       // an 8-bit byte the writer would have escaped
        {"<colour>bl", ">"},
        {"<future_feature>", "\xff\xfe"},
        {"<popup_window", "\x07"},    // inside a tag
    };
    for (const stray& s : strays) {
        std::string text = whole;
        // The bytes go right after the first occurrence of after, inside text, between tags or
        // inside a tag as the rows describe.
        text.insert(text.find(s.after) + strlen(s.after), s.bytes);
        EXPECT_EQ(read_leniently(text), std::make_pair(std::string("it holds stray bytes"), 1))
            << "after " << s.after;
    }
}

// A closing tag that does not close its element, or text where a number is
// read, is damage too; a well-formed element nobody asked for is not.
TEST(XmlReader, TellsMismatchedTagsAndTextWhereANumberBelongs) {
    string_writer w;
    write_settings(w);
    const std::string whole = w.out.substr(w.out.find('\n') + 1);
    struct change {
        const char* from;
        const char* to;
        const char* damage;
        int colorflash;
    };
    // Renaming an opening tag makes the element unknown, so colorflash is never read and stays -1.
    // Renaming only the closing tag still lets the value 1 be read before the mismatch is found.
    // An unknown but well-formed element, even one with children, is no damage.
    const change changes[] = {
        {"<colorflash_enable>", "<colorflash_enablZ>", "it holds a closing tag that does not match its element", -1},
        {"</colorflash_enable>", "</colorflash_enablZ>", "it holds a closing tag that does not match its element", 1},
        {"</deeper>", "</deepeR>", "it holds a closing tag that does not match its element", 1},
        {"</popup_window_list>", "</popup_window_lisZ>", "it holds a closing tag that does not match its element",
         1},
        {"<colorflash_enable>1", "<colorflash_enable>l", "it holds text where a number belongs", -1},
        {"<font_size>-12", "<font_size>-1Z", "it holds text where a number belongs", 1},
        {"<x>10", "<x>1O", "it holds text where a number belongs", 1},
        {"<width>300", "<width>", "it holds text where a number belongs", 1},
        {"<future_feature>", "<known_nowhere><a>1</a><b>text</b></known_nowhere>\n  <future_feature>", "", 1},
    };
    for (const change& c : changes) {
        std::string text = whole;
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        // The change replaces exactly the found text, so the rest of the document is untouched.
        text.replace(at, strlen(c.from), c.to);
        EXPECT_EQ(read_leniently(text), std::make_pair(std::string(c.damage), c.colorflash)) << c.to;
    }
}

// Past max_depth nothing more is kept and the rest of the input is read
// unused, so that a file of opening tags alone costs a bounded amount of
// memory; the caller hears that the file is damaged.
TEST(XmlReader, NestingIsBoundedAndDeeperIsDamage) {
    // Builds depth wrapping <a> elements around one colorflash_enable element and closes them all.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; i++) text += "<a>";
        text += "<colorflash_enable>0</colorflash_enable>";
        for (int i = 0; i < depth; i++) text += "</a>";
        return text;
    };
    // max_depth - 1 wrappers still let the value be read. max_depth wrappers do not, and neither
    // does a million; the last shows the input is still consumed to its end.
    for (int depth : {vask_xml_reader::max_depth - 1, vask_xml_reader::max_depth, 1000000}) {
        SCOPED_TRACE(depth);
        string_reader r(nested(depth));
        char tag[1000];
        int deepest = 0;
        int colorflash = -1;
        logged_by(0, [&] {
            while (!r.rest().empty()) {
                // The loop is driven by rest() rather than by read_tag's result, so closing tags
                // and tags past the bound do not end it early.
                if (!r.read_tag(tag, sizeof tag)) continue;
                deepest = std::max(deepest, r.depth());
                if (wordcmp(tag, "colorflash_enable")) r.read_data(&colorflash);
            }
        });
        EXPECT_LE(deepest, vask_xml_reader::max_depth) << "no open element kept past the bound";
        const bool fits = depth < vask_xml_reader::max_depth;
        EXPECT_STREQ(r.damage() ? r.damage() : "", fits ? "" : "its elements are nested too deeply");
        // A value inside the too-deep part is never handed to the caller, so colorflash stays -1.
        EXPECT_EQ(colorflash, fits ? 0 : -1);
        EXPECT_EQ(r.read_tag(tag, sizeof tag), 0) << "nothing is read past the bound";
    }
}

// The skipped element holds a comment over two lines, a CDATA block, and a nested element with the
// same name. Skipping must therefore count open elements rather than stop at the first matching
// closing tag.
TEST(XmlReader, SkipDataStepsOverNestedElementsCommentsAndCdata) {
    string_reader r(
        "<root>\n"
        "  <unknown>\n"
        "    <!-- a comment\n  over two lines -->\n"
        "    <blob>\n<![CDATA[\n0102ff\n]]>\n    </blob>\n"
        "    <unknown><x>1</x></unknown>\n"
        "  </unknown>\n"
        "  <after>yes</after>\n"
        "</root>\n");
    char tag[1000], text[100];
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    std::string log = logged_by(2, [&] { r.skip_data(); });
    EXPECT_EQ(log, "");
    EXPECT_STREQ(r.top_tag(), "root");
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    EXPECT_STREQ(tag, "after");
    EXPECT_EQ(r.read_data(text, sizeof text), 1);
    EXPECT_STREQ(text, "yes");
    EXPECT_EQ(r.damage(), nullptr) << "a comment over two lines is no damage";
}

TEST(XmlCdata, WrittenBytesReadBack) {
    std::string bytes;
    // The cast wraps modulo 256, so i = 7 gives 259 - 256 = 3, and the 70 bytes spread over the
    // whole byte range.
    for (int i = 0; i < 70; i++) bytes += static_cast<char>(i * 37);
    string_writer w;
    w.start_tag("blob", 1, nullptr);
    w.write_cdata(bytes.data(), static_cast<int>(bytes.size()));
    w.end_tag("blob", 1);
    w.start_tag("next", 0, nullptr);
    w.end_tag("next", 0);
    // 70 bytes: two full lines of 32 and one of 6.
    size_t start = w.out.find("<![CDATA[\n");
    ASSERT_NE(start, std::string::npos);
    // start + 10 skips the 10 characters of "<![CDATA[\n".
    std::string body = w.out.substr(start + 10, w.out.find("]]>") - start - 10);
    EXPECT_EQ(body.size(), 64u + 1 + 64 + 1 + 12 + 1);
    // The bytes 0, 37, 74 and 111 are 00, 25, 4a and 6f in hex.
    EXPECT_EQ(body.substr(0, 8), "00254a6f");

    char tag[100];
    char out[100];
    string_reader r(w.out);
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    // read_cdata returns the byte count and consumes the closing tag, so no element is left open.
    EXPECT_EQ(r.read_cdata(out, sizeof out), 70);
    EXPECT_EQ(std::string(out, 70), bytes);
    EXPECT_EQ(r.top_tag(), nullptr);
    EXPECT_EQ(r.read_tag(tag, sizeof tag), 1);
    EXPECT_STREQ(tag, "next");

    // A short destination takes what fits and still leaves the element.
    string_reader s(w.out);
    ASSERT_EQ(s.read_tag(tag, sizeof tag), 1);
    // Only the first 10 bytes are stored, and the rest of the block and the closing tag are still
    // consumed.
    logged_by(0, [&] { EXPECT_EQ(s.read_cdata(out, 10), 10); });
    EXPECT_EQ(std::string(out, 10), bytes.substr(0, 10));
    EXPECT_EQ(s.read_tag(tag, sizeof tag), 1);
    EXPECT_STREQ(tag, "next");

    string_reader bad("<blob><notcdata></blob>");
    ASSERT_EQ(bad.read_tag(tag, sizeof tag), 1);
    std::string log = logged_by(2, [&] { EXPECT_EQ(bad.read_cdata(out, sizeof out), 0); });
    // Content that is not a CDATA block gives 0 with a warning.
    EXPECT_NE(log.find("Warning in vask_xml_reader::read_cdata(), did not get ![CDATA[ header.\n"), std::string::npos);
}

TEST(XmlReader, DeclarationCheck) {
    struct {
        const char* line;
        int result;
        const char* message;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 1, nullptr},
        {"<?xml encoding=\"x\" version=\"anything\"?>", 1, nullptr},
        {"<?XML version = \"1.0\"   encoding=  \"utf-8\"", 1, nullptr},
        {"<?xml version=\"1.0\"?>", 0, "didn't get encoding."},
        {"<?xml encoding=\"ISO-8859-1\" ?>", 0, "didn't get version."},
        {"<?xml ?>", 0, "didn't get version."},
        {"<?xml", 0, "didn't get either version or encoding."},
        {"<single_config>", 0, "missing opening '<?xml' tag."},
        {"", 0, "missing opening '<?xml' tag."},
        {"<?xml standalone=\"yes\"?>", 0, "unknown tag found."},
        {"<?xml version \"1.0\"", 0, "'version' tag found, but no version."},
        {"<?xml version=1.0", 0, "'version' tag found, but no opening version quote."},
        {"<?xml version=\"1.0", 0, "'version' tag found, but no closing version quote."},
        {"<?xml version=\"1.0\" encoding:\"x\"", 0, "'encoding' tag found, but no encoding."},
        {"<?xml version=\"1.0\" encoding=x", 0, "'encoding' tag found, but no opening encoding quote."},
        {"<?xml version=\"1.0\" encoding=\"x", 0, "'encoding' tag found, but no closing encoding quote."},
    };
    // The reader's input is never read; it is used only for its check method.
    string_reader r("");
    for (const auto& c : cases) {
        int result = -1;
        std::string log = logged_by(2, [&] { result = r.check_xml_header_string(c.line); });
        EXPECT_EQ(result, c.result) << c.line;
        if (c.message)
            EXPECT_EQ(log, std::string("Warning in vask_xml_reader::check_xml_header_string(), ") + c.message + "\n")
                << c.line;
        else
            EXPECT_EQ(log, "") << c.line;
    }
}

TEST(XmlReader, CompactString) {
    struct {
        const char* text;
        const char* decoded;
        bool warned;
    } cases[] = {
        {"&lt;&gt;&amp;lt;&&amp", "<>&lt;&&amp", true},
        {"Caf&#233; &#xe9;&#XE9;&#9;&#255;&#1;", "Caf\xe9 \xe9\xe9\t\xff\x01", false},
        {"esc&#xE01B;&#57345;&#xE01F;", "esc\x1b\x01\x1f", false},
        // What an older file holds for the text "&#233;" stays that text.
        {"&amp;#233;", "&#233;", false},
        {"&#0;", "&#0;", true},
        {"&#256;", "&#256;", true},
        {"&#xE000;", "&#xE000;", true},
        {"&#xE020;", "&#xE020;", true},
        {"&#233", "&#233", true},
        {"&#;&#x;&#12a;", "&#;&#x;&#12a;", true},
    };
    string_reader r("");
    for (const auto& c : cases) {
        // compact_string rewrites the text in place, so it gets a writable copy with its NUL.
        std::vector<char> text(c.text, c.text + strlen(c.text) + 1);
        std::string log = logged_by(2, [&] { r.compact_string(text.data()); });
        EXPECT_STREQ(text.data(), c.decoded) << c.text;
        EXPECT_EQ(log.find("Warning in vask_xml_reader::compact_string(), unknown '&' conversion found?") !=
                      std::string::npos,
                  c.warned)
            << c.text;
    }
}

// Every byte 1 to 255 in element text reads back as it was written, through
// a file that stays printable ASCII and well-formed.
TEST(XmlFile, EveryByteOfTextReadsBack) {
    std::string all;
    for (int c = 1; c <= 255; c++) all += static_cast<char>(c);
    temp_dir dir;
    std::string path = dir.file("bytes.cfg");
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        vask_xml_file_writer w(f);
        w.print_standard_header();
        w.start_tag("list", 1, nullptr);
        text_element(w, "all", all.c_str());
        for (int c = 1; c <= 255; c++) text_element(w, "one", std::string(1, static_cast<char>(c)).c_str());
        w.end_tag("list", 1);
        ASSERT_EQ(w.finish(), 1);
        fclose(f);
    }
    EXPECT_TRUE(xmllint_accepts(path));
    std::string file = read_file(path);
    // Every byte outside printable ASCII had to be written as a character reference.
    for (unsigned char c : file) ASSERT_TRUE(c == '\n' || (c >= 32 && c < 127)) << static_cast<int>(c);

    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char line[1000], tag[100], text[2000];
    ASSERT_GT(fget_line(f, line, sizeof line), 0);
    vask_xml_file_reader r(f);
    std::string log = logged_by(2, [&] {
        ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
        ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
        ASSERT_EQ(r.read_data(text, sizeof text), 1);
        EXPECT_EQ(std::string(text), all);
        for (int c = 1; c <= 255; c++) {
            ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
            ASSERT_EQ(r.read_data(text, sizeof text), 1) << c;
            EXPECT_EQ(std::string(text), std::string(1, static_cast<char>(c))) << c;
        }
    });
    fclose(f);
    EXPECT_EQ(log, "");
}

// Overlong names are cut to the stack's 999 characters and the closing tags to
// their arrays; the cut names may be reported as a mismatch, but every
// element is still popped in turn.
TEST(XmlReader, LongTagNamesAreCutAndStillPopped) {
    // The names are 1500 characters long, more than the stack keeps.
    std::string name(1500, 'n');
    string_reader r("<" + name + ">v</" + name + "><" + name + ">7</" + name + ">");
    std::vector<char> tag(2000);
    char text[10];
    int value = 0;
    logged_by(0, [&] {
        ASSERT_EQ(r.read_tag(tag.data(), static_cast<int>(tag.size())), 1);
        // The stack keeps only the first 999 characters of the name.
        EXPECT_EQ(std::string(r.top_tag()), name.substr(0, 999));
        EXPECT_EQ(r.read_data(text, sizeof text), 1);
        // A 100-byte destination gets a cut copy of the name, while the stack entry is kept
        // separately, so both elements are still popped in turn.
        ASSERT_EQ(r.read_tag(tag.data(), 100), 1);
        EXPECT_EQ(r.read_data(&value), 1);
    });
    EXPECT_EQ(value, 7);
    // Both elements were closed, so no open element remains.
    EXPECT_EQ(r.top_tag(), nullptr);
}
