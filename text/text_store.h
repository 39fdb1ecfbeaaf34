#pragma once

#include <cstddef>
#include <string>

#include "draw/animation.h"
#include "draw/color.h"
#include "text/master_text.h"
#include "text/render_list.h"
#include "text/text_chunks.h"

// One wrapped display line: a stretch of the master text, without its line
// feed. It refers to the master chunks rather than holding text of its own.
struct vask_textctrl_line {
    // The master chunk holding the first character, and where in it.
    vask_textctrl_chunk* first;
    int offset;
    // Characters in the line (at most scrollback_bound's longest).
    unsigned length : 30;
    // 1 when the text of this line ended with a line feed; 0 when wrapping
    // or the length cut ended it.
    unsigned hard_newline : 1;
    // 1 when the length cut ended it: the server's line goes on as a new
    // line of its own.
    unsigned cut : 1;
};

// Stand-ins for the bytes 128 to 255 of the extended character sets.
extern const unsigned char eascii_lookup_table[128];

// Background behind selected text.
extern vask_color selected_background_color;

class ansi_display_core;

// How much a store keeps: beyond either figure the oldest lines go, and a
// line longer than line_length characters is cut there, so that whatever a
// server sends costs a bounded amount of memory, however many views it
// fills. Lines count as the server sent them (a line cut counts as two),
// never as wrapped for the view, so that a resize drops nothing. bytes
// bounds the memory of the text and of its runs of one colour
// (text_store::chunk_cost each), so that text that changes colour on every
// character is held to the same memory as plain text. The figures are far
// above a long session's.
struct scrollback_bound {
    int lines = 100000;
    long long bytes = 8LL << 20;
    int line_length = 65536;
};

// One colour flash of the view's background: its colour now and the steps
// towards the colours it still has to reach, oldest step first.
struct vask_textctrl_flash_step {
    int r = 0, g = 0, b = 0;
    int total = 0;
    int elapsed = 0;
    vask_textctrl_flash_step* next = nullptr;
};

struct vask_textctrl_flash {
    int r = 0, g = 0, b = 0;
    vask_textctrl_flash_step* steps = nullptr;
    vask_textctrl_flash* next = nullptr;
    ~vask_textctrl_flash();
};

// A mouse event as the store sees it: what happened, which buttons are
// held, where, and the wheel.
struct text_mouse_event {
    enum kind_type { press, release, motion, other };
    kind_type kind = other;
    // For press and release: 1 left, 2 middle, 3 right, 4 and 5 the extras.
    int button = 0;
    int left_down = 0;
    int middle_down = 0;
    int right_down = 0;
    int aux1_down = 0;
    int aux2_down = 0;
    int x = 0;
    int y = 0;
    int wheel_rotation = 0;
    // A press that came as the second click of a double click.
    int double_click = 0;
};

// Receives the drawing of the visible text: one call per piece of a chunk
// that is drawn the same way.
class text_paint_sink {
public:
    virtual ~text_paint_sink() = default;
    virtual void draw_text(const char* text, int x, int y, const vask_color& color, bool selected) = 0;
};

// The scrollback store without its window: the master list of everything
// appended, the wrapped display lines, the position and the selection. The
// window half measures the font and the view and draws; wrapping here only
// sees the character widths and the view size.
// Everything that reaches a store (its view, its window, the main window's
// text routing) runs on the GUI thread; the sound, update and download
// threads never touch a text view. So the store takes no lock, and neither
// does the chunk pool its text comes from.
class text_store {
public:
    text_store() = default;
    text_store(const text_store&) = delete;
    text_store& operator=(const text_store&) = delete;
    virtual ~text_store();

    // Appends the text whole, translated (tabs widen to blanks, bytes of 128
    // and more become their stand-ins); the master text's chunks record what
    // of the text given each stands for, so that the owner's own record of
    // the text can be cut where the store's is.
    void AppendRawText(const char* text);
    // The same for the length bytes at text, which hold no NUL: callers
    // that know the length spare the store a search for the end.
    void append_raw_text(const char* text, int length);
    // The same for text of which the owner keeps no record: it stands for
    // nothing the owner was given.
    void append_unrecorded_text(const char* text);
    void Clear();
    void SetTextColor(const vask_color& text, const vask_color& background);

    // The measurements of a font: the width of each byte value and the line
    // height; no re-wrap.
    void set_font_metrics(const int widths[256], int height);
    void recalc_line_sizes();

    vask_textctrl_line* get_or_create_line(int index);
    // The line, or null when index is outside 0 .. last_line.
    vask_textctrl_line* line_at(int index) const;
    // Calls piece(text, length, chunk) for the consecutive one-colour pieces
    // of a line.
    template <class Piece>
    void for_each_line_piece(const vask_textctrl_line& line, Piece piece) const {
        for_each_text_piece(text_position{line.first, line.offset}, line.length, piece);
    }
    int line_width(const vask_textctrl_line& line) const;
    int get_visible_line_count();
    int get_character_pixel_sizes(int* width, int* height);

    // Both keep the position between the first and the last place the view
    // can scroll to.
    void ShowPosition(int position);
    int set_scrollbar_position(int position);
    void get_scrollbar_data(int* position, int* range, int* thumb);

    // Wraps length bytes of master text from (master, offset) into the lines.
    void add_chunk_line_array(vask_textctrl_chunk* master, int offset, long long length);
    // Adds count characters without a line feed from (chunk, offset) to the
    // current line, breaking it where it reaches the view width.
    void add_chunk_line(vask_textctrl_chunk* chunk, int offset, int count);
    // Ends the current line at its break point and opens the next; returns
    // how many characters of the old line moved to the new one, and where
    // they start.
    int break_and_advance_line(text_position current, text_position* moved);
    int calc_chunk_size(const char* text);
    vask_textctrl_chunk* calc_break_position(vask_textctrl_chunk* list, int* index);

    // Draws the visible lines, in the order and at the places the window
    // shows them; the window clears the background first.
    void paint_lines(text_paint_sink& sink);
    void render_line(text_paint_sink& sink, int index, int y);
    // A chunk here is a piece of a line: its text and length as drawn.
    void render_selected_chunk(text_paint_sink& sink, vask_textctrl_chunk* chunk, int x, int y);
    void render_unselected_chunk(text_paint_sink& sink, vask_textctrl_chunk* chunk, int x, int y);
    void render_partially_selected_ns_line(text_paint_sink& sink, vask_textctrl_line* line, int y, int offset);
    void render_partially_selected_sn_line(text_paint_sink& sink, vask_textctrl_line* line, int y, int offset);
    void render_partially_selected_nsn_line(text_paint_sink& sink, vask_textctrl_line* line, int y, int start,
                                            int end);

    // Selection, links and the colour flash.
    void mouse_event_handler(const text_mouse_event& event);
    void mouse_capture_lost_handler();
    void mouse_sync_and_copy_selection();
    void clear_mouse_selection();
    int has_mouse_selection() { return selection_active; }
    void translate_xy_to_line_and_offset(int x, int y, int* line, int* offset);
    int get_char_from_line_and_offset(int line, int offset);
    int url_clicked_on(int line, int offset);
    void copy_selection_to_clipboard();
    // The selected text as it goes to the clipboard; 0 when a line is missing.
    int selection_text(std::string& out);
    static vask_color GetColorFromHexString(const char* text);
    void parse_colorflash(const char* args);
    vask_color calc_colorflash_color();
    // One tick of the flash and drag auto-scroll; 1 while it must go on.
    int flash_animation_step(int elapsed_ms);

    // Limits on what a server's flash can ask for.
    static constexpr int flash_max_ticks = 500;
    static constexpr int flash_max_steps = 32;
    static constexpr int flash_max_waiting = 8;
    // The phase timing of the flash and the drag auto-scroll.
    static constexpr int flash_interval_ms = 15;
    static constexpr int autoscroll_phases = 15;

    // The size of the text area in pixels, set by the window on every layout.
    void set_view_size(int width, int height);
    int view_width() const { return view_width_; }
    int view_height() const { return view_height_; }

    int last_width = -1;
    int char_width[256] = {};
    vask_color background_color{0, 0, 0};
    vask_color default_background{0, 0, 0};
    vask_color text_color{255, 255, 255};
    int line_height = 0;
    int anchor_top = 0;
    int display_position = 0;
    int paused = 0;
    int autoscroll_speed = 0;
    vask_textctrl_flash* flash_list = nullptr;
    int url_click_active = 0;
    int dragging = 0;
    int selection_active = 0;
    int sel_start_line = 0;
    int sel_start_offset = 0;
    int sel_end_line = 0;
    int sel_end_offset = 0;
    int anchor_line = 0;
    int anchor_offset = 0;
    int drag_line = 0;
    int drag_offset = 0;
    int last_line = 0;
    int column = 0;
    int just_cleared = 1;
    int word_wrap = 1;
    // The line index: pages of line_page lines, made as lines are reached.
    vask_textctrl_line** lines = nullptr;
    int line_capacity = 0;
    static constexpr int line_page = 4096;
    // The longest a line can be.
    static constexpr int longest_line = (1 << 30) - 1;

    // The store's bound, taken from default_bound when it is made.
    scrollback_bound bound = default_bound;
    // What new stores take (a channel tab, a popup), and what the main view
    // takes instead; test builds may lower them before any view is made.
    static scrollback_bound default_bound;
    static scrollback_bound main_view_bound;
    // What a run of one colour costs besides its text: its chunk here and the
    // node of the view's render list that goes with it.
    static constexpr long long chunk_cost =
        static_cast<long long>(sizeof(vask_textctrl_chunk) + sizeof(vask_render_list));
    // The memory the bound's bytes are held against: the text and its runs.
    long long kept_memory() const { return master_.size() + master_.chunk_count() * chunk_cost; }
    // Whether the store holds more than its bound allows.
    bool over_bound() const { return text_lines_ >= bound.lines || kept_memory() > bound.bytes; }
    // The lines ended so far (by a line feed or the length cut) that the
    // store still holds: the lines the bound counts.
    int text_lines() const { return text_lines_; }
    // The first line to keep when the oldest lines go: enough go that a
    // quarter of the bound is free again. bytes_before receives how much of
    // the master text lies before it.
    int first_kept_line(long long* bytes_before) const;
    // Drops the lines before line count, which hold the first bytes of the
    // master text, in time that follows what goes: their text and index
    // pages are released, the lines kept stay as they are, numbered from 0
    // again, and the view's position and the selection move with them (a
    // selection whose end went is cleared). The caller keeps the position
    // within the limits.
    void drop_oldest_lines(int count, long long bytes);

    // Everything appended since the last clear, in order: the one copy of the
    // text, which the lines refer to and others may refer to as well.
    const master_text& master() const { return master_; }
    // Where a Clear leaves the old master text for one who still refers into
    // it (the view's render list); null: a Clear frees it.
    void keep_cleared_text_in(held_text* holder) { master_.keep_cleared_text_in(holder); }
    // The display that owns the store: it scrolls and pauses; null for none.
    ansi_display_core* owner = nullptr;
    // The phase counter shared by the flash and the auto-scroll: the window
    // points it at its panel base's flash fields.
    vask_flash* phases = &own_phases;

protected:
    // Where the window must show the store again.
    virtual void on_repaint() {}
    // The window's side of the mouse and the animation.
    virtual void on_copy_to_clipboard(const std::string& text) { (void)text; }
    virtual void on_open_url(const char* url) { (void)url; }
    virtual void on_capture_mouse() {}
    virtual void on_release_mouse() {}
    virtual void on_start_animation() {}
    // Forgets the selection (the fields only).
    void clear_selection_fields();

private:
    void append_text(const char* text, int length, bool recorded);
    // The lowest and highest display position.
    void position_limits(int* low, int* high);
    void reset_lines();
    void advance_line();
    // Measures the current line again from its start, after the width or the
    // wrap switch changed under it.
    void rewrap_current_line();
    void normalise_selection();
    // Copies the selection unless exactly this selection was copied last.
    void copy_if_changed();
    void start_phases(int count, int join);
    void free_flashes();

    vask_flash own_phases;
    // The selection last put on the clipboard; valid only while set.
    int copied_valid = 0;
    int copied[4] = {0, 0, 0, 0};

    int view_width_ = 0;
    int view_height_ = 0;

    int page_count_ = 0;
    int page_slots_ = 0;
    // Where line 0 lies in the index pages: dropped lines move it on.
    int line_base_ = 0;
    // See text_lines(); and the characters of the line being added, which
    // the length cut counts.
    int text_lines_ = 0;
    int text_line_length_ = 0;
    // The wrap of the current line: its width so far, the length just after
    // its last blank (0: none) and where that is, and whether its first
    // character alone reaches the view width (then it is never broken).
    int wrap_width_ = 0;
    int wrap_blank_length_ = 0;
    text_position wrap_blank_;
    int wrap_unbreakable_ = 0;
    // The view width and wrap switch the current line was measured with.
    int wrap_view_width_ = 0;
    int wrap_word_wrap_ = 1;
    master_text master_;
};
