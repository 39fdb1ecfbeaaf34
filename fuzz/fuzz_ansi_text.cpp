// Server text through a text view without its window: colour codes, the
// text store and its wrapping, the trigger line, scrolling with scroll lock,
// and the HTML and text exports. The first eight bytes steer the view
// (width, height, palette of operations, a scroll position); the rest is
// the text, fed in pieces with an operation between them.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "text/text_fixture.h"
#include "text/view_layout.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_log_start();
    return 0;
}

namespace {

class counting_sink : public text_paint_sink {
public:
    long pieces = 0;
    void draw_text(const char* text, int, int, const vask_color&, bool) override {
        if (!text) __builtin_trap();
        pieces++;
    }
};

int read_int(const uint8_t* p) {
    uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                 static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    int width = 10 * (1 + data[0] % 120);
    int height = 10 * (1 + data[1] % 40);
    uint32_t seed = data[2];
    int far_position = read_int(data + 4);
    recording_display d(width, height);
    d.text.anchor_top = data[3] & 1;
    d.never_pause = (data[3] >> 1) & 1;

    const char* text = reinterpret_cast<const char*>(data + 8);
    int length = static_cast<int>(size - 8);
    counting_sink sink;
    for (int at = 0; at < length;) {
        seed = seed * 1103515245u + 12345u;
        int piece = 1 + static_cast<int>((seed >> 16) % 200);
        if (piece > length - at) piece = length - at;
        d.display_socket_data(text + at, piece);
        at += piece;
        switch ((seed >> 8) % 16) {
        case 0: d.scroll_up(static_cast<int>(seed % 7)); break;
        case 1: d.scroll_down(); break;
        case 2: d.mouse_wheel(static_cast<int>(seed % 5) - 2); break;
        case 3: d.disable_and_set_scroll_position(far_position); break;
        case 4: d.disable_and_set_scroll_position_i(far_position); break;
        case 5:
            d.text.set_view_size(10 * static_cast<int>(1 + seed % 50), height);
            d.text.recalc_line_sizes();
            d.resize_resume();
            break;
        case 6: d.set_line_wrap_enable(static_cast<int>(seed & 1)); break;
        case 7:
            d.suspend_updates();
            break;
        case 8: d.resume_updates_core(); break;
        case 9: d.text.paint_lines(sink); break;
        case 10: d.scroll_amount(far_position); break;
        case 11: d.text.ShowPosition(far_position); break;
        case 12: d.force_trigger_line(); break;
        case 13:
            if ((seed & 0xff) == 0) d.clear_scrollback();
            break;
        default: break;
        }
    }
    d.resume_updates_core();
    d.text.paint_lines(sink);

    FILE* out = fopen("/dev/null", "w");
    if (out) {
        d.render_html_to_file(out);
        d.render_text_to_file(out);
        fclose(out);
    }

    // The wildcard matcher of the trigger lines, with the text's first
    // line as the pattern and the rest as the text.
    std::string all(text, static_cast<size_t>(length));
    size_t line_end = all.find('\n');
    if (line_end != std::string::npos) {
        std::string pattern = all.substr(0, line_end);
        Buffer c1, c2, c3, c4;
        iact_string_match(pattern.c_str(), all.c_str() + line_end + 1, &c1, &c2, &c3, &c4);
    }
    fuzz_log_trim();
    return 0;
}
