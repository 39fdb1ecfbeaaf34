#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "foundation/buffer.h"
#include "foundation/memory_pool.h"
#include "text/text_chunks.h"

// Where a run's text is: a stretch of a chunk chain, either the text store's
// master text (when the store holds the run unchanged) or the view's own.
struct render_text_range {
    text_position start;
    int length = 0;

    bool empty() const { return length == 0; }
    // The text as one string (for tests and small callers).
    std::string str() const;
};

// One run of a text view's history in one colour. Nodes come from a pool
// of large blocks; their text is a range of text held elsewhere.
struct vask_render_list {
    vask_render_list* next = nullptr;
    render_text_range text;
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    // 1 when the text is the view's own copy, 0 when it lies in the store's
    // master text: the copies are dropped with the oldest runs.
    unsigned char own = 0;
    // The display's attribute value (0, 2, 4, 8 or 16) and colour code (0 or
    // 0x31 to 0x37); values outside a short are stored as -1.
    short attributes = 0;
    short color_code = 0;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* p, std::size_t bytes);
};

extern vask_memory_pool<vask_render_list> vask_render_list_pool;

// Deletes every node and leaves the head null; a null argument does nothing.
void delete_render_list(vask_render_list** head);

// The HTML log's class name for a colour code and attribute value; "bogus"
// (logged) for a code outside the table.
const char* render_get_html_color(int color_code, int attributes);

// The 7-bit form of a run as the text views store and export it: tab, line
// feed and carriage return stay, other control characters and every byte of
// 127 or more become '.'. Calls out(text, length, unchanged) with consecutive
// NUL-terminated slices of at most slice_max bytes (below Buffer::capacity),
// unchanged telling whether the slice is the run's bytes as they are.
template <class Out>
void render_text_slices(const render_text_range& text, int slice_max, Out out) {
    Buffer slice;
    bool unchanged = true;
    for_each_text_piece(text.start, text.length, [&](const char* t, int n, vask_textctrl_chunk*) {
        for (int i = 0; i < n; i++) {
            unsigned char c = static_cast<unsigned char>(t[i]);
            bool keep = c == '\t' || c == '\n' || c == '\r' || (c >= 32 && c < 127);
            if (!keep) unchanged = false;
            slice.append_char(keep ? static_cast<char>(c) : '.');
            if (slice.len >= slice_max) {
                out(slice.data, slice.len, unchanged);
                slice.clear();
                unchanged = true;
            }
        }
    });
    if (slice.len > 0) out(slice.data, slice.len, unchanged);
}

// The fixed head of the HTML log up to and including the opening of the
// preformatted body; time_text is the ctime() text with its line feed.
void render_html_header(FILE* file, const char* time_text);
void render_html_footer(FILE* file);
// One run as an HTML span with &, < and > escaped.
void render_html_node(FILE* file, const vask_render_list& node);

// Saves a log export into path through log_export_file, so that a save that
// fails or is killed leaves the old file whole and no partial or stray one.
// write(file) writes the export and returns 1 when its writes went well. The
// player's own link stays a link to the saved file; another user's link, a
// file the player may not write, or anything but a regular file, is not
// replaced. A new file gets the mode the umask gives, a replaced one keeps
// its own. 1 on success; on failure reason holds why, in the system's words
// where it has them.
int render_save_log_file(const char* path, const std::function<int(FILE*)>& write, std::string& reason);
