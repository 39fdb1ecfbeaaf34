#include "foundation/debug_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/buffer.h"
#include "foundation/file_utils.h"
#include "foundation/log_rate_limiter.h"
#include "foundation/own_files.h"
#include "foundation/said_once.h"

std::atomic<int> vask_client_debug_log_level{1};

namespace {

// The log object is never destroyed: detached threads may still log while
// the process exits.
vask_signal_safe_logfile& vask_client_debug_logfile() {
    static vask_signal_safe_logfile* lf = new vask_signal_safe_logfile;
    return *lf;
}

// Guards the names and the open attempt; never held while reporting, since a
// report comes back through the log.
std::mutex state_mutex;
char* vask_client_debug_logfile_name = nullptr;
char* vask_client_debug_logfile_autoopen_name = nullptr;
std::atomic<bool> vask_client_debug_logfile_open_failed{false};

std::atomic<bool> library_notify_enabled{false};
std::atomic<int> notify_warning_exclude_mask{0};

int resize_depth = 0;

// What lines at debug level 1 or 0 may still add to the log open now: its
// room below the bound when it was opened, the bytes written at those levels
// since, and whether the line that says the bound was reached is written.
// Counted for each log opened, so that a log ends within its bound whatever
// the process wrote before.
std::atomic<long long> default_level_room{debug_log_file_limit};
std::atomic<long long> default_level_bytes{0};
// Never destroyed, like the log.
said_once& bound_said() {
    static said_once* said = new said_once;
    return *said;
}
const char bound_line[] =
    "The debug log has reached 64 MiB, its bound at debug level 1; later lines of this run are left out.\n";

// Whether a log of this size is set aside when opened.
bool at_or_near_bound(off_t size) { return size >= debug_log_file_limit - debug_log_set_aside_room; }

// Starts the count for a log just opened on fd; what is not a regular file
// (standard output on a terminal or a pipe) has the whole bound. A full log
// that another client was still setting aside, past the wait for it, takes
// this run's lines up to the room a set-aside leaves, and goes at the next
// open.
void count_from_open(int fd) {
    struct stat st;
    long long room = debug_log_file_limit;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        room = std::max<long long>(debug_log_set_aside_room, debug_log_file_limit - st.st_size);
    default_level_room = room;
    default_level_bytes = 0;
    bound_said().reset();
}

// Set at the end of the program: no line opens a log again.
std::atomic<bool> log_ended{false};

int64_t steady_milliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Lines of outside kinds; never destroyed, like the log.
std::mutex outside_mutex;
log_rate_limiter& outside_limiter() {
    static log_rate_limiter* limiter =
        new log_rate_limiter(debug_log_outside_per_minute, 60 * 1000, steady_milliseconds);
    return *limiter;
}
// Set while some kind has lines left out that are not yet said; lets every
// line test it without the lock.
std::atomic<bool> outside_left_out{false};

const char* const outside_kind_names[] = {"HTTP headers",     "sound tags",   "character names",
                                          "sound-pack files", "channel tags", "id tags"};
static_assert(sizeof outside_kind_names / sizeof outside_kind_names[0] == outside_kind_count);

void forget_names() {
    sfree(&vask_client_debug_logfile_name);
    sfree(&vask_client_debug_logfile_autoopen_name);
}

// The default log is one name for every user of the machine; where another
// user's file stands, this user's log goes beside it under a name with the
// user id: /tmp/quellmoor_brindle-1000.txt.
std::string name_of_this_user(const char* path) {
    const std::string p(path);
    const size_t slash = p.rfind('/');
    size_t dot = p.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = p.size();
    std::string own = p.substr(0, dot);
    own += '-';
    own += std::to_string(geteuid());
    own.append(p, dot);
    return own;
}

bool held_by_another_user(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && st.st_uid != geteuid();
}

void vask_client_try_open_debug_logfile() {
    Buffer msg;
    // A log refused at its first use is said once: the run goes on without
    // one, and its notices would otherwise vanish unseen.
    Buffer refused;
    std::string set_aside;
    std::string full_path;
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        vask_signal_safe_logfile& lf = vask_client_debug_logfile();
        if (lf.fd >= 0 || vask_client_debug_logfile_open_failed || log_ended) return;
        if (vask_client_debug_logfile_name || vask_client_debug_logfile_autoopen_name) {
            const bool by_default = !vask_client_debug_logfile_name;
            if (by_default) {
                Buffer path("/tmp/");
                path.append(vask_client_debug_logfile_autoopen_name);
                vask_client_debug_logfile_name = vask_string_dup(path.text());
            }
            bool opened = lf.open(vask_client_debug_logfile_name);
            if (!opened && by_default && held_by_another_user(vask_client_debug_logfile_name)) {
                const std::string own = name_of_this_user(vask_client_debug_logfile_name);
                refused.append("brindle: the debug log ");
                refused.append(vask_client_debug_logfile_name);
                refused.append(" belongs to another user; this run logs to ");
                refused.append(own.c_str());
                refused.append(" instead\n");
                sfree(&vask_client_debug_logfile_name);
                vask_client_debug_logfile_name = vask_string_dup(own.c_str());
                opened = lf.open(vask_client_debug_logfile_name);
            }
            if (opened) {
                count_from_open(lf.fd);
                if (lf.full()) full_path = vask_client_debug_logfile_name;
                vask_client_debug_logfile_open_failed = false;
                msg.append("vask_client_try_open_debug_logfile() opened logfile '");
            } else {
                vask_client_debug_logfile_open_failed = true;
                msg.append("vask_client_try_open_debug_logfile() failed to open logfile '");
                refused.append("brindle: the debug log ");
                refused.append(vask_client_debug_logfile_name);
                refused.append(" cannot be used (");
                refused.append(lf.open_failure());
                refused.append("); this run keeps no log\n");
            }
            msg.append(vask_client_debug_logfile_name);
            msg.append("'");
        } else if (lf.use_stdout_fd()) {
            count_from_open(lf.fd);
            vask_client_debug_logfile_open_failed = false;
            msg.append("vask_client_try_open_debug_logfile() - using STDOUT.");
        } else {
            vask_client_debug_logfile_open_failed = true;
            msg.append("vask_client_try_open_debug_logfile() - unable to use STDOUT for log data.");
        }
    }
    if (!full_path.empty()) {
        // The wait for another client's set-aside holds no thread that logs.
        const int newfd = vask_client_debug_logfile().set_aside_full(full_path.c_str());
        std::lock_guard<std::mutex> lock(state_mutex);
        vask_signal_safe_logfile& lf = vask_client_debug_logfile();
        const bool same_log = lf.fd >= 0 && vask_client_debug_logfile_name && full_path == vask_client_debug_logfile_name;
        if (newfd >= 0 && (!same_log || !lf.install(newfd))) ::close(newfd);
        // The room of the log now in use: a new one, an emptied one, or the
        // full one still (another client's set-aside outlasted the wait).
        if (same_log) count_from_open(lf.fd);
        if (same_log) set_aside = lf.set_aside();
    }
    if (refused.length() > 0) fputs(refused.text(), stderr);
    if (!set_aside.empty() && vask_client_debug_log_level >= 1)
        vask_client_debug_log_function("%s\n", set_aside.c_str());
    library_code_notify(msg.text(), 256, 70);
}

}  // namespace

namespace {

bool needs_escape(unsigned char c) { return c < 32 || c >= 127; }

// The one form of a byte that the log escapes: \xNN, written with a NUL
// into hex.
void escaped_form(unsigned char c, char (&hex)[5]) {
    static const char digits[] = "0123456789abcdef";
    hex[0] = '\\';
    hex[1] = 'x';
    hex[2] = digits[c >> 4];
    hex[3] = digits[c & 15];
    hex[4] = 0;
}

// Appends c as itself, or escaped when escape is set.
void append_log_byte(Buffer& out, unsigned char c, bool escape) {
    if (!escape) {
        out.append_char(static_cast<char>(c));
        return;
    }
    char hex[5];
    escaped_form(c, hex);
    out.append(hex);
}

// The one way to the file for text lines: opens the log on first use and
// keeps the log within its bound at the default level.
void write_log_line(const char* text) {
    vask_signal_safe_logfile& lf = vask_client_debug_logfile();
    if (lf.fd < 0) {
        vask_client_try_open_debug_logfile();
        if (lf.fd < 0) return;
    }
    if (vask_client_debug_log_level <= 1) {
        const long long n = static_cast<long long>(strlen(text));
        const long long before = default_level_bytes.fetch_add(n);
        if (before + n > default_level_room - static_cast<long long>(sizeof bound_line)) {
            if (bound_said().say()) lf.write(bound_line);
            return;
        }
    }
    lf.write(text);
}

void say_left_out(int kind, int64_t count) {
    char line[200];
    snprintf(line, sizeof line, "(%lld more lines like these about %s from outside were left out of the log.)\n",
             static_cast<long long>(count), outside_kind_names[kind < outside_kind_count ? kind : 0]);
    write_log_line(line);
}

// Says the counts of the windows that are over (all: of every window) and,
// for a line of an outside kind (admit_kind), asks the limiter about that
// line under the same lock; the counts are written after the lock is let go,
// since writing may log again. Whether the line may be written.
bool say_ended_left_out(std::optional<int> admit_kind = std::nullopt, bool all = false) {
    int kinds[log_rate_limiter::max_kinds + 1];
    int64_t counts[log_rate_limiter::max_kinds + 1];
    int n = 0;
    bool admitted = true;
    {
        std::lock_guard<std::mutex> lock(outside_mutex);
        outside_limiter().take_left_out([&](int kind, int64_t count) {
            kinds[n] = kind;
            counts[n] = count;
            n++;
        }, all);
        if (admit_kind) {
            int64_t ended = 0;
            admitted = outside_limiter().admit(*admit_kind, &ended);
            if (ended > 0) {
                kinds[n] = *admit_kind;
                counts[n] = ended;
                n++;
            }
        }
        outside_left_out = outside_limiter().any_left_out();
    }
    for (int i = 0; i < n; i++) say_left_out(kinds[i], counts[i]);
    return admitted;
}

// Writes a line formatted from format (cut at 10 KiB). A line of an outside
// kind is let through by the limiter first, so that one left out costs no
// formatting, and has its control bytes escaped but for a last newline.
void log_formatted(std::optional<int> outside_kind, const char* format, va_list ap) {
    if (outside_kind) {
        if (!say_ended_left_out(outside_kind)) return;
    } else if (outside_left_out.load(std::memory_order_relaxed)) {
        say_ended_left_out();
    }
    char text[10240];
    vsnprintf(text, sizeof text, format, ap);
    if (!outside_kind) {
        write_log_line(text);
        return;
    }
    // Escaped in place of the formatted text; what does not fit is cut.
    char shown[sizeof text];
    size_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        const bool last_newline = *p == '\n' && p[1] == 0;
        if (needs_escape(*p) && !last_newline) {
            if (n + 4 >= sizeof shown) break;
            char hex[5];
            escaped_form(*p, hex);
            memcpy(shown + n, hex, 4);
            n += 4;
        } else {
            if (n + 1 >= sizeof shown) break;
            shown[n++] = static_cast<char>(*p);
        }
    }
    shown[n] = 0;
    write_log_line(shown);
}

}  // namespace

void debug_log_visible(Buffer& out, const char* text, int max) {
    if (!text) {
        out.append("(null)");
        return;
    }
    int shown = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (; *p && shown < max; p++, shown++) append_log_byte(out, *p, needs_escape(*p) || *p == '\\');
    if (*p) {
        char note[48];
        snprintf(note, sizeof note, "... (%zu characters)", strlen(text));
        out.append(note);
    }
}

void debug_log_excerpt(Buffer& out, const char* data, int n) {
    if (!data) return;
    size_t length = n < 0 ? strlen(data) : static_cast<size_t>(n);
    size_t shown = 0;
    while (shown < length && shown < static_cast<size_t>(debug_log_excerpt_size) && data[shown]) {
        const unsigned char c = static_cast<unsigned char>(data[shown]);
        append_log_byte(out, c, needs_escape(c));
        shown++;
    }
    if (shown < length) {
        out.append("... (");
        out.append_int(static_cast<int>(length > 2147483647u ? 2147483647u : length));
        out.append(" bytes)");
    }
}

vask_signal_safe_logfile::~vask_signal_safe_logfile() {
    close();
    if (slot_ >= 0) ::close(slot_);
}

int vask_signal_safe_logfile::install(int newfd) {
    if (slot_ < 0) {
        slot_ = newfd;
    } else if (newfd != slot_) {
        if (dup3(newfd, slot_, O_CLOEXEC) < 0) {
            ::close(newfd);
            return 0;
        }
        ::close(newfd);
    }
    fd = slot_;
    return 1;
}

int vask_signal_safe_logfile::open_own(const char* path) {
    // Only the player's own regular file, never through a link; a fifo
    // planted at the path does not hang the open.
    own_check check;
    const int newfd =
        open_own_item(AT_FDCWD, path, O_WRONLY | O_APPEND | O_CREAT, 0600, own_kind::file, &check);
    if (newfd < 0) open_failure_ = check.error ? strerror(check.error) : check.why;
    return newfd;
}

// Two clients may open one full log at once: the lock on the file lets one
// set it aside, and the other then finds a new file at the name and opens
// that. The wait for the lock is bounded; a log still locked is appended to
// and set aside at a later open.
int vask_signal_safe_logfile::set_aside_full(const char* path) {
    set_aside_.clear();
    const int lockfd = open_own(path);
    if (lockfd < 0) return -1;
    struct stat st;
    if (fstat(lockfd, &st) != 0 || !at_or_near_bound(st.st_size) || vask_flock_within(lockfd, 1000) != 0) {
        ::close(lockfd);
        return -1;
    }
    struct stat at_name;
    if (lstat(path, &at_name) != 0 || at_name.st_dev != st.st_dev || at_name.st_ino != st.st_ino) {
        ::close(lockfd);
        return open_own(path);
    }
    if (fstat(lockfd, &st) != 0 || !at_or_near_bound(st.st_size)) {
        ::close(lockfd);
        return -1;
    }
    const std::string old = std::string(path) + ".old";
    // Only an older log of the player's own is replaced: a link or another
    // user's file at <name>.old (which root, or anyone in a folder without
    // the sticky bit, could rename over) stays as it is.
    struct stat at_old;
    const char* refused = lstat(old.c_str(), &at_old) == 0 ? own_item_refusal(at_old, own_kind::file) : nullptr;
    if (!refused && rename(path, old.c_str()) == 0) {
        set_aside_ = "The debug log had grown to its bound of 64 MiB: it was renamed to " + old + " and this one begun.";
        ::close(lockfd);
        return open_own(path);
    }
    const std::string why = refused ? refused : strerror(errno);
    // The log in use appends, so it goes on at the emptied file's start.
    if (ftruncate(lockfd, 0) == 0)
        set_aside_ = "The debug log had grown to its bound of 64 MiB and could not be renamed to " + old + " (" + why +
                     "): it was emptied.";
    // Closing the descriptor drops its lock.
    ::close(lockfd);
    return -1;
}

int vask_signal_safe_logfile::open(const char* path) {
    close();
    open_failure_ = nullptr;
    set_aside_.clear();
    full_ = false;
    if (!path) return 0;
    const int newfd = open_own(path);
    if (newfd < 0) return 0;
    struct stat st;
    full_ = fstat(newfd, &st) == 0 && at_or_near_bound(st.st_size);
    return install(newfd);
}

int vask_signal_safe_logfile::use_stdout_fd() {
    close();
    int newfd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (newfd < 0) return 0;
    return install(newfd);
}

void vask_signal_safe_logfile::close() {
    if (fd.exchange(-1) < 0) return;
    // Keep the number reserved: park /dev/null on it instead of freeing it.
    int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd >= 0) {
        if (dup3(null_fd, slot_, O_CLOEXEC) < 0) {
            ::close(null_fd);
            return;
        }
        ::close(null_fd);
    }
}

int vask_signal_safe_logfile::write(const char* text) {
    if (!text) text = "(null)";
    int d = depth.fetch_add(1);
    if (d > 25) {
        depth.fetch_sub(1);
        return 0;
    }
    if (d == 25) {
        // The depth stays above 25 while this runs, so a write it causes returns at once.
        library_code_notify("Error in vask_signal_safe_logfile::write(), recursion limiter triggered.", 2, 10);
        depth.fetch_sub(1);
        return 0;
    }
    int result = 1;
    if (::write(fd.load(), text, strlen(text)) < 0) {
        result = 0;
        // Flag first: the report goes through this log and may fail too.
        if (!failure_reported.exchange(1))
            library_code_notify("Error in vask_signal_safe_logfile::write(), write failed.", 2, 10);
    } else {
        failure_reported = 0;
    }
    depth.fetch_sub(1);
    return result;
}

int vask_signal_safe_logfile::write_integer(int n) {
    char text[16];
    signal_safe_print_decimal_integer(text, n);
    return write(text);
}

int recursive_print_decimal_integer(char* out, int position, int n) {
    int digit = n % 10;
    if (digit < 0) digit = -digit;
    if (n / 10 != 0) position = recursive_print_decimal_integer(out, position, n / 10);
    out[position++] = static_cast<char>('0' + digit);
    out[position] = 0;
    return position;
}

void signal_safe_print_decimal_integer(char* out, int n) {
    int position = 0;
    if (n < 0) out[position++] = '-';
    recursive_print_decimal_integer(out, position, n);
}

vask_signal_safe_logfile* vask_client_get_debug_logfile_pointer() {
    vask_client_try_open_debug_logfile();
    return &vask_client_debug_logfile();
}

void vask_client_debug_log_function(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    log_formatted(std::nullopt, format, ap);
    va_end(ap);
}

void debug_log_outside(int kind, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    log_formatted(kind, format, ap);
    va_end(ap);
}

void vask_client_set_debug_logfile_name(const char* path) {
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        if (vask_client_debug_logfile().fd < 0) {
            forget_names();
            vask_client_debug_logfile_open_failed = false;
            vask_client_debug_logfile_name = vask_string_dup(path);
            return;
        }
    }
    library_code_notify("Error in vask_client_set_debug_logfile_name(), logfile already open.", 4, 70);
}

void vask_client_set_autoopen_debug_logfile_name(const char* name) {
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        if (vask_client_debug_logfile().fd < 0) {
            forget_names();
            vask_client_debug_logfile_open_failed = false;
            vask_client_debug_logfile_autoopen_name = vask_string_dup(name);
            return;
        }
    }
    library_code_notify("Error in vask_client_set_autoopen_debug_logfile_name(), logfile already open.", 4, 70);
}

void vask_client_debug_logfile_close() {
    // Lines left out in windows still running are counted in the file they
    // were meant for.
    if (vask_client_is_debug_logfile_open() && outside_left_out) say_ended_left_out(std::nullopt, true);
    // A new log counts afresh.
    {
        std::lock_guard<std::mutex> lock(outside_mutex);
        outside_limiter().restart();
        outside_left_out = false;
    }
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        vask_signal_safe_logfile& lf = vask_client_debug_logfile();
        if (lf.fd >= 0) {
            lf.close();
            forget_names();
            vask_client_debug_logfile_open_failed = false;
            return;
        }
    }
    library_code_notify("Error in vask_client_debug_logfile_close(), no logfile open.", 4, 70);
}

void vask_client_debug_logfile_end() {
    log_ended = true;
    if (vask_client_is_debug_logfile_open()) vask_client_debug_logfile_close();
}

int vask_client_is_debug_logfile_open() { return vask_client_debug_logfile().fd >= 0 ? 1 : 0; }

const char* vask_client_get_debug_logfile_name() {
    vask_client_try_open_debug_logfile();
    return vask_client_debug_logfile_name;
}

const char* vask_client_get_debug_logfile_autoopen_name() { return vask_client_debug_logfile_autoopen_name; }

int vask_client_get_debug_logfile_open_failed() {
    vask_client_try_open_debug_logfile();
    return vask_client_debug_logfile_open_failed ? 1 : 0;
}

int vask_client_try_debug_logfile_open() { return vask_client_get_debug_logfile_open_failed(); }

namespace {

bool notify_passes(int kind) {
    if (library_notify_enabled) return false;
    int k = kind & ~notify_warning_exclude_mask;
    if (k == 0) return false;
    int needed = (k & 256) ? 3 : 1;
    return vask_client_debug_log_level >= needed;
}

}  // namespace

void library_code_notify(const char* text, int kind, int /*source*/) {
    if (notify_passes(kind)) vask_client_debug_log_function("%s\n", text);
}

void library_code_notify_outside(const char* text, int notify_kind, int /*source*/, int outside_kind) {
    if (notify_passes(notify_kind)) debug_log_outside(outside_kind, "%s\n", text ? text : "(null)");
}

void enable_library_code_notify() { library_notify_enabled = false; }
void disable_library_code_notify() { library_notify_enabled = true; }
void set_library_code_notify_exclude_mask(int mask) { notify_warning_exclude_mask = mask; }

void resize_debug_function(const char* name, int end, int width, int height) {
    fflush(nullptr);
    if (!end) {
        printf("%*s%s - start %4d, %4d\n", resize_depth < 0 ? 0 : resize_depth, "", name, width, height);
        resize_depth += 3;
    } else {
        resize_depth -= 3;
        printf("%*s%s - end   %4d, %4d\n", resize_depth < 0 ? 0 : resize_depth, "", name, width, height);
    }
    if (resize_depth < 0) printf("Error in resize_debug_function(), negative depth %d?\n", resize_depth);
    fflush(nullptr);
}
