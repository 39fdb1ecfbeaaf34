// Every settings loader on an arbitrary file: the system settings file as
// the start-up load reads it, and the same bytes as a character's own file
// (a bare single_config element).
#include <ftw.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/brindle_config.h"
#include "config/character_config.h"
#include "foundation/buffer.h"
#include "foundation/xml.h"
#include "fuzz/fuzz_support.h"

namespace {

char home[4096];

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

void remove_home() { nftw(home, remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Character files named by the loaded settings are looked up in an
    // empty configuration folder of the run's own, in the temporary folder
    // the caller names, and gone when the run ends.
    const char* tmp = getenv("TMPDIR");
    snprintf(home, sizeof home, "%s/brindle_fuzz_home_XXXXXX", tmp && *tmp ? tmp : "/tmp");
    if (mkdtemp(home)) {
        setenv("HOME", home, 1);
        atexit(remove_home);
    }
    fuzz_log_start();
    return 0;
}

namespace {

void forget_settings() {
    BrindleConfig* registry = BrindleConfig::Instance();
    registry->current_char_cfg = nullptr;
    registry->config_list.clear();
    for (voting_url& v : voting_urls) {
        sfree(&v.name);
        sfree(&v.url);
    }
    global_uuid[0] = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return 0;
    Buffer curr_config;
    BrindleConfig::read_system_config_file(f, curr_config);
    fclose(f);
    BrindleConfig::setup_default_config(curr_config.text());

    f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return 0;
    {
        vask_xml_file_reader reader(f);
        char tag[10000];
        while (!feof(f) && !ferror(f)) {
            if (!reader.read_tag(tag, sizeof tag)) continue;
            if (strcmp(tag, "single_config") == 0) {
                character_config record;
                record.load_config_xml(&reader);
                record.sanity_check_system_config();
            } else {
                reader.skip_data();
            }
        }
    }
    fclose(f);
    forget_settings();
    fuzz_log_trim();
    return 0;
}
