#include "config/settings_on_disk.h"

#include <cstdio>

#include "foundation/settings_files.h"

namespace {

// Far above a character file with every popup placement and the longest
// font descriptions: anything bigger is no file of ours.
constexpr size_t settings_text_max = 4 << 20;

}  // namespace

bool read_settings_text(const char* path, std::string* text) {
    std::string why;
    return read_settings_file_text(path, text, &why) == settings_item::usable;
}

settings_item read_settings_file_text(const char* path, std::string* text, std::string* why) {
    FILE* f = nullptr;
    const settings_item item = open_settings_file(path, &f, why);
    if (item != settings_item::usable) return item;
    text->clear();
    char block[16384];
    const char* damage = nullptr;
    while (size_t n = fread(block, 1, sizeof block, f)) {
        if (text->size() + n > settings_text_max) {
            damage = "it is larger than any settings file of this program";
            break;
        }
        text->append(block, n);
    }
    if (!damage && ferror(f)) damage = "it cannot be read to its end";
    fclose(f);
    if (!damage) return settings_item::usable;
    *why = damage;
    return settings_item::unreadable;
}
