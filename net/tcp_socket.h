#pragma once

#include <cstdint>
#include <string>

#include <netinet/in.h>
#include <openssl/ssl.h>

#include "net/network_socket.h"

enum {
    vask_tcp_unconnected = 1,
    vask_tcp_connecting = 2,
    vask_tcp_handshake = 4,
    vask_tcp_connected = 8,
};

// Why the last connect failed.
enum {
    vask_connect_failure_none = 0,
    // The system refused or broke the connect; send_error holds its code.
    vask_connect_failure_system,
    // No answer within the connect's time limit.
    vask_connect_failure_timeout,
    // The server's first bytes were no TLS record.
    vask_connect_failure_not_tls,
    // The server ended the connection during the handshake.
    vask_connect_failure_closed,
    // The handshake failed otherwise: an alert, no protocol in common.
    vask_connect_failure_tls,
    // The server's certificate was refused.
    vask_connect_failure_certificate,
    // The TLS library could not set the connection up on this machine: no
    // context, the cipher list, the descriptor or the host check.
    vask_connect_failure_local,
};

// Why a connection that was up ended.
enum {
    vask_loss_none = 0,
    // The server closed it in order, with or without a close notification.
    vask_loss_closed,
    // The system broke it; get_loss_system_error() holds its errno.
    vask_loss_system,
    // The TLS layer failed on what arrived or was sent: a bad record, an alert.
    vask_loss_tls,
};

// One IPv4 TCP client connection with optional TLS. Results: 1 done (or a
// byte count), 0 nothing possible yet, -1 failed with the socket error code
// in receive_error or send_error.
//
// With TLS on, the server's certificate must chain to the context's trust
// store and name the host given to set_peer_host_name() (the IP address entry
// when that is a dotted quad); a TLS connect without a host name fails.
class vask_tcp_socket {
public:
    SSL* ssl = nullptr;
    int ssl_enabled = 0;
    vask_network_socket socket;
    sockaddr_in peer_address{};
    int state = vask_tcp_unconnected;
    int receive_error = 0;
    int send_error = 0;

    // What a TLS connection reads from the system at most in one go.
    static constexpr size_t read_ahead_bytes = 64 * 1024;

    vask_tcp_socket() = default;
    vask_tcp_socket(const vask_tcp_socket&) = delete;
    vask_tcp_socket& operator=(const vask_tcp_socket&) = delete;
    ~vask_tcp_socket();

    int enable_ssl();
    int disable_ssl();
    void set_peer_host_name(const char* host);
    const char* get_peer_host_name() const { return peer_host_name.c_str(); }
    // Why the last connect's handshake refused the server's certificate, in
    // the TLS library's words on one printable line; empty when the
    // certificate was not the reason.
    const char* get_verify_failure() const { return verify_failure; }
    // The TLS library's code of that refusal; X509_V_OK when there was none.
    long get_verify_result() const { return verify_result; }
    // Why the last connect failed (vask_connect_failure_none when it did
    // not or never started), whether it failed in the handshake rather than
    // the TCP connect, and the system's or the TLS library's words for it on
    // one printable line.
    int get_connect_failure() const { return connect_failure; }
    int get_connect_failure_in_handshake() const { return connect_failure_in_handshake; }
    const char* get_connect_failure_text() const { return connect_failure_text; }
    // Why the connection ended after it was up (vask_loss_none while it is
    // up or never was), the errno of a system failure, and the system's or
    // the TLS library's words for it on one printable line. Kept until the
    // next connect.
    int get_loss() const { return loss; }
    int get_loss_system_error() const { return loss_system_error; }
    const char* get_loss_text() const { return loss_text; }

    int start_nonblocking_connect(sockaddr_in* address, int port);
    int blocking_connect(sockaddr_in* address, int port, int timeout_ms);
    int retry_nonblocking_connect();
    int get_connection_status();
    int ssl_try_connect(int blocking);
    int ssl_retry_connect();

    int nonblocking_read(char* buffer, int size);
    int blocking_read(char* buffer, int size, int timeout_ms);
    int nonblocking_write(const char* data, int size);
    int blocking_write(const char* data, int size, int timeout_ms);

    void disconnect_close();
    void notify_ssl_error(int code);

private:
    std::string peer_host_name;
    // Monotonic microseconds by which a blocking connect, handshake included,
    // must be done; 0 when no limit applies.
    int64_t connect_deadline_us = 0;
    // The limit of the last blocking connect, for its time-out's words.
    int connect_timeout_ms = 0;
    char verify_failure[128] = "";
    long verify_result = X509_V_OK;
    int connect_failure = vask_connect_failure_none;
    int connect_failure_in_handshake = 0;
    char connect_failure_text[128] = "";
    int loss = vask_loss_none;
    int loss_system_error = 0;
    char loss_text[128] = "";

    void forget_connect_failure();
    void note_failure(int kind, const char* text);
    void note_system_failure(int system_error);
    void note_handshake_failure(int ssl_error, int system_error);
    int fail_setup(const char* what);
    void note_loss(int kind, int system_error, const char* text);
    void note_system_loss(int system_error);
    // A TLS read or write that failed: the loss, its log line, the error code.
    int tls_loss(int ssl_error, int system_error, const char* message);
    // The connection ended: unconnected and closed, result -1.
    int end_connection();
    void notify_ssl_error(int code, int system_error);
    int fail_connect(int code);
    // The connect's wait woke with these events: its failure, or the handshake.
    int connect_woke(short revents, int blocking);
    int deadline_passed() const;
    int remaining_ms() const;
    int setup_peer_check();
    int finish_handshake();
};
