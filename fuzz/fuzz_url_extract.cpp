// URL extraction from a line of server text at every column: input is the
// line; any address found must lie inside the line and contain the column.
#include <cstdint>
#include <string>

#include "foundation/buffer.h"
#include "foundation/url_extract.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_log_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::string line(reinterpret_cast<const char*>(data), size);
    int length = static_cast<int>(line.size());
    for (int column = -1; column <= length; column++) {
        Buffer out;
        int start = -7, end = -7;
        if (vask_extract_url_from_string(out, line.c_str(), column, &start, &end)) {
            if (start < 0 || end < start || end >= length || column < start || column > end) __builtin_trap();
        }
    }
    fuzz_log_trim();
    return 0;
}
