/*
 * Runs one IPv4 TCP client connection with optional TLS and records why connects fail or live
 * connections end. start_nonblocking_connect opens and starts the TCP connect. Completion comes
 * through retry_nonblocking_connect, get_connection_status or blocking_connect, which all reach
 * connect_woke and then ssl_try_connect. ssl_try_connect either marks a plain socket connected or
 * builds the SSL object, and ssl_retry_connect or finish_handshake then steps the handshake. The
 * state field, connect_deadline_us and the failure and loss records are shared by every path;
 * fail_connect and end_connection are the common exits that close the descriptor and return -1.
 */
#include "net/tcp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "foundation/debug_log.h"
#include "net/printable_text.h"
#include "net/ssl_context.h"

namespace {

// Passed as the source argument of every library_code_notify call: socket_source for this class's
// own messages, tls_source for the TLS library's queued error text in notify_ssl_error.
const int socket_source = 2;
const int tls_source = 5;

// Uses the monotonic clock, so connect deadlines are not moved by changes to the wall clock.
int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// OpenSSL 3 reports a stream that ends without a close notification as this
// error rather than as a system-level one.
bool is_unexpected_eof() {
    // Peeks rather than pops, so the entry stays queued for library_reason and notify_ssl_error to
    // read later.
    unsigned long error = ERR_peek_error();
    return error != 0 && ERR_GET_LIB(error) == ERR_LIB_SSL &&
           ERR_GET_REASON(error) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
}

// Events poll can report without being asked; connect_woke treats any of them as a failed connect.
const short exceptional_events = POLLERR | POLLHUP | POLLNVAL;

// The TLS library's words for its oldest queued error; empty when none is queued.
std::string library_reason() { return vask_ssl_error_reason(ERR_peek_error()); }

}  // namespace

// Logs if the owner never called disconnect_close, then frees the TLS object and closes the
// descriptor anyway.
vask_tcp_socket::~vask_tcp_socket() {
    if (socket.descriptor != -1) library_code_notify("Error in ~vask_tcp_socket(), socket not closed.", 2, socket_source);
    SSL_free(ssl);
    socket.close();
}

// Refused once a connect has begun, because ssl_try_connect reads ssl_enabled when the TCP connect
// completes; returns 1 when set, 0 when refused.
int vask_tcp_socket::enable_ssl() {
    if (state != vask_tcp_unconnected) {
        library_code_notify("Error in vask_tcp_socket::enable_ssl(), socket not in unconnected state.", 2, socket_source);
        return 0;
    }
    ssl_enabled = 1;
    return 1;
}

// Also drops any SSL object left from an earlier TLS connect, so a plain connection keeps none.
int vask_tcp_socket::disable_ssl() {
    if (state != vask_tcp_unconnected) {
        library_code_notify("Error in vask_tcp_socket::disable_ssl(), socket not in unconnected state.", 2,
                            socket_source);
        return 0;
    }
    ssl_enabled = 0;
    SSL_free(ssl);
    ssl = nullptr;
    return 1;
}

// A null host becomes empty, which setup_peer_check refuses for a TLS connect.
void vask_tcp_socket::set_peer_host_name(const char* host) { peer_host_name = host ? host : ""; }

// Clears the loss record along with the connect failure, so every getter describes only the newest
// attempt.
void vask_tcp_socket::forget_connect_failure() {
    verify_failure[0] = '\0';
    verify_result = X509_V_OK;
    connect_failure = vask_connect_failure_none;
    connect_failure_in_handshake = 0;
    connect_failure_text[0] = '\0';
    loss = vask_loss_none;
    loss_system_error = 0;
    loss_text[0] = '\0';
}

// A connect keeps the first reason noted for it: fail_connect's words for
// the bare code only fill in where no step said more.
void vask_tcp_socket::note_failure(int kind, const char* text) {
    // Example: fail_setup notes a local failure, then calls fail_connect(reset), whose own
    // note_failure returns here, so the local reason is the one kept.
    if (connect_failure != vask_connect_failure_none) return;
    connect_failure = kind;
    // Decided from the state at the time of noting: a time-out reached while the state is
    // vask_tcp_handshake counts as a handshake failure.
    connect_failure_in_handshake = state == vask_tcp_handshake;
    vask_printable_line(connect_failure_text, sizeof connect_failure_text, text);
}

void vask_tcp_socket::note_system_failure(int system_error) {
    note_failure(vask_connect_failure_system, strerror(system_error));
}

// A step on this machine failed before a byte of TLS was sent, so that it is
// not told as the network's: what failed, with the library's reason.
int vask_tcp_socket::fail_setup(const char* what) {
    // Builds "what (reason)" when the library has queued a reason, else just what.
    std::string text = what;
    std::string reason = library_reason();
    if (!reason.empty()) text += " (" + reason + ")";
    note_failure(vask_connect_failure_local, text.c_str());
    // send_error shows a reset, while connect_failure keeps the local kind noted just above.
    return fail_connect(vask_socket_error_reset);
}

// The single exit for a failed connect: notes a reason only if none is noted yet, stores the code,
// closes the descriptor and clears the deadline; always returns -1.
int vask_tcp_socket::fail_connect(int code) {
    if (code == vask_socket_error_timeout) {
        char text[64];
        // Example: with a 3000 ms limit this reads "no answer within 3000 ms".
        snprintf(text, sizeof text, "no answer within %d ms", connect_timeout_ms);
        note_failure(vask_connect_failure_timeout, text);
    } else {
        note_failure(vask_connect_failure_system, vask_network_socket::get_error_code_string(code));
    }
    send_error = code;
    state = vask_tcp_unconnected;
    socket.close();
    connect_deadline_us = 0;
    return -1;
}

// A zero deadline means no limit, so it never counts as passed.
int vask_tcp_socket::deadline_passed() const { return connect_deadline_us != 0 && now_us() >= connect_deadline_us; }

// Rounds up, so time still left never becomes a zero wait: 1500 us left gives 2 ms, 1 us gives 1
// ms; -1 when there is no deadline.
int vask_tcp_socket::remaining_ms() const {
    if (connect_deadline_us == 0) return -1;
    int64_t left = connect_deadline_us - now_us();
    if (left <= 0) return 0;
    return static_cast<int>((left + 999) / 1000);
}

// Returns 1 when connected, 0 while the TCP connect or the handshake is still under way, and -1 or
// the socket's error code on failure.
int vask_tcp_socket::start_nonblocking_connect(sockaddr_in* address, int port) {
    // A connect refused before it starts must not show an earlier one's reason.
    forget_connect_failure();
    // State holds one enum value at a time, but it is tested with bit masks.
    if (state & (vask_tcp_connecting | vask_tcp_handshake)) {
        send_error = vask_socket_error_in_progress;
        return -1;
    }
    if (state & vask_tcp_connected) {
        send_error = vask_socket_error_is_connected;
        return -1;
    }
    if (!address) {
        send_error = vask_socket_error_bad_argument;
        return -1;
    }
    // A leftover descriptor is logged and closed, so that open starts on a fresh one.
    if (socket.descriptor != -1) {
        library_code_notify("Error in vask_tcp_socket::start_nonblocking_connect(), socket not closed.", 2,
                            socket_source);
        socket.close();
    }
    // errno is read before the log call, which could change it.
    if (!socket.open(AF_INET, SOCK_STREAM, 0)) {
        note_system_failure(errno);
        library_code_notify("Error in vask_tcp_socket::start_nonblocking_connect(), unable to create new socket?", 1,
                            socket_source);
        send_error = vask_socket_error_no_descriptors;
        return -1;
    }
    state = vask_tcp_connecting;
    // A non-blocking connect has no time limit; blocking_connect sets the deadline only after this
    // returns.
    connect_deadline_us = 0;
    peer_address = *address;
    peer_address.sin_family = AF_INET;
    // Port in network byte order: port 443 is stored as htons(443).
    peer_address.sin_port = htons(static_cast<uint16_t>(port));
    socket.set_nonblocking();
    int code = socket.connect(reinterpret_cast<const sockaddr*>(&peer_address), sizeof peer_address);
    // Captured at once, before any other call can overwrite errno.
    int system_error = errno;
    // An immediate success goes straight to TLS set-up; ssl_try_connect(0) runs only one handshake
    // step, so it can return 0 with the state at handshake.
    if (code == 0 || code == vask_socket_error_is_connected) {
        send_error = 0;
        return ssl_try_connect(0);
    }
    // The connect is under way: the caller finishes it through retry_nonblocking_connect or
    // blocking_connect's wait.
    if (vask_network_socket::is_generic_retry_error_code(code) || code == vask_socket_error_already) {
        send_error = code;
        state = vask_tcp_connecting;
        return 0;
    }
    note_system_failure(system_error);
    send_error = code;
    state = vask_tcp_unconnected;
    socket.close();
    // Returns the socket's code rather than -1; blocking_connect treats any negative result as
    // failure.
    return code;
}

int vask_tcp_socket::blocking_connect(sockaddr_in* address, int port, int timeout_ms) {
    // Taken before the connect starts, so its set-up counts against the limit; a negative timeout
    // gives 0, no limit. Example: 3000 ms gives now plus 3,000,000 us.
    int64_t deadline = timeout_ms >= 0 ? now_us() + int64_t{timeout_ms} * 1000 : 0;
    connect_timeout_ms = timeout_ms;
    int result = start_nonblocking_connect(address, port);
    // Done without waiting, either on a plain socket or with a handshake that finished in one
    // step.
    if (result == 1) return 1;
    if (result < 0) return -1;
    // One limit covers the TCP connect and the handshake together.
    connect_deadline_us = deadline;
    // The TCP connect finished at once but the handshake's first step wanted more.
    if (state == vask_tcp_handshake) return finish_handshake();
    for (;;) {
        short revents = 0;
        int ready = socket.poll(POLLOUT, remaining_ms(), &revents);
        // An interrupted wait is retried while time remains; remaining_ms is worked out again on
        // each pass.
        if (ready == vask_socket_error_interrupted && !deadline_passed()) continue;
        if (ready == 0) return fail_connect(vask_socket_error_timeout);
        if (ready < 0) {
            note_system_failure(errno);
            return fail_connect(vask_socket_error_unknown);
        }
        // The loop only repeats on an interrupt; any other wake goes to connect_woke with blocking
        // set, so the handshake runs on in finish_handshake.
        return connect_woke(revents, 1);
    }
}

// Writability alone does not mean success: a refused or unreachable connect
// also wakes the wait, with the reason left in SO_ERROR.
int vask_tcp_socket::connect_woke(short revents, int blocking) {
    int system_error = 0;
    // Reads SO_ERROR, where the system leaves the reason for a failed connect.
    int pending = socket.get_pending_error(&system_error);
    if (pending != 0) {
        note_system_failure(system_error);
        return fail_connect(pending);
    }
    // No pending error, yet the wake carried error flags or no writability: treated as a reset.
    if ((revents & exceptional_events) || !(revents & POLLOUT)) return fail_connect(vask_socket_error_reset);
    return ssl_try_connect(blocking);
}

// Called repeatedly by the caller; 0 means not finished yet, so try again later.
int vask_tcp_socket::retry_nonblocking_connect() {
    if (state == vask_tcp_connected) {
        send_error = vask_socket_error_is_connected;
        return -1;
    }
    if (state == vask_tcp_unconnected) {
        send_error = vask_socket_error_not_connected;
        return -1;
    }
    // The deadline is set only by blocking_connect, so a purely non-blocking connect never times
    // out here.
    if (deadline_passed()) return fail_connect(vask_socket_error_timeout);
    if (state == vask_tcp_handshake) return ssl_retry_connect();
    short revents = 0;
    // A zero wait only checks whether the connect has finished.
    int ready = socket.poll(POLLOUT, 0, &revents);
    if (ready == 0) return 0;
    if (ready < 0) {
        // Retry codes mean nothing is decided yet; the code is kept in send_error.
        if (vask_network_socket::is_generic_retry_error_code(ready)) {
            send_error = ready;
            return 0;
        }
        note_system_failure(errno);
        return fail_connect(ready);
    }
    return connect_woke(revents, 0);
}

int vask_tcp_socket::get_connection_status() {
    // A handshake under way is advanced too, so that no state waits for ever.
    if (state & (vask_tcp_connecting | vask_tcp_handshake)) retry_nonblocking_connect();
    return state;
}

// Returns 1 when the check is set up, 0 otherwise; only the empty-host case notes its own reason,
// which then wins over fail_setup's text.
int vask_tcp_socket::setup_peer_check() {
    if (peer_host_name.empty()) {
        library_code_notify("Error in vask_tcp_socket::ssl_try_connect(), no host name to check the certificate "
                            "against.",
                            2, socket_source);
        note_failure(vask_connect_failure_local, "no host name to check the certificate against");
        return 0;
    }
    const char* host = peer_host_name.c_str();
    // With SSL_VERIFY_PEER a refused certificate ends the handshake, and its code is read back in
    // note_handshake_failure.
    SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
    // Protocol versions below TLS 1.2 are refused.
    if (!SSL_set_min_proto_version(ssl, TLS1_2_VERSION)) return 0;
    in_addr numeric{};
    if (inet_pton(AF_INET, host, &numeric) == 1) {
        // An address is checked against the certificate's IP entries; server
        // name indication carries host names only.
        return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host) == 1;
    }
    // A wildcard must fill a whole label: "*.example.com" can match, "w*.example.com" cannot.
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // Sets the name the certificate must carry and the server name sent in the handshake; both
    // must succeed.
    return SSL_set1_host(ssl, host) == 1 && SSL_set_tlsext_host_name(ssl, host) == 1;
}

// Called once the TCP connect is up; blocking chooses between running the handshake to the end and
// taking a single step.
int vask_tcp_socket::ssl_try_connect(int blocking) {
    // Without TLS a finished TCP connect is the connection.
    if (!ssl_enabled) {
        state = vask_tcp_connected;
        connect_deadline_us = 0;
        return 1;
    }
    // Only a connect that is still in the TCP stage may begin a handshake.
    if (state != vask_tcp_connecting) {
        library_code_notify("Error in vask_tcp_socket::ssl_try_connect(), socket not in connecting state.", 2,
                            socket_source);
        return fail_connect(vask_socket_error_reset);
    }
    // Drops any SSL object from an earlier connect and clears the error queue, so reasons read
    // later belong to this attempt only.
    SSL_free(ssl);
    ERR_clear_error();
    // The library refuses a null context with its own reason. Nothing a retry
    // waits for can change that (the context is made once, at start-up), so
    // the connect fails at once rather than when its time runs out.
    ssl = SSL_new(global_ssl_context);
    if (!ssl) {
        library_code_notify("Unable to allocate SSL struct in vask_tcp_socket::ssl_try_connect(), did you run "
                            "vask_ssl_startup()?",
                            2, socket_source);
        int result = fail_setup(global_ssl_context ? "no TLS connection could be made" : "TLS was not started");
        // Runs after fail_setup, which only peeks at the queue; notify_ssl_error pops the entry,
        // so the reverse order would leave fail_setup without a reason.
        notify_ssl_error(0);
        return result;
    }
    if (!SSL_set_cipher_list(ssl, global_ssl_cipher_parms)) {
        library_code_notify("Error in vask_tcp_socket::ssl_try_connect(), unable to set cipher list?", 2,
                            socket_source);
        return fail_setup("the cipher list was refused");
    }
    if (!SSL_set_fd(ssl, socket.descriptor)) {
        library_code_notify("Error in vask_tcp_socket::ssl_try_connect(), set_fd failed?", 2, socket_source);
        return fail_setup("the socket could not be handed to TLS");
    }
    if (!setup_peer_check()) return fail_setup("the check of the server's name could not be set up");
    // Records are read ahead, a few in one system call, rather than each in
    // two (its header, then the rest): a flood of text was read 5 bytes and
    // 16 KiB at a time. A read looks at what was read ahead first, and the
    // window reads on at each tick, not only when the descriptor shows bytes.
    SSL_set_read_ahead(ssl, 1);
    // Up to read_ahead_bytes, 64 KiB, per read from the system.
    SSL_set_default_read_buffer_len(ssl, read_ahead_bytes);
    // From here on note_failure marks failures as happening in the handshake.
    state = vask_tcp_handshake;
    if (!blocking) return ssl_retry_connect();
    return finish_handshake();
}

int vask_tcp_socket::finish_handshake() {
    // The descriptor stays non-blocking: every wait is bounded by what is
    // left of the connect time-out.
    for (;;) {
        // Any non-zero result is final: 1 connected, -1 failed.
        int result = ssl_retry_connect();
        if (result != 0) return result;
        if (deadline_passed()) return fail_connect(vask_socket_error_timeout);
        // Waits in the direction the library asked for: writable if it wants to write, otherwise
        // readable.
        short events = SSL_want_write(ssl) ? POLLOUT : POLLIN;
        short revents = 0;
        int ready = socket.poll(events, remaining_ms(), &revents);
        if (ready == 0) return fail_connect(vask_socket_error_timeout);
        // Interrupts and other retry codes loop again; the deadline is checked at the top of each
        // pass.
        if (ready < 0 && !vask_network_socket::is_generic_retry_error_code(ready)) {
            note_system_failure(errno);
            return fail_connect(ready);
        }
    }
}

int vask_tcp_socket::ssl_retry_connect() {
    if (!ssl) {
        library_code_notify("Error in vask_tcp_socket::ssl_retry_connect(), NULL ssl context?", 2, socket_source);
        return fail_connect(vask_socket_error_reset);
    }
    ERR_clear_error();
    // Cleared so that SSL_ERROR_SYSCALL with an errno of 0 can be told apart as an end of stream.
    errno = 0;
    int result = SSL_connect(ssl);
    int system_error = errno;
    if (result == 1) {
        state = vask_tcp_connected;
        connect_deadline_us = 0;
        return 1;
    }
    int error = SSL_get_error(ssl, result);
    // A result of 0 is a handshake the protocol ended, not one waiting for bytes.
    if (result == 0) {
        library_code_notify("Warning in vask_tcp_socket::ssl_retry_connect(), SSL connect failed due to protocol "
                            "issue.",
                            128, socket_source);
        note_handshake_failure(error, system_error);
        return fail_connect(vask_socket_error_reset);
    }
    // Waiting for the peer: the caller retries later.
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return 0;
    note_handshake_failure(error, system_error);
    if (error == SSL_ERROR_ZERO_RETURN) {
        library_code_notify("Controlled ssl close in vask_tcp_socket::ssl_retry_connect(), bailing.", 128,
                            socket_source);
        return fail_connect(vask_socket_error_reset);
    }
    library_code_notify("SSL connect failed in vask_tcp_socket::ssl_retry_connect().", 128, socket_source);
    notify_ssl_error(error, system_error);
    return fail_connect(vask_socket_error_reset);
}

// Tells apart what a player can act on: a refused certificate, a port that
// speaks no TLS, a server that hung up, and the rest.
void vask_tcp_socket::note_handshake_failure(int ssl_error, int system_error) {
    // Checked first, because a refused certificate also queues a generic handshake error that
    // would hide the real cause.
    long result = SSL_get_verify_result(ssl);
    if (result != X509_V_OK) {
        verify_result = result;
        // Library text, but it reaches the player's screen.
        vask_printable_line(verify_failure, sizeof verify_failure, X509_verify_cert_error_string(result));
        note_failure(vask_connect_failure_certificate, verify_failure);
        return;
    }
    unsigned long library_error = ERR_peek_error();
    const char* reason = library_error ? ERR_reason_error_string(library_error) : nullptr;
    // The server answered with bytes that are not a TLS record, for example a service that speaks
    // plain text on that port.
    if (library_error && ERR_GET_LIB(library_error) == ERR_LIB_SSL &&
        ERR_GET_REASON(library_error) == SSL_R_WRONG_VERSION_NUMBER) {
        note_failure(vask_connect_failure_not_tls, reason);
    } else if (ssl_error == SSL_ERROR_ZERO_RETURN || (ssl_error == SSL_ERROR_SYSCALL && system_error == 0) ||
               is_unexpected_eof()) {
        note_failure(vask_connect_failure_closed, reason ? reason : "end of stream");
    } else if (ssl_error == SSL_ERROR_SYSCALL) {
        // The system broke the connection; the errno's text becomes the reason.
        note_system_failure(system_error);
    } else {
        const std::string words = vask_ssl_error_reason(library_error);
        note_failure(vask_connect_failure_tls, words.empty() ? "handshake failed" : words.c_str());
    }
}

// Returns the number of bytes read, 0 when nothing is available yet, or -1 once the connection has
// ended; a null buffer or size below 1 returns 0 and leaves the state as it is.
int vask_tcp_socket::nonblocking_read(char* buffer, int size) {
    if (!(state & vask_tcp_connected)) {
        receive_error = vask_socket_error_not_connected;
        return -1;
    }
    if (!buffer || size < 1) return 0;
    if (ssl_enabled) {
        ERR_clear_error();
        errno = 0;
        int result = SSL_read(ssl, buffer, size);
        int system_error = errno;
        if (result > 0) return result;
        int error = SSL_get_error(ssl, result);
        // A readable descriptor may hold only part of a record, so the library can still ask for
        // more.
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return 0;
        // An orderly close, a bare end of stream, or OpenSSL 3's unexpected EOF all count as the
        // server closing; receive_error 0 separates them from failures.
        if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && system_error == 0) ||
            (error == SSL_ERROR_SSL && is_unexpected_eof())) {
            receive_error = 0;
            note_loss(vask_loss_closed, 0, "closed by the server");
        } else {
            receive_error =
                tls_loss(error, system_error, "Unexpected ssl close in vask_tcp_socket::nonblocking_read().");
        }
        return end_connection();
    }
    int result = socket.read(buffer, size);
    int system_error = errno;
    if (result > 0) return result;
    // A plain read of 0 bytes means the peer closed.
    if (result == 0) {
        receive_error = 0;
        note_loss(vask_loss_closed, 0, "closed by the server");
    } else {
        receive_error = result;
        // The retry code stays in receive_error, but the connection stays up.
        if (vask_network_socket::is_generic_retry_error_code(result)) return 0;
        note_system_loss(system_error);
    }
    return end_connection();
}

// Unlike note_failure, the newest loss always replaces the one before it.
void vask_tcp_socket::note_loss(int kind, int system_error, const char* text) {
    loss = kind;
    loss_system_error = system_error;
    vask_printable_line(loss_text, sizeof loss_text, text);
}

void vask_tcp_socket::note_system_loss(int system_error) {
    note_loss(vask_loss_system, system_error, strerror(system_error));
}

// The system's words when the system broke the connection, else the TLS
// library's reason; its error code is the one TLS failures share.
int vask_tcp_socket::tls_loss(int ssl_error, int system_error, const char* message) {
    // Only a system failure with a real errno is told as the system's; everything else is the TLS
    // layer's.
    if (ssl_error == SSL_ERROR_SYSCALL && system_error != 0) {
        note_system_loss(system_error);
    } else {
        std::string reason = library_reason();
        note_loss(vask_loss_tls, 0, reason.empty() ? "the TLS layer failed" : reason.c_str());
    }
    library_code_notify(message, 256, socket_source);
    notify_ssl_error(ssl_error, system_error);
    // Every TLS read or write failure reports the same reset code.
    return vask_socket_error_reset;
}

int vask_tcp_socket::end_connection() {
    state = vask_tcp_unconnected;
    socket.close();
    return -1;
}

// Waits up to timeout_ms for bytes; 0 means nothing arrived in time.
int vask_tcp_socket::blocking_read(char* buffer, int size, int timeout_ms) {
    if (!(state & vask_tcp_connected)) {
        receive_error = vask_socket_error_not_connected;
        return -1;
    }
    if (!buffer || size < 1) return 0;
    if (ssl_enabled) {
        // The TLS layer may already hold decrypted bytes the descriptor no longer shows.
        int result = nonblocking_read(buffer, size);
        if (result != 0) return result;
    }
    short revents = 0;
    int ready = socket.poll(POLLIN, timeout_ms, &revents);
    int system_error = errno;
    if (ready == 0) return 0;
    if (ready < 0) {
        if (vask_network_socket::is_generic_retry_error_code(ready)) return 0;
        receive_error = ready;
    } else if (revents & (POLLIN | POLLHUP)) {
        return nonblocking_read(buffer, size);
    } else {
        // Woke only with error flags: the errno comes from SO_ERROR.
        receive_error = vask_socket_error_reset;
        socket.get_pending_error(&system_error);
    }
    note_system_loss(system_error);
    return end_connection();
}

// Returns the byte count the layer accepted, which can be less than size; 0 when it must be
// retried, -1 once the connection has ended.
int vask_tcp_socket::nonblocking_write(const char* data, int size) {
    if (!(state & vask_tcp_connected)) {
        send_error = vask_socket_error_not_connected;
        return -1;
    }
    if (!data || size < 1) return 0;
    if (ssl_enabled) {
        ERR_clear_error();
        errno = 0;
        int result = SSL_write(ssl, data, size);
        int system_error = errno;
        if (result > 0) return result;
        int error = SSL_get_error(ssl, result);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return 0;
        if (error == SSL_ERROR_ZERO_RETURN) {
            send_error = 0;
            note_loss(vask_loss_closed, 0, "closed by the server");
            library_code_notify("Clean SSL shutdown in vask_tcp_socket::nonblocking_write().", 256, socket_source);
        } else {
            send_error =
                tls_loss(error, system_error, "Unexpected ssl close in vask_tcp_socket::nonblocking_write().");
        }
        return end_connection();
    }
    int result = socket.write(data, size);
    int system_error = errno;
    // A plain write that accepts 0 bytes returns 0 and keeps the connection.
    if (result >= 0) return result;
    send_error = result;
    if (vask_network_socket::is_generic_retry_error_code(result)) return 0;
    note_system_loss(system_error);
    return end_connection();
}

// Waits once for writability, then makes one non-blocking write, which can still accept fewer
// bytes than given.
int vask_tcp_socket::blocking_write(const char* data, int size, int timeout_ms) {
    if (!(state & vask_tcp_connected)) {
        send_error = vask_socket_error_not_connected;
        return -1;
    }
    if (!data || size < 1) return 0;
    short revents = 0;
    int ready = socket.poll(POLLOUT, timeout_ms, &revents);
    int system_error = errno;
    if (ready == 0) return 0;
    if (ready > 0 && (revents & POLLOUT)) return nonblocking_write(data, size);
    // A failed wait becomes unknown; a wake without writability becomes a reset, with the errno
    // taken from SO_ERROR.
    send_error = ready < 0 ? vask_socket_error_unknown : vask_socket_error_reset;
    if (ready > 0) socket.get_pending_error(&system_error);
    note_system_loss(system_error);
    return end_connection();
}

// Closes without sending a TLS close notification; the SSL object is kept until the next connect
// or the destructor.
void vask_tcp_socket::disconnect_close() {
    state = vask_tcp_unconnected;
    connect_deadline_us = 0;
    socket.close();
}

// For callers with no errno to add.
void vask_tcp_socket::notify_ssl_error(int code) { notify_ssl_error(code, 0); }

// With nothing queued (the system broke the connection under TLS) the
// system's words stand in for the library's, which would be all zeros.
void vask_tcp_socket::notify_ssl_error(int code, int system_error) {
    char library_text[256];
    // Pops the oldest entry, unlike the peeks used elsewhere in this file, so each call logs one
    // entry and removes it.
    unsigned long error = ERR_get_error();
    if (error)
        ERR_error_string_n(error, library_text, sizeof library_text);
    else
        snprintf(library_text, sizeof library_text, "%s",
                 system_error ? strerror(system_error) : "no TLS error queued");
    char text[320];
    // Appends the caller's code (an SSL_get_error value, or 0) after the text, as in "<text> - err
    // code 1.".
    snprintf(text, sizeof text, "%s - err code %d.", library_text, code);
    library_code_notify(text, 256, tls_source);
}
