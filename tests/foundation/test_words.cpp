/*
 * Table tests for the word and argument helpers in words.h. They cover case-folding word
 * comparison, abbreviation matching, integer parsing with range checks, stepping between
 * arguments, list and switch matching, and wildcard matching. They also cover extracting options
 * into a Buffer and toggling keyword lists. Rows include null pointers, empty strings, words of
 * 399 and 400 characters, and int boundary values. Error output is captured with logged_by, whose
 * first argument is a log level: the null-pointer notices appear at 3 but not at 2.
 */
#include "foundation/words.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/debug_log.h"
#include "support/log_capture.h"

namespace {

// The tables show 399-character words handled and 400-character words giving 0, so 400 is the
// first length refused.
const std::string word399(399, 'w');
const std::string word400(400, 'w');

struct Pair {
    const char* a;
    const char* b;
    int expected;
};

// Only the first word of each string is compared, up to its first whitespace, and only A to Z are
// folded: "look" against "LOOK here" gives 1. A word that is merely a prefix of the other gives 0,
// as does an empty first word, a leading blank, or a null on either side.
TEST(Wordcmp, Table) {
    const Pair rows[] = {
        {"look", "LOOK here", 1},
        {"look\tthere", "LOOK\nx", 1},
        {"look", "looks", 0},
        {"looks", "look", 0},
        {word399.c_str(), word399.c_str(), 1},
        {word400.c_str(), word400.c_str(), 0},
        {"@", "`", 0},  // only A to Z fold
        {"[x", "{x", 0},
        {"", "", 0},  // an empty first word matches nothing
        {" ", " ", 0},
        {" a", "\tb", 0},
        {"", "x", 0},
        {"x", "", 0},
        {nullptr, "x", 0},
        {"x", nullptr, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(wordcmp(r.a, r.b), r.expected) << "'" << (r.a ? r.a : "(null)") << "' vs '" << (r.b ? r.b : "(null)") << "'";
    }
}

// The result is the count of matched characters of a's first word, which must be a case-folded
// prefix of b's first word: "nor th" against "north" compares only "nor" and gives 3. With a
// minimum, a shorter a fails unless it is the whole first word of b, as "n" against "N there" with
// minimum 2 shows.
TEST(IsAbbrev, Table) {
    struct Row {
        const char* a;
        const char* b;
        int min;  // -1: the form without a minimum
        int expected;
    };
    // A 399-character a against a 400-character first word of b still counts 399, while two
    // 400-character words give 0.
    std::string b399x = word399 + "x";
    const Row rows[] = {
        {"n", "north", -1, 1},
        {"NO", "north", -1, 2},
        {"nor th", "north", -1, 3},
        {"nx", "north", -1, 0},
        {"north", "nor", -1, 0},
        {"north", "nor th", -1, 0},
        {"n", "north", 2, 0},
        {"n", "n", 2, 1},
        {"n", "N there", 2, 1},
        {"no", "north", 2, 2},
        {"n", "north", 0, 1},
        {word399.c_str(), b399x.c_str(), -1, 399},
        {word400.c_str(), word400.c_str(), -1, 0},
        {"", "", -1, 0},  // no read past the end of an empty word
        {"", "", 1, 0},
        {"", "north", -1, 0},
        {" n", "north", -1, 0},
        {"n", "", -1, 0},
        {nullptr, "north", -1, 0},
        {"n", nullptr, 2, 0},
    };
    for (const auto& r : rows) {
        // A negative min selects the two-argument overload, so both forms share one table.
        int got = r.min < 0 ? is_abbrev(r.a, r.b) : is_abbrev(r.a, r.b, r.min);
        EXPECT_EQ(got, r.expected) << "'" << (r.a ? r.a : "(null)") << "' vs '" << (r.b ? r.b : "(null)") << "' min "
                                   << r.min;
    }
}

// An optional sign must be followed by at least one digit. Trailing text after the digits is
// ignored, but a leading blank is refused. Values outside int are refused rather than wrapped:
// "2147483648" gives 0.
TEST(IsInt, Table) {
    struct Row {
        const char* s;
        int expected;
        int value;
    };
    const Row rows[] = {
        {"-5", 1, -5},
        {"42abc", 1, 42},
        {"+7", 1, 7},
        {"007 x", 1, 7},
        {"2147483647", 1, 2147483647},
        {"-2147483648", 1, -2147483647 - 1},
        {"+", 0, 0},  // a sign counts only before a digit
        {"+x", 0, 0},
        {"-", 0, 0},
        {"-x", 0, 0},
        {"", 0, 0},
        {" 5", 0, 0},
        {"2147483648", 0, 0},  // out of range is refused, not wrapped
        {"-2147483649", 0, 0},
        {"99999999999999999999999", 0, 0},
        {nullptr, 0, 0},
    };
    for (const auto& r : rows) {
        // The sentinel 12345 shows that out is left untouched whenever the text is refused.
        int out = 12345;
        EXPECT_EQ(is_int(r.s, &out), r.expected) << (r.s ? r.s : "(null)");
        EXPECT_EQ(out, r.expected ? r.value : 12345) << (r.s ? r.s : "(null)");
        // Passing null for out checks that the result alone is still computed.
        EXPECT_EQ(is_int(r.s, nullptr), r.expected) << (r.s ? r.s : "(null)");
    }
}

// The number of a tag or command word: what the server or player wrote that
// is no number reads as 0, and no value wraps past the int range.
TEST(ClampedAtoi, Table) {
    struct Row {
        const char* s;
        int value;
        int end;  // offset of *end
    };
    // Any of the six whitespace characters is skipped first, and the sign must touch the digits.
    // Overflow clamps to INT_MAX or INT_MIN. end points past every digit read, even out of range:
    // "99999999999999999999999 1" gives INT_MAX with end at 23. With a sign but no digits, end
    // stops just after the sign.
    const Row rows[] = {
        {"42", 42, 2},
        {"42abc", 42, 2},
        {"  \t\n\v\f\r-17 x", -17, 10},
        {"+8", 8, 2},
        {"- 5", 0, 1},  // the sign must touch the digits
        {"+-5", 0, 1},
        {"abc", 0, 0},
        {"", 0, 0},
        {"-", 0, 1},
        {"2147483647", INT_MAX, 10},
        {"2147483648", INT_MAX, 10},
        {"-2147483648", INT_MIN, 11},
        {"-2147483649", INT_MIN, 11},
        {"99999999999999999999999 1", INT_MAX, 23},
        {"-99999999999999999999999", INT_MIN, 24},
        {"0007", 7, 4},
    };
    for (const auto& r : rows) {
        const char* end = nullptr;
        EXPECT_EQ(clamped_atoi(r.s, &end), r.value) << "'" << r.s << "'";
        // end is given as an offset from the start, so each row can state where parsing stopped.
        EXPECT_EQ(end - r.s, r.end) << "'" << r.s << "'";
        EXPECT_EQ(clamped_atoi(r.s), r.value) << "'" << r.s << "'";
    }
    // A null string gives 0 and sets end to null, replacing the earlier value.
    const char* end = "stale";
    EXPECT_EQ(clamped_atoi(nullptr, &end), 0);
    EXPECT_EQ(end, nullptr);
}

TEST(NextAndLastArg, Table) {
    struct Row {
        const char* (*fn)(const char*);
        const char* s;
        int offset;  // -1: null
    };
    // next_arg skips leading blanks, the first word and then any whitespace, and gives null when
    // no second word exists. next_arg_eol gives null when a newline comes before the next word.
    // last_arg skips trailing blanks, and for a string of one word or none it returns the string
    // itself, so " a" gives offset 0.
    const Row rows[] = {
        {next_arg, "  say hello", 6},
        {next_arg, "say\thi there", 4},
        {next_arg, "say\n\n hello", 6},
        {next_arg, "say", -1},
        {next_arg, "say   ", -1},
        {next_arg, "", -1},
        {next_arg_eol, "say\nhello", -1},
        {next_arg_eol, "say\thi there", 7},
        {next_arg_eol, "  say  x", 7},
        {next_arg_eol, "say  \n x", -1},
        {next_arg_eol, "say", -1},
        {last_arg, "a b c", 4},
        {last_arg, "a b c  ", 4},
        {last_arg, " a", 0},
        {last_arg, "a", 0},
        {last_arg, "", 0},
    };
    for (const auto& r : rows) {
        const char* got = r.fn(r.s);
        if (r.offset < 0) {
            EXPECT_EQ(got, nullptr) << "'" << r.s << "'";
        } else {
            EXPECT_EQ(got, r.s + r.offset) << "'" << r.s << "'";
        }
    }
}

TEST(NextAndLastArg, NullIsAVerboseNotice) {
    // Results start as "x" so that null results prove each call overwrote them.
    const char* results[3] = {"x", "x", "x"};
    std::string verbose = logged_by(3, [&] {
        results[0] = next_arg(nullptr);
        results[1] = next_arg_eol(nullptr);
        results[2] = last_arg(nullptr);
    });
    for (const char* r : results) EXPECT_EQ(r, nullptr);
    EXPECT_EQ(verbose,
              "Error in next_arg(), NULL pointer passed in.\n"
              "Error in next_arg_eol(), NULL pointer passed in.\n"
              "Error in last_arg(), NULL pointer passed in.\n");
    // The same notice is not logged at level 2, so it is a level-3 message.
    EXPECT_EQ(logged_by(2, [] { next_arg(nullptr); }), "");
}

TEST(ListMatching, Table) {
    // The first word of a is looked for among the words of list b. A leading separator in b hides
    // b's first word. insultcmp and insult_abbrev take the list first and the word second.
    EXPECT_EQ(multiword_wordcmp("chunked", "gzip chunked"), 1);
    EXPECT_EQ(multiword_wordcmp("CHUNKED rest", "gzip\t\nchunked"), 1);
    EXPECT_EQ(multiword_wordcmp("chunked", " chunked"), 0);  // a leading separator hides the first word
    EXPECT_EQ(multiword_wordcmp("chunk", "gzip chunked"), 0);
    EXPECT_EQ(multiword_wordcmp("", " x"), 0);
    EXPECT_EQ(multiword_wordcmp("x", ""), 0);
    EXPECT_EQ(multiword_wordcmp(nullptr, "x"), 0);
    EXPECT_EQ(multiword_insultcmp("gzip", "gzip chunked"), 1);

    EXPECT_EQ(multiword_is_abbrev("ch", "gzip chunked", 1), 1);
    EXPECT_EQ(multiword_is_abbrev("ch", "gzip chunked", 3), 0);
    // "x" is shorter than the minimum 3 but is a whole word of the list, so it still matches.
    EXPECT_EQ(multiword_is_abbrev("x", "gzip x", 3), 1);

    EXPECT_EQ(insultcmp("gzip chunked", "chunked extra"), 1);
    EXPECT_EQ(insultcmp("gzip chunked", "chunk"), 0);
    EXPECT_EQ(insult_abbrev("gzip chunked", "CHU"), 1);
    EXPECT_EQ(insult_abbrev("gzip chunked", "chx"), 0);
    EXPECT_EQ(insult_abbrev("gzip chunked", ""), 0);

    // Each word of the second string must abbreviate some word of the first; a null second string
    // matches and a null first string does not.
    EXPECT_EQ(allword_abbrev("gzip chunked", "ch gz"), 1);
    EXPECT_EQ(allword_abbrev("gzip chunked", "ch x"), 0);
    EXPECT_EQ(allword_abbrev("gzip chunked", nullptr), 1);
    EXPECT_EQ(allword_abbrev(nullptr, "x"), 0);

    EXPECT_EQ(allword_required_insultcmp("gzip chunked", "chunked gzip"), 1);
    // Whole words are needed here, so "gz" does not stand for "gzip".
    EXPECT_EQ(allword_required_insultcmp("gzip chunked", "chunked gz"), 0);
    EXPECT_EQ(allword_required_insultcmp(nullptr, "x"), 0);
    EXPECT_EQ(allword_required_insultcmp("x", nullptr), 0);
}

TEST(SwitchAbbrev, Table) {
    // a must carry the same number of leading dashes as b, except that a single-dash a also
    // matches a b with no dash. After the dashes the comparison is case-sensitive and uses only
    // a's first word. "-" matches only "-".
    const Pair rows[] = {
        {"-verb", "-verbose", 1}, {"-verb", "verbose", 1},    {"-v", "-verbose", 1},     {"--verb", "--verbose", 1},
        {"-verb x", "-verbose", 1}, {"-verbose", "-verbose", 1}, {"-", "-", 1},           {"--verb", "-verbose", 0},
        {"-verb", "--verbose", 0}, {"--verb", "verbose", 0},   {"-verbose", "-verb", 0}, {"-Verb", "-verbose", 0},
        {"verb", "verbose", 0},    {"-vx", "-verbose", 0},     {"-", "verbose", 0},       {nullptr, "-x", 0},
    };
    for (const auto& r : rows) EXPECT_EQ(switch_abbrev(r.a, r.b), r.expected) << r.a << " vs " << (r.b ? r.b : "");
}

TEST(StringMatch, Table) {
    // '*' matches any run of characters, including none, and all other characters match themselves
    // case-sensitively over the whole text. "abab" matches "*ab*ab" with the first star empty,
    // while "ab" does not. An empty pattern matches only empty text.
    const Pair rows[] = {
        {"abab", "*ab", 1},   {"ab", "a*b*", 1},     {"ab", "a", 0},       {"abc", "a*c", 1},     {"abc", "a*b", 0},
        {"", "*", 1},         {"", "", 1},           {"x", "", 0},         {"aXbXc", "a*b*c", 1}, {"ab", "*ab*ab", 0},
        {"abab", "*ab*ab", 1}, {"Ab", "ab", 0},      {"abcbd", "a*b*d", 1}, {"abc", "**c", 1},    {"a", "a**", 1},
        {"ba", "a*", 0},      {nullptr, "*", 0},     {"x", nullptr, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(string_match(r.a, r.b), r.expected) << (r.a ? r.a : "(null)") << " ~ " << (r.b ? r.b : "(null)");
}

TEST(StringOptions, CheckTable) {
    struct Row {
        const char* word;
        const char* option;
        int flags;
        int expected;
    };
    // With flags 0 the whole option word is needed, case-folded, and one or two leading dashes on
    // the word are accepted. The rows with 8 allow an abbreviation, but the dash must be present
    // when the option has one, and "-" alone does not abbreviate "-force". An empty or blank-led
    // word never matches.
    const Row rows[] = {
        {"-force", "-force", 0, 1}, {"--force", "-force", 0, 1}, {"-FORCE rest", "-force", 0, 1},
        {"-f", "-force", 0, 0},     {"-f", "-force", 8, 1},      {"f", "-force", 8, 0},
        {"-", "-force", 8, 0},      {"-", "-", 8, 1},            {"for", "force", 8, 1},
        {"for", "force", 0, 0},     {"-fx", "-force", 8, 0},     {"", "", 0, 0},
        {"", "-force", 8, 0},       {" -force", "-force", 0, 0}, {nullptr, "-force", 0, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(check_string_option(r.word, r.option, r.flags), r.expected)
            << "'" << (r.word ? r.word : "(null)") << "' / " << r.option << " flags " << r.flags;
}

TEST(StringOptions, ExtractTable) {
    struct Row {
        const char* text;
        const char* option;
        int flags;
        int expected;
        const char* rest;
    };
    // With 1 the option must be the first word, and rest is what follows it. With 2 it must be the
    // last word, and rest keeps the text before it, inner spacing included. With 4 it may stand
    // anywhere, and rest is rebuilt even when nothing is found. The rows show leading blanks
    // dropped and "look  at" becoming "look at", while the tab in "the\tbox" stays. 12 adds
    // abbreviations to 4.
    const Row rows[] = {
        {"-force look here", "-force", 1, 1, "look here"},
        {"-force", "-force", 1, 1, ""},
        {"look -force", "-force", 1, 0, ""},
        {"look  here\t-force", "-force", 2, 1, "look  here"},
        {"look -force here", "-force", 2, 0, ""},
        {"look  at -force  the\tbox", "-force", 4, 1, "look at the\tbox"},
        {"look  at the box", "-force", 4, 0, "look at the box"},
        {"look -f box", "-force", 12, 1, "look box"},
        {"look -f box", "-force", 4, 0, "look -f box"},
        {" \tlook -force box", "-force", 4, 1, "look box"},
        {"  look at box", "-force", 4, 0, "look at box"},
        {nullptr, "-force", 4, 0, ""},
    };
    for (const auto& r : rows) {
        // rest starts as "stale", so each row shows it is replaced, not appended to.
        Buffer rest("stale");
        EXPECT_EQ(extract_string_option(r.text, rest, r.option, r.flags), r.expected) << (r.text ? r.text : "(null)");
        EXPECT_STREQ(rest.text(), r.rest) << (r.text ? r.text : "(null)");
        // The stored length must agree with the text, so the Buffer's length is kept in step with
        // its bytes.
        EXPECT_EQ(rest.length(), static_cast<int>(strlen(r.rest)));
    }

    // With 7000 characters after the option, rest is cut to 5999 characters.
    std::string long_text = "-force " + std::string(7000, 'x');
    Buffer rest;
    EXPECT_EQ(extract_string_option(long_text.c_str(), rest, "-force", 1), 1);
    EXPECT_EQ(strlen(rest.text()), 5999u);
}

TEST(StringOptions, ExtractFlag) {
    // When the flag is found, the call returns the remaining text. When it is not, it returns the
    // original pointer. It returns null when nothing would remain or the input is empty or null.
    // found is set to 1 or 0 and may itself be null.
    Buffer rest;
    int found = -1;
    EXPECT_STREQ(extract_force_flag("get -f sword", rest, &found), "get sword");
    EXPECT_EQ(found, 1);

    const char* text = "get sword";
    EXPECT_EQ(extract_force_flag(text, rest, &found), text);
    EXPECT_EQ(found, 0);

    found = -1;
    EXPECT_EQ(extract_string_flag("--all", rest, "-all", &found), nullptr);
    EXPECT_EQ(found, 1);

    found = -1;
    EXPECT_EQ(extract_force_flag("", rest, &found), nullptr);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(extract_force_flag(nullptr, rest, nullptr), nullptr);
}

TEST(StringOptions, RemoveChaff) {
    Buffer out;
    // Every word in the chaff list is removed wherever it appears, and the remaining words are
    // joined by single spaces and appended to out.
    remove_string_chaff("the big  red the ball the", out, "the red");
    EXPECT_STREQ(out.text(), "big ball");

    Buffer leading;
    remove_string_chaff("  a x b", leading, "x");
    EXPECT_STREQ(leading.text(), "a b");

    Buffer kept("say ");
    // A null chaff list removes nothing, and the text is appended after what the Buffer already
    // holds.
    remove_string_chaff("hello", kept, nullptr);
    EXPECT_STREQ(kept.text(), "say hello");

    Buffer null_text;
    // Null text appends the literal "(null)".
    remove_string_chaff(nullptr, null_text, " x");
    EXPECT_STREQ(null_text.text(), "(null)");
}

TEST(KeywordList, Toggles) {
    struct Step {
        const char* word;
        const char* message;
        const char* list;  // null: no list
    };
    // Each word toggles its membership, matched case-insensitively. New words go to the front, and
    // only the first word of the line is used: "cd tail" adds "cd". "null" in any case deletes the
    // list, and the message depends on whether a list existed. Emptying the list leaves the
    // pointer null.
    const Step steps[] = {
        {"NULL", "List is already empty.", nullptr},
        {"ab", "Keyword added.", "ab"},
        {"cd tail", "Keyword added.", "cd ab"},
        {"AB", "Keyword removed.", "cd"},
        {"cd", "Keyword removed.", nullptr},
        {"ef", "Keyword added.", "ef"},
        {"null", "List deleted.", nullptr},
    };
    char* list = nullptr;
    for (const auto& s : steps) {
        EXPECT_STREQ(add_remove_keyword_line(s.word, &list), s.message) << s.word;
        if (s.list) {
            ASSERT_NE(list, nullptr) << s.word;
            EXPECT_STREQ(list, s.list) << s.word;
        } else {
            EXPECT_EQ(list, nullptr) << s.word;
        }
    }

    // Every copy of the word is removed, whatever separator precedes it, so "cd ab\tab" becomes
    // "cd".
    list = vask_string_dup("cd ab\tab");
    EXPECT_STREQ(add_remove_keyword_line("ab", &list), "Keyword removed.");
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list, "cd");
    sfree(&list);
}

TEST(KeywordList, NullArgumentsReportAnError) {
    char* list = nullptr;
    const char* results[2] = {"x", "x"};
    // A null list pointer and a null word both log the same message at level 1 and return null.
    std::string log = logged_by(1, [&] {
        results[0] = add_remove_keyword_line("ab", nullptr);
        results[1] = add_remove_keyword_line(nullptr, &list);
    });
    EXPECT_EQ(results[0], nullptr);
    EXPECT_EQ(results[1], nullptr);
    EXPECT_EQ(log,
              "Error in add_remove_keyword_line(), null dest?\n"
              "Error in add_remove_keyword_line(), null dest?\n");
}

}  // namespace
