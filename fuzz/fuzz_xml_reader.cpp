// The settings files' XML reader on arbitrary bytes. The first eight bytes
// are a script of reader calls, repeated until the input ends; the rest is
// the document.
#include <cstdint>
#include <cstring>

#include "foundation/xml.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_log_start();
    return 0;
}

namespace {

class memory_reader : public vask_xml_reader {
public:
    memory_reader(const uint8_t* data, size_t size) : data(data), size(size) {}
    int internal_get_character_function() override { return at < size ? data[at++] : -1; }
    bool done() const { return at >= size; }

    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const uint8_t* script = data;
    memory_reader reader(data + 8, size - 8);
    static char text[1200];
    int sizes[] = {1, 2, 16, 1000, static_cast<int>(sizeof text)};
    for (int step = 0; step < 4096 && !reader.done(); step++) {
        uint8_t op = script[step % 8];
        int n = sizes[(op >> 4) % 5];
        memset(text, 'Z', sizeof text);
        switch (op & 7) {
        case 0:
        case 1: reader.read_tag(text, n); break;
        case 2:
            if (reader.read_data(text, n) && strnlen(text, sizeof text) >= static_cast<size_t>(n)) __builtin_trap();
            break;
        case 3: {
            int value = 0;
            reader.read_data(&value);
            break;
        }
        case 4: reader.skip_data(); break;
        case 5:
            if (reader.read_cdata(text, n) > n) __builtin_trap();
            break;
        case 6: reader.skip_chunk(); break;
        case 7: reader.top_tag(); break;
        }
    }

    // The header check and the unescaping take one line of the document.
    size_t line_end = 8;
    while (line_end < size && line_end < 8 + sizeof text - 1 && data[line_end] != '\n') line_end++;
    memcpy(text, data + 8, line_end - 8);
    text[line_end - 8] = 0;
    reader.check_xml_header_string(text);
    reader.compact_string(text);
    fuzz_log_trim();
    return 0;
}
