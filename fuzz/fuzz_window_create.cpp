// "window_create" data and the popup bookkeeping behind it: the parser, the
// records, the Popups menu entries and the placements kept in the
// character's settings, which must then survive a write and a read of the
// character's file. The input is NUL-separated pieces: a piece that starts
// with a byte below 5 is an operation (toggle the n-th popup, pick a menu
// entry, save positions, clear, destroy the n-th popup's window), anything
// else is "window_create" data.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/brindle_config.h"
#include "config/character_config.h"
#include "foundation/xml.h"
#include "fuzz/fuzz_models.h"
#include "fuzz/fuzz_pieces.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_log_start();
    return 0;
}

namespace {

void check_file_round_trip(const character_config& c) {
    char* text = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&text, &length);
    FUZZ_CHECK(out);
    {
        vask_xml_file_writer writer(out);
        c.save_config_xml(&writer);
        FUZZ_CHECK(writer.finish());
    }
    fclose(out);
    character_config loaded;
    FILE* in = fmemopen(text, length, "rb");
    FUZZ_CHECK(in);
    {
        vask_xml_file_reader reader(in);
        char tag[100];
        FUZZ_CHECK(reader.read_tag(tag, sizeof tag) && strcmp(tag, "single_config") == 0);
        loaded.load_config_xml(&reader);
    }
    fclose(in);
    free(text);
    int saved = 0, read = 0;
    for (const popup_data* p = c.popup_list; p; p = p->next) saved++;
    for (const popup_data* p = loaded.popup_list; p; p = p->next) read++;
    FUZZ_CHECK(saved == read && saved <= BrindleConfig::popup_data_max);
    for (const popup_data* p = c.popup_list; p; p = p->next) {
        // The file keeps every byte of a name.
        const std::string name = p->name;
        const popup_data* q = loaded.popup_list;
        while (q && (name != q->name || p->x != q->x || p->y != q->y || p->width != q->width || p->height != q->height))
            q = q->next;
        FUZZ_CHECK(q);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    character_config character;
    character.set_name("fuzz");
    BrindleConfig::Instance()->current_char_cfg = &character;
    {
        fuzz_popup_model popups;
        auto pieces = fuzz_pieces(data, size, 1);
        for (const std::string& piece : pieces) {
            const unsigned char op = piece.empty() ? 0 : static_cast<unsigned char>(piece[0]);
            const int n = piece.size() > 1 ? static_cast<unsigned char>(piece[1]) : 0;
            switch (piece.empty() ? 5 : op) {
            case 0: popups.toggle_window(n - 2); break;
            case 1: popups.menu_select(n); break;
            case 2: popups.save_positions(); break;
            case 3: popups.clear(); break;
            case 4: popups.destroy_window(n - 2); break;
            default: popups.create_window(piece.c_str()); break;
            }
            popups.check();
        }
        popups.clear();
    }
    check_file_round_trip(character);
    BrindleConfig::Instance()->current_char_cfg = nullptr;
    fuzz_log_trim();
    return 0;
}
