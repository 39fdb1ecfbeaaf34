#include "text/text_store.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/buffer.h"
#include "foundation/debug_log.h"

vask_memory_pool<vask_textctrl_chunk> vask_textctrl_chunk_pool("class vask_textctrl_chunk", 0x40000);

vask_color selected_background_color = {64, 64, 64};

// clang-format off
const unsigned char eascii_lookup_table[128] = {
    'E', ' ', '\'', 'f', '"', '-', 't', 't', '^', '%', 'S', '<', 'O', ' ', 'Z', ' ',
    ' ', '\'', '\'', '"', '"', '*', '-', '-', '~', ' ', 's', '>', 'o', ' ', 'z', 'Y',
    ' ', '!', 'c', 'L', 'o', 'Y', '|', 'S', '-', 'C', 'a', '<', '!', '-', 'R', '-',
    'o', 'x', '2', '3', '\'', 'u', 'P', '.', '.', '1', 'o', '>', ' ', ' ', ' ', '?',
    'A', 'A', 'A', 'A', 'A', 'A', 'A', 'C', 'E', 'E', 'E', 'E', 'I', 'I', 'I', 'I',
    'D', 'N', 'O', 'O', 'O', 'O', 'O', 'x', 'O', 'U', 'U', 'U', 'U', 'Y', 'P', 'S',
    'a', 'a', 'a', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'e', 'i', 'i', 'i', 'i',
    'o', 'n', 'o', 'o', 'o', 'o', 'o', '/', 'o', 'u', 'u', 'u', 'u', 'y', 'p', 'y',
};
// clang-format on

namespace {

constexpr int line_index_step = 65536;

// Chunk texts are many and small, and a re-wrap frees and makes them all
// again: they come from free lists of 8-byte size classes refilled in 64 KiB
// blocks, which (like the chunk pool) stay with the process. Longer texts use
// the heap. A text's class follows from its length, which never changes.
constexpr int text_class_step = 8;
constexpr int text_class_max = 256;
constexpr int text_block_bytes = 0x10000;
void* text_free_lists[text_class_max / text_class_step + 1];

int text_class(int bytes) { return (bytes + text_class_step - 1) / text_class_step; }

char* text_alloc(int bytes) {
    if (bytes > text_class_max) {
        char* p = static_cast<char*>(malloc(static_cast<size_t>(bytes)));
        if (!p) {
            if (vask_client_debug_log_level >= 1)
                vask_client_debug_log_function("Error in vask_textctrl, out of memory for %d bytes.\n", bytes);
            abort();
        }
        return p;
    }
    int cls = text_class(bytes);
    void*& head = text_free_lists[cls];
    if (!head) {
        head = vask_bulk_allocate(cls * text_class_step, "vask_textctrl text", text_block_bytes);
        vask_pool_poison_list(head, vask_pool_slot_bytes(cls * text_class_step));
    }
    void* p = head;
    vask_pool_slot_unpoison(p, sizeof(void*));
    head = *static_cast<void**>(p);
    vask_pool_slot_poison(p, static_cast<size_t>(cls * text_class_step));
    vask_pool_slot_unpoison(p, static_cast<size_t>(bytes));
    return static_cast<char*>(p);
}

void text_release(char* text) {
    if (!text) return;
    int bytes = static_cast<int>(strlen(text)) + 1;
    if (bytes > text_class_max) {
        free(text);
        return;
    }
    int cls = text_class(bytes);
    void*& head = text_free_lists[cls];
    vask_pool_slot_unpoison(text, sizeof(void*));
    *reinterpret_cast<void**>(text) = head;
    head = text;
    vask_pool_slot_poison(text, static_cast<size_t>(cls * text_class_step));
}

char* copy_text(const char* text, int length) {
    char* copy = text_alloc(length + 1);
    memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
    return copy;
}

vask_textctrl_chunk* make_chunk(const char* text, int length, const vask_color& color, int width) {
    auto* chunk = new vask_textctrl_chunk;
    chunk->color = color;
    chunk->text = copy_text(text, length);
    chunk->next = nullptr;
    chunk->width = width;
    return chunk;
}

void free_chunk_list(vask_textctrl_chunk* chunk) {
    while (chunk) {
        vask_textctrl_chunk* next = chunk->next;
        vask_textctrl_chunk_free(chunk);
        chunk = next;
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void* vask_textctrl_chunk::operator new(std::size_t bytes) { return vask_textctrl_chunk_pool.allocate(bytes); }

void vask_textctrl_chunk::operator delete(void* p, std::size_t bytes) { vask_textctrl_chunk_pool.release(p, bytes); }

void vask_textctrl_chunk_free(vask_textctrl_chunk* chunk) {
    if (!chunk) return;
    text_release(chunk->text);
    delete chunk;
}

void vask_textctrl_line::clear() {
    free_chunk_list(first);
    first = nullptr;
    tail = &first;
}

void vask_textctrl_line::append(vask_textctrl_chunk* chunk) {
    chunk->next = nullptr;
    *tail = chunk;
    tail = &chunk->next;
}

int vask_textctrl_line::width() const {
    int w = 0;
    for (vask_textctrl_chunk* c = first; c; c = c->next) w += c->width;
    return w;
}

text_store::text_store() {
    pthread_mutex_init(&mutex, nullptr);
    line_capacity = line_index_step;
    lines = static_cast<vask_textctrl_line**>(calloc(static_cast<size_t>(line_capacity), sizeof(*lines)));
    if (!lines) abort();
}

text_store::~text_store() {
    for (int i = 0; i < line_capacity; i++) delete lines[i];
    free(lines);
    free_chunk_list(master_chunks);
    free_flashes();
    pthread_mutex_destroy(&mutex);
}

void text_store::set_view_size(int width, int height) {
    view_width_ = width;
    view_height_ = height;
}

void text_store::clear_selection_fields() {
    selection_active = 0;
    sel_start_line = sel_start_offset = sel_end_line = sel_end_offset = 0;
    anchor_line = anchor_offset = drag_line = drag_offset = 0;
    copied_valid = 0;
}

void text_store::AppendRawText(const char* text) {
    if (!text) return;
    if (just_cleared) {
        while (*text == '\n') text++;
        just_cleared = 0;
    }

    pthread_mutex_lock(&mutex);
    Buffer translated;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        unsigned char c = *p;
        if (c >= 128) {
            translated.append_char(static_cast<char>(eascii_lookup_table[c - 128]));
            column++;
        } else if (c == '\t') {
            int stop = column / 8 * 8 + 8;
            while (column < stop) {
                translated.append_char(' ');
                column++;
            }
        } else if (c == '\n' || c == '\r') {
            translated.append_char(static_cast<char>(c));
            column = 0;
        } else {
            translated.append_char(static_cast<char>(c));
            column++;
        }
    }

    vask_textctrl_chunk* master = make_chunk(translated.data, translated.len, text_color, 0);
    *master_tail = master;
    master_tail = &master->next;
    add_chunk_line_array(master);
    pthread_mutex_unlock(&mutex);
}

void text_store::empty_lines() {
    for (int i = 0; i < line_capacity; i++) {
        if (lines[i]) {
            lines[i]->clear();
            lines[i]->hard_newline = 0;
        }
    }
}

void text_store::Clear() {
    clear_selection_fields();
    on_repaint();
    pthread_mutex_lock(&mutex);
    last_line = 0;
    column = 0;
    display_position = 0;
    just_cleared = 1;
    empty_lines();
    free_chunk_list(master_chunks);
    master_chunks = nullptr;
    master_tail = &master_chunks;
    get_or_create_line(0);
    pthread_mutex_unlock(&mutex);
}

void text_store::recalc_line_sizes() {
    clear_selection_fields();
    on_repaint();
    pthread_mutex_lock(&mutex);
    last_line = 0;
    display_position = 0;
    empty_lines();
    for (vask_textctrl_chunk* c = master_chunks; c; c = c->next) add_chunk_line_array(c);
    pthread_mutex_unlock(&mutex);
}

void text_store::SetTextColor(const vask_color& text, const vask_color& background) {
    text_color = text;
    background_color = background;
    default_background = background;
}

void text_store::set_font_metrics(const int widths[256], int height) {
    for (int i = 0; i < 256; i++) char_width[i] = widths[i];
    line_height = height;
}

vask_textctrl_line* text_store::get_or_create_line(int index) {
    if (index < 0) return nullptr;
    if (index >= line_capacity) {
        int grown = line_capacity + line_index_step;
        auto* bigger = static_cast<vask_textctrl_line**>(realloc(lines, static_cast<size_t>(grown) * sizeof(*lines)));
        if (!bigger) abort();
        memset(bigger + line_capacity, 0, static_cast<size_t>(line_index_step) * sizeof(*lines));
        lines = bigger;
        line_capacity = grown;
    }
    if (!lines[index]) lines[index] = new vask_textctrl_line;
    return lines[index];
}

int text_store::get_visible_line_count() {
    if (line_height < 1) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in vask_textctrl::get_visible_line_count(), font height %d.\n",
                                           line_height);
        return 20;
    }
    int n = view_height_ / line_height;
    return n < 1 ? 1 : n;
}

int text_store::get_character_pixel_sizes(int* width, int* height) {
    int widest = 0;
    for (int c = 32; c <= 126; c++)
        if (char_width[c] > widest) widest = char_width[c];
    if (width) *width = widest;
    if (height) *height = line_height;
    return widest;
}

void text_store::ShowPosition(int position) {
    int high = anchor_top ? last_line : last_line + get_visible_line_count();
    if (position > high) position = high;
    if (position < 0) position = 0;
    display_position = position;
    on_repaint();
}

int text_store::set_scrollbar_position(int position) {
    int visible = get_visible_line_count();
    int result;
    if (anchor_top) {
        int p = position < 0 ? 0 : position;
        display_position = p < last_line ? p : last_line;
        result = position;
    } else {
        // In 64 bits: a scroll-bar position near the int limit must not wrap.
        long long p = static_cast<long long>(position) + visible;
        long long high = static_cast<long long>(last_line) + visible;
        result = static_cast<int>(p > INT_MAX ? INT_MAX : p < INT_MIN ? INT_MIN : p);
        if (p < 0) p = 0;
        display_position = static_cast<int>(p < high ? p : high);
    }
    on_repaint();
    return result;
}

void text_store::get_scrollbar_data(int* position, int* range, int* thumb) {
    int visible = get_visible_line_count();
    if (thumb) *thumb = visible;
    if (anchor_top) {
        if (position) *position = display_position;
        if (range) *range = last_line + visible + 1;
    } else {
        if (position) *position = display_position - visible;
        if (range) *range = last_line;
    }
}

int text_store::calc_chunk_size(const char* text) {
    int w = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) w += char_width[*p];
    return w;
}

void text_store::advance_line() {
    last_line++;
    get_or_create_line(last_line);
    if (!paused && !anchor_top) display_position = last_line;
}

void text_store::add_chunk_line_array(vask_textctrl_chunk* master) {
    const char* piece = master->text;
    for (;;) {
        const char* lf = strchr(piece, '\n');
        int length = lf ? static_cast<int>(lf - piece) : static_cast<int>(strlen(piece));
        add_chunk_line(piece, length, master->color);
        if (!lf) break;
        get_or_create_line(last_line)->hard_newline = 1;
        advance_line();
        piece = lf + 1;
    }
}

void text_store::add_chunk_line(const char* piece, int length, const vask_color& color) {
    vask_textctrl_line* line = get_or_create_line(last_line);
    // An empty piece would only add an empty chunk: nothing to draw or select.
    if (length == 0) return;
    int width = 0;
    for (int i = 0; i < length; i++) width += char_width[static_cast<unsigned char>(piece[i])];
    int before = word_wrap ? line->width() : 0;
    line->append(make_chunk(piece, length, color, width));
    if (word_wrap && before + width >= view_width_) break_and_advance_line();
}

vask_textctrl_chunk* text_store::calc_break_position(vask_textctrl_chunk* list, int* index) {
    int running = 0;
    vask_textctrl_chunk* blank_chunk = nullptr;
    int blank_index = -1;
    bool first_char = true;
    for (vask_textctrl_chunk* c = list; c; c = c->next) {
        for (int i = 0; c->text[i]; i++) {
            running += char_width[static_cast<unsigned char>(c->text[i])];
            if (running >= view_width_) {
                if (blank_chunk) {
                    *index = blank_index + 1;
                    return blank_chunk;
                }
                if (first_char) return nullptr;
                *index = i;
                return c;
            }
            first_char = false;
            if (is_blank(c->text[i])) {
                blank_chunk = c;
                blank_index = i;
            }
        }
    }
    return nullptr;
}

void text_store::break_and_advance_line() {
    for (;;) {
        vask_textctrl_line* line = get_or_create_line(last_line);
        int index = 0;
        vask_textctrl_chunk* split = calc_break_position(line->first, &index);
        if (!split) return;

        vask_textctrl_chunk** link = &line->first;
        while (*link && *link != split) link = &(*link)->next;
        if (!*link) {
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function(
                    "Error in vask_textctrl::calc_break_position(), broken chunk not in list?\n");
            return;
        }

        const char* rest_text = split->text + index;
        vask_textctrl_chunk* rest = make_chunk(rest_text, static_cast<int>(strlen(rest_text)), split->color,
                                               calc_chunk_size(rest_text));
        rest->next = split->next;

        Buffer kept;
        for (int i = 0; i < index; i++) kept.append_char(split->text[i]);
        text_release(split->text);
        split->text = copy_text(kept.data, kept.len);
        split->width = calc_chunk_size(split->text);
        split->next = nullptr;
        line->tail = &split->next;

        advance_line();
        vask_textctrl_line* next = lines[last_line];
        if (next->first) {
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function(
                    "Error in vask_textctrl::calc_break_position(), next line has stuff in it?\n");
            next->clear();
        }
        next->first = rest;
        vask_textctrl_chunk** tail = &rest->next;
        while (*tail) tail = &(*tail)->next;
        next->tail = tail;

        if (next->width() < view_width_) return;
    }
}

void text_store::paint_lines(text_paint_sink& sink) {
    int H = view_height_;
    int h = line_height;
    if (h < 1) return;
    pthread_mutex_lock(&mutex);
    if (!anchor_top) {
        if (H >= 2 && display_position >= 0) {
            int y = H - 1 - h;
            for (int i = display_position; i >= 0 && y > -h; i--, y -= h) {
                if (i < line_capacity) render_line(sink, i, y);
            }
        }
    } else if (H > 0) {
        int y = 0;
        for (int i = display_position > 0 ? display_position : 0; i <= last_line && y < H; i++, y += h)
            render_line(sink, i, y);
    }
    pthread_mutex_unlock(&mutex);
}

void text_store::render_selected_chunk(text_paint_sink& sink, vask_textctrl_chunk* chunk, int x, int y) {
    sink.draw_text(chunk->text, x, y, chunk->color, true);
}

void text_store::render_unselected_chunk(text_paint_sink& sink, vask_textctrl_chunk* chunk, int x, int y) {
    sink.draw_text(chunk->text, x, y, chunk->color, false);
}

void text_store::render_partially_selected_nsn_line(text_paint_sink& sink, vask_textctrl_line* line, int y,
                                                    int start, int end) {
    if (end < start && vask_client_debug_log_level >= 2)
        vask_client_debug_log_function(
            "Error in vask_textctrl::render_partially_selected_nsn_line(), offset < start offset?\n");
    int x = 1;
    int offset = 0;
    for (vask_textctrl_chunk* c = line->first; c; c = c->next) {
        // Cut the chunk where the selection starts and ends inside it.
        const char* t = c->text;
        int n = static_cast<int>(strlen(t));
        int i = 0;
        while (i < n) {
            int pos = offset + i;
            bool selected = pos >= start && pos <= end;
            int j = i;
            while (j < n && ((offset + j >= start && offset + j <= end) == selected)) j++;
            Buffer piece;
            int w = 0;
            for (int k = i; k < j; k++) {
                piece.append_char(t[k]);
                w += char_width[static_cast<unsigned char>(t[k])];
            }
            sink.draw_text(piece.data, x, y, c->color, selected);
            x += w;
            i = j;
        }
        offset += n;
    }
}

void text_store::render_partially_selected_ns_line(text_paint_sink& sink, vask_textctrl_line* line, int y,
                                                   int offset) {
    render_partially_selected_nsn_line(sink, line, y, offset, 0x7fffffff);
}

void text_store::render_partially_selected_sn_line(text_paint_sink& sink, vask_textctrl_line* line, int y,
                                                   int offset) {
    render_partially_selected_nsn_line(sink, line, y, 0, offset);
}

void text_store::render_line(text_paint_sink& sink, int index, int y) {
    vask_textctrl_line* line = lines[index];
    if (!line) return;
    if (selection_active && index >= sel_start_line && index <= sel_end_line) {
        if (sel_start_line == sel_end_line) {
            render_partially_selected_nsn_line(sink, line, y, sel_start_offset, sel_end_offset);
        } else if (index == sel_start_line) {
            render_partially_selected_ns_line(sink, line, y, sel_start_offset);
        } else if (index == sel_end_line) {
            render_partially_selected_sn_line(sink, line, y, sel_end_offset);
        } else {
            int x = 1;
            for (vask_textctrl_chunk* c = line->first; c; c = c->next) {
                render_selected_chunk(sink, c, x, y);
                x += c->width;
            }
        }
        return;
    }
    int x = 1;
    for (vask_textctrl_chunk* c = line->first; c; c = c->next) {
        render_unselected_chunk(sink, c, x, y);
        x += c->width;
    }
}
