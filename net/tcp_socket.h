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
    char verify_failure[128] = "";

    int fail_connect(int code);
    int deadline_passed() const;
    int remaining_ms() const;
    int setup_peer_check();
    int finish_handshake();
    void note_verify_failure();
};
