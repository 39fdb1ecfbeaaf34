// The whole inbound path of the main window's logic: the framing, the tag
// dispatcher with the panels, automap, popups and channels behind it (their
// toolkit-free cores, see fuzz_world.h), the text routing to popups and
// channels and the command dispatcher. The first byte picks the connection
// state and settings; the rest is the server's stream, fed in pieces of
// random sizes, with an animation tick after each piece.
#include <cstdint>

#include "fuzz/fuzz_world.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_log_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz_world w(data[0]);
    uint32_t seed = data[0];
    const char* stream = reinterpret_cast<const char*>(data + 1);
    int length = static_cast<int>(size - 1);
    for (int at = 0; at < length;) {
        seed = seed * 1103515245u + 12345u;
        int piece = 1 + static_cast<int>((seed >> 16) % 97);
        if (piece > length - at) piece = length - at;
        w.mw->framing.process_socket_data(stream + at, piece);
        at += piece;
        w.tick(1);
    }
    w.finish();
    fuzz_log_trim();
    return 0;
}
