#include "text/text_store.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/buffer.h"
#include "foundation/byte_scan.h"
#include "foundation/debug_log.h"
#include "foundation/words.h"

vask_color selected_background_color = {64, 64, 64};

scrollback_bound text_store::default_bound;
scrollback_bound text_store::main_view_bound{1000000, 256LL << 20, 65536};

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

// Text that needs translating is translated on the stack this much at a time.
constexpr int translate_piece = 4096;

}  // namespace

text_store::~text_store() {
    for (int i = 0; i < page_count_; i++) free(lines[i]);
    free(lines);
    free_flashes();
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
    append_raw_text(text, static_cast<int>(strlen(text)));
}

void text_store::append_raw_text(const char* text, int text_length) { append_text(text, text_length, true); }

void text_store::append_unrecorded_text(const char* text) {
    if (text) append_text(text, static_cast<int>(strlen(text)), false);
}

void text_store::append_text(const char* text, int text_length, bool recorded) {
    int skipped = 0;
    if (just_cleared) {
        while (skipped < text_length && text[skipped] == '\n') skipped++;
        text += skipped;
        text_length -= skipped;
        just_cleared = 0;
    }
    // The first append makes line 0, even when it adds no text.
    if (line_capacity == 0) reset_lines();
    if (recorded) master_.skipped_at_front(skipped);

    // Each piece goes into the master text and its lines; source says what
    // of the text given it stands for (see vask_textctrl_chunk::source).
    auto put = [&](const char* piece, int length, int source, bool as_given) {
        text_position start = master_.append(piece, length, text_color, as_given, recorded ? source : 0);
        if (length > 0) add_chunk_line_array(start.chunk, start.offset, length);
    };
    // Most text needs no translation: it goes into the master text as it is.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    const int plain = scan_past_plain(text, text_length);
    if (plain == text_length) {
        int last_break = scan_back_for_either(text, plain, '\n', '\r') + 1;
        column = last_break > 0 ? plain - last_break : column + plain;
        put(text, plain, -1, skipped == 0);
    } else {
        // Translated on the stack a piece at a time, so that nothing given is
        // lost; the blanks that a row of tabs widens to are a piece of their
        // own, which stands for the tabs.
        char translated[translate_piece];
        int length = 0;
        for (int i = 0; i < text_length;) {
            unsigned char c = bytes[i];
            if (c == '\t') {
                if (length > 0) put(translated, length, -1, false);
                length = 0;
                long long widened = 0;
                int tabs = 0;
                for (; i < text_length && bytes[i] == '\t'; i++, tabs++) {
                    int stop = column / 8 * 8 + 8;
                    widened += stop - column;
                    column = stop;
                    if (column >= (1 << 30)) column %= 8;
                }
                // A tab that widens to one blank stands for it one for one.
                const int source = widened == tabs ? -1 : tabs;
                while (widened > 0) {
                    int n = widened < translate_piece ? static_cast<int>(widened) : translate_piece;
                    widened -= n;
                    memset(translated, ' ', static_cast<size_t>(n));
                    put(translated, n, source < 0 ? -1 : widened == 0 ? source : 0, false);
                }
                continue;
            }
            if (c >= 128) {
                translated[length++] = static_cast<char>(eascii_lookup_table[c - 128]);
                column++;
            } else {
                translated[length++] = static_cast<char>(c);
                column = (c == '\n' || c == '\r') ? 0 : column + 1;
            }
            i++;
            if (length == translate_piece) {
                put(translated, length, -1, false);
                length = 0;
            }
        }
        if (length > 0) put(translated, length, -1, false);
    }
    // Tab stops need the column only modulo 8; a line that never ends must
    // not carry it past the int range.
    if (column >= (1 << 30)) column %= 8;
}

int text_store::first_kept_line(long long* bytes_before) const {
    const int lines_kept = bound.lines / 4 * 3;
    const long long memory_kept = bound.bytes / 4 * 3;
    const long long memory = kept_memory();
    int line = 0;
    int ended = 0;
    long long before = 0;
    // The chunks wholly before the line reached: they go with the lines cut.
    long long chunks_before = 0;
    const vask_textctrl_chunk* chunk = master_.first();
    // Lines are consecutive stretches of the master text, each followed by
    // its line feed when it ended with one.
    while (line < last_line &&
           (text_lines_ - ended > lines_kept || memory - before - chunks_before * chunk_cost > memory_kept)) {
        const vask_textctrl_line* l = line_at(line);
        before += static_cast<long long>(l->length) + l->hard_newline;
        ended += l->hard_newline | l->cut;
        line++;
        // A blank line refers to no chunk: the count waits for the next line
        // that does.
        if (const vask_textctrl_chunk* first = line_at(line)->first) {
            while (chunk && chunk != first) {
                chunk = chunk->next;
                chunks_before++;
            }
        }
    }
    if (bytes_before) *bytes_before = before;
    return line;
}

void text_store::drop_oldest_lines(int count, long long bytes) {
    if (count > last_line) count = last_line;
    if (count <= 0) return;
    for (int i = 0; i < count; i++) {
        const vask_textctrl_line* l = line_at(i);
        text_lines_ -= l->hard_newline | l->cut;
    }
    master_.drop_front(bytes);
    line_base_ += count;
    last_line -= count;
    // Index pages wholly dropped move behind the others, to take new lines.
    const int pages = line_base_ / line_page;
    if (pages > 0) {
        std::rotate(lines, lines + pages, lines + page_count_);
        line_base_ -= pages * line_page;
    }
    line_capacity = page_count_ * line_page - line_base_;

    display_position -= count;
    auto shift = [count](int& line, int& offset) {
        line -= count;
        if (line < 0) line = offset = 0;
    };
    if ((selection_active || dragging) && sel_end_line - count >= 0) {
        shift(sel_start_line, sel_start_offset);
        shift(sel_end_line, sel_end_offset);
        shift(anchor_line, anchor_offset);
        shift(drag_line, drag_offset);
        if (copied_valid) {
            shift(copied[0], copied[1]);
            shift(copied[2], copied[3]);
        }
    } else {
        clear_selection_fields();
    }
}

void text_store::reset_lines() {
    last_line = 0;
    text_lines_ = 0;
    text_line_length_ = 0;
    vask_textctrl_line* line = get_or_create_line(0);
    *line = vask_textctrl_line{nullptr, 0, 0, 0, 0};
    wrap_width_ = 0;
    wrap_blank_length_ = 0;
    wrap_unbreakable_ = 0;
    wrap_view_width_ = view_width_;
    wrap_word_wrap_ = word_wrap;
}

void text_store::Clear() {
    clear_selection_fields();
    on_repaint();
    column = 0;
    display_position = 0;
    just_cleared = 1;
    master_.clear();
    // Pages past the first go back: a cleared view starts small again.
    for (int i = 1; i < page_count_; i++) free(lines[i]);
    if (page_count_ > 1) page_count_ = 1;
    line_base_ = 0;
    line_capacity = page_count_ * line_page;
    reset_lines();
}

void text_store::recalc_line_sizes() {
    clear_selection_fields();
    on_repaint();
    display_position = 0;
    reset_lines();
    if (master_.first()) add_chunk_line_array(master_.start().chunk, master_.start().offset, master_.size());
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
    const int at = index + line_base_;
    int page = at / line_page;
    while (page >= page_count_) {
        if (page_count_ == page_slots_) {
            int slots = page_slots_ ? page_slots_ * 2 : 16;
            auto* bigger =
                static_cast<vask_textctrl_line**>(realloc(lines, static_cast<size_t>(slots) * sizeof(*lines)));
            if (!bigger) abort();
            lines = bigger;
            page_slots_ = slots;
        }
        auto* fresh = static_cast<vask_textctrl_line*>(malloc(sizeof(vask_textctrl_line) * line_page));
        if (!fresh) abort();
        // A page of the index fills in order, so all of a later one is made
        // present now; the first is left to fault in, as a store with little
        // text (a channel tab, a popup) uses only a few of its lines.
        if (page_count_ > 0) vask_populate_pages(fresh, sizeof(vask_textctrl_line) * line_page);
        lines[page_count_++] = fresh;
        line_capacity = page_count_ * line_page - line_base_;
    }
    return &lines[page][at % line_page];
}

vask_textctrl_line* text_store::line_at(int index) const {
    if (index < 0 || index > last_line || index >= line_capacity) return nullptr;
    const int at = index + line_base_;
    return &lines[at / line_page][at % line_page];
}

int text_store::line_width(const vask_textctrl_line& line) const {
    int w = 0;
    for_each_line_piece(line, [&](const char* t, int n, vask_textctrl_chunk*) {
        for (int i = 0; i < n; i++) w += char_width[static_cast<unsigned char>(t[i])];
    });
    return w;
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

void text_store::position_limits(int* low, int* high) {
    int visible = get_visible_line_count();
    // The view moves no further than where the last line is its bottom row,
    // and a text shorter than the view stays where it is.
    if (anchor_top) {
        *low = 0;
        *high = last_line + 1 - visible > 0 ? last_line + 1 - visible : 0;
    } else {
        *high = last_line;
        *low = visible - 1 < last_line ? visible - 1 : last_line;
    }
}

void text_store::ShowPosition(int position) {
    int low = 0, high = 0;
    position_limits(&low, &high);
    if (position > high) position = high;
    if (position < low) position = low;
    display_position = position;
    on_repaint();
}

int text_store::set_scrollbar_position(int position) {
    int visible = get_visible_line_count();
    int low = 0, high = 0;
    position_limits(&low, &high);
    // In 64 bits: a scroll-bar position near the int limit must not wrap.
    long long p = anchor_top ? position : static_cast<long long>(position) + visible;
    int result = static_cast<int>(p > INT_MAX ? INT_MAX : p < INT_MIN ? INT_MIN : p);
    display_position = static_cast<int>(p < low ? low : p > high ? high : p);
    on_repaint();
    return result;
}

void text_store::get_scrollbar_data(int* position, int* range, int* thumb) {
    int visible = get_visible_line_count();
    if (thumb) *thumb = visible;
    if (anchor_top) {
        // The thumb's last place shows the last line on the bottom row.
        if (position) *position = display_position;
        if (range) *range = last_line + 1 > visible ? last_line + 1 : visible;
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
    *get_or_create_line(last_line) = vask_textctrl_line{nullptr, 0, 0, 0, 0};
    wrap_width_ = 0;
    wrap_blank_length_ = 0;
    wrap_unbreakable_ = 0;
    if (!paused && !anchor_top) display_position = last_line;
}

void text_store::rewrap_current_line() {
    vask_textctrl_line* line = line_at(last_line);
    text_position start{line->first, line->offset};
    int length = static_cast<int>(line->length);
    line->length = 0;
    wrap_width_ = 0;
    wrap_blank_length_ = 0;
    wrap_unbreakable_ = 0;
    wrap_view_width_ = view_width_;
    wrap_word_wrap_ = word_wrap;
    if (length > 0) add_chunk_line(start.chunk, start.offset, length);
}

void text_store::add_chunk_line_array(vask_textctrl_chunk* master_chunk, int offset, long long length) {
    if (line_capacity == 0) reset_lines();
    vask_textctrl_chunk* c = master_chunk;
    while (length > 0 && c) {
        int n = c->length - offset;
        if (n > length) n = static_cast<int>(length);
        // Pieces end at line feeds; the line feed ends the line.
        const char* from = c->text + offset;
        const char* end = from + n;
        while (from < end) {
            const char* lf = static_cast<const char*>(memchr(from, '\n', static_cast<size_t>(end - from)));
            const char* piece_end = lf ? lf : end;
            // A line may grow to line_length characters, however it wraps; a
            // line that never ends is cut there into lines of its own.
            const int longest = bound.line_length < 1              ? 1
                                : bound.line_length > longest_line ? longest_line
                                                                   : bound.line_length;
            while (piece_end > from) {
                int room = longest - text_line_length_;
                if (room <= 0) {
                    vask_textctrl_line* cut = line_at(last_line);
                    cut->hard_newline = 0;
                    cut->cut = 1;
                    text_lines_++;
                    text_line_length_ = 0;
                    advance_line();
                    continue;
                }
                int take = piece_end - from < room ? static_cast<int>(piece_end - from) : room;
                add_chunk_line(c, static_cast<int>(from - c->text), take);
                text_line_length_ += take;
                from += take;
            }
            if (!lf) break;
            line_at(last_line)->hard_newline = 1;
            text_lines_++;
            text_line_length_ = 0;
            advance_line();
            from = lf + 1;
        }
        length -= n;
        c = c->next;
        offset = 0;
    }
}

void text_store::add_chunk_line(vask_textctrl_chunk* chunk, int offset, int count) {
    // A line measured at another width is measured again when text is added
    // to it, as a check of the whole line would.
    if (wrap_view_width_ != view_width_ || wrap_word_wrap_ != word_wrap) rewrap_current_line();
    vask_textctrl_line* line = line_at(last_line);
    const int W = view_width_;
    while (count > 0 && chunk) {
        int n = chunk->length - offset;
        if (n > count) n = count;
        if (n <= 0) {
            chunk = chunk->next;
            offset = 0;
            continue;
        }
        if (line->length == 0) {
            line->first = chunk;
            line->offset = offset;
        }
        const unsigned char* p = reinterpret_cast<const unsigned char*>(chunk->text) + offset;
        int width = wrap_width_;
        int length = static_cast<int>(line->length);
        auto add_widths = [&](int from, int to) {
            for (int i = from; i < to; i++) width += char_width[p[i]];
        };
        // The last blank among the piece's first `before` characters becomes
        // the line's break point; without one, an earlier piece's stays.
        auto note_last_blank = [&](int before) {
            int blank = scan_back_for_either(chunk->text + offset, before, ' ', '\t');
            if (blank >= 0) {
                wrap_blank_length_ = length + blank + 1;
                wrap_blank_ = text_position{chunk, offset + blank + 1};
            }
        };
        // The first character whose running width reaches the view width;
        // n when none does. Widths are never negative, so eight characters
        // that stay short of it are summed at once.
        int k = n;
        if (word_wrap && !wrap_unbreakable_) {
            k = 0;
            while (k + 8 <= n) {
                int eight = char_width[p[k]] + char_width[p[k + 1]] + char_width[p[k + 2]] + char_width[p[k + 3]] +
                            char_width[p[k + 4]] + char_width[p[k + 5]] + char_width[p[k + 6]] +
                            char_width[p[k + 7]];
                if (width + eight >= W) break;
                width += eight;
                k += 8;
            }
            for (; k < n; k++) {
                width += char_width[p[k]];
                if (width >= W) break;
            }
        } else {
            add_widths(0, n);
        }

        if (k < n && length + k > 0) {
            // Break after the last blank before that character, then measure
            // what moved to the new line again.
            note_last_blank(k);
            line->length = static_cast<unsigned>(length + k + 1);
            text_position moved;
            int again = break_and_advance_line(text_position{chunk, offset + k}, &moved);
            line = line_at(last_line);
            count += again - (k + 1);
            chunk = moved.chunk;
            offset = moved.offset;
            continue;
        }
        if (k < n) {
            // The first character alone reaches the width: this line is
            // never broken, and the rest of the piece only adds its width.
            wrap_unbreakable_ = 1;
            add_widths(k + 1, n);
        } else if (!wrap_unbreakable_) {
            note_last_blank(n);
        }
        wrap_width_ = width;
        line->length = static_cast<unsigned>(length + n);
        count -= n;
        chunk = chunk->next;
        offset = 0;
    }
}

int text_store::break_and_advance_line(text_position current, text_position* moved) {
    vask_textctrl_line* line = line_at(last_line);
    int length = static_cast<int>(line->length);
    int kept;
    if (wrap_blank_length_ > 0) {
        // Just after the last blank before the character that overflows.
        kept = wrap_blank_length_;
        *moved = wrap_blank_;
    } else {
        kept = length - 1;
        *moved = current;
    }
    line->length = static_cast<unsigned>(kept);
    line->hard_newline = 0;
    advance_line();
    return length - kept;
}

vask_textctrl_chunk* text_store::calc_break_position(vask_textctrl_chunk* list, int* index) {
    int running = 0;
    vask_textctrl_chunk* blank_chunk = nullptr;
    int blank_index = -1;
    bool first_char = true;
    for (vask_textctrl_chunk* c = list; c; c = c->next) {
        for (int i = 0; i < c->length; i++) {
            unsigned char ch = static_cast<unsigned char>(c->text[i]);
            running += char_width[ch];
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
            if (is_blank(ch)) {
                blank_chunk = c;
                blank_index = i;
            }
        }
    }
    return nullptr;
}

void text_store::paint_lines(text_paint_sink& sink) {
    int H = view_height_;
    int h = line_height;
    if (h < 1) return;
    if (!anchor_top) {
        if (H >= 2 && display_position >= 0) {
            int y = H - 1 - h;
            for (int i = display_position; i >= 0 && y > -h; i--, y -= h) render_line(sink, i, y);
        }
    } else if (H > 0) {
        int y = 0;
        for (int i = display_position > 0 ? display_position : 0; i <= last_line && y < H; i++, y += h)
            render_line(sink, i, y);
    }
}

namespace {

// Hands a piece of text to the sink as NUL-terminated slices, advancing x.
void draw_piece(text_paint_sink& sink, const int* widths, const char* text, int length, int& x, int y,
                const vask_color& color, bool selected) {
    char slice[257];
    while (length > 0) {
        int n = length < 256 ? length : 256;
        int w = 0;
        for (int i = 0; i < n; i++) {
            slice[i] = text[i];
            w += widths[static_cast<unsigned char>(text[i])];
        }
        slice[n] = 0;
        sink.draw_text(slice, x, y, color, selected);
        x += w;
        text += n;
        length -= n;
    }
}

}  // namespace

void text_store::render_selected_chunk(text_paint_sink& sink, vask_textctrl_chunk* chunk, int x, int y) {
    draw_piece(sink, char_width, chunk->text, chunk->length, x, y, chunk->color, true);
}

void text_store::render_unselected_chunk(text_paint_sink& sink, vask_textctrl_chunk* chunk, int x, int y) {
    draw_piece(sink, char_width, chunk->text, chunk->length, x, y, chunk->color, false);
}

void text_store::render_partially_selected_nsn_line(text_paint_sink& sink, vask_textctrl_line* line, int y,
                                                    int start, int end) {
    if (end < start && vask_client_debug_log_level >= 2)
        vask_client_debug_log_function(
            "Error in vask_textctrl::render_partially_selected_nsn_line(), offset < start offset?\n");
    int x = 1;
    int offset = 0;
    for_each_line_piece(*line, [&](const char* t, int n, vask_textctrl_chunk* c) {
        // Cut the piece where the selection starts and ends inside it.
        int i = 0;
        while (i < n) {
            bool selected = offset + i >= start && offset + i <= end;
            int j = i;
            while (j < n && ((offset + j >= start && offset + j <= end) == selected)) j++;
            draw_piece(sink, char_width, t + i, j - i, x, y, c->color, selected);
            i = j;
        }
        offset += n;
    });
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
    vask_textctrl_line* line = line_at(index);
    if (!line) return;
    if (selection_active && index >= sel_start_line && index <= sel_end_line) {
        if (sel_start_line == sel_end_line) {
            render_partially_selected_nsn_line(sink, line, y, sel_start_offset, sel_end_offset);
            return;
        }
        if (index == sel_start_line) {
            render_partially_selected_ns_line(sink, line, y, sel_start_offset);
            return;
        }
        if (index == sel_end_line) {
            render_partially_selected_sn_line(sink, line, y, sel_end_offset);
            return;
        }
    }
    bool selected = selection_active && index > sel_start_line && index < sel_end_line;
    int x = 1;
    for_each_line_piece(*line, [&](const char* t, int n, vask_textctrl_chunk* c) {
        draw_piece(sink, char_width, t, n, x, y, c->color, selected);
    });
}
