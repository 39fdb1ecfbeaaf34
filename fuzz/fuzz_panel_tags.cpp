// The panels' tag data straight into their toolkit-free parsers and the
// arithmetic that the panels' paints and mouse moves run on the result: the
// group list, "skystate", "icons", the hint ("b" + number) and function-key
// ("bf" + number) buttons, the status panel's values, the ping average and
// the progress bar. The first byte picks the panel sizes and the text height;
// the rest is NUL-separated pairs of a tag name and its data.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_models.h"
#include "fuzz/fuzz_pieces.h"
#include "fuzz/fuzz_support.h"
#include "foundation/words.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_log_start();
    return 0;
}

namespace {

struct panels {
    fuzz_status_bar_model status_bar;
    fuzz_status_display_model status;
    fuzz_group_model group;
    fuzz_hint_model hints;
    fuzz_fkey_model fkeys;

    explicit panels(uint8_t pick) {
        fuzz_panel_sizes s(pick);
        status_bar.sizes = status.sizes = group.sizes = fkeys.sizes = s;
        group.placement = pick & 1;
        group.group_setting = (pick >> 1) % 3;
    }
};

void apply(panels& p, const std::string& name, const std::string& data) {
    const char* d = data.c_str();
    for (int k = 0; k < status_bar_tag_count; k++)
        if (name == status_bar_tag_name(static_cast<status_bar_tag>(k))) {
            p.status_bar.take_tag(static_cast<status_bar_tag>(k), d);
            return;
        }
    for (int k = 0; k < status_display_tag_count; k++)
        if (name == status_display_tag_name(static_cast<status_display_tag>(k))) {
            p.status.take_tag(static_cast<status_display_tag>(k), d);
            return;
        }
    if (name == "group") {
        p.group.update(d);
    } else if (name.compare(0, 2, "bf") == 0) {
        p.fkeys.setup_button(name.c_str(), d);
    } else if (name[0] == 'b') {
        p.hints.setup_button(name.c_str(), d);
    } else if (name == "switches") {
        p.status.show_enemy = data.size() > 0 && data[0] & 1;
        p.status.show_exp = data.size() > 1 && data[1] & 1;
        p.status.show_hpbar = data.size() > 2 && data[2] & 1;
        p.status.paint();
    } else if (name == "ping") {
        p.status_bar.record_ping_time(clamped_atoi(d));
    } else if (name == "progress") {
        const double percent = strtod(d, nullptr);
        for (int W : {0, 1, 97, 300, 1 << 20}) {
            int fill = progress_fill(percent, W);
            FUZZ_CHECK(fill >= 0 && fill <= (W < 1 ? 0 : W));
        }
    } else if (name == "bclear") {
        p.hints.clear();
    } else if (name == "reset") {
        p.status_bar.reset();
        p.status.values.reset();
        p.group.reset();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    panels p(data[0]);
    auto pieces = fuzz_pieces(data + 1, size - 1, 2);
    for (size_t i = 0; i + 1 < pieces.size(); i += 2)
        if (!pieces[i].empty()) apply(p, pieces[i], pieces[i + 1]);
    p.status_bar.paint();
    p.status.paint();
    p.group.paint();
    fuzz_log_trim();
    return 0;
}
