#pragma once

#include <atomic>
#include <string>

// Verbosity that every caller tests before logging: 0 silent, 1 errors,
// 2 warnings and traces, 3 verbose.
extern std::atomic<int> vask_client_debug_log_level;

// printf-style writer: at most 10239 characters a line, written with one
// write() call. Adds no time stamp, prefix or newline. Opens the log on first
// use; a line that finds no usable log is dropped.
void vask_client_debug_log_function(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What a peer sends goes into a log line only as an excerpt: at most
// debug_log_excerpt_size bytes of data (n bytes, or up to its NUL when n is
// negative), followed by "... (N bytes)" when it was cut, so that no message
// can add more than a bounded amount to the log.
inline constexpr int debug_log_excerpt_size = 80;
// Bytes that a terminal showing the log would act on (control characters,
// C1 controls, bidirectional marks such as U+202E) appear in it as \xNN.
class Buffer;
void debug_log_excerpt(Buffer& out, const char* data, int n = -1);

// Appends outside text to out for a log line: control characters, '\' and
// every byte of 127 or more as \xNN (so no escape sequence, C1 control or
// bidirectional mark reaches a terminal that shows the log), cut after max
// characters with a note of the length.
void debug_log_visible(Buffer& out, const char* text, int max = 200);

// What outside input makes the client log: each kind is limited on its own.
enum debug_log_outside_kind {
    outside_http_header,      // the web host's answer header
    outside_sound_tag,        // sound tags naming no usable sound
    outside_character_name,   // character names that are not plain names
    outside_sound_pack_file,  // files the web host's sound-pack list names or sends
    outside_channel_tag,      // channel tags that make no sense where they come
    outside_id_tag,           // ids the server gives that cannot be kept
    outside_kind_count
};

// At most this many lines of one outside kind a minute, at every debug
// level; the rest are counted, and one line says how many were left out.
inline constexpr int debug_log_outside_per_minute = 10;

// A line that outside input caused (callers test the level first, as for any
// line): printf-style, with every byte below 32 (but the line's last newline)
// or of 127 or more written as \xNN, within the limit of its kind.
void debug_log_outside(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));

// library_code_notify for a line that outside input caused.
void library_code_notify_outside(const char* text, int notify_kind, int source, int outside_kind);

// The bound of one log file. At debug level 1 or 0 a run writes into the log
// only while it stays within it (counted from the size it had when opened);
// a last line says so and later lines are left out. Higher levels, which
// the player chooses, are not bounded and their lines do not count.
inline constexpr long long debug_log_file_limit = 64ll << 20;

// A log found with less room than this left below its bound when it is
// opened (one that a run filled ends a line short of it) is renamed to
// <name>.old (one kept, replacing an older one) and a new one begun; when it
// cannot be renamed it is emptied. So the log and its .old stay within twice
// the bound across any number of runs.
inline constexpr long long debug_log_set_aside_room = 1ll << 20;

void vask_client_set_debug_logfile_name(const char* path);
void vask_client_set_autoopen_debug_logfile_name(const char* name);
void vask_client_debug_logfile_close();
// The log's last words at the end of the program: closes it as
// vask_client_debug_logfile_close does (counts of lines left out said), and
// no later line opens a log again, so that what threads still running log in
// the last moments is dropped rather than sent to standard output.
void vask_client_debug_logfile_end();
int vask_client_is_debug_logfile_open();
const char* vask_client_get_debug_logfile_name();
const char* vask_client_get_debug_logfile_autoopen_name();
int vask_client_get_debug_logfile_open_failed();
int vask_client_try_debug_logfile_open();

// Append-only log file whose write path uses nothing but write(2), so that it
// may be used from a signal handler or any thread.
//
// The descriptor number it first obtains stays reserved for the object's
// lifetime: reopening installs the new file over it with dup3, and closing
// installs /dev/null, so a writer that raced with open or close never writes
// into a descriptor number that something else has meanwhile reused.
class vask_signal_safe_logfile {
public:
    std::atomic<int> fd{-1};
    std::atomic<int> depth{0};
    std::atomic<int> failure_reported{0};

    vask_signal_safe_logfile() = default;
    vask_signal_safe_logfile(const vask_signal_safe_logfile&) = delete;
    vask_signal_safe_logfile& operator=(const vask_signal_safe_logfile&) = delete;
    ~vask_signal_safe_logfile();

    // Opens path for appending (created with mode 0600). Refuses a symbolic
    // link and anything that is not a regular file owned by this user, by
    // the rule and words of own_files.h. A file at or near
    // debug_log_file_limit is in use at once, and full() says so:
    // set_aside_full then sets it aside (see there).
    int open(const char* path);
    // Whether the file the last open took is at or near its bound.
    bool full() const { return full_; }
    // Sets the full log at path aside, waiting a bounded while for another
    // client doing the same; holds no lock of the caller's meanwhile, so
    // that lines logged by other threads go on into the full log. The
    // descriptor of the new log at the name, for install(), or -1 when the
    // one in use stays; set_aside() says what was done.
    int set_aside_full(const char* path);
    int install(int newfd);
    // Why the last open failed, in words; null after one that succeeded.
    const char* open_failure() const { return open_failure_; }
    // What the last open did with a log over its limit, in words ("" when
    // it was not over), for the new log's first line.
    const std::string& set_aside() const { return set_aside_; }
    int use_stdout_fd();
    void close();
    int write(const char* text);
    int write_integer(int n);

private:
    int open_own(const char* path);
    int slot_ = -1;
    bool full_ = false;
    const char* open_failure_ = nullptr;
    std::string set_aside_;
};

vask_signal_safe_logfile* vask_client_get_debug_logfile_pointer();

// Decimal formatting without stdio; out needs room for 12 bytes.
void signal_safe_print_decimal_integer(char* out, int n);
int recursive_print_decimal_integer(char* out, int position, int n);

// Notification kinds (bit masks) and source numbers used by the library code.
enum {
    notify_resource = 1,
    notify_failed = 2,
    notify_misuse = 4,
    notify_crowded = 8,
    notify_data_file = 16,
    notify_suspicious = 32,
    notify_malformed = 64,
    notify_questionable = 128,
    notify_verbose = 256,
};

// The single notification sink of the library code.
void library_code_notify(const char* text, int kind, int source);
void enable_library_code_notify();
void disable_library_code_notify();
void set_library_code_notify_exclude_mask(int mask);

// Layout tracer on standard output; the window forms live with the panels.
void resize_debug_function(const char* name, int end, int width, int height);
