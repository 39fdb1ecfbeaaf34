/*
 * Helpers for owned heap strings, a bounded string copy that reports each failure through
 * library_code_notify, and a dump of raw bytes as characters into the debug log.
 */
#include "foundation/buffer.h"

#include <cstdlib>
#include <cstring>

#include "foundation/debug_log.h"

char* vask_string_dup(const char* s) {
    if (!s) return nullptr;
    return strdup(s);
}

void sfree(const char** p) {
    if (p && *p) {
        // Setting the holder back to null makes a repeated sfree on it do nothing.
        free(const_cast<char*>(*p));
        *p = nullptr;
    }
}

void vask_string_free(const char** p) { sfree(p); }

int safe_strcpy(char* dest, const char* src, int size) {
    if (!dest) {
        library_code_notify("Error in safe_strcpy(), NULL dest.", 4, 1);
        return 0;
    }
    if (size < 1) {
        library_code_notify("Error in safe_strcpy(), dest too short.", 4, 1);
        return 0;
    }
    if (!src) {
        dest[0] = 0;
        library_code_notify("Error in safe_strcpy(), NULL src.", 4, 1);
        return 0;
    }
    // Copies at most size bytes; e.g. size 4 with "abcdef" copies "abcd", then the last byte
    // becomes NUL, leaving "abc".
    for (int i = 0; i < size; i++) {
        dest[i] = src[i];
        if (src[i] == 0) return 1;
    }
    dest[size - 1] = 0;
    Buffer msg("Error in safe_strcpy(), src overflow. String was: ->");
    msg.append(src);
    msg.append("<-");
    library_code_notify(msg.text(), 4, 1);
    return 0;
}

void hexdump_data(const char* data, int n) {
    for (int i = 0; i < n && data; i++) {
        if (vask_client_debug_log_level < 2) break;
        signed char c = static_cast<signed char>(data[i]);
        // Control bytes other than newline and DEL print as '.', and so does every byte from 128
        // up, being negative as signed char.
        if (c != '\n' && (c < 32 || c == 127)) c = '.';
        vask_client_debug_log_function("%c", c);
    }
    fflush(nullptr);
}
