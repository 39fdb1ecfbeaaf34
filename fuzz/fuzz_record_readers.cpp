// The stdio record readers over a file of arbitrary bytes. Each step reads
// one byte of the file that picks the reader for the next field, so that
// the fuzzer mixes them in any order.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/record_reader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_log_start();
    return 0;
}

namespace {

void check_text(const char* out, int result, int limit) {
    if (result < 0 || result > limit + 1) __builtin_trap();
    if (result > 0 && strlen(out) + 1 > static_cast<size_t>(limit + 1)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return 0;
    static char out[fget_field_size + 16];
    static char line[64];
    fblock fb;
    dblock db;
    int ints[25];
    char chars[25];
    for (int steps = 0; steps < 64; steps++) {
        int pick = getc(f);
        if (pick == EOF) break;
        memset(out, 'Z', sizeof out);
        switch (pick % 11) {
        case 0: check_text(line, fget_line(f, line, sizeof line), sizeof line - 1); break;
        case 1: check_text(out, fget_tilde_string(f, out), 3991); break;
        case 2: check_text(out, fget_semi_string(f, out), 3999); break;
        case 3: check_text(out, fget_pound_string(f, out), fget_field_size - 1); break;
        case 4: check_text(out, fget_tag(f, out), fget_field_size - 1); break;
        case 5: check_text(out, fget_long(f, out), 4200); break;
        case 6: file_header_cmp(f, "#QUELLMOOR"); break;
        case 7:
            if (fget_block(f, &fb) > 12) __builtin_trap();
            break;
        case 8:
            if (fget_dblock(f, &db) > 12) __builtin_trap();
            break;
        case 9: file_array_read(f, "1", ints, 25); break;
        case 10: file_array_read(f, "2", chars, 25); break;
        }
    }
    fclose(f);
    fuzz_log_trim();
    return 0;
}
