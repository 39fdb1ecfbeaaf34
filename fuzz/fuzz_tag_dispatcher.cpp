// Tags and command lines handed straight to the main window's logic (with
// the panels' real toolkit-free cores behind it, see fuzz_world.h), without
// the framing's limits: the first byte picks the state and settings; the rest
// is NUL-separated pairs of a tag name and its data. A name that starts with
// "/" makes its data a command line, from the server ("/s") or the client.
#include <cstdint>

#include "fuzz/fuzz_world.h"
#include "fuzz/fuzz_pieces.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_log_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz_world w(data[0]);
    auto pieces = fuzz_pieces(data + 1, size - 1, 2);
    for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
        const std::string& name = pieces[i];
        const std::string& text = pieces[i + 1];
        if (name[0] == '/') {
            int origin = name.size() > 1 && name[1] == 's' ? command_from_server : command_from_client;
            w.mw->handle_async_control_command(text.c_str(), name.size() > 2, origin);
        } else {
            w.mw->process_tagged_data(name.c_str(), text.c_str(), static_cast<int>(text.size()));
        }
        w.tick(1);
    }
    w.finish();
    fuzz_log_trim();
    return 0;
}
