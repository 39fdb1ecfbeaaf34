#pragma once

#include "foundation/buffer.h"

// Word scanning over plain NUL-terminated strings. A word runs up to the first
// NUL, TAB, LF or blank; TAB, LF and blank separate words. Comparisons fold
// only 'A' to 'Z', and a word of 400 or more characters never matches. An
// empty first word (the string is empty or starts with a separator) never
// matches or abbreviates anything.
//
// Lists are strings of words. A list is walked from its very start, so a list
// that begins with a separator never has its first word compared.

// A blank or TAB: what pads a value within one line.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A blank, TAB or LF: what separates words.
inline bool is_word_separator(char c) { return is_blank(c) || c == '\n'; }

// s past its leading blanks and TABs; an LF stops it.
inline const char* skip_blanks(const char* s) {
    while (is_blank(*s)) s++;
    return s;
}

// s past its leading word separators (blanks, TABs and LFs).
inline const char* skip_word_separators(const char* s) {
    while (is_word_separator(*s)) s++;
    return s;
}

// 1 when s begins with a digit or with a sign directly followed by a digit,
// and the leading number fits in an int; *out (when not null) then receives
// it ("42abc" gives 42).
int is_int(const char* s, int* out);

// atoi without its undefined overflow, for numbers that may be missing or
// malformed and then count as 0: leading white space (blank, TAB, LF, VT, FF,
// CR), a sign and digits; a value beyond the int range is clamped to it, no
// digits read as 0. *end (when not null) gets the first character after the
// digits.
int clamped_atoi(const char* s, const char** end = nullptr);

// The second word of s, or null when there is none.
const char* next_arg(const char* s);

// next_arg within one line: only blanks separate, TAB belongs to a word, and
// an LF before the second word gives null.
const char* next_arg_eol(const char* s);

// The start of the last word of s, or s itself when it holds at most one word.
const char* last_arg(const char* s);

// The length of a's first word when it is a case-insensitive prefix of b,
// else 0. With min: a word shorter than min must equal b's first word.
int is_abbrev(const char* a, const char* b);
int is_abbrev(const char* a, const char* b, int min);

// 1 when the dashed switch a abbreviates b ("-verb" for "-verbose" or
// "verbose"); case-sensitive, and a differing number of dashes never matches.
int switch_abbrev(const char* a, const char* b);

// Nonzero (1) when the first words of a and b are equal ignoring case.
int wordcmp(const char* a, const char* b);

// 1 when a's first word equals some word of list.
int multiword_wordcmp(const char* a, const char* list);
int multiword_insultcmp(const char* a, const char* list);

// 1 when a's first word abbreviates some word of list (minimum rule of is_abbrev).
int multiword_is_abbrev(const char* a, const char* list, int min);

// 1 when w's first word equals, or is a prefix of, some word of text.
int insultcmp(const char* text, const char* w);
int insult_abbrev(const char* text, const char* w);

// 1 when every word of ws is a prefix of some word of text; a null ws gives 1.
int allword_abbrev(const char* text, const char* ws);

// 1 when every word of ws equals some word of text; null ws or text gives 0.
int allword_required_insultcmp(const char* text, const char* ws);

// 1 when the whole of text matches pattern, '*' standing for any run of
// characters; case-sensitive.
int string_match(const char* text, const char* pattern);

// Option flags: where the option may stand, and whether it may be abbreviated.
enum {
    option_first = 1,
    option_last = 2,
    option_anywhere = 4,
    option_abbrev = 8,
};

// 1 when word's first word names option: equal, or with one extra leading
// dash ("--force" for "-force"), or with option_abbrev a prefix of it.
int check_string_option(const char* word, const char* option, int flags);

// 1 when option is found in text where flags allow it; rest then holds the
// text without it.
int extract_string_option(const char* text, Buffer& rest, const char* option, int flags);

// Text with option (anywhere, abbreviations allowed) taken out: text itself
// when it has none, else rest's text or null when nothing remains. *found
// tells whether it was there. A null or empty text gives null.
const char* extract_string_flag(const char* text, Buffer& rest, const char* option, int* found);
const char* extract_force_flag(const char* text, Buffer& rest, int* found);

// Appends text to out, then removes from out every word equal to a word of chaff.
void remove_string_chaff(const char* text, Buffer& out, const char* chaff);

// Toggles word in the owned list string *list (null when empty); "NULL"
// deletes the list. Returns a message for the user, or null when list or
// word is null.
const char* add_remove_keyword_line(const char* word, char** list);
