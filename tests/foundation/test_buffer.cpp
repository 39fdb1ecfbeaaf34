/*
 * Tests Buffer, a fixed text buffer that shows at most 5999 characters and sets len to 6000 once
 * an append overflows. It also tests the owned-string helpers, safe_strcpy and hexdump_data. Each
 * test compares both the visible text and len, since after an overflow len no longer equals the
 * text length. The logged fixture gathers log output so that whole error messages can be compared
 * in call order.
 */
#include "foundation/buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/debug_log.h"
#include "support/log_capture.h"

namespace {

// Copies the text the buffer exposes; len is checked on its own, since it can exceed the visible
// length.
std::string text_of(const Buffer& b) { return std::string(b.text()); }

TEST(Buffer, StringAppendCutsAt5999AndMarksFull) {
    struct row {
        int first;      // length of the first append
        int second;     // length of a second append (0: none)
        int text_len;   // expected visible text
        int len;        // expected len field
    };
    // In {5999, 1} the first append fills all 5999 visible places and the extra byte has no room,
    // so len becomes 6000 to mark the buffer full while the text stays 5999 'a's. In {7000, 5} a
    // buffer already marked full keeps len at 6000.
    const row rows[] = {
        {0, 0, 0, 0},
        {5998, 1, 5999, 5999},
        {5999, 0, 5999, 5999},
        {5999, 1, 5999, 6000},  // marks the buffer full, nothing visible added
        {6000, 0, 5999, 6000},
        {7000, 0, 5999, 6000},
        {7000, 5, 5999, 6000},
    };
    for (const row& r : rows) {
        auto b = std::make_unique<Buffer>();
        b->append(std::string(r.first, 'a').c_str());
        if (r.second) b->append(std::string(r.second, 'b').c_str());
        SCOPED_TRACE(testing::Message() << r.first << "+" << r.second);
        EXPECT_EQ(r.len, b->len);
        EXPECT_EQ(static_cast<size_t>(r.text_len), text_of(*b).size());
        // Checks only the first min(text_len, first) characters, the ones from the first append;
        // for {5998, 1} the final 'b' is left out, and for first=0 both sides are empty.
        EXPECT_EQ(std::string(r.text_len, 'a').substr(0, std::min(r.text_len, r.first)),
                  text_of(*b).substr(0, std::min(r.text_len, r.first)));
    }
}

// A zero-length append onto a buffer already holding 5999 characters is not an overflow: len stays
// 5999 instead of turning to 6000.
TEST(Buffer, EmptyStringAtCapacityChangesNothing) {
    auto b = std::make_unique<Buffer>();
    b->append(std::string(5999, 'a').c_str());
    b->append("");
    EXPECT_EQ(5999, b->len);
}

// append_char writes only while len is below 5999. At 5998 the 'z' lands in data[5998]; at 5999
// nothing changes and len is not pushed to the full mark; at 6000 the mark stays. data[5999] holds
// the terminator in all three.
TEST(Buffer, CharacterAppendNeedsLengthBelow5999) {
    const int starts[] = {5998, 5999, 6000};
    const int expected_len[] = {5999, 5999, 6000};
    for (int i = 0; i < 3; i++) {
        auto b = std::make_unique<Buffer>();
        b->append(std::string(starts[i], 'a').c_str());
        b->append_char('z');
        EXPECT_EQ(expected_len[i], b->len) << starts[i];
        EXPECT_EQ(i == 0 ? 'z' : 'a', b->data[5998]);
        EXPECT_EQ(0, b->data[5999]);
    }
}

TEST(Buffer, NullIntAndWordForms) {
    Buffer b;
    b.append(nullptr);
    EXPECT_EQ("(null)", text_of(b));

    b.assign("n=");
    // INT_MIN has no positive counterpart in int, so this checks that the most negative value
    // prints in full.
    b.append_int(INT_MIN);
    EXPECT_EQ("n=-2147483648", text_of(b));
    // operator+= picks the form by type: an int appends its digits, a char one character, a C
    // string its text.
    b += 7;
    b += ' ';
    b += "x";
    EXPECT_EQ("n=-21474836487 x", text_of(b));

    struct row {
        const char* in;
        bool word;
        const char* out;
    };
    // append_first_word stops at the first space, tab or newline, so a leading space gives an
    // empty result. append_first_line stops only at a newline and keeps tabs. A null input gives
    // "(null)" in both forms.
    const row rows[] = {
        {"alpha beta", true, "alpha"},   {"alpha\tbeta", true, "alpha"},
        {"alpha\nbeta", true, "alpha"},  {" alpha", true, ""},
        {"alpha beta\ngamma", false, "alpha beta"},
        {"a\tb c", false, "a\tb c"},     {nullptr, true, "(null)"},
    };
    for (const row& r : rows) {
        Buffer w;
        if (r.word)
            w.append_first_word(r.in);
        else
            w.append_first_line(r.in);
        EXPECT_EQ(r.out, text_of(w)) << (r.in ? r.in : "null");
        EXPECT_EQ(static_cast<int>(strlen(r.out)), w.len);
    }
}

// Unlike append, which sets len to 6000 on overflow, the word and line forms stop at 5999 with len
// 5999, so the buffer is not marked full.
TEST(Buffer, LongFirstWordStopsAt5999WithLen5999) {
    std::string word(6500, 'w');
    for (bool first_word : {true, false}) {
        auto b = std::make_unique<Buffer>();
        if (first_word)
            b->append_first_word((word + " tail").c_str());
        else
            b->append_first_line((word + "\ntail").c_str());
        EXPECT_EQ(5999, b->len);
        EXPECT_EQ(std::string(5999, 'w'), text_of(*b));
    }
}

TEST(Buffer, CopiesAreIndependentAndDestroyedTextReadsDead) {
    auto src = std::make_unique<Buffer>("original");
    Buffer copy(*src);
    src->assign("changed");
    EXPECT_EQ("original", text_of(copy));
    Buffer assigned;
    assigned = *src;
    src.reset();
    EXPECT_EQ("changed", text_of(assigned));

    // The destructor overwrites the text with "dead" and len with 4. Placement new in raw storage
    // lets the test read the object after destruction.
    alignas(Buffer) unsigned char raw[sizeof(Buffer)];
    Buffer* b = new (raw) Buffer("secret text");
    b->~Buffer();
    EXPECT_STREQ("dead", reinterpret_cast<Buffer*>(raw)->data);
    EXPECT_EQ(4, reinterpret_cast<Buffer*>(raw)->len);
}

// vask_string_dup maps null to null. sfree and vask_string_free free the pointer they are given
// and set it to null, do nothing for a pointer already null, and sfree also accepts a null
// pointer-to-pointer.
TEST(OwnedStrings, DupAndFree) {
    EXPECT_EQ(nullptr, vask_string_dup(nullptr));
    char* s = vask_string_dup("abc");
    ASSERT_NE(nullptr, s);
    EXPECT_STREQ("abc", s);
    sfree(&s);
    EXPECT_EQ(nullptr, s);
    sfree(&s);  // already null: nothing happens
    vask_string_free(&s);
    const char* c = vask_string_dup("x");
    vask_string_free(&c);
    EXPECT_EQ(nullptr, c);
    sfree(static_cast<char**>(nullptr));
}

class logged : public testing::Test {
protected:
    std::string log() { return capture.text(); }
    log_capture capture{1};
};

TEST_F(logged, SafeStrcpy) {
    char dest[4];
    // "abc" needs 4 bytes with its terminator, so it fits and 1 is returned. "abcd" needs 5, so 0
    // is returned, dest keeps the first three characters and the whole source is logged. A null
    // src empties dest; a null dest or a size of 0 only logs.
    EXPECT_EQ(1, safe_strcpy(dest, "abc", 4));
    EXPECT_STREQ("abc", dest);
    EXPECT_EQ(0, safe_strcpy(dest, "abcd", 4));
    EXPECT_STREQ("abc", dest);
    EXPECT_EQ(0, safe_strcpy(dest, nullptr, 4));
    EXPECT_STREQ("", dest);
    EXPECT_EQ(0, safe_strcpy(nullptr, "a", 4));
    EXPECT_EQ(0, safe_strcpy(dest, "a", 0));
    EXPECT_EQ(
        "Error in safe_strcpy(), src overflow. String was: ->abcd<-\n"
        "Error in safe_strcpy(), NULL src.\n"
        "Error in safe_strcpy(), NULL dest.\n"
        "Error in safe_strcpy(), dest too short.\n",
        log());
}

// At the fixture's starting level hexdump_data writes nothing. From level 2 it writes printable
// bytes and the newline as they are, shows 1, 127 and 200 as dots, and writes nothing for length
// 0. The "|" marks where the first call's output would have gone.
TEST_F(logged, HexdumpWritesOnlyFromLevelTwo) {
    const char bytes[] = {'a', '\n', 1, 127, static_cast<char>(200), 'z'};
    hexdump_data(bytes, 6);
    vask_client_debug_log_function("|");
    vask_client_debug_log_level = 2;
    hexdump_data(bytes, 6);
    hexdump_data(bytes, 0);
    EXPECT_EQ("|a\n...z", log());
}

}  // namespace
