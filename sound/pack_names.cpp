/*
 * Checks names that reach the sound-pack folder from outside and escapes them for logs.
 * vask_pack_name_is_plain walks the name one slash-separated part at a time.
 * vask_pack_name_is_reserved compares whole names with the updater's own files, and first parts
 * with its two folders.
 */
#include "sound/pack_names.h"

#include <cstring>

#include "foundation/debug_log.h"
#include "foundation/file_utils.h"

namespace {

bool plain_char(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

constexpr int visible_max = 200;

}  // namespace

int vask_pack_name_is_plain(const char* name) {
    if (!name || !*name) return 0;
    size_t length = strlen(name);
    if (length > static_cast<size_t>(vask_pack_name_max)) return 0;
    const char* part = name;
    for (;;) {
        const char* end = part;
        while (*end && *end != '/') {
            if (!plain_char(static_cast<unsigned char>(*end))) return 0;
            end++;
        }
        size_t n = static_cast<size_t>(end - part);
        if (n == 0) return 0;
        // A part is refused only when it is exactly "." or "..", so "a..b" and "..x" pass as
        // ordinary parts.
        if ((n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.')) return 0;
        if (!*end) return 1;
        part = end + 1;
    }
}

int vask_pack_name_is_reserved(const char* name) {
    if (!name) return 0;
    static const char* const own_files[] = {"update_manifest.lst", "update_exclude.lst", "download.lck",
                                            vask_probe_file_name};
    for (const char* own : own_files)
        if (!strcmp(name, own)) return 1;
    static const char* const own_folders[] = {"tmp", "custom"};
    for (const char* folder : own_folders) {
        size_t n = strlen(folder);
        // The test after the prefix keeps "tmpx" and "customs/a" out, while "tmp" and
        // "custom/a.ogg" count as reserved.
        if (!strncmp(name, folder, n) && (name[n] == '/' || name[n] == 0)) return 1;
    }
    return 0;
}

void vask_pack_name_visible(const char* name, Buffer& out) { debug_log_visible(out, name, visible_max); }
