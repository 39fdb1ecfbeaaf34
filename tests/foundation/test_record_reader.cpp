/*
 * Tests the line and field readers on small streams: fget_line, the delimited string readers,
 * file_header_cmp, the number block readers and the array writer and reader. stream puts the bytes
 * in a temporary file and rest shows what a reader left unread, which is how the tests check where
 * each reader stops. all_lines runs fget_line to the end of input and catches what is logged at
 * level 2 meanwhile, so overflow warnings compare as text.
 */
#include "foundation/record_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/log_capture.h"

namespace {

// A stream over the given bytes; closed when the holder goes.
struct stream {
    // Rewound so reading starts at the first byte; the tmpfile goes away when the destructor
    // closes it.
    explicit stream(const std::string& text) {
        f = tmpfile();
        fwrite(text.data(), 1, text.size(), f);
        rewind(f);
    }
    ~stream() { fclose(f); }
    std::string rest() {
        std::string r;
        for (int c; (c = getc(f)) != EOF;) r += static_cast<char>(c);
        return r;
    }
    FILE* f;
};

// At most 100 lines, so a reader that never reports the end cannot hang the test; buf has at least
// one byte so a size of 0 or below still passes a valid pointer.
std::vector<std::string> all_lines(const std::string& text, int size, std::string* log = nullptr) {
    stream s(text);
    std::vector<std::string> lines;
    std::vector<char> buf(size > 0 ? size : 1);
    std::string captured = logged_by(2, [&] {
        for (int guard = 0; guard < 100; guard++) {
            int n = fget_line(s.f, buf.data(), size);
            if (n == 0) break;
            // The result is the text length plus one: an empty line gives 1, so only the end of
            // input gives 0.
            EXPECT_EQ(n, static_cast<int>(strlen(buf.data())) + 1);
            lines.emplace_back(buf.data());
        }
    });
    if (log) *log = captured;
    return lines;
}

using lines = std::vector<std::string>;

}  // namespace

TEST(FgetLine, SplitsLinesAndDropsCarriageReturns) {
    std::string log;
    EXPECT_EQ(all_lines("one\r\ntwo\n\nlast", 100, &log), (lines{"one", "two", "", "last"}));
    EXPECT_EQ(log, "");
    // A lone carriage return is dropped, not taken as a line end: a\rb gives ab.
    EXPECT_EQ(all_lines("a\rb\n", 100), (lines{"ab"}));
    EXPECT_EQ(all_lines(std::string("x\0y\n", 4), 100), (lines{"x", "y"}));
    EXPECT_EQ(all_lines("", 100), lines{});
    EXPECT_EQ(all_lines("\n", 100), lines{""});
}

TEST(FgetLine, OverlongLineIsReportedAndItsRestSkipped) {
    std::string log;
    std::string longline(1500, 'x');
    longline[1022] = 'y';
    // 1023 characters fit in 1024, the 1022 x's and the y; the warning logs them, and the other
    // 477 x's up to the newline are skipped, so next follows.
    auto got = all_lines(longline + "\nnext\n", 1024, &log);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::string(1022, 'x') + "y");
    EXPECT_EQ(got[1], "next");
    EXPECT_EQ(log, "Warning in fget_line(), string overflow.  String was:\n" + got[0] + "\n");

    // Exactly size - 1 characters fit, with or without a carriage return.
    EXPECT_EQ(all_lines("abc\nabc\r\nabcd\ne", 4, &log), (lines{"abc", "abc", "abc", "e"}));
    // Only abcd overflows; its d is skipped, and e, with no newline, still comes back.
    EXPECT_EQ(log, "Warning in fget_line(), string overflow.  String was:\nabc\n");

    EXPECT_EQ(all_lines("\nab\n\n", 1, &log), (lines{"", "", ""}));
}

TEST(FgetLine, NoRoomReadsAndWritesNothing) {
    stream s("abc\n");
    char out[4] = "zzz";
    // Nothing is read, so the stream still holds all of its text and out keeps zzz; the 0 looks
    // the same as the end of input.
    EXPECT_EQ(fget_line(s.f, out, 0), 0);
    EXPECT_EQ(fget_line(s.f, out, -5), 0);
    EXPECT_STREQ(out, "zzz");
    EXPECT_EQ(s.rest(), "abc\n");
}

TEST(RecordReaders, DelimitedStrings) {
    std::vector<char> out(fget_field_size);
    {
        stream s("Hello ~~ and ~Red end~xnext");
        // 22 is the 21 characters kept plus one; the ~ that ends the text and the x after it are
        // consumed, leaving next.
        EXPECT_EQ(fget_tilde_string(s.f, out.data()), 22);
        EXPECT_STREQ(out.data(), "Hello ~~ and ~Red end");
        EXPECT_EQ(s.rest(), "next");
    }
    {
        stream s(std::string(5000, 'a'));
        EXPECT_EQ(fget_tilde_string(s.f, out.data()), 3991);
    }
    {
        stream s("\"value;\"rest");
        EXPECT_EQ(fget_semi_string(s.f, out.data()), 6);
        EXPECT_STREQ(out.data(), "value");
        EXPECT_EQ(s.rest(), "rest");
    }
    {
        stream s("junk #the line\r\n#second");
        // Text before '#' is skipped; the carriage return is dropped but the newline stays in the
        // stream.
        EXPECT_EQ(fget_pound_string(s.f, out.data()), 9);
        EXPECT_STREQ(out.data(), "the line");
        EXPECT_EQ(s.rest(), "\n#second");
    }
    {
        // Without a '#' both readers leave an empty text, as the others do
        // at the end of input, rather than what the last field left there.
        stream s("no pound here");
        strcpy(out.data(), "stale");
        EXPECT_EQ(fget_pound_string(s.f, out.data()), 0);
        EXPECT_STREQ(out.data(), "");
        strcpy(out.data(), "stale");
        EXPECT_EQ(fget_tag(s.f, out.data()), 0);
        EXPECT_STREQ(out.data(), "");
    }
    {
        stream s("x #tag\tvalue");
        EXPECT_EQ(fget_tag(s.f, out.data()), 4);
        EXPECT_STREQ(out.data(), "tag");
    }
    {
        // A field longer than the destination is cut, and the rest of it skipped.
        stream s("#" + std::string(6000, 'p') + "\nafter");
        // Cut at the destination size, with the rest of the field consumed through its newline.
        EXPECT_EQ(fget_pound_string(s.f, out.data()), fget_field_size);
        EXPECT_EQ(s.rest(), "after");
    }
    {
        stream s(std::string("first;xsecond\0ythird", 20));
        // A field ends at ';' or a NUL, and the byte after that end (x, then y) is consumed too;
        // the last field ends at the end of input.
        EXPECT_EQ(fget_long(s.f, out.data()), 6);
        EXPECT_STREQ(out.data(), "first");
        EXPECT_EQ(fget_long(s.f, out.data()), 7);
        EXPECT_STREQ(out.data(), "second");
        EXPECT_EQ(fget_long(s.f, out.data()), 6);
        EXPECT_STREQ(out.data(), "third");
    }
    {
        stream s(std::string(4300, 'L'));
        std::string log = logged_by(2, [&] { EXPECT_EQ(fget_long(s.f, out.data()), 4201); });
        EXPECT_EQ(log, "Warning in fget_long(), string overflow.  String was:\n" + std::string(4200, 'L') + "\n");
    }
}

TEST(RecordReaders, FileHeaderCmp) {
    // 1 when the text starts with the header; an empty header matches anything, and a null on
    // either side gives 0.
    EXPECT_EQ(file_header_cmp("<?xml version", "<?xml"), 1);
    EXPECT_EQ(file_header_cmp("anything", ""), 1);
    EXPECT_EQ(file_header_cmp("<?xm", "<?xml"), 0);
    EXPECT_EQ(file_header_cmp(static_cast<const char*>(nullptr), ""), 0);
    EXPECT_EQ(file_header_cmp("x", nullptr), 0);
    stream s("MANIFEST 2\r\nbody\n");
    EXPECT_EQ(file_header_cmp(s.f, "MANIFEST 2"), 1);
    EXPECT_EQ(file_header_cmp(s.f, "MANIFEST"), 0);
}

TEST(RecordReaders, Blocks) {
    fblock b;
    {
        stream s("1 -2 3\n4");
        // Integers from one line fill the block in order, unused slots become 0, the newline is
        // consumed and the count is returned.
        EXPECT_EQ(fget_block(s.f, &b), 3);
        EXPECT_EQ(b.value[0], 1);
        EXPECT_EQ(b.value[1], -2);
        EXPECT_EQ(b.value[2], 3);
        for (int i = 3; i < 12; i++) EXPECT_EQ(b.value[i], 0);
        EXPECT_EQ(s.rest(), "4");
    }
    {
        stream s("1 2 3 4 5 6 7 8 9 10 11 12 13 14\nnext");
        EXPECT_EQ(fget_block(s.f, &b), 12);
        EXPECT_EQ(b.value[11], 12);
        EXPECT_EQ(s.rest(), "next");
    }
    {
        stream s("5 x 6\n");
        EXPECT_EQ(fget_block(s.f, &b), 1);
        EXPECT_EQ(s.rest(), "x 6\n");
    }
    {
        stream s("7 ");
        // End of input before a newline is logged at level 1; the value read still counts.
        std::string log = logged_by(1, [&] { EXPECT_EQ(fget_block(s.f, &b), 1); });
        EXPECT_EQ(log, "Error in fget_block(), EOF encountered.\n");
    }
    dblock d;
    stream s("1.5 -2e3\n");
    EXPECT_EQ(fget_dblock(s.f, &d), 2);
    EXPECT_DOUBLE_EQ(d.value[0], 1.5);
    EXPECT_DOUBLE_EQ(d.value[1], -2000.0);
    EXPECT_DOUBLE_EQ(d.value[2], 0.0);
}

TEST(RecordReaders, ArrayTextFormRoundTrip) {
    int values[12];
    for (int i = 0; i < 12; i++) values[i] = i * 11 - 5;
    FILE* f = tmpfile();
    ASSERT_EQ(file_array_write(f, "p", values, 12), 1);
    rewind(f);
    std::string text;
    for (int c; (c = getc(f)) != EOF;) text += static_cast<char>(c);
    // Ten values to a line, after p and the group number: 12 values make p0 with 10 and p1 with 2,
    // then an empty line.
    EXPECT_EQ(text, "p0 -5 6 17 28 39 50 61 72 83 94\np1 105 116\n\n");

    rewind(f);
    int back[12] = {};
    char tag[fget_field_size];
    // Each line: the prefix and group as one word, then the values.
    for (int line = 0; line < 2; line++) {
        ASSERT_EQ(fscanf(f, "p%4s", tag), 1);
        // Each group's values land at its place in the array: group 1 fills indexes 10 and 11.
        EXPECT_EQ(file_array_read(f, tag, back, 12), 1);
    }
    EXPECT_EQ(memcmp(values, back, sizeof values), 0);
    fclose(f);

    // A group outside the array is read and dropped.
    stream s(" 1 2 3\nrest");
    // Group 2 would start at index 20, past the 12 given; 0 is returned and its line is still
    // consumed.
    EXPECT_EQ(file_array_read(s.f, "2", back, 12), 0);
    EXPECT_EQ(s.rest(), "rest");
    stream neg(" 1\n");
    EXPECT_EQ(file_array_read(neg.f, "-1", back, 12), 0);

    const char small[3] = {-128, 0, 127};
    FILE* g = tmpfile();
    ASSERT_EQ(file_array_write(g, "c", small, 3), 1);
    rewind(g);
    char sback[3] = {};
    ASSERT_EQ(fscanf(g, "c%4s", tag), 1);
    EXPECT_EQ(file_array_read(g, tag, sback, 3), 1);
    EXPECT_EQ(memcmp(small, sback, 3), 0);
    fclose(g);

    FILE* full = fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    // Unbuffered, so writing to /dev/full fails at once inside file_array_write rather than at
    // fclose.
    setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_EQ(file_array_write(full, "p", values, 12), 0);
    fclose(full);
}
