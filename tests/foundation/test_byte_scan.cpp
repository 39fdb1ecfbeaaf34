/*
 * Checks four byte scanners against plain loops. scan_for_any_of finds the first of three given
 * bytes. scan_past_printable finds the first byte outside 32 to 126. scan_past_plain finds the
 * first 0, tab or byte of 128 or more. scan_back_for_either finds the last of two given bytes. The
 * forward scans return n when nothing matches and the backward one returns -1; chosen texts are
 * tested first, then every length up to 50 with one odd byte at every place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "foundation/byte_scan.h"

namespace {

int any_of_reference(const std::string& s, char a, char b, char c) {
    for (size_t i = 0; i < s.size(); i++)
        if (s[i] == a || s[i] == b || s[i] == c) return static_cast<int>(i);
    return static_cast<int>(s.size());
}

int printable_reference(const std::string& s) {
    for (size_t i = 0; i < s.size(); i++) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 32 || b >= 127) return static_cast<int>(i);
    }
    return static_cast<int>(s.size());
}

int plain_reference(const std::string& s) {
    for (size_t i = 0; i < s.size(); i++) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b == 0 || b == '\t' || b >= 128) return static_cast<int>(i);
    }
    return static_cast<int>(s.size());
}

int back_reference(const std::string& s, char a, char b) {
    for (size_t i = s.size(); i > 0; i--)
        if (s[i - 1] == a || s[i - 1] == b) return static_cast<int>(i - 1);
    return -1;
}

// A worked row: "tab\there\r" is 9 bytes and holds none of ';', 0x07 or 0xff, so any_of is 9. The
// tab at 3 stops both forward scans, and '\r' at 8 is the last match going back. For 17 '~' then
// 0x7f, 0x7f is not printable (17) but is below 128, so plain runs to 18.
TEST(ByteScan, FindsTheFirstByteOfItsKind) {
    struct {
        std::string text;
        int any_of, printable, plain, back;
    } cases[] = {
        {"", 0, 0, 0, -1},
        {"plain text", 10, 10, 10, -1},
        {"a;b\nc", 1, 3, 5, 3},
        {std::string(40, 'x') + "\x07" + ";", 40, 40, 42, -1},
        {std::string(33, 'x') + "\xff", 33, 33, 33, -1},
        {"tab\there\r", 9, 3, 3, 8},
        {std::string(17, '~') + "\x7f", 18, 17, 18, -1},
        {"\n" + std::string(16, 'y') + "\x80", 18, 0, 17, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scan_for_any_of(c.text.data(), static_cast<int>(c.text.size()), ';', '\x07', '\xff'), c.any_of)
            << c.text;
        EXPECT_EQ(scan_past_printable(c.text.data(), static_cast<int>(c.text.size())), c.printable) << c.text;
        EXPECT_EQ(scan_past_plain(c.text.data(), static_cast<int>(c.text.size())), c.plain) << c.text;
        EXPECT_EQ(scan_back_for_either(c.text.data(), static_cast<int>(c.text.size()), '\n', '\r'), c.back)
            << c.text;
    }
}

// Every length and starting offset around the 16-byte steps, with one odd
// byte at every place, agrees with the byte-by-byte rule; nothing past n is
// looked at (the sanitizer build would say so).
TEST(ByteScan, AgreesWithTheByteByByteRuleAtEveryPlace) {
    // A fixed seed gives the same filler letters on every run, so a failure repeats.
    std::mt19937 rng(7);
    const char odd[] = {';', '\x07', '\xff', '\x1b', '\n', '\x7f', '\x80', '\0', '\t'};
    for (int length = 0; length <= 50; length++) {
        // Place -1 leaves the string all letters, which tests the no-match result at each length.
        for (int place = -1; place < length; place++) {
            for (char o : odd) {
                std::string s(length, 'a');
                for (auto& ch : s) ch = static_cast<char>('a' + rng() % 26);
                if (place >= 0) s[place] = o;
                // A copy of exactly length bytes on the heap, so that a read past the
                // end is caught.
                std::unique_ptr<char[]> exact(new char[length > 0 ? length : 1]);
                std::copy(s.begin(), s.end(), exact.get());
                // ASSERT stops at the first disagreement, so one failure is reported rather than
                // thousands.
                ASSERT_EQ(scan_for_any_of(exact.get(), length, ';', '\x07', '\xff'), any_of_reference(s, ';', '\x07', '\xff'));
                ASSERT_EQ(scan_past_printable(exact.get(), length), printable_reference(s));
                ASSERT_EQ(scan_past_plain(exact.get(), length), plain_reference(s));
                ASSERT_EQ(scan_back_for_either(exact.get(), length, '\n', '\x1b'), back_reference(s, '\n', '\x1b'));
            }
        }
    }
}

}  // namespace
