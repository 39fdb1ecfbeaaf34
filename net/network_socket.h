#pragma once

#include <atomic>
#include <cstddef>

#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>

// Socket error codes: every failing call below returns one of these negative
// numbers instead of leaving the reason in errno.
enum {
    vask_socket_error_unknown = -1,
    vask_socket_error_none = -2,
    vask_socket_error_uninitialized = -10,
    vask_socket_error_bad_argument = -11,
    vask_socket_error_fault = -12,
    vask_socket_error_no_descriptors = -13,
    vask_socket_error_no_memory = -14,
    vask_socket_error_too_big = -15,
    vask_socket_error_address_in_use = -16,
    vask_socket_error_broken_pipe = -20,
    vask_socket_error_reset = -21,
    vask_socket_error_host_down = -22,
    vask_socket_error_host_unreachable = -23,
    vask_socket_error_network_down = -24,
    vask_socket_error_network_unreachable = -25,
    vask_socket_error_network_reset = -26,
    vask_socket_error_would_block = -30,
    vask_socket_error_in_progress = -31,
    vask_socket_error_interrupted = -32,
    vask_socket_error_refused = -40,
    vask_socket_error_timeout = -41,
    vask_socket_error_already = -42,
    vask_socket_error_is_connected = -43,
    vask_socket_error_not_connected = -44,
};

// A thin wrapper around one socket descriptor (-1 while none is open).
class vask_network_socket {
public:
    int descriptor = -1;

    // Sockets opened or accepted here and not yet closed, over all threads.
    static std::atomic<int> total_open_socket_count;

    static void check_socket_stack_startup();
    static int get_error_value();
    static const char* get_error_code_string(int code);
    static int is_generic_retry_error_code(int code);

    int open(int domain, int type, int protocol);
    void close();
    int connect(const sockaddr* address, socklen_t length);
    // Callers must keep nfds and every descriptor in the sets below FD_SETSIZE;
    // poll() has no such limit and is what the connection code waits with.
    int select(int nfds, fd_set* read_set, fd_set* write_set, fd_set* except_set, timeval* timeout);
    // Waits up to timeout_ms (negative: without limit) for events on the
    // descriptor; the number of ready descriptors (0 on time-out, with
    // *revents 0) or the mapped code.
    int poll(short events, int timeout_ms, short* revents);
    int read(char* buf, int n);
    int write(const char* buf, int n);
    // The socket's pending error (SO_ERROR) as a socket error code, 0 when
    // there is none; the system's own number goes to system_error when given.
    int get_pending_error(int* system_error = nullptr);
    int set_blocking();
    int set_nonblocking();

    // For server programs.
    void shutdown();
    int set_reuse_port_mode();
    int bind_port(const sockaddr* address, socklen_t length);
    int listen(int);
    int accept(vask_network_socket* into, sockaddr* address, socklen_t* length);
};

int vask_dns_is_string_an_ip_address(const char* text);
// On failure, why the name was not found, in the resolver's words, goes to
// why (why_size bytes with the NUL) when given.
int vask_dns_blocking_lookup(const char* host, sockaddr_in* out, char* why = nullptr, size_t why_size = 0);
