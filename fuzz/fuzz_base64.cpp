// Base64 decoding of outside text into a Buffer and into a bounded array,
// and the round trip of the input's bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/base64.h"
#include "foundation/buffer.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_log_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    Buffer decoded;
    base64_decode(decoded, text.c_str());
    if (decoded.len > 5999) __builtin_trap();

    int max = size > 0 ? data[0] : 0;
    unsigned char out[256];
    int n = base64_decode(out, max, text.c_str());
    if (n < 0 || n > max) __builtin_trap();

    // Whatever fits in a Buffer encoded must decode to the same bytes.
    int raw = static_cast<int>(size > 4000 ? 4000 : size);
    Buffer encoded;
    if (base64_encode(encoded, data, raw)) {
        std::string back(static_cast<size_t>(raw) + 8, '\0');
        int got = base64_decode(reinterpret_cast<unsigned char*>(back.data()), raw + 8, encoded.text());
        if (got != raw || memcmp(back.data(), data, static_cast<size_t>(raw)) != 0) __builtin_trap();
    }
    fuzz_log_trim();
    return 0;
}
