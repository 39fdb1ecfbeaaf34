/*
 * Checks that vask_printable_line copies a text into a 128-byte buffer as one line and returns its
 * length. Each control byte and each byte of 128 or more becomes a dot, the line is cut to 127
 * bytes, and a null text or a size of zero gives length 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "net/printable_text.h"

namespace {

// The texts of the TLS library and the system reach the player's screen and
// the debug log as one printable line of at most 127 bytes.
TEST(PrintableText, OnePrintableLineOfAtMost127Bytes) {
    // 120 'x' plus seven characters make exactly 127 bytes. Space and '~' are the lowest and
    // highest printable bytes, so neither may turn into a dot.
    const std::string printable_127 = std::string(120, 'x') + " ~!0Az{";
    struct Case {
        const char* name;
        std::string text;
        std::string line;
    } cases[] = {
        {"plain text stays", "unable to get local issuer certificate", "unable to get local issuer certificate"},
        {"empty", "", ""},
        {"control bytes", "a\tb\nc\rd\x1b[31me\x01\x7f", "a.b.c.d.[31me.."},
        {"bytes of 128 and more", "caf\xc3\xa9 \x80\xff", "caf.. .."},
        {"exactly 127 bytes", printable_127, printable_127},
        {"128 bytes are cut to 127", printable_127 + "z", printable_127},
        {"300 bytes are cut to 127", std::string(300, 'q'), std::string(127, 'q')},
        {"300 bytes of control and high bytes", std::string(150, '\x07') + std::string(150, '\xe9'),
         std::string(127, '.')},
    };
    for (const auto& c : cases) {
        char out[128];
        // The '#' fill makes any unwritten byte or missing terminator show up as trailing '#' in
        // the compared string.
        std::fill(out, out + sizeof out, '#');
        size_t length = vask_printable_line(out, sizeof out, c.text.c_str());
        EXPECT_EQ(std::string(out), c.line) << c.name;
        EXPECT_EQ(length, c.line.size()) << c.name;
    }

    char out[4] = "abc";
    // A null text still overwrites "abc" with an empty line and counts 0.
    EXPECT_EQ(vask_printable_line(out, sizeof out, nullptr), 0u);
    EXPECT_STREQ(out, "");
    // A size of 0 gives length 0. The buffer still holds the empty line left by the null call.
    EXPECT_EQ(vask_printable_line(out, 0, "text"), 0u);
    EXPECT_STREQ(out, "") << "nothing is written into no room";
}

}  // namespace
