/*
 * Tests vask_extract_url_from_string, which takes a line and a clicked column and, when that
 * column lies inside a web address, writes the address to a Buffer, returns 1 and sets start and
 * end to its first and last columns. The table test pairs each line and column with the expected
 * address or null, and the second test clicks every column of one address. When no address is
 * found, the function must return 0 and leave start and end untouched.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/buffer.h"
#include "foundation/url_extract.h"

TEST(UrlExtract, ClickedColumnToAddress) {
    struct Case {
        const char* line;
        int column;
        const char* address;  // null: no address there
    };
    // Per the table, trailing full stops, commas and question marks are dropped, a bare www
    // address loses its enclosing brackets while an http one keeps a closing parenthesis, and mail
    // addresses, a bare localhost and malformed domain endings give nothing.
    const Case cases[] = {
        {"see http://example.com/page now", 4, "http://example.com/page"},
        {"see http://example.com/page now", 26, "http://example.com/page"},
        {"see http://example.com/page now", 27, nullptr},  // the blank after it
        {"see http://example.com/page now", 0, nullptr},   // a word without a full stop
        {"see http://example.com/page now", 31, nullptr},  // past the end
        {"see http://example.com/page now", -1, nullptr},
        {"visit http://example.com. next", 14, "http://example.com"},
        {"visit http://example.com. next", 24, nullptr},  // the dropped full stop
        {"visit http://example.com, ok", 14, "http://example.com"},
        {"is it http://example.com?", 14, "http://example.com"},
        {"(www.example.com)", 6, "www.example.com"},
        {"(www.example.com)", 0, nullptr},  // the dropped parenthesis
        {"(http://example.com)", 9, "http://example.com)"},
        {"https://a.b/x).", 3, "https://a.b/x)"},
        {"[www.a.org]", 3, "www.a.org"},
        {"mail bob@example.com", 5, nullptr},
        {"http://bob@example.com", 7, "http://bob@example.com"},
        {"go example.com now", 3, "example.com"},
        {"example.com:8080/path/x", 0, "example.com:8080/path/x"},
        {"sub.example.co.uk/a", 0, "sub.example.co.uk/a"},
        {"example.com/path?q=1.", 3, "example.com/path?q=1"},
        {"example.c", 0, nullptr},
        {"example.COM", 0, nullptr},
        {"example..com", 0, nullptr},
        {"example.com:0", 0, nullptr},
        {"example.comxy", 0, nullptr},
        {"x.org:80a", 0, nullptr},
        {"localhost", 2, nullptr},
        {"http://localhost/", 2, nullptr},
        {"www.x", 1, "www.x"},
        {"www.", 1, nullptr},  // the full stop at the end is dropped, leaving none
        {"foohttp://x.org", 0, nullptr},  // starts at the line, fails the bare test
        {"foohttp://x.org", 10, "http://x.org"},
        {"'http://x.org/a'", 3, "http://x.org/a"},
        {"http://x.org\xe9" "abc", 2, "http://x.org"},
        {"at `http://x.org/a*b` now", 5, "http://x.org/a"},
    };
    for (const Case& c : cases) {
        Buffer out;
        // -7 is a marker that no real column can take, so the no-address branch can prove that
        // start and end were never written.
        int start = -7;
        int end = -7;
        int found = vask_extract_url_from_string(out, c.line, c.column, &start, &end);
        if (!c.address) {
            EXPECT_EQ(found, 0) << c.line << " @" << c.column << " gave " << out.text();
            EXPECT_EQ(start, -7);
            EXPECT_EQ(end, -7);
            continue;
        }
        ASSERT_EQ(found, 1) << c.line << " @" << c.column;
        EXPECT_STREQ(out.text(), c.address) << c.line << " @" << c.column;
        int expected_start = static_cast<int>(std::string(c.line).find(c.address));
        EXPECT_EQ(start, expected_start) << c.line;
        // end is inclusive: it is the last column of the address, not one past it.
        EXPECT_EQ(end, expected_start + static_cast<int>(std::string(c.address).size()) - 1) << c.line;
    }
}

TEST(UrlExtract, EveryCharacterOfAnAddressGivesTheWholeAddress) {
    // The parentheses inside the path must be kept, unlike the ones that enclose an address in the
    // table.
    const std::string line = "go to https://quellmoor.example.org/wiki/(Map) please";
    const std::string address = "https://quellmoor.example.org/wiki/(Map)";
    const int first = static_cast<int>(line.find(address));
    // Every column from the first letter through the closing parenthesis must give the same
    // address and bounds, so the result must not depend on where in the address the click falls.
    for (int col = first; col < first + static_cast<int>(address.size()); col++) {
        Buffer out;
        int start = 0;
        int end = 0;
        ASSERT_EQ(vask_extract_url_from_string(out, line.c_str(), col, &start, &end), 1) << col;
        EXPECT_EQ(out.text(), address);
        EXPECT_EQ(start, first);
        EXPECT_EQ(end, first + static_cast<int>(address.size()) - 1);
    }
}
