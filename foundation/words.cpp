/*
 * Provides word-level parsing for command text: range-checked integer parsing, stepping between
 * words, case-folded word comparison and abbreviation, '*' pattern matching, and taking a named
 * option out of argument text. The list helpers walk a string word by word with list_advance and
 * apply a comparison lambda to each word. The multiword and allword functions are thin wrappers
 * over wordcmp and is_abbrev built this way. extract_string_option writes the remaining text into
 * a Buffer, remove_string_chaff calls it repeatedly, and add_remove_keyword_line rebuilds an owned
 * list string through a Buffer.
 */
#include "foundation/words.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/debug_log.h"

namespace {

// Words of this length or longer never match.
constexpr int word_limit = 400;

// The NUL counts as a word end, so every scan stops at the end of the string.
bool is_word_end(char c) { return c == 0 || is_word_separator(c); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

const char* skip_word(const char* p) {
    while (!is_word_end(*p)) p++;
    return p;
}

// The next word compared when walking a list: separators, one word,
// separators. The walk ends when this reaches the NUL.
const char* list_advance(const char* p) {
    // From "ab  cd", starting at 'a', this returns the 'c'; on the last word it returns the NUL.
    return skip_word_separators(skip_word(skip_word_separators(p)));
}

// 1 when some word of list satisfies match.
template <class Match>
int list_any(const char* list, Match match) {
    for (const char* p = list; *p; p = list_advance(p))
        if (match(p)) return 1;
    return 0;
}

// 1 when every word of list satisfies match.
template <class Match>
int list_all(const char* list, Match match) {
    // An empty list gives 1, because the loop never runs.
    for (const char* p = list; *p; p = list_advance(p))
        if (!match(p)) return 0;
    return 1;
}

void notify_null(const char* text) { library_code_notify(text, notify_verbose, 1); }

}  // namespace

int is_int(const char* s, int* out) {
    if (!s) return 0;
    const bool negative = s[0] == '-';
    const char* digits = (s[0] == '-' || s[0] == '+') ? s + 1 : s;
    if (!is_digit(*digits)) return 0;
    // By hand rather than with strtol: the status tags bring a dozen numbers
    // on every prompt. Past the int range the number is refused.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    for (; is_digit(*digits); digits++) {
        value = value * 10 + (*digits - '0');
        if (value > limit) return 0;
    }
    // The negation is done in long long, so -2147483648 converts exactly to INT_MIN.
    if (out) *out = static_cast<int>(negative ? -value : value);
    return 1;
}

int clamped_atoi(const char* s, const char** end) {
    if (!s) {
        if (end) *end = s;
        return 0;
    }
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) s++;
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    long long value = 0;
    for (; is_digit(*s); s++) {
        value = value * 10 + (*s - '0');
        // Capping at INT_MAX+1 after every digit keeps the long long from overflowing however many
        // digits follow. The extra 1 lets a negative value reach INT_MIN, and the later check cuts
        // a positive one back: "99999999999" gives 2147483647 and "-99999999999" gives
        // -2147483648.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (end) *end = s;
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

const char* next_arg(const char* s) {
    if (!s) {
        notify_null("Error in next_arg(), NULL pointer passed in.");
        return nullptr;
    }
    // Leading separators, the first word and the separators after it are skipped: "  ab  cd" gives
    // "cd", and "ab  " gives null.
    const char* p = skip_word_separators(skip_word(skip_word_separators(s)));
    return *p ? p : nullptr;
}

const char* next_arg_eol(const char* s) {
    if (!s) {
        notify_null("Error in next_arg_eol(), NULL pointer passed in.");
        return nullptr;
    }
    // Only blanks are skipped here, so a TAB stays inside the word and an LF ends the scan.
    const char* p = s;
    while (*p == ' ') p++;
    while (*p && *p != '\n' && *p != ' ') p++;
    while (*p == ' ') p++;
    return (*p && *p != '\n') ? p : nullptr;
}

const char* last_arg(const char* s) {
    if (!s) {
        notify_null("Error in last_arg(), NULL pointer passed in.");
        return nullptr;
    }
    const char* last = s;
    int words = 0;
    // Each pass records the start of one word. With "a b c" the result is "c"; with a single word,
    // s itself comes back, leading separators included.
    for (const char* p = skip_word_separators(s); *p; p = skip_word_separators(skip_word(p))) {
        last = p;
        words++;
    }
    return words >= 2 ? last : s;
}

int is_abbrev(const char* a, const char* b) {
    if (!a || !b || is_word_end(a[0])) return 0;
    if (fold(a[0]) != fold(b[0])) return 0;
    int i = 1;
    for (; !is_word_end(a[i]); i++) {
        // i reaches 399 only when a's word has a character there, so a word of 400 or more
        // characters gives 0.
        if (i >= word_limit - 1) return 0;
        // b is read only at indices where a has a character. If b's word is shorter, its NUL or
        // separator differs from a[i] and gives 0.
        if (fold(a[i]) != fold(b[i])) return 0;
    }
    return i;
}

int is_abbrev(const char* a, const char* b, int min) {
    int len = is_abbrev(a, b);
    // A min below 1 turns the rule off. is_abbrev("ab", "abc", 3) gives 0 because b continues,
    // while is_abbrev("ab", "ab cd", 3) gives 2.
    if (len == 0 || min < 1 || len >= min) return len;
    return is_word_end(b[len]) ? len : 0;
}

int switch_abbrev(const char* a, const char* b) {
    if (!a || !b || a[0] != '-') return 0;
    // With an undashed b, a's single dash is dropped; otherwise runs of dashes are stripped in
    // step, so any leftover dash means the counts differed.
    if (b[0] != '-') {
        a++;
    } else {
        while (*a == '-' && *b == '-') {
            a++;
            b++;
        }
    }
    if (*a != *b || *a == '-') return 0;
    if (*a == 0) return 1;
    a++;
    b++;
    while (*b && *a == *b) {
        a++;
        b++;
    }
    // a must run out at a NUL or a blank while it still matches b; a TAB does not end it. "-verb"
    // against "verbose" gives 1.
    return (*a == 0 || *a == ' ') ? 1 : 0;
}

int wordcmp(const char* a, const char* b) {
    if (!a || !b || is_word_end(a[0])) return 0;
    for (int i = 0; i < word_limit; i++) {
        // Separators fold to 0 like the NUL, so "Foo\n" equals "foo bar". The loop is bounded by
        // word_limit, so a word of 400 or more characters gives 0.
        char ca = is_word_separator(a[i]) ? 0 : fold(a[i]);
        char cb = is_word_separator(b[i]) ? 0 : fold(b[i]);
        if (ca != cb) return 0;
        if (ca == 0) return 1;
    }
    return 0;
}

int multiword_wordcmp(const char* a, const char* list) {
    if (!a || !list) return 0;
    return list_any(list, [a](const char* w) { return wordcmp(a, w); });
}

int multiword_insultcmp(const char* a, const char* list) { return multiword_wordcmp(a, list); }

int multiword_is_abbrev(const char* a, const char* list, int min) {
    if (!a || !list) return 0;
    return list_any(list, [a, min](const char* w) { return is_abbrev(a, w, min); });
}

int insultcmp(const char* text, const char* w) { return multiword_wordcmp(w, text); }

int insult_abbrev(const char* text, const char* w) {
    if (!text || !w) return 0;
    // Each word of text is tried as b, so w's first word must be a prefix of one of them, with no
    // minimum length.
    return list_any(text, [w](const char* t) { return is_abbrev(w, t); });
}

int allword_abbrev(const char* text, const char* ws) {
    // An empty ws also gives 1, since list_all's loop never runs.
    if (!ws) return 1;
    return list_all(ws, [text](const char* w) { return insult_abbrev(text, w); });
}

int allword_required_insultcmp(const char* text, const char* ws) {
    if (!text || !ws) return 0;
    return list_all(ws, [text](const char* w) { return insultcmp(text, w); });
}

int string_match(const char* text, const char* pattern) {
    if (!text || !pattern) return 0;
    const char* t = text;
    const char* p = pattern;
    // The literal part before the first '*' must match exactly; a pattern without '*' needs the
    // whole text to be equal.
    while (*p && *p != '*') {
        if (*t != *p) return 0;
        t++;
        p++;
    }
    if (!*p) return *t == 0;
    // Each middle segment is matched at its first occurrence, and the search goes on after it. For
    // "a*b*c" against "axbyc": "a" matches, "b" is found at index 2, and "c" must end the text,
    // giving 1.
    for (;;) {
        while (*p == '*') p++;
        if (!*p) return 1;
        const char* segment = p;
        while (*p && *p != '*') p++;
        size_t seg_len = static_cast<size_t>(p - segment);
        size_t rest_len = strlen(t);
        // The last segment has no '*' after it, so it is anchored at the end of the text. The
        // length check keeps the comparison from starting before t.
        if (!*p) return rest_len >= seg_len && memcmp(t + rest_len - seg_len, segment, seg_len) == 0;
        const char* found = nullptr;
        for (const char* q = t; static_cast<size_t>(q - t) + seg_len <= rest_len; q++) {
            if (memcmp(q, segment, seg_len) == 0) {
                found = q;
                break;
            }
        }
        if (!found) return 0;
        t = found + seg_len;
    }
}

int check_string_option(const char* word, const char* option, int flags) {
    if (!word || !option || is_word_end(word[0])) return 0;
    // One extra dash is accepted whatever the flags: "--force" names "-force".
    if (option[0] == '-' && wordcmp(word + 1, option)) return 1;
    if (!(flags & option_abbrev)) return wordcmp(word, option);
    if (option[0] != '-') return is_abbrev(word, option) ? 1 : 0;
    // A dashed option needs a dashed word; a lone "-" matches only an option that is a lone "-".
    if (word[0] != '-') return 0;
    if (is_word_end(word[1])) return is_word_end(option[1]) ? 1 : 0;
    // The dashes are stripped before the prefix test, so with option_abbrev "-f" names "-force".
    return is_abbrev(word + 1, option + 1) ? 1 : 0;
}

int extract_string_option(const char* text, Buffer& rest, const char* option, int flags) {
    // Cleared first, so rest holds no text from an earlier call.
    rest.clear();
    if (!text || !option) return 0;
    // With option_anywhere, the first word is checked here, which is why the loop below starts at
    // the second word.
    if ((flags & (option_first | option_anywhere)) && check_string_option(text, option, flags)) {
        const char* second = next_arg(text);
        if (second) rest.append(second);
        return 1;
    }
    if (flags & (option_last | option_anywhere)) {
        const char* last = last_arg(text);
        if (check_string_option(last, option, flags)) {
            // For "look -force", keep is 5 and shrinks to 4 past the blank, leaving "look". A
            // one-word text gives keep 0 and an empty rest.
            int keep = static_cast<int>(last - text);
            while (keep > 0 && is_word_separator(text[keep - 1])) keep--;
            rest.append(text);
            if (keep < rest.len) {
                rest.len = keep;
                rest.data[keep] = 0;
            }
            return 1;
        }
    }
    if (flags & option_anywhere) {
        // The same first word that next_arg steps over, so that leading
        // separators do not lose it.
        rest.append_first_word(skip_word_separators(text));
        // rest is rebuilt word by word with single blanks. After a match, the text following the
        // option is appended as it stands, so "a -f b" yields "a b". On 0, rest holds every word
        // copied.
        for (const char* w = next_arg(text); w; w = next_arg(w)) {
            if (check_string_option(w, option, flags)) {
                const char* remainder = next_arg(w);
                if (remainder) {
                    rest.append_char(' ');
                    rest.append(remainder);
                }
                return 1;
            }
            rest.append_char(' ');
            rest.append_first_word(w);
        }
    }
    return 0;
}

const char* extract_string_flag(const char* text, Buffer& rest, const char* option, int* found) {
    if (found) *found = 0;
    if (!text || !*text) return nullptr;
    if (!extract_string_option(text, rest, option, option_anywhere | option_abbrev)) return text;
    if (found) *found = 1;
    // A text holding only the flag gives *found 1 and a null result.
    return rest.data[0] ? rest.data : nullptr;
}

const char* extract_force_flag(const char* text, Buffer& rest, int* found) {
    return extract_string_flag(text, rest, "-force", found);
}

void remove_string_chaff(const char* text, Buffer& out, const char* chaff) {
    // out is appended to, not cleared. Each chaff word is matched without abbreviation, but the
    // extra-dash form still counts.
    out.append(text);
    if (!chaff) return;
    Buffer tmp;
    for (const char* c = chaff; *c; c = list_advance(c)) {
        // Each success removes a non-empty word, so this ends.
        while (extract_string_option(out.data, tmp, c, option_anywhere)) out = tmp;
    }
}

const char* add_remove_keyword_line(const char* word, char** list) {
    if (!list || !word) {
        library_code_notify("Error in add_remove_keyword_line(), null dest?", notify_misuse, 1);
        return nullptr;
    }
    // "NULL" is matched ignoring case.
    if (wordcmp(word, "NULL")) {
        if (!*list) return "List is already empty.";
        sfree(list);
        return "List deleted.";
    }
    Buffer rebuilt;
    const char* message;
    // The presence test is word equality. Removal keeps every other word in order, with single
    // blanks, and drops every copy of word.
    if (*list && insultcmp(*list, word)) {
        for (const char* w = skip_word_separators(*list); *w; w = skip_word_separators(skip_word(w))) {
            if (wordcmp(word, w)) continue;
            if (rebuilt.len > 0) rebuilt.append_char(' ');
            rebuilt.append_first_word(w);
        }
        message = "Keyword removed.";
    } else {
        // A new word goes in front of the existing list.
        rebuilt.append_first_word(word);
        if (*list && **list) {
            rebuilt.append_char(' ');
            rebuilt.append(*list);
        }
        message = "Keyword added.";
    }
    sfree(list);
    // When every word was removed, no new string is made.
    if (rebuilt.data[0]) *list = vask_string_dup(rebuilt.data);
    return message;
}
