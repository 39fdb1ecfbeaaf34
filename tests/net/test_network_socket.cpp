/*
 * Tests the socket wrapper and DNS helpers against the real system: error codes and their texts,
 * the errno mapping, dotted-quad checks, lookups, and a loopback listener, client and accepted
 * socket exchanging bytes. total_open_socket_count is read before and after each socket test to
 * show that every open is matched by exactly one close. The fixtures provide a free port and
 * SIGPIPE ignoring.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <string>

#include "fixtures/test_servers.h"
#include "net/network_socket.h"

namespace {

// Builds an IPv4 loopback address with the port in network byte order; port 0 lets bind choose a
// port.
sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

const sockaddr* as_sockaddr(const sockaddr_in* address) { return reinterpret_cast<const sockaddr*>(address); }

// Codes with no name, such as -1, -9 and -39, and those outside the range give unknown error.
// Among these cases, only interrupted, in progress, would block and no error count as retry codes.
TEST(NetworkSocket, ErrorCodeTextsAndRetryCodes) {
    struct Case {
        int code;
        const char* text;
        int retry;
    } cases[] = {
        {-44, "is not connected", 0},      {-41, "timeout", 0},
        {-40, "connection refused", 0},    {-32, "interrupted", 1},
        {-31, "in progress", 1},           {-30, "would block", 1},
        {-21, "connection aborted/reset", 0}, {-20, "broken network pipe", 0},
        {-10, "network socket subsystem uninitialized", 0},
        {-2, "no error", 1},               {-1, "unknown error", 0},
        {-39, "unknown error", 0},         {-9, "unknown error", 0},
        {0, "unknown error", 0},           {-45, "unknown error", 0},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(vask_network_socket::get_error_code_string(c.code), c.text) << c.code;
        EXPECT_EQ(vask_network_socket::is_generic_retry_error_code(c.code), c.retry) << c.code;
    }
}

// Several errno values share one code: EAGAIN and EWOULDBLOCK both give -30, and ECONNABORTED and
// ECONNRESET both give -21. errno 0 gives -2, and an unlisted value such as EDOM gives -1.
TEST(NetworkSocket, ErrnoMapsToItsCode) {
    struct Case {
        int error_number;
        int code;
    } cases[] = {
        {0, -2},           {ENOTCONN, -44},   {EISCONN, -43},   {EALREADY, -42},   {ETIMEDOUT, -41},
        {ECONNREFUSED, -40}, {EINTR, -32},    {EINPROGRESS, -31}, {EAGAIN, -30},   {EWOULDBLOCK, -30},
        {ENETRESET, -26},  {ENETUNREACH, -25}, {ENETDOWN, -24}, {EHOSTUNREACH, -23}, {EHOSTDOWN, -22},
        {ECONNABORTED, -21}, {ECONNRESET, -21}, {EPIPE, -20},   {ESHUTDOWN, -20},  {EADDRINUSE, -16},
        {EMSGSIZE, -15},   {ENOMEM, -14},     {ENOBUFS, -14},   {ENFILE, -13},     {EMFILE, -13},
        {EFAULT, -12},     {EBADF, -11},      {EINVAL, -11},    {ENOTSOCK, -11},   {EDOM, -1},
    };
    for (const auto& c : cases) {
        errno = c.error_number;
        EXPECT_EQ(vask_network_socket::get_error_value(), c.code) << strerror(c.error_number);
    }
}

// A quad needs exactly four decimal parts from 0 to 255 and nothing else, not even a sign or a
// trailing blank; leading zeros still pass this check.
TEST(NetworkSocket, DottedQuadRecognition) {
    struct Case {
        const char* text;
        int quad;
    } cases[] = {
        {"10.0.0.1", 1},   {"255.255.255.255", 1}, {"0.0.0.0", 1},   {"127.0.0.1", 1},
        {"1.2.3", 0},      {"1.2.3.4.5", 0},       {"256.1.1.1", 0}, {"1.2.3.-4", 0},
        {"1..2.3", 0},     {"1.2.3.4.", 0},        {"a.b.c.d", 0},   {"+1.2.3.4", 0},
        {"1.2.3.4 ", 0},   {"localhost", 0},       {"", 0},          {"1.300.3.4", 0},
        {"0001.2.3.4", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(vask_dns_is_string_an_ip_address(c.text), c.quad) << c.text;
}

TEST(NetworkSocket, LookupFillsAddressAndKeepsPort) {
    sockaddr_in out{};
    out.sin_port = htons(4000);
    ASSERT_EQ(vask_dns_blocking_lookup("10.1.2.3", &out), 1);
    EXPECT_EQ(out.sin_family, AF_INET);
    EXPECT_EQ(ntohl(out.sin_addr.s_addr), 0x0a010203u);
    EXPECT_EQ(ntohs(out.sin_port), 4000);

    sockaddr_in named{};
    ASSERT_EQ(vask_dns_blocking_lookup("localhost", &named), 1);
    EXPECT_EQ(named.sin_family, AF_INET);
    EXPECT_EQ(ntohl(named.sin_addr.s_addr) >> 24, 127u);
}

// A failed lookup says why in the resolver's words (the name that cannot be
// found is asked of the system's resolver here too).
TEST(NetworkSocket, FailedLookupLeavesOutputUntouchedAndSaysWhy) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    // The resolver's own code for the unknown name supplies the text the helper is expected to
    // copy into why.
    const int resolver_code = getaddrinfo("no-such-host.invalid", nullptr, &hints, &found);
    ASSERT_NE(resolver_code, 0);
    struct Case {
        const char* host;
        std::string why;
    } cases[] = {
        {"no-such-host.invalid", gai_strerror(resolver_code)},
        // A quad with leading zeros would be octal to inet_addr; it is
        // refused instead of dialling another address.
        {"010.0.0.1", "not an IPv4 address in plain decimal form"},
    };
    for (const auto& c : cases) {
        sockaddr_in out;
        // The 0x5a fill makes any write to out show up in the memcmp below.
        memset(&out, 0x5a, sizeof out);
        sockaddr_in before = out;
        char why[128] = "untouched";
        EXPECT_EQ(vask_dns_blocking_lookup(c.host, &out, why, sizeof why), 0) << c.host;
        EXPECT_EQ(memcmp(&out, &before, sizeof out), 0) << c.host;
        EXPECT_EQ(why, c.why) << c.host;
        // Without a why buffer the call still fails with 0.
        EXPECT_EQ(vask_dns_blocking_lookup(c.host, &out), 0) << "the reason is only given when asked for";
    }
}

// A second close on an already closed socket leaves descriptor at -1 and the count unchanged.
TEST(NetworkSocket, CloseTwiceClosesOnce) {
    int before = vask_network_socket::total_open_socket_count;
    vask_network_socket s;
    ASSERT_EQ(s.open(AF_INET, SOCK_STREAM, 0), 1);
    EXPECT_GE(s.descriptor, 0);
    EXPECT_EQ(vask_network_socket::total_open_socket_count, before + 1);
    s.close();
    s.close();
    EXPECT_EQ(s.descriptor, -1);
    EXPECT_EQ(vask_network_socket::total_open_socket_count, before);
}

// Binding port 0 and reading the chosen port back with getsockname lets the client connect without
// a fixed port; the listener, client and accepted socket raise the count by 3.
TEST(NetworkSocket, ListenAcceptAndExchange) {
    test_servers::ignore_sigpipe();
    int before = vask_network_socket::total_open_socket_count;
    vask_network_socket listener;
    ASSERT_EQ(listener.open(AF_INET, SOCK_STREAM, 0), 1);
    EXPECT_EQ(listener.set_reuse_port_mode(), 1);
    sockaddr_in address = loopback(0);
    ASSERT_EQ(listener.bind_port(as_sockaddr(&address), sizeof address), 1);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener.descriptor, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ASSERT_EQ(listener.listen(10), 1);

    vask_network_socket client;
    ASSERT_EQ(client.open(AF_INET, SOCK_STREAM, 0), 1);
    ASSERT_EQ(client.connect(as_sockaddr(&address), sizeof address), 0);

    vask_network_socket served;
    sockaddr_in peer{};
    socklen_t peer_length = sizeof peer;
    ASSERT_EQ(listener.accept(&served, reinterpret_cast<sockaddr*>(&peer), &peer_length), 1);
    EXPECT_EQ(vask_network_socket::total_open_socket_count, before + 3);

    EXPECT_EQ(client.write("ping\n", 5), 5);
    short revents = 0;
    EXPECT_EQ(served.poll(POLLIN, 5000, &revents), 1);
    EXPECT_TRUE(revents & POLLIN);
    char buffer[16];
    // A negative count is refused, not read as a huge size.
    EXPECT_EQ(served.read(buffer, -1), vask_socket_error_bad_argument);
    EXPECT_EQ(client.write("x", -1), vask_socket_error_bad_argument);
    EXPECT_EQ(served.read(buffer, sizeof buffer), 5);

    // In nonblocking mode a socket with nothing to read returns the would-block code instead of
    // waiting.
    ASSERT_EQ(served.set_nonblocking(), 1);
    EXPECT_EQ(served.read(buffer, sizeof buffer), vask_socket_error_would_block);
    ASSERT_EQ(served.set_blocking(), 1);

    // Once both directions are shut, writing gives the broken-pipe code.
    served.shutdown();
    EXPECT_EQ(served.write("x", 1), vask_socket_error_broken_pipe);
    // After the peer shuts down, the client reads end of stream as 0.
    EXPECT_EQ(client.read(buffer, sizeof buffer), 0);

    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(client.descriptor, &readable);
    timeval no_wait{0, 0};
    // The ended stream counts as readable to select, so it returns 1 without waiting.
    EXPECT_EQ(client.select(client.descriptor + 1, &readable, nullptr, nullptr, &no_wait), 1);

    client.close();
    served.close();
    listener.close();
    EXPECT_EQ(vask_network_socket::total_open_socket_count, before);
}

// Connecting to a free port with no listener gives the refused code. A socket that was never
// opened refuses read and accept as a bad argument and set_nonblocking with 0, and accept leaves
// the target socket closed.
TEST(NetworkSocket, FailuresReturnMappedCodes) {
    vask_network_socket s;
    ASSERT_EQ(s.open(AF_INET, SOCK_STREAM, 0), 1);
    int port = test_servers::free_port();
    sockaddr_in address = loopback(port);
    EXPECT_EQ(s.connect(as_sockaddr(&address), sizeof address), vask_socket_error_refused);
    s.close();

    vask_network_socket closed;
    char buffer[4];
    EXPECT_EQ(closed.read(buffer, 4), vask_socket_error_bad_argument);
    EXPECT_EQ(closed.set_nonblocking(), 0);
    EXPECT_EQ(closed.accept(&s, nullptr, nullptr), vask_socket_error_bad_argument);
    EXPECT_EQ(s.descriptor, -1);
}

}  // namespace
