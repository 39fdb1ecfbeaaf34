/*
 * Wraps the POSIX socket calls for one descriptor and turns each failure's errno into the header's
 * negative codes through map_errno. It keeps a process-wide count of the descriptors opened or
 * accepted here. open or accept sets descriptor, the other methods act on it, and close lowers the
 * count and sets descriptor back to -1. Alongside the class sit a strict dotted-quad check and a
 * blocking IPv4 name lookup, which takes the literal-address path before it asks the resolver.
 */
#include "net/network_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include "foundation/debug_log.h"
#include "foundation/words.h"
#include "net/printable_text.h"

// Raised by open and accept and lowered only by close when a descriptor is held, so it tracks live
// descriptors as long as each one is closed through close.
std::atomic<int> vask_network_socket::total_open_socket_count{0};

namespace {

// Several errno values share one code, e.g. ECONNABORTED and ECONNRESET both give
// vask_socket_error_reset (-21). An errno of 0 gives vask_socket_error_none (-2), not 0.
int map_errno(int error_number) {
    switch (error_number) {
    case 0: return vask_socket_error_none;
    case ENOTCONN: return vask_socket_error_not_connected;
    case EISCONN: return vask_socket_error_is_connected;
    case EALREADY: return vask_socket_error_already;
    case ETIMEDOUT: return vask_socket_error_timeout;
    case ECONNREFUSED: return vask_socket_error_refused;
    case EINTR: return vask_socket_error_interrupted;
    case EINPROGRESS: return vask_socket_error_in_progress;
    case EAGAIN: return vask_socket_error_would_block;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK: return vask_socket_error_would_block;
#endif
    case ENETRESET: return vask_socket_error_network_reset;
    case ENETUNREACH: return vask_socket_error_network_unreachable;
    case ENETDOWN: return vask_socket_error_network_down;
    case EHOSTUNREACH: return vask_socket_error_host_unreachable;
    case EHOSTDOWN: return vask_socket_error_host_down;
    case ECONNABORTED:
    case ECONNRESET: return vask_socket_error_reset;
    case EPIPE:
    case ESHUTDOWN: return vask_socket_error_broken_pipe;
    case EADDRINUSE: return vask_socket_error_address_in_use;
    case EMSGSIZE: return vask_socket_error_too_big;
    case ENOMEM:
    case ENOBUFS: return vask_socket_error_no_memory;
    case ENFILE:
    case EMFILE: return vask_socket_error_no_descriptors;
    case EFAULT: return vask_socket_error_fault;
    case EBADF:
    case EINVAL:
    case ENOTSOCK: return vask_socket_error_bad_argument;
    default: return vask_socket_error_unknown;
    }
}

// The text after a dot (or at the start) must begin like an integer of 0..255.
bool starts_with_octet(const char* text) {
    // is_int decides what text counts as an integer, and the range check then refuses values such
    // as 256 or -1.
    int value = 0;
    if (!is_int(text, &value)) return false;
    return value >= 0 && value <= 255;
}

// Returns 1 on success and 0 if either fcntl fails. The other flags are read first and kept, so
// only O_NONBLOCK changes.
int set_nonblocking_flag(int descriptor, bool on) {
    int flags = fcntl(descriptor, F_GETFL, 0);
    if (flags < 0) return 0;
    int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (fcntl(descriptor, F_SETFL, wanted) < 0) return 0;
    return 1;
}

}  // namespace

// Empty here because POSIX sockets need no start-up, yet callers such as the DNS lookup still call
// it.
void vask_network_socket::check_socket_stack_startup() {}

// Reads errno, so it must run straight after the failing call, before anything else can overwrite
// errno.
int vask_network_socket::get_error_value() { return map_errno(errno); }

// The cases are the raw values of the header's enum, e.g. -30 is vask_socket_error_would_block. -1
// (unknown) falls through to the default, which gives the same text.
const char* vask_network_socket::get_error_code_string(int code) {
    switch (code) {
    case -44: return "is not connected";
    case -43: return "already is connected";
    case -42: return "already done";
    case -41: return "timeout";
    case -40: return "connection refused";
    case -32: return "interrupted";
    case -31: return "in progress";
    case -30: return "would block";
    case -26: return "network was reset";
    case -25: return "network unreachable";
    case -24: return "network down";
    case -23: return "remote host unreachable";
    case -22: return "remote host down";
    case -21: return "connection aborted/reset";
    case -20: return "broken network pipe";
    case -16: return "address in use";
    case -15: return "data too big for operation";
    case -14: return "oom or buffer space";
    case -13: return "out of file descriptors";
    case -12: return "address/segmentation fault";
    case -11: return "bad function argument";
    case -10: return "network socket subsystem uninitialized";
    case -2: return "no error";
    default: return "unknown error";
    }
}

// Nonzero for codes that mean "try again later". This includes vask_socket_error_none (-2), which
// map_errno returns when errno was 0.
int vask_network_socket::is_generic_retry_error_code(int code) {
    return code == vask_socket_error_interrupted || code == vask_socket_error_in_progress ||
           code == vask_socket_error_would_block || code == vask_socket_error_none;
}

int vask_network_socket::open(int domain, int type, int protocol) {
    // SOCK_CLOEXEC keeps the descriptor from being inherited by programs started through exec.
    descriptor = ::socket(domain, type | SOCK_CLOEXEC, protocol);
    if (descriptor < 0) {
        descriptor = -1;
        return 0;
    }
    // Only successful opens are counted, so close's decrement balances each one.
    total_open_socket_count.fetch_add(1);
    return 1;
}

void vask_network_socket::close() {
    // Returning early on -1 makes a second close do nothing and keeps the count from dropping
    // twice.
    if (descriptor == -1) return;
    ::close(descriptor);
    descriptor = -1;
    total_open_socket_count.fetch_sub(1);
}

int vask_network_socket::connect(const sockaddr* address, socklen_t length) {
    // Returns 0 on success and otherwise the mapped code. A nonblocking socket usually yields
    // vask_socket_error_in_progress (-31), after which polling for writability and then
    // get_pending_error give the outcome.
    if (::connect(descriptor, address, length) == 0) return 0;
    return get_error_value();
}

int vask_network_socket::select(int nfds, fd_set* read_set, fd_set* write_set, fd_set* except_set,
                                timeval* timeout) {
    // Returns the number of ready descriptors, 0 on time-out, or a negative mapped code.
    int result = ::select(nfds, read_set, write_set, except_set, timeout);
    if (result < 0) return get_error_value();
    return result;
}

int vask_network_socket::poll(short events, int timeout_ms, short* revents) {
    pollfd entry{};
    entry.fd = descriptor;
    entry.events = events;
    // Every negative time-out is passed as -1, which poll takes as waiting without limit.
    int result = ::poll(&entry, 1, timeout_ms < 0 ? -1 : timeout_ms);
    // revents is filled before the error check so callers always get a defined value: zero on
    // time-out and on failure.
    if (revents) *revents = result > 0 ? entry.revents : 0;
    if (result < 0) return get_error_value();
    return result;
}

// A negative count would become a huge size_t and let the kernel write past
// the caller's buffer.
int vask_network_socket::read(char* buf, int n) {
    if (n < 0) return vask_socket_error_bad_argument;
    // A result of 0 means the peer has closed its side. The int cast cannot overflow, because the
    // count is at most n.
    ssize_t result = ::read(descriptor, buf, static_cast<size_t>(n));
    if (result < 0) return get_error_value();
    return static_cast<int>(result);
}

int vask_network_socket::write(const char* buf, int n) {
    if (n < 0) return vask_socket_error_bad_argument;
    // The kernel may take fewer than n bytes. The return is how many were written, and the caller
    // must send the rest.
    ssize_t result = ::write(descriptor, buf, static_cast<size_t>(n));
    if (result < 0) return get_error_value();
    return static_cast<int>(result);
}

int vask_network_socket::get_pending_error(int* system_error) {
    int error_number = 0;
    socklen_t length = sizeof error_number;
    // If getsockopt itself fails, its own errno is reported as the pending error.
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error_number, &length) < 0) error_number = errno;
    if (system_error) *system_error = error_number;
    // Zero is returned as 0 rather than mapped to vask_socket_error_none, so 0 here means no
    // pending error.
    return error_number == 0 ? 0 : map_errno(error_number);
}

int vask_network_socket::set_blocking() {
    if (set_nonblocking_flag(descriptor, false)) return 1;
    library_code_notify("Error in vask_network_socket::set_blocking(), setting blocking mode failed.", 2, 2);
    return 0;
}

int vask_network_socket::set_nonblocking() {
    if (set_nonblocking_flag(descriptor, true)) return 1;
    library_code_notify("Error in vask_network_socket::set_nonblocking(), setting nonblocking mode failed.", 2, 2);
    return 0;
}

void vask_network_socket::shutdown() {
    if (descriptor != -1) ::shutdown(descriptor, SHUT_RDWR);
}

// Sets SO_REUSEADDR, not SO_REUSEPORT. This lets a server bind its port again while old
// connections on it are still in TIME_WAIT.
int vask_network_socket::set_reuse_port_mode() {
    int on = 1;
    return setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 ? 1 : 0;
}

int vask_network_socket::bind_port(const sockaddr* address, socklen_t length) {
    return ::bind(descriptor, address, length) == 0 ? 1 : 0;
}

// The argument is ignored, and the backlog passed to the kernel is always 3.
int vask_network_socket::listen(int) { return ::listen(descriptor, 3) == 0 ? 1 : 0; }

// On success returns 1, with the new descriptor in into, counted as open counts it. On failure
// returns a negative code and leaves into unchanged.
int vask_network_socket::accept(vask_network_socket* into, sockaddr* address, socklen_t* length) {
    int accepted = ::accept4(descriptor, address, length, SOCK_CLOEXEC);
    if (accepted < 0) return get_error_value();
    into->descriptor = accepted;
    total_open_socket_count.fetch_add(1);
    return 1;
}

int vask_dns_is_string_an_ip_address(const char* text) {
    if (!text || !starts_with_octet(text)) return 0;
    int digits = 0;
    int dots = 0;
    for (const char* p = text; *p; p++) {
        if (*p >= '0' && *p <= '9') {
            digits++;
        } else if (*p == '.') {
            dots++;
            if (!starts_with_octet(p + 1)) return 0;
        } else {
            return 0;
        }
    }
    // Four octets of one to three digits each make 4 to 12 digits in all.
    return dots == 3 && digits >= 4 && digits <= 12 ? 1 : 0;
}

int vask_dns_blocking_lookup(const char* host, sockaddr_in* out, char* why, size_t why_size) {
    // Writes a printable copy of the reason when why is given and always yields 0, so each failure
    // path is a single return.
    auto refused = [&](const char* text) {
        if (why) vask_printable_line(why, why_size, text);
        return 0;
    };
    if (!host || !out) return refused("no name given");
    if (vask_dns_is_string_an_ip_address(host)) {
        // Strict decimal form: a quad with leading zeros, which inet_addr would
        // read as octal, is refused rather than sent somewhere unexpected.
        in_addr address{};
        if (inet_pton(AF_INET, host, &address) != 1) return refused("not an IPv4 address in plain decimal form");
        // Only the family and the address are set. The port and the other fields of *out keep
        // whatever the caller put there.
        out->sin_family = AF_INET;
        out->sin_addr = address;
        return 1;
    }
    vask_network_socket::check_socket_stack_startup();
    addrinfo hints{};
    // Asking only for IPv4 is what lets the first result's ai_addr be read as a sockaddr_in below.
    hints.ai_family = AF_INET;
    addrinfo* results = nullptr;
    int code = getaddrinfo(host, nullptr, &hints, &results);
    // EAI_SYSTEM means the real reason is in errno, so strerror is used. Every other code has its
    // own text from gai_strerror.
    if (code != 0) return refused(code == EAI_SYSTEM ? strerror(errno) : gai_strerror(code));
    if (!results) return refused("no address");
    // Only the first address returned is used.
    const auto* found = reinterpret_cast<const sockaddr_in*>(results->ai_addr);
    out->sin_family = AF_INET;
    out->sin_addr = found->sin_addr;
    // The address is copied out before the list is freed, because found points into that list.
    freeaddrinfo(results);
    return 1;
}
