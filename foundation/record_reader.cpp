/*
 * Reads a line-oriented text record format from stdio streams, and writes and reads integer arrays
 * as numbered lines of ten values. Each string reader copies into a caller buffer up to a fixed
 * limit, ends it with NUL and returns the kept length plus 1; overlong input is reported through
 * library_code_notify. fget_block and fget_dblock parse up to twelve numbers from the rest of a
 * line. file_array_read takes the group number the caller has already taken from the line, reads
 * the values after it with fget_block, and stores up to ten of them from index 10 * group.
 */
#include "foundation/record_reader.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/debug_log.h"

namespace {

void report_overflow(const char* who, const char* text) {
    // snprintf cuts a long caller name to fit the 64-byte message.
    char msg[64];
    snprintf(msg, sizeof msg, "Warning in %s(), string overflow.  String was:", who);
    library_code_notify(msg, 2, 1);
    library_code_notify(text, 2, 1);
}

// Reads characters until one of the ending characters or the end of the
// file, keeping at most fget_field_size - 1 of them; the ending character is
// consumed.
int read_field(FILE* f, char* out, const char* ends) {
    int n = 0;
    for (;;) {
        int c = getc(f);
        if (c == EOF || strchr(ends, c)) break;
        if (n < fget_field_size - 1) out[n++] = static_cast<char>(c);
    }
    // The return value counts only the kept characters, even when more were dropped.
    out[n] = 0;
    return n + 1;
}

bool skip_to_pound(FILE* f) {
    for (;;) {
        int c = getc(f);
        if (c == EOF) return false;
        if (c == '#') return true;
    }
}

template <typename T>
int read_block(FILE* f, T* values, const char* format, const char* eof_message) {
    int count = 0;
    while (count < 12) {
        // The line end is checked first because fscanf would skip a newline and read numbers from
        // the next line.
        int c = getc(f);
        if (c == '\n' || c == '\r') break;
        ungetc(c, f);
        int got = fscanf(f, format, &values[count]);
        if (got == EOF) {
            library_code_notify(eof_message, 2, 1);
            break;
        }
        // A token that is not a number stops the read without a message, and its characters stay
        // unread.
        if (got != 1) break;
        count++;
    }
    // With twelve numbers read, the rest of the line is dropped up to a line feed, NUL or the end
    // of the file.
    if (count == 12) {
        for (;;) {
            int c = getc(f);
            if (c == EOF || c == '\n' || c == 0) break;
        }
    }
    for (int i = count; i < 12; i++) values[i] = 0;
    return count;
}

long group_number(const char* group_text) {
    // Text that does not start with a number parses as 0; a value above INT_MAX gives -1, which
    // the caller rejects as it rejects negatives.
    if (!group_text) return -1;
    long g = strtol(group_text, nullptr, 10);
    return g > INT_MAX ? -1 : g;
}

template <typename T>
int write_array(FILE* f, const char* prefix, const T* values, int n) {
    if (!f) return 0;
    if (!prefix) prefix = "";
    bool ok = true;
    // Every write is attempted even after one fails, and ok only records the failure. For example,
    // n = 23 gives the lines "p0" with values 0-9, "p1" with 10-19 and "p2" with 20-22, then a
    // blank line. A null values or n <= 0 writes only the blank line.
    for (int i = 0; i < n && values; i += 10) {
        ok = fprintf(f, "%s%d", prefix, i / 10) >= 0 && ok;
        for (int k = i; k < n && k < i + 10; k++) ok = fprintf(f, " %d", static_cast<int>(values[k])) >= 0 && ok;
        ok = fputc('\n', f) != EOF && ok;
    }
    ok = fputc('\n', f) != EOF && ok;
    return ok ? 1 : 0;
}

template <typename T>
int read_array(FILE* f, const char* group_text, T* array, int n) {
    fblock b;
    // The block is read first, so the line is consumed even when the group is rejected.
    fget_block(f, &b);
    long long group = group_number(group_text);
    if (!array || group < 0 || 10 * group >= n) return 0;
    // For example, n = 23 and group 2 give count 3, filling array[20..22]; group 3 fails because
    // 30 >= 23.
    long long count = n - 10 * group;
    if (count > 10) count = 10;
    for (long long i = 0; i < count; i++) array[10 * group + i] = static_cast<T>(b.value[i]);
    return 1;
}

}  // namespace

int fget_line(FILE* f, char* out, int size) {
    if (!f || !out || size <= 0) return 0;
    // Reading one character first tells the end of the file (0) apart from an empty line (1).
    int c = getc(f);
    if (c == EOF) return 0;
    int n = 0;
    for (;; c = getc(f)) {
        if (c == EOF || c == '\n' || c == 0) break;
        if (c == '\r') continue;
        if (n < size - 1) {
            out[n++] = static_cast<char>(c);
            continue;
        }
        // Drop the rest of an overlong line, so that it never comes back
        // as a line of its own.
        out[n] = 0;
        report_overflow("fget_line", out);
        do c = getc(f);
        while (c != EOF && c != '\n' && c != 0);
        // An overlong line returns size rather than the kept length plus 1.
        return size;
    }
    out[n] = 0;
    return n + 1;
}

int fget_tilde_string(FILE* f, char* out) {
    int n = 0;
    // A kept pair adds two characters, so out can hold 3991 characters before its NUL.
    while (n < 3990) {
        int c = getc(f);
        if (c == EOF) break;
        if (c == '~') {
            int d = getc(f);
            // The character after an ending '~' is consumed as well.
            if (d != '~' && !(d >= 'A' && d <= 'Z')) break;
            out[n++] = '~';
            out[n++] = static_cast<char>(d);
            continue;
        }
        out[n++] = static_cast<char>(c);
    }
    out[n] = 0;
    return n + 1;
}

int fget_semi_string(FILE* f, char* out) {
    getc(f);
    int n = 0;
    while (n < 3999) {
        int c = getc(f);
        if (c == EOF || c == ';') break;
        out[n++] = static_cast<char>(c);
    }
    out[n] = 0;
    getc(f);
    return n + 1;
}

int fget_pound_string(FILE* f, char* out) {
    out[0] = 0;
    if (!skip_to_pound(f)) return 0;
    return read_field(f, out, "\n\r");
}

int fget_tag(FILE* f, char* out) {
    out[0] = 0;
    if (!skip_to_pound(f)) return 0;
    return read_field(f, out, " \t\n\r");
}

int fget_long(FILE* f, char* out) {
    int n = 0;
    for (;;) {
        // The limit is checked before each read, so the NUL lands at out[4200], which fits a
        // fget_field_size buffer.
        if (n >= 4200) {
            out[n] = 0;
            report_overflow("fget_long", out);
            return n + 1;
        }
        int c = getc(f);
        if (c == EOF) break;
        if (c == 0 || c == ';') {
            getc(f);
            break;
        }
        out[n++] = static_cast<char>(c);
    }
    out[n] = 0;
    return n + 1;
}

int file_header_cmp(const char* text, const char* header) {
    if (!text || !header) return 0;
    // An empty header compares zero characters, so it matches any text.
    return strncmp(text, header, strlen(header)) == 0 ? 1 : 0;
}

int file_header_cmp(FILE* f, const char* header) {
    char line[2048];
    line[0] = 0;
    // The whole line is consumed, whatever the result.
    fget_line(f, line, sizeof line);
    return file_header_cmp(line, header);
}

int fget_block(FILE* f, fblock* b) {
    // The width 20 caps each number at 20 characters.
    return read_block(f, b->value, "%20d", "Error in fget_block(), EOF encountered.");
}

int fget_dblock(FILE* f, dblock* b) {
    return read_block(f, b->value, "%20lf", "Error in fget_dblock(), EOF encountered.");
}

int file_array_write(FILE* f, const char* prefix, const int* values, int n) {
    return write_array(f, prefix, values, n);
}

int file_array_write(FILE* f, const char* prefix, const char* values, int n) {
    // Reading the chars as signed char prints -128..127, whatever the platform's char signedness.
    return write_array(f, prefix, reinterpret_cast<const signed char*>(values), n);
}

int file_array_read(FILE* f, const char* group_text, int* array, int n) {
    return read_array(f, group_text, array, n);
}

int file_array_read(FILE* f, const char* group_text, char* array, int n) {
    return read_array(f, group_text, array, n);
}
