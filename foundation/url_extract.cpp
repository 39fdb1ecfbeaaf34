#include "foundation/url_extract.h"

#include <cstring>

#include "foundation/buffer.h"

namespace {

bool is_stop_character(char c) {
    // Through the signed char cast, bytes above 127 are negative and stop an address too; so does
    // the terminator, which bounds the rightward scan.
    if (static_cast<signed char>(c) < 32 || c == 127) return true;
    return strchr(" !\"'*<>`", c) != nullptr;
}

bool begins_with(const char* p, const char* prefix) { return strncmp(p, prefix, strlen(prefix)) == 0; }

bool begins_with_scheme(const char* p) {
    return begins_with(p, "http://") || begins_with(p, "https://") || begins_with(p, "ftp://");
}

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_nonzero_digit(char c) { return c >= '1' && c <= '9'; }

// After the letters of a top-level name: the end, '/', or a port (no leading
// zero) followed by the end or '/'.
bool ends_domain(const char* p) {
    if (*p == 0 || *p == '/') return true;
    if (*p != ':' || !is_nonzero_digit(p[1])) return false;
    p += 2;
    while (is_digit(*p)) p++;
    return *p == 0 || *p == '/';
}

// The plausibility test for an address written without a scheme.
bool passes_bare_domain_test(const char* a) {
    // "ab.com:8080/x" passes: no "..", the colon is followed by 8, and "com" after the dot is
    // followed by a port and '/'. "ab.c" fails with one letter.
    if (strstr(a, "..")) return false;
    for (const char* p = strchr(a, ':'); p; p = strchr(p + 1, ':'))
        if (!is_nonzero_digit(p[1])) return false;
    for (const char* p = strchr(a, '.'); p; p = strchr(p + 1, '.')) {
        int letters = 0;
        while (is_lower(p[1 + letters])) letters++;
        if (letters >= 2 && letters <= 4 && ends_domain(p + 1 + letters)) return true;
    }
    return false;
}

enum { parentheses, square, curly };

}  // namespace

int vask_extract_url_from_string(Buffer& out, const char* line, int column, int* start, int* end) {
    if (!line || column < 0) return 0;
    int length = static_cast<int>(strlen(line));
    if (column >= length || is_stop_character(line[column])) return 0;

    int first = column;
    // Moving left, a stop character ends the span after it; a scheme at p, or the line start, ends
    // it at p.
    for (int p = column;; p--) {
        if (is_stop_character(line[p])) {
            first = p + 1;
            break;
        }
        if (begins_with_scheme(line + p) || p == 0) {
            first = p;
            break;
        }
    }

    int last = column;
    while (!is_stop_character(line[last + 1])) last++;

    int balance[3] = {0, 0, 0};
    while (first < last) {
        char c = line[first];
        if (c == '(') balance[parentheses]++;
        else if (c == ')') balance[parentheses]--;
        else if (c == '[') balance[square]++;
        else if (c == ']') balance[square]--;
        else if (c == '{') balance[curly]++;
        else if (c == '}') balance[curly]--;
        else if (c != '?' && c != ',' && c != '.') break;
        first++;
    }

    // Only brackets dropped in front can release closing ones at the end.
    for (int& b : balance)
        if (b < 0) b = 0;
    while (last > first) {
        char c = line[last];
        int kind = c == ')' ? parentheses : c == ']' ? square : c == '}' ? curly : -1;
        if (c == ',' || c == '.' || c == '?') {
            last--;
        } else if (kind >= 0 && balance[kind] > 0) {
            balance[kind]--;
            last--;
        } else {
            break;
        }
    }

    // A column that sat only on trimmed characters yields nothing.
    if (first > column || last < column) return 0;

    const char* address = line + first;
    bool has_scheme = begins_with_scheme(address);
    if (!has_scheme)
        for (int p = first; p < last; p++)
            if (line[p] == '@') return 0;

    // offset marks where this address begins in out, so the domain test sees only the appended
    // text.
    int offset = out.len < Buffer::capacity ? out.len : Buffer::capacity - 1;
    int stops = 0;
    for (int p = first; p <= last; p++) {
        out.append_char(line[p]);
        if (line[p] == '.') stops++;
    }
    if (stops == 0) return 0;

    if (!has_scheme && !begins_with(address, "www.") && !passes_bare_domain_test(out.text() + offset)) return 0;

    *start = first;
    *end = last;
    return 1;
}
