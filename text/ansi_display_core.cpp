/*
 * Turns server bytes into coloured text in a text_store and keeps beside it a render list of
 * colour runs, from which the store can be rebuilt, the log saved and the scrollback cleared.
 * display_socket_data splits printable runs from ESC sequences; each run goes through
 * save_and_append to the store and to rerender_save_run, which shares store text where it can and
 * copies it into own_text where it cannot. rerender_flush closes a run into a list node when the
 * shown colour changes, and completed lines are fed to single_line_trigger. While updates are
 * suspended only the list grows, and resume rebuilds the store from it. Store and list stay under
 * the store's byte bound by dropping their oldest text, with the scroll place, following flag and
 * bar kept in step through the on_* hooks.
 */
#include "text/ansi_display_core.h"

#include <climits>
#include <cstring>
#include <ctime>

#include "foundation/byte_scan.h"
#include "foundation/debug_log.h"
#include "foundation/random.h"
#include "text/ansi_palette.h"

// Set around every trigger feed, so text that a trigger hook writes back is stored but not fed to
// the triggers again.
bool trigger_disable = false;

namespace {

constexpr int run_max = 256;
// Rebuilding the store appends a run in slices this long.
constexpr int rerender_slice = 512;

// Values outside short's range become -1.
short to_short(int value) { return value >= -32768 && value <= 32767 ? static_cast<short>(value) : -1; }

vask_color rgb_color(int rgb) { return vask_color{(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255}; }

// The attributes a run shows: bold and dim, as the log's classes tell them.
// Blink shows nowhere, and reverse greys the whole view after the colour
// that is live, whichever run it came with; so a server that switches them
// on every character makes no run, and no node, of each.
int shown_attributes(int attributes) { return attributes & (4 | 8); }

}  // namespace

ansi_display_core::ansi_display_core(text_store* s) : store(s) {}

ansi_display_core::~ansi_display_core() { delete_render_list(&render_list); }

void ansi_display_core::start() {
    // The render list refers to the store's text: a clear leaves it with
    // own_text, which lets go of it together with the copies.
    store->keep_cleared_text_in(&own_text);
    // Passing through 0x33 first makes 0x37 differ from the applied code, so process_ansi_color
    // does not skip it as unchanged.
    color_code = 0x33;
    process_ansi_color();
    color_code = 0x37;
    process_ansi_color();
}

void ansi_display_core::feed_trigger(const char* text) {
    // Text up to each newline completes trigger_line and goes to single_line_trigger; text after
    // the last newline stays in trigger_line for the next call, so "ab", a newline, then "cd"
    // triggers on "ab" and keeps "cd".
    size_t left = strlen(text);
    while (left > 0) {
        const char* lf = static_cast<const char*>(memchr(text, '\n', left));
        size_t piece = lf ? static_cast<size_t>(lf - text) : left;
        // What does not fit the line is lost, as a character append would.
        size_t room = static_cast<size_t>(Buffer::capacity - 1 - trigger_line.len);
        size_t kept = piece < room ? piece : room;
        memcpy(trigger_line.data + trigger_line.len, text, kept);
        trigger_line.len += static_cast<int>(kept);
        trigger_line.data[trigger_line.len] = 0;
        if (!lf) break;
        single_line_trigger(trigger_line);
        trigger_line.clear();
        text = lf + 1;
        left -= piece + 1;
    }
}

void ansi_display_core::flush_run(char* run, int& length) {
    if (length == 0) return;
    // run holds at most run_max bytes and has one more for this NUL.
    run[length] = 0;
    save_and_append(run, length);
    if (!trigger_disable) {
        trigger_disable = true;
        feed_trigger(run);
        trigger_disable = false;
    }
    length = 0;
}

void ansi_display_core::display_socket_data(const char* data, int len) {
    if (len <= 0 || !data) return;
    changed = 1;
    // parse_state, csi_state and csi_param live on the object, so a sequence split between two
    // calls continues where it stopped; run is local and flushed before return.
    char run[run_max + 1];
    int length = 0;
    for (int i = 0; i < len; i++) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        if (parse_state == 1) {
            if (b >= 32 && b < 127) {
                // Printable bytes go into the run as they are, as many at once
                // as it holds.
                int end = len - i < run_max - length ? len : i + run_max - length;
                int j = i + 1 + scan_past_printable(data + i + 1, end - i - 1);
                memcpy(run + length, data + i, static_cast<size_t>(j - i));
                length += j - i;
                i = j - 1;
                if (length >= run_max) flush_run(run, length);
                continue;
            }
            if (b == 27) {
                // Text before the escape is flushed in the colour it came in, before the sequence
                // can change it.
                flush_run(run, length);
                parse_state = 2;
                csi_state = 0;
                csi_param = 0;
                continue;
            }
            if (b == '\t') {
                run[length++] = '\t';
            } else if (b == '\n') {
                run[length++] = '\n';
                // A newline ends the run, so each line reaches the store as it completes.
                flush_run(run, length);
                process_ansi_color();
                continue;
            } else if (b < 32 || b == 127) {
                // Other control bytes and DEL are dropped; bytes from 128 up show as '.'.
                continue;
            } else {
                run[length++] = '.';
            }
            if (length >= run_max) flush_run(run, length);
        } else if (csi_state == 0) {
            // After ESC, '[' opens a parameter sequence; any other byte is handled as a one-byte
            // code such as 'c'.
            if (b == '[') {
                csi_state = 1;
                continue;
            }
            process_ansi_code(static_cast<char>(b));
            parse_state = 1;
        } else if (b >= '0' && b <= '9') {
            // Hex-coded so that the digits 3 and 1 make 0x31; a long run of
            // digits stops growing rather than overflowing.
            if (csi_param > (INT_MAX - 9) / 16)
                csi_param = INT_MAX;
            else
                csi_param = csi_param * 16 + (b - '0');
        } else if (b == 'm') {
            // Only the one parameter collected is applied: ESC[1m sets attributes 4, ESC[31m
            // colour code 0x31.
            apply_parameter(csi_param);
            process_ansi_color();
            parse_state = 1;
        } else {
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function("process_ansi_code(2) - ignoring unhandled code %d.\n", b);
            // Any other byte ends the sequence unapplied and text parsing resumes with the next
            // byte.
            parse_state = 1;
        }
    }
    flush_run(run, length);
}

void ansi_display_core::save_and_append(const char* text, int length) {
    // While suspended only the list records the text, as an own copy since the store does not hold
    // it, and only the list is trimmed against the store's bound.
    if (updates_suspended) {
        rerender_save_run(text, length, nullptr);
        if (render_memory() > store->bound.bytes) keep_suspended_within_bound();
        return;
    }
    append_to_store_and_list(text, length);
}

void ansi_display_core::append_to_store_and_list(const char* text, int length) {
    // A store cleared on its own holds none of the list's text so far.
    if (store->master().clears() != store_clears_) {
        store_clears_ = store->master().clears();
        unstored_front_ = render_bytes_;
    }
    store->append_raw_text(text, length);
    // A null position from last_append_as_given makes rerender_save_run copy the text instead of
    // sharing it.
    rerender_save_run(text, length, store->master().last_append_as_given(length));
    if (store->over_bound()) keep_within_bound();
}

void ansi_display_core::drop_oldest_text(long long bytes) {
    // Clamped to what the list holds. Nodes of 5 and 10 bytes with 8 to drop lose the first whole
    // and the second's first 3 bytes, its start moved across chunks as needed.
    if (bytes > render_bytes_) bytes = render_bytes_;
    if (bytes <= 0) return;
    dropped_bytes_ += bytes;
    // The view's copies hold the text of its own runs in the runs' order.
    long long own_bytes = 0;
    while (render_list && bytes > 0) {
        vask_render_list* node = render_list;
        if (node->text.length <= bytes) {
            bytes -= node->text.length;
            render_bytes_ -= node->text.length;
            // Own bytes are tallied because own_text holds them in run order, so the oldest own
            // bytes are its front.
            if (node->own) own_bytes += node->text.length;
            render_list = node->next;
            delete node;
            render_nodes_--;
            continue;
        }
        text_position& start = node->text.start;
        render_bytes_ -= bytes;
        node->text.length -= static_cast<int>(bytes);
        if (node->own) own_bytes += bytes;
        while (bytes > 0 && start.chunk) {
            long long left = start.chunk->length - start.offset;
            if (bytes < left) {
                start.offset += static_cast<int>(bytes);
                bytes = 0;
            } else {
                bytes -= left;
                start = text_position{start.chunk->next, 0};
            }
        }
        bytes = 0;
    }
    // An emptied list points its tail back at the head for the next append.
    if (!render_list) render_list_tail = &render_list;
    own_text.drop_front(own_bytes);
}

void ansi_display_core::keep_within_bound() {
    long long store_bytes = 0;
    const int dropped = store->first_kept_line(&store_bytes);
    if (dropped <= 0) return;
    // Flushed so the pending run sits in the list and can be trimmed with it.
    if (!pending_text.empty()) rerender_flush();
    // The list goes first, while the store's text that its runs may refer to
    // is still there; the store's chunks say what of the list the dropped
    // text stands for.
    drop_oldest_text(unstored_front_ + store->master().source_of_front(store_bytes));
    // The unstored front went with this drop.
    unstored_front_ = 0;
    // The lines kept stay as they are, only numbered from the first kept
    // one; a scrolled-back view and the selection stay on their text.
    const int position = store->display_position;
    store->drop_oldest_lines(dropped, store_bytes);
    if (following) {
        scroll_to_bottom();
    } else {
        // A scrolled-back view keeps its text: place 500 with 100 lines dropped becomes 400, then
        // the place the store settled on is taken.
        scroll_position = position - dropped;
        store->ShowPosition(scroll_position);
        scroll_position = store->display_position;
        set_scrollbar();
    }
    on_repaint_text();
}

void ansi_display_core::keep_suspended_within_bound() {
    if (!pending_text.empty()) rerender_flush();
    // The oldest runs go, whole or in part, until a quarter of the bound is
    // free again, by the list's own measure; the store, filled again on
    // resume, keeps its bound by its own.
    long long excess = render_memory() - store->bound.bytes / 4 * 3;
    long long drop = 0;
    for (const vask_render_list* node = render_list; node && excess > 0; node = node->next) {
        // A whole node frees its text and chunk_cost; a node larger than the excess loses only the
        // excess bytes, with no node cost saved, and the count ends.
        if (node->text.length + text_store::chunk_cost <= excess) {
            excess -= node->text.length + text_store::chunk_cost;
            drop += node->text.length;
        } else {
            drop += excess < node->text.length ? excess : node->text.length;
            excess = 0;
        }
    }
    drop_oldest_text(drop);
}

void ansi_display_core::write(const char* text) {
    if (!text) return;
    // Unlike display_socket_data, the text is stored as one run with no escape parsing or byte
    // filtering, and fed to the triggers whole.
    save_and_append(text, static_cast<int>(strlen(text)));
    if (!trigger_disable) {
        trigger_disable = true;
        feed_trigger(text);
        trigger_disable = false;
    }
}

// The store gets the text but the render list does not, so a rebuild or a log save leaves it out.
void ansi_display_core::write_direct(const char* text) { store->append_unrecorded_text(text); }

void ansi_display_core::apply_parameter(int param) {
    // Parameters arrive hex-coded: 1 sets attributes 4, 2 sets 8, 5 sets 2, 7 sets 16, 0x22 clears
    // them, 0x31 to 0x37 pick the colour code. Each attribute replaces the others rather than
    // adding to them.
    switch (param) {
        case 0:
            attributes = 0;
            color_code = 0;
            break;
        case 1: attributes = 4; break;
        case 2: attributes = 8; break;
        case 5: attributes = 2; break;
        case 7: attributes = 16; break;
        case 0x22: attributes = 0; break;
        default:
            if (param >= 0x31 && param <= 0x37) {
                color_code = param;
            } else if (vask_client_debug_log_level >= 2) {
                vask_client_debug_log_function("error in vask_ansi_display::process_ansi_code() - bad value '%d'.\n",
                                               param);
            }
            break;
    }
}

void ansi_display_core::set_color(int code1, int code2) {
    apply_parameter(code1);
    process_ansi_color();
    apply_parameter(code2);
    process_ansi_color();
}

void ansi_display_core::store_color(int rgb, int attrs) { set_color_direct(rgb_color(rgb), attrs); }

void ansi_display_core::set_color(int rgb, int code, int attrs) {
    // The run state always takes the colour, the store only while live, since a suspended store is
    // refilled from the runs on resume.
    rerender_save_color(rgb, code, attrs);
    if (!updates_suspended) store_color(rgb, attrs);
}

void ansi_display_core::set_color_direct(int rgb, int attrs) { store_color(rgb, attrs); }

void ansi_display_core::set_color_direct(const vask_color& color, int attrs) {
    // Attributes of exactly 16 pass a grey second colour; any other value passes black.
    store->SetTextColor(color, attrs == 16 ? vask_color{64, 64, 64} : vask_color{0, 0, 0});
}

void ansi_display_core::reset_colors() {
    attributes = 0;
    color_code = 0x33;
    process_ansi_color();
    color_code = 0x37;
    process_ansi_color();
}

void ansi_display_core::resync_colors() {
    applied_attributes = -1;
    process_ansi_color();
}

void ansi_display_core::process_ansi_color() {
    int index = ansi_palette_index(color_code, attributes);
    // An unknown code or attribute mix is logged and ignored, leaving the applied colour and its
    // record unchanged.
    if (index < 0) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("error in vask_ansi_display::process_ansi_color() - bad color '%d'?\n",
                                           color_code);
        return;
    }
    // A repeat of the applied pair makes no call, so redundant codes add no run break.
    if (attributes == applied_attributes && color_code == applied_color_code) return;
    int rgb = ansi_palette[index];
    rerender_save_color(rgb, color_code, attributes);
    if (!updates_suspended) store_color(rgb, attributes);
    applied_attributes = attributes;
    applied_color_code = color_code;
}

void ansi_display_core::process_ansi_code(char c) {
    if (c == 'c') {
        attributes = 0;
        color_code = 0x33;
        process_ansi_color();
        color_code = 0x37;
        process_ansi_color();
        // The reset then writes 2 × visible + 1 newlines through write, so they are recorded and
        // fed to the triggers; 20 visible lines give 41.
        int count = 2 * store->get_visible_line_count() + 1;
        for (int i = 0; i < count; i++) write("\n");
        return;
    }
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("process_ansi_code(1) - got unhandled code %d.\n",
                                       static_cast<unsigned char>(c));
}

void ansi_display_core::process_ansi_code(int param, char final) {
    if (final == 'm') {
        apply_parameter(param);
        process_ansi_color();
        return;
    }
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("process_ansi_code(2) - ignoring unhandled code %d.\n",
                                       static_cast<unsigned char>(final));
}

void ansi_display_core::single_line_trigger(Buffer& line) { (void)line; }

int ansi_display_core::try_trigger_line(const char* text) {
    if (!text) return 0;
    feed_trigger(text);
    // Always 0; a completed line reaches single_line_trigger through feed_trigger.
    return 0;
}

int ansi_display_core::trigger_pending() { return trigger_line.len > 0 ? 1 : 0; }

void ansi_display_core::force_trigger_line() {
    if (trigger_line.len == 0) return;
    // trigger_disable keeps text the hook writes out of the trigger line being handed over.
    trigger_disable = true;
    single_line_trigger(trigger_line);
    trigger_line.clear();
    trigger_disable = false;
}

void ansi_display_core::suspend_updates() { updates_suspended = 1; }

int ansi_display_core::resume_updates_core() {
    // Returns 1 only when updates were suspended and the store was rebuilt, telling the caller to
    // repaint.
    if (!updates_suspended) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function(
                "Error in vask_ansi_display::resume_updates(), updates were not suspended?\n");
        return 0;
    }
    updates_suspended = 0;
    rerender();
    return 1;
}

void ansi_display_core::generate_debug_fill_data() {
    long characters = 0;
    // Fills the store with 100000 lines of random words in random colours, written unrecorded, so
    // the render list counted afterwards does not grow from them.
    for (int line = 0; line < 100000; line++) {
        int words = xrand(50);
        for (int w = 0; w < words; w++) {
            int n = xrand(10);
            char word[16];
            int k = 0;
            // Letters count down from 'a' + n + 1 to 'b', then a space.
            for (int letter = n + 1; letter >= 1; letter--) word[k++] = static_cast<char>('a' + letter);
            word[k++] = ' ';
            word[k] = 0;
            characters += k;
            store->SetTextColor(vask_color{xrand(255), xrand(255), xrand(255)},
                                vask_color{xrand(255), xrand(255), xrand(255)});
            store->append_unrecorded_text(word);
        }
        store->append_unrecorded_text("\n");
    }
    char summary[128];
    snprintf(summary, sizeof summary, "%d characters written (%d kb).\n", static_cast<int>(characters),
             static_cast<int>(characters / 1000));
    store->append_unrecorded_text(summary);
    int nodes = 0;
    for (vask_render_list* n = render_list; n; n = n->next) nodes++;
    printf("size of vask_textctrl_chunk %5d\n", static_cast<int>(sizeof(vask_textctrl_chunk)));
    printf("size of vask_textctrl_line  %5d\n", static_cast<int>(sizeof(vask_textctrl_line)));
    printf("size of wxString            %5d\n", static_cast<int>(sizeof(std::string)));
    printf("size of vask_render_list    %5d\n", static_cast<int>(sizeof(vask_render_list)));
    printf("entries in render list   %8d\n", nodes);
}

void ansi_display_core::rerender_save_string(const char* text) {
    if (text) rerender_save_run(text, static_cast<int>(strlen(text)), nullptr);
}

// Copies the range piece by piece and returns where the first piece landed, a default position
// when the range is empty.
text_position ansi_display_core::copy_text(held_text& into, const render_text_range& text) {
    text_position start;
    for_each_text_piece(text.start, text.length, [&](const char* t, int n, vask_textctrl_chunk*) {
        text_position at = into.append(t, n);
        if (!start.chunk) start = at;
    });
    return start;
}

void ansi_display_core::rerender_save_run(const char* text, int length, const text_position* in_store) {
    if (!text || length <= 0) return;
    render_bytes_ += length;
    // Only a change of colour, bold or dim closes the pending run; blink and reverse changes ride
    // along in it.
    if (shown_attributes(current_attributes) != shown_attributes(pending_attributes) ||
        current_color != pending_color)
        rerender_flush();
    // A new run shares the store's bytes when it has them, recording the store's end so later
    // additions can be checked as adjacent; otherwise it starts an own copy.
    if (pending_text.empty()) {
        pending_text.length = length;
        pending_shared_ = in_store ? 1 : 0;
        if (in_store) {
            pending_text.start = *in_store;
            pending_store_end_ = store->master().end();
        } else {
            pending_text.start = own_text.append(text, length);
        }
        return;
    }
    if (pending_shared_) {
        // The run stays shared while the store holds each addition right
        // behind what it already shares.
        if (in_store && store->master().follows(pending_store_end_, length)) {
            pending_text.length += length;
            pending_store_end_ = store->master().end();
            return;
        }
        pending_text.start = copy_text(own_text, pending_text);
        pending_shared_ = 0;
    }
    own_text.append(text, length);
    pending_text.length += length;
}

void ansi_display_core::rerender_save_color(int rgb, int code, int attrs) {
    // The pending colour follows the current one only while no text is pending, so a run keeps the
    // colour in force when its first byte came.
    current_color = rgb;
    current_color_code = code;
    current_attributes = attrs;
    if (pending_text.empty()) {
        pending_color = rgb;
        pending_color_code = code;
        pending_attributes = attrs;
    }
}

void ansi_display_core::rerender_flush() {
    if (pending_text.empty()) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("vask_ansi_display - rerender_flush() - temp space was empty, WTF?\n");
        return;
    }
    auto* node = new vask_render_list;
    node->text = pending_text;
    // own tells drop_oldest_text that the node's bytes lie in own_text.
    node->own = pending_shared_ ? 0 : 1;
    node->red = static_cast<unsigned char>((pending_color >> 16) & 255);
    node->green = static_cast<unsigned char>((pending_color >> 8) & 255);
    node->blue = static_cast<unsigned char>(pending_color & 255);
    node->attributes = to_short(pending_attributes);
    node->color_code = to_short(pending_color_code);
    *render_list_tail = node;
    render_list_tail = &node->next;
    render_nodes_++;
    pending_text = render_text_range{};
    pending_shared_ = 0;
    // The next run starts in the colour current now.
    pending_color = current_color;
    pending_attributes = current_attributes;
    pending_color_code = current_color_code;
}

void ansi_display_core::rerender() {
    rebuild_store();
    scroll_to_bottom();
}

void ansi_display_core::rebuild_store() {
    if (!pending_text.empty()) rerender_flush();
    // The runs are appended anew, through the store and into a new list, as
    // text that arrives is, so the store keeps its bound on the way. The
    // clear leaves the store's old text in own_text; with the old copies it
    // moves to old, where the old runs can still be read.
    store->Clear();
    store_clears_ = store->master().clears();
    unstored_front_ = 0;
    held_text old;
    own_text.swap(old);
    vask_render_list* runs = render_list;
    render_list = nullptr;
    render_list_tail = &render_list;
    render_bytes_ = 0;
    render_nodes_ = 0;
    dropped_bytes_ = 0;
    history_generation_++;
    // Saved because replaying the runs' colours overwrites the current colour.
    const int color = current_color, code = current_color_code, attrs = current_attributes;
    while (runs) {
        const int rgb = (runs->red << 16) | (runs->green << 8) | runs->blue;
        rerender_save_color(rgb, runs->color_code, runs->attributes);
        store_color(rgb, runs->attributes);
        // Slices of 512 go through append_to_store_and_list, so the bound is kept while
        // rebuilding, and the oldest new runs may be trimmed on the way.
        render_text_slices(runs->text, rerender_slice,
                           [&](const char* text, int length, bool) { append_to_store_and_list(text, length); });
        // Each run stays a run of its own.
        if (!pending_text.empty()) rerender_flush();
        vask_render_list* next = runs->next;
        delete runs;
        runs = next;
    }
    // old held the copies and store text the old runs read from; every old run is deleted now.
    old.clear();
    // Later text continues in the colour last resolved, which need not be
    // the colour of the last run.
    rerender_save_color(color, code, attrs);
    store_color(current_color, current_attributes);
}

void ansi_display_core::clear_scrollback() {
    if (!pending_text.empty()) rerender_flush();
    delete_render_list(&render_list);
    render_list_tail = &render_list;
    render_bytes_ = 0;
    render_nodes_ = 0;
    history_generation_++;
    dropped_bytes_ = 0;
    unstored_front_ = 0;
    // A suspended store is left as it is; resume clears it and refills it from the now empty list.
    if (!updates_suspended) {
        store->Clear();
        store_clears_ = store->master().clears();
    }
    // No node refers to any text any more: the copies go, and with them
    // the store text the clear left.
    own_text.clear();
    // The run state is zeroed, then the default colours are resolved as in start.
    pending_attributes = 0;
    attributes = 0;
    pending_color = 0;
    current_color = 0;
    current_attributes = 0;
    current_color_code = 0;
    color_code = 0x33;
    process_ansi_color();
    color_code = 0x37;
    process_ansi_color();
}

void ansi_display_core::set_line_wrap_enable(int on) {
    store->word_wrap = on;
    rerender();
}

int ansi_display_core::render_html_to_file(FILE* file) {
    // The pending run is flushed so the file holds the newest text.
    if (!pending_text.empty()) rerender_flush();
    time_t now = time(nullptr);
    char time_text[64];
    // A failed time conversion leaves an empty time text.
    if (!ctime_r(&now, time_text)) time_text[0] = 0;
    render_html_header(file, time_text);
    for (vask_render_list* node = render_list; node; node = node->next) render_html_node(file, *node);
    render_html_footer(file);
    // 1 only if the stream flushed and shows no error.
    return fflush(file) == 0 && !ferror(file) ? 1 : 0;
}

int ansi_display_core::render_text_to_file(FILE* file) {
    if (!pending_text.empty()) rerender_flush();
    for (vask_render_list* node = render_list; node; node = node->next)
        render_text_slices(node->text, Buffer::capacity - 1, [file](const char* text, int length, bool) {
            fwrite(text, 1, static_cast<size_t>(length), file);
        });
    return fflush(file) == 0 && !ferror(file) ? 1 : 0;
}

void ansi_display_core::set_scrollbar() {
    int position = 0, range = 0, thumb = 0;
    store->get_scrollbar_data(&position, &range, &thumb);
    // Each update is two settings, position - 1 then position, with the thumb also as the page;
    // the window keeps the newest two calls.
    on_set_scrollbar(position - 1, thumb, range, thumb);
    on_set_scrollbar(position, thumb, range, thumb);
}

void ansi_display_core::scroll_to_bottom() {
    int visible = store->get_visible_line_count();
    // With anchor_top the place is the top line, otherwise the bottom one: last_line 99 with 20
    // visible gives 80 or 99.
    scroll_position = store->anchor_top ? store->last_line + 1 - visible : store->last_line;
    store->ShowPosition(scroll_position);
    set_scrollbar();
}

void ansi_display_core::enable_scrolling() {
    if (following) return;
    following = 1;
    store->paused = 0;
    scroll_to_bottom();
    on_repaint_display();
    on_repaint_text();
    on_repaint_status_bar();
}

void ansi_display_core::disable_scrolling() {
    if (!following) return;
    // With never_pause the view keeps following and only repaints.
    if (!never_pause) {
        following = 0;
        store->paused = 1;
        scroll_to_bottom();
    }
    on_repaint_display();
    on_repaint_text();
    on_repaint_status_bar();
}

void ansi_display_core::scroll_amount(int delta) {
    int visible = store->get_visible_line_count();
    int low = store->anchor_top ? 0 : visible - 1;
    int high = store->anchor_top ? store->last_line + 1 - visible : store->last_line;
    // Done in long long so a large delta cannot overflow. With anchor_top, last_line 99 and 20
    // visible the range is 0..80, and 75 + 10 stops at 80, which resumes following. With fewer
    // lines than rows high falls below low and, checked last, wins.
    long long wanted = static_cast<long long>(scroll_position) + delta;
    if (wanted < low) wanted = low;
    if (wanted > high) wanted = high;
    scroll_position = static_cast<int>(wanted);
    if (scroll_position == high && !following) enable_scrolling();
    store->ShowPosition(scroll_position);
    set_scrollbar();
}

namespace {

// The smaller of n and half the visible rows, at least 1: with 20 visible, n 3 gives 3 and INT_MAX
// gives 10; with 1 visible it gives 1.
int half_step(int n, int visible) {
    int half = visible / 2;
    int step = n < half ? n : half;
    return step < 1 ? 1 : step;
}

}  // namespace

void ansi_display_core::scroll_up(int n) { scroll_amount(-half_step(n, store->get_visible_line_count())); }

void ansi_display_core::scroll_down(int n) { scroll_amount(half_step(n, store->get_visible_line_count())); }

void ansi_display_core::scroll_up() { scroll_amount(-half_step(INT_MAX, store->get_visible_line_count())); }

void ansi_display_core::scroll_down() { scroll_amount(half_step(INT_MAX, store->get_visible_line_count())); }

// The store takes the place and returns the one it settled on; following is left unchanged.
void ansi_display_core::disable_and_set_scroll_position(int position) {
    on_repaint_display();
    on_repaint_text();
    scroll_position = store->set_scrollbar_position(position);
    set_scrollbar();
}

// Like disable_scrolling but without the jump to the bottom, so the place just chosen stays.
void ansi_display_core::stop_following() {
    if (!never_pause) {
        following = 0;
        store->paused = 1;
    }
    on_repaint_display();
    on_repaint_text();
    on_repaint_status_bar();
}

void ansi_display_core::disable_and_set_scroll_position_i(int position) {
    int visible = store->get_visible_line_count();
    // The bottom place: the last line on the bottom row.
    int end = store->anchor_top ? store->last_line + 1 - visible : store->last_line;
    // When all text fits the view, the place is taken as given and following resumes; otherwise
    // the store clamps it and following is set by whether it reached end.
    if (store->anchor_top ? end <= 0 : end <= visible) {
        scroll_position = position;
        if (!following) enable_scrolling();
    } else {
        scroll_position = store->set_scrollbar_position(position);
        if (scroll_position < end && following)
            stop_following();
        else if (scroll_position >= end && !following)
            enable_scrolling();
    }
    // After each bar move the focus goes to the host, or else to the view.
    on_return_focus();
}

void ansi_display_core::mouse_wheel(int rotation) {
    if (rotation == 0) return;
    // The wheel stops following first; scroll_amount resumes it if the move lands at the bottom.
    if (following) disable_scrolling();
    int step = half_step(3, store->get_visible_line_count());
    // Positive rotation scrolls back three lines, or half the view if that is fewer.
    scroll_amount(rotation > 0 ? -step : step);
}

void ansi_display_core::resize_resume() {
    // Resuming after a resize means following the newest text again.
    if (!following) enable_scrolling();
}
