#pragma once

#include <string>
#include <vector>

#include "text/ansi_display_core.h"
#include "text/text_store.h"

// Every byte one unit wide (10 pixels), lines 10 pixels high, so that tests
// count characters rather than font pixels.
inline void set_fixed_metrics(text_store& s, int char_px = 10, int line_px = 10) {
    int widths[256];
    for (int i = 0; i < 256; i++) widths[i] = (i >= 32 && i <= 126) ? char_px : 0;
    s.set_font_metrics(widths, line_px);
}

struct store_run {
    std::string text;
    int rgb;
};

inline int rgb_of(const vask_color& c) { return (c.red << 16) | (c.green << 8) | c.blue; }

// The master list as it stands: runs of one colour, in order.
inline std::vector<store_run> master_runs(const text_store& s) {
    std::vector<store_run> runs;
    for (vask_textctrl_chunk* c = s.master().first(); c; c = c->next) {
        std::string text(c->text, static_cast<size_t>(c->length));
        int rgb = rgb_of(c->color);
        // A run that went on into a new block is still one run.
        if (!runs.empty() && runs.back().rgb == rgb && c != s.master().first())
            runs.back().text += text;
        else
            runs.push_back({text, rgb});
    }
    return runs;
}

// The master text kept (a drop of the oldest lines leaves the first chunk's
// start behind).
inline std::string all_master_text(const text_store& s) {
    std::string out;
    for_each_text_piece(s.master().start(), s.master().size(),
                        [&](const char* t, int n, vask_textctrl_chunk*) { out.append(t, static_cast<size_t>(n)); });
    return out;
}

inline std::string line_text(const text_store& s, int index) {
    std::string out;
    if (const vask_textctrl_line* l = s.line_at(index))
        s.for_each_line_piece(*l, [&](const char* t, int n, vask_textctrl_chunk*) { out.append(t, static_cast<size_t>(n)); });
    return out;
}

inline std::vector<std::string> all_lines(const text_store& s) {
    std::vector<std::string> out;
    for (int i = 0; i <= s.last_line; i++) out.push_back(line_text(s, i));
    return out;
}

// A display core on a plain store that records what the window would do.
class recording_display : public ansi_display_core {
public:
    explicit recording_display(int view_w = 800, int view_h = 100) : ansi_display_core(&text) {
        set_fixed_metrics(text);
        text.set_view_size(view_w, view_h);
        start();
    }

    void single_line_trigger(Buffer& line) override {
        triggered.push_back(line.data);
        if (write_from_hook) write("echo from hook\n");
    }

    text_store text;
    std::vector<std::string> triggered;
    bool write_from_hook = false;
    int scrollbar_position = 0, scrollbar_thumb = 0, scrollbar_range = 0, scrollbar_page = 0;
    int scrollbar_sets = 0;
    int display_repaints = 0, text_repaints = 0, status_repaints = 0, focus_returns = 0;

protected:
    void on_repaint_display() override { display_repaints++; }
    void on_repaint_text() override { text_repaints++; }
    void on_repaint_status_bar() override { status_repaints++; }
    void on_set_scrollbar(int position, int thumb, int range, int page) override {
        scrollbar_position = position;
        scrollbar_thumb = thumb;
        scrollbar_range = range;
        scrollbar_page = page;
        scrollbar_sets++;
    }
    void on_return_focus() override { focus_returns++; }
};
