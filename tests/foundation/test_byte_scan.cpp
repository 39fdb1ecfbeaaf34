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

TEST(ByteScan, FindsTheFirstByteOfItsKind) {
    struct {
        std::string text;
        int any_of, printable;
    } cases[] = {
        {"", 0, 0},
        {"plain text", 10, 10},
        {"a;b", 1, 3},
        {std::string(40, 'x') + "\x07" + ";", 40, 40},
        {std::string(33, 'x') + "\xff", 33, 33},
        {"tab\there", 8, 3},
        {std::string(17, '~') + "\x7f", 18, 17},
        {std::string(16, 'y') + "\x80", 17, 16},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scan_for_any_of(c.text.data(), static_cast<int>(c.text.size()), ';', '\x07', '\xff'), c.any_of)
            << c.text;
        EXPECT_EQ(scan_past_printable(c.text.data(), static_cast<int>(c.text.size())), c.printable) << c.text;
    }
}

// Every length and starting offset around the 16-byte steps, with one odd
// byte at every place, agrees with the byte-by-byte rule; nothing past n is
// looked at (the sanitizer build would say so).
TEST(ByteScan, AgreesWithTheByteByByteRuleAtEveryPlace) {
    std::mt19937 rng(7);
    const char odd[] = {';', '\x07', '\xff', '\x1b', '\n', '\x7f', '\x80', '\0', '\t'};
    for (int length = 0; length <= 50; length++) {
        for (int place = -1; place < length; place++) {
            for (char o : odd) {
                std::string s(length, 'a');
                for (auto& ch : s) ch = static_cast<char>('a' + rng() % 26);
                if (place >= 0) s[place] = o;
                // A copy of exactly length bytes on the heap, so that a read past the
                // end is caught.
                std::unique_ptr<char[]> exact(new char[length > 0 ? length : 1]);
                std::copy(s.begin(), s.end(), exact.get());
                ASSERT_EQ(scan_for_any_of(exact.get(), length, ';', '\x07', '\xff'), any_of_reference(s, ';', '\x07', '\xff'));
                ASSERT_EQ(scan_past_printable(exact.get(), length), printable_reference(s));
            }
        }
    }
}

}  // namespace
