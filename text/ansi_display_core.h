#pragma once

#include <cstdio>
#include <string>

#include "foundation/buffer.h"
#include "text/render_list.h"
#include "text/text_store.h"

// Set while a trigger hook runs, so that text written from inside the hook
// is not fed back into it.
extern bool trigger_disable;

// The window-free half of an ANSI text view: the colour-code parser, colour
// resolution, the render list and its exports, the trigger line and the
// scroll arithmetic with scroll lock. It feeds the text store it is given;
// the window half fills in the repaint, scroll-bar and focus hooks.
class ansi_display_core {
public:
    explicit ansi_display_core(text_store* store);
    ansi_display_core(const ansi_display_core&) = delete;
    ansi_display_core& operator=(const ansi_display_core&) = delete;
    virtual ~ansi_display_core();

    // The store is set by the window after both exist; this resolves the
    // colour to white, as construction must.
    void start();

    void display_socket_data(const char* data, int len);
    void write(const char* text);
    void write_direct(const char* text);
    void set_color(int code1, int code2);
    void set_color(int rgb, int code, int attributes);
    void set_color_direct(int rgb, int attributes);
    void set_color_direct(const vask_color& color, int attributes);
    void reset_colors();
    void resync_colors();
    void process_ansi_color();
    void process_ansi_code(char c);
    void process_ansi_code(int param, char final);

    virtual void single_line_trigger(Buffer& line);
    int try_trigger_line(const char* text);
    int trigger_pending();
    void force_trigger_line();

    void suspend_updates();
    // 1 when the store was rebuilt (the window repaints), 0 when updates were
    // not suspended.
    int resume_updates_core();
    void generate_debug_fill_data();

    void rerender_save_string(const char* text);
    void rerender_save_color(int rgb, int code, int attributes);
    void rerender_flush();
    void rerender();
    void clear_scrollback();
    void set_line_wrap_enable(int on);
    // Both return 1 when everything reached the file, 0 on a write error.
    int render_html_to_file(FILE* file);
    int render_text_to_file(FILE* file);
    // Changes whenever the render list is cleared or filled anew; while it
    // stays, the list only grew at its end and lost dropped_bytes() of its
    // text at its start.
    long long history_generation() const { return history_generation_; }
    long long dropped_bytes() const { return dropped_bytes_; }

    void enable_scrolling();
    void disable_scrolling();
    void scroll_to_bottom();
    void scroll_amount(int delta);
    void scroll_up(int n);
    void scroll_down(int n);
    void scroll_up();
    void scroll_down();
    void disable_and_set_scroll_position(int position);
    void disable_and_set_scroll_position_i(int position);
    // A wheel rotation over the view; 0 is ignored.
    void mouse_wheel(int rotation);
    void set_scrollbar();
    // The start of every layout pass: a resize ends scroll lock.
    void resize_resume();

    text_store* store;

    Buffer trigger_line;
    int scrollbar_enabled = 1;
    int changed = 0;
    int parse_state = 1;
    int csi_state = 0;
    int csi_param = 0;
    int attributes = 0;
    int applied_attributes = 0;
    int color_code = 0;
    int applied_color_code = 0;
    int updates_suspended = 0;
    int border_enabled = 1;
    int following = 1;
    int scroll_position = 0;
    int never_pause = 0;
    vask_render_list* render_list = nullptr;
    vask_render_list** render_list_tail = &render_list;
    // The run being collected: in the store's master text while the store
    // holds it unchanged, else in own_text.
    render_text_range pending_text;
    int pending_attributes = 0;
    int pending_color_code = 0;
    int current_attributes = 0;
    int current_color_code = 0;
    int pending_color = 0;
    int current_color = 0;

    // Run text the store does not hold as it is (tabs, bytes it translates,
    // text while suspended, text written around the store), and the store's
    // old text that a clear left here while nodes may still point into it.
    held_text own_text;

protected:
    virtual void on_repaint_display() {}
    virtual void on_repaint_text() {}
    virtual void on_repaint_status_bar() {}
    // Sets the scroll bar: thumb position, thumb size, range and page size.
    virtual void on_set_scrollbar(int position, int thumb, int range, int page) {
        (void)position, (void)thumb, (void)range, (void)page;
    }
    // Hands the keyboard focus to the input line, or takes it itself.
    virtual void on_return_focus() {}

private:
    void flush_run(char* run, int& length);
    // Hands text to the render list and, unless suspended, to the store.
    void save_and_append(const char* text, int length);
    // Hands text to the store and the render list, and keeps the bound.
    void append_to_store_and_list(const char* text, int length);
    // Adds text to the pending run; in_store is where the store holds it
    // unchanged, or null.
    void rerender_save_run(const char* text, int length, const text_position* in_store);
    // Copies a range into held text; returns where the copy starts.
    static text_position copy_text(held_text& into, const render_text_range& text);
    // Fills the store and a new render list from the render list's runs,
    // within the bound; the old runs and their text are freed.
    void rebuild_store();
    // Drops the oldest lines once the store holds more than its bound,
    // keeping the view and the selection on the lines they showed.
    void keep_within_bound();
    // The same while updates are suspended, by the memory of the render list.
    void keep_suspended_within_bound();
    // The render list's text and runs, the pending run counted as one, each
    // run charged as the store charges a chunk.
    long long render_memory() const {
        return render_bytes_ + (render_nodes_ + (pending_text.empty() ? 0 : 1)) * text_store::chunk_cost;
    }
    // Drops the first bytes of the render list's text, and the copies that
    // held them.
    void drop_oldest_text(long long bytes);
    void feed_trigger(const char* text);
    void apply_parameter(int param);
    void store_color(int rgb, int attrs);
    void stop_following();

    // While the pending run is shared with the store: where it ends in the
    // store's master text.
    int pending_shared_ = 0;
    // The store's clears that the list knows of, and the bytes at the list's
    // start that a clear of the store alone left out of the store.
    long long store_clears_ = 0;
    long long unstored_front_ = 0;
    // See history_generation() and dropped_bytes().
    long long history_generation_ = 0;
    long long dropped_bytes_ = 0;
    // Bytes of text in the render list and the pending run.
    long long render_bytes_ = 0;
    // Nodes in the render list.
    long long render_nodes_ = 0;
    master_text::mark pending_store_end_;
};
