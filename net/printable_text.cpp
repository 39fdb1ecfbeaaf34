/*
 * Copies text byte by byte into a bounded output and turns unprintable bytes into dots. A null
 * text gives an empty line, and a null or zero-size output gets nothing written.
 */
#include "net/printable_text.h"

size_t vask_printable_line(char* out, size_t out_size, const char* text) {
    if (!out || out_size == 0) return 0;
    size_t length = 0;
    for (; text && text[length] && length < out_size - 1; length++) {
        unsigned char c = static_cast<unsigned char>(text[length]);
        out[length] = c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '.';
    }
    out[length] = '\0';
    return length;
}
