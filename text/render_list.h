#pragma once

#include <cstdio>
#include <string>

#include "foundation/buffer.h"

// One run of a text view's history in one colour. The text holds one
// character per byte of the run.
struct vask_render_list {
    vask_render_list* next = nullptr;
    std::string text;
    int red = 0;
    int green = 0;
    int blue = 0;
    int attributes = 0;
    int color_code = 0;
};

// Deletes every node and leaves the head null; a null argument does nothing.
void delete_render_list(vask_render_list** head);

// The HTML log's class name for a colour code and attribute value; "bogus"
// (logged) for a code outside the table.
const char* render_get_html_color(int color_code, int attributes);

// The 7-bit form of a run as the text views store and export it: tab, line
// feed and carriage return stay, other control characters and every byte of
// 127 or more become '.'. Calls out(text, length) with consecutive slices of
// at most slice_max bytes, so that no run is cut short by a buffer.
template <class Out>
void render_text_slices(const std::string& text, int slice_max, Out out) {
    Buffer slice;
    for (unsigned char c : text) {
        char d = (c == '\t' || c == '\n' || c == '\r' || (c >= 32 && c < 127)) ? static_cast<char>(c) : '.';
        slice.append_char(d);
        if (slice.len >= slice_max) {
            out(slice.data, slice.len);
            slice.clear();
        }
    }
    if (slice.len > 0) out(slice.data, slice.len);
}

// The fixed head of the HTML log up to and including the opening of the
// preformatted body; time_text is the ctime() text with its line feed.
void render_html_header(FILE* file, const char* time_text);
void render_html_footer(FILE* file);
// One run as an HTML span with &, < and > escaped.
void render_html_node(FILE* file, const vask_render_list& node);
