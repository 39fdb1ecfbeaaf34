#include "config/settings_on_disk.h"

#include <cstdio>

#include "foundation/settings_files.h"

namespace {

// Far above a character file with every popup placement and the longest
// font descriptions: anything bigger is no file of ours.
constexpr size_t settings_text_max = 4 << 20;

}  // namespace

bool read_settings_text(const char* path, std::string* text) {
    FILE* f = nullptr;
    if (open_settings_file(path, &f, nullptr) != settings_item::usable) return false;
    text->clear();
    char block[16384];
    bool whole = true;
    while (size_t n = fread(block, 1, sizeof block, f)) {
        if (text->size() + n > settings_text_max) {
            whole = false;
            break;
        }
        text->append(block, n);
    }
    if (ferror(f)) whole = false;
    fclose(f);
    return whole;
}
