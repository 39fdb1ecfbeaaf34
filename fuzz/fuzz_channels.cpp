// The channel window's list as the server drives it: "chdiv" names, text
// routed to the divert channel and "(all)", clicks on tabs and paging
// buttons, page flips, tab switches and clears, with the list's order,
// pointers, pages and unread marks checked after every step. The first byte
// picks the window size; the rest is NUL-separated pieces, each an
// operation byte and its data (a channel name or text).
#include <cstdint>
#include <string>

#include "fuzz/fuzz_models.h"
#include "fuzz/fuzz_pieces.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_log_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz_channel_model channels;
    channels.sizes = fuzz_panel_sizes(data[0]);
    auto pieces = fuzz_pieces(data + 1, size - 1, 1);
    for (const std::string& piece : pieces) {
        if (piece.empty()) continue;
        const unsigned char op = static_cast<unsigned char>(piece[0]);
        const std::string rest = piece.substr(1);
        switch (op % 8) {
        case 0: channels.set_divert_channel(rest.c_str()); break;
        case 1: channels.clear_divert_channel(); break;
        case 2: channels.display_socket_data(rest.c_str(), static_cast<int>(rest.size())); break;
        case 3: channels.click_tab(op / 8); break;
        case 4: channels.click_paging(op / 8); break;
        case 5: channels.page_flip(); break;
        case 6: channels.switch_tab(rest.c_str()); break;
        case 7: channels.clear(); break;
        }
        channels.check();
    }
    fuzz_log_trim();
    return 0;
}
