#pragma once

#include <chrono>

// Where the framing hands what it finds in the server's stream. The main
// window is the one sink the program has.
class vask_stream_sink {
public:
    virtual ~vask_stream_sink() = default;

    // A run of plain text; exactly len bytes, not NUL-terminated.
    virtual void display_socket_data(const char* data, int len) = 0;
    // A complete tag: NUL-terminated name and data, len the data's byte count
    // (0 with empty data for a tag without data).
    virtual void process_tagged_data(const char* name, const char* data, int len) = 0;
    virtual void ring_bell() = 0;
    virtual void enable_local_echo() = 0;
    virtual void disable_local_echo() = 0;
    // Called around every block so that each display repaints once per block.
    virtual void clear_all_displays_changed_flag() = 0;
    virtual void update_all_displays_changed_flag() = 0;
};

// Splits the server's byte stream into plain text, semicolon-framed tags and
// the telnet ECHO commands. Every state but the text run survives between
// blocks, so markers may be split across reads.
class vask_stream_framing {
public:
    enum {
        state_text = 1,
        state_after_iac = 10,
        state_telnet_option = 11,
        state_after_semicolon = 20,
        state_start_tag_name = 21,
        state_end_tag_name = 22,
        state_tag_data = 23,
        state_bare_tag_name = 30,
    };

    static constexpr int text_run_size = 2560;
    // Names hold at most 63 bytes, data at most 14999; one more is overlong.
    static constexpr int tag_name_limit = 64;
    static constexpr int tag_data_limit = 15000;

    explicit vask_stream_framing(vask_stream_sink& sink) : sink(sink) {}
    vask_stream_framing(const vask_stream_framing&) = delete;
    vask_stream_framing& operator=(const vask_stream_framing&) = delete;

    using clock = std::chrono::steady_clock;
    static constexpr clock::time_point no_stop = clock::time_point::max();

    // Reads the block up to its end or, once stop_after has passed, up to
    // the end of a tag dispatched soon after (the first when it had passed
    // before the block, else one of the next sixteen, and one that ends within
    // a tick of the system clock), so that a block full of tags hands back to
    // the window in time. Returns the bytes read; the caller hands the rest
    // in again later.
    int process_socket_data(const char* data, int n, clock::time_point stop_after = no_stop);
    static constexpr int exact_clock_every = 16;
    // The clock the system moves on at its tick; before clock::now() by less
    // than a tick, and far cheaper to read. time_point::min() where there is
    // none.
    static clock::time_point tick_clock_now();

    // Back to plain text; a tag being read keeps its names (connect and
    // disconnect).
    void set_plain_text_state() { parser_state = state_text; }

    // Back to plain text, dropping any tag being read (the start of a
    // connect). The client's own lines in the main view never come here: they
    // go around the server's stream, and a tag in progress is read on.
    void reset_to_plain_text() {
        parser_state = state_text;
        start_tag_name[0] = 0;
        end_tag_name[0] = 0;
    }

private:
    void stray_semicolon_warning(const char* data, int n) const;

    vask_stream_sink& sink;
    int parser_state = state_text;
    int telnet_command = 0;
    char start_tag_name[tag_name_limit + 1] = {};
    char end_tag_name[tag_name_limit + 1] = {};
    int tag_index = 0;
    char tag_data[tag_data_limit + 1] = {};
};
