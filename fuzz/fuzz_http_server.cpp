// The HTTP engine as a server reading a client's requests in pieces and
// answering each one: the first byte picks the answer's body size and
// whether it goes out chunked; the rest is the request stream.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_http_chunks.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_log_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t mode = data[0];
    http_fuzz_engine s;
    s.rec.answer = 1;
    s.rec.tx_source = std::string(static_cast<size_t>(mode & 0x3f) * 7, 'x');
    s.e.prefer_chunked_output = (mode & 0x40) ? 1 : 0;
    s.e.set_cookie_prefix("p_");
    s.feed(data + 1, size - 1, mode);
    if (mode & 0x80) s.e.indicate_connection_closed();
    s.drain();
    s.e.get_received_cookie_value("a");
    s.e.reset();
    fuzz_log_trim();
    return 0;
}
