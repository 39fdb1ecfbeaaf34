// The HTTP engine as a client reading a server's answer: the first byte
// picks GET or HEAD and whether the connection closes after the answer; the
// rest is the answer, fed once whole and once in pieces of random sizes.
// Both readings must report the same messages and body.
#include <cstdint>

#include "fuzz/fuzz_http_chunks.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_log_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t mode = data[0];
    const uint8_t* answer = data + 1;
    size_t answer_size = size - 1;

    http_fuzz_engine readings[2];
    for (int split = 0; split < 2; split++) {
        http_fuzz_engine& r = readings[split];
        int started = (mode & 1) ? r.e.start_http_HEAD("h", "/") : r.e.start_http_GET("h", "/p?q=1");
        if (started != 1) __builtin_trap();
        r.drain();
        if (split)
            r.feed(answer, answer_size, 0x9e3779b9u ^ mode);
        else
            r.feed(answer, answer_size, 0);
        if (mode & 2) r.e.indicate_connection_closed();
    }
    if (readings[0].rec.events != readings[1].rec.events || readings[0].rec.body != readings[1].rec.body ||
        readings[0].e.failed != readings[1].e.failed)
        __builtin_trap();
    fuzz_log_trim();
    return 0;
}
