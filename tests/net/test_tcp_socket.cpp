/*
 * Tests vask_tcp_socket over loopback against scripted and openssl test servers. It covers plain
 * and TLS connects, certificate refusals, time-outs and the ways a connection ends. Every connect
 * goes through blocking_connect, or through start_nonblocking_connect followed by
 * get_connection_status polls. Each failure must leave state vask_tcp_unconnected and descriptor
 * -1. It must also leave send_error or receive_error and the connect-failure or loss getters
 * saying why. TLS sockets need enable_ssl before the connect and set_peer_host_name for
 * verification.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include <openssl/x509.h>

#include "fixtures/test_servers.h"
#include "net/ssl_context.h"
#include "net/tcp_socket.h"
#include "support/log_capture.h"
#include "support/tls_suite.h"

namespace {

using test_servers::scripted_game_server;

// The tls_suite base provides certs, the test certificates every server here is built from, plus
// ssl_reason and undecryptable_record.
class TcpSocket : public tls_suite {
protected:
    static sockaddr_in loopback() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    // A TLS server presenting the named certificate. The default script "[]" runs no steps.
    static scripted_game_server::options tls(const std::string& cert, const std::string& script = "[]") {
        scripted_game_server::options o;
        o.cert = cert;
        o.script = script;
        return o;
    }

    // Reads until the text has arrived, the peer ends or about 20 s passed
    // (generous: a busy machine can stall the Python server for seconds).
    static std::string read_until(vask_tcp_socket& s, const std::string& text) {
        std::string got;
        char buffer[4096];
        // 200 waits of 100 ms give the about 20 s. A result of 0 is a wait with no data and adds
        // nothing.
        for (int i = 0; i < 200 && got.find(text) == std::string::npos; i++) {
            int n = s.blocking_read(buffer, sizeof buffer, 100);
            // A negative result is the end of the connection, so no more data can come.
            if (n < 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    // Reads until the connection ends; the result of the last read.
    static int read_until_end(vask_tcp_socket& s) {
        char buffer[4096];
        for (int i = 0; i < 200; i++) {
            int n = s.blocking_read(buffer, sizeof buffer, 100);
            // The negative result is returned so callers can see the connection ended rather than
            // ran out of waits (0).
            if (n < 0) return n;
        }
        return 0;
    }
};

TEST_F(TcpSocket, UnconnectedObject) {
    vask_tcp_socket s;
    EXPECT_EQ(s.state, vask_tcp_unconnected);
    EXPECT_EQ(s.socket.descriptor, -1);
    char buffer[8];
    // Every read or write on a socket never connected fails with -1 and
    // vask_socket_error_not_connected.
    EXPECT_EQ(s.nonblocking_read(buffer, 8), -1);
    EXPECT_EQ(s.receive_error, vask_socket_error_not_connected);
    EXPECT_EQ(s.blocking_read(buffer, 8, 10), -1);
    EXPECT_EQ(s.nonblocking_write("x", 1), -1);
    EXPECT_EQ(s.send_error, vask_socket_error_not_connected);
    EXPECT_EQ(s.blocking_write("x", 1, 10), -1);
    EXPECT_EQ(s.retry_nonblocking_connect(), -1);
    EXPECT_EQ(s.send_error, vask_socket_error_not_connected);
    EXPECT_EQ(s.get_connection_status(), vask_tcp_unconnected);
    // TLS can be switched on or off before a connect, and enabling twice is allowed.
    EXPECT_EQ(s.enable_ssl(), 1);
    EXPECT_EQ(s.enable_ssl(), 1);
    EXPECT_EQ(s.ssl_enabled, 1);
    EXPECT_EQ(s.disable_ssl(), 1);
    EXPECT_EQ(s.ssl_enabled, 0);
    EXPECT_EQ(s.state, vask_tcp_unconnected);
}

TEST_F(TcpSocket, PlainConnectionExchangesAndEndsInOrder) {
    scripted_game_server::options o;
    o.mode = "plain";
    // The server waits for one line, sends "welcome" and then closes with an ordinary FIN.
    o.script = R"([{"expect": 1}, {"send": "welcome\n"}, {"close": "fin"}])";
    scripted_game_server server(*certs, o);
    ASSERT_GT(server.port, 0);

    vask_tcp_socket s;
    sockaddr_in address = loopback();
    ASSERT_EQ(s.blocking_connect(&address, server.port, 5000), 1);
    EXPECT_EQ(s.state, vask_tcp_connected);
    EXPECT_EQ(ntohs(s.peer_address.sin_port), server.port);
    EXPECT_EQ(s.get_connection_status(), vask_tcp_connected);
    // A second connect on a connected socket is refused with vask_socket_error_is_connected.
    EXPECT_EQ(s.start_nonblocking_connect(&address, server.port), -1);
    EXPECT_EQ(s.send_error, vask_socket_error_is_connected);
    // TLS cannot be switched on once the plain connection stands, so enable_ssl returns 0.
    EXPECT_EQ(s.enable_ssl(), 0);
    EXPECT_EQ(s.ssl_enabled, 0);

    char buffer[8];
    // A null buffer or a length of 0 returns 0 at once and leaves the connection alone.
    EXPECT_EQ(s.nonblocking_read(nullptr, 8), 0);
    EXPECT_EQ(s.nonblocking_read(buffer, 0), 0);
    EXPECT_EQ(s.blocking_read(buffer, 0, 10), 0);
    EXPECT_EQ(s.nonblocking_write(nullptr, 1), 0);
    EXPECT_EQ(s.blocking_write("x", 0, 10), 0);
    // Nothing has been sent yet: the wait runs out and changes nothing.
    EXPECT_EQ(s.blocking_read(buffer, 8, 50), 0);
    EXPECT_EQ(s.state, vask_tcp_connected);

    EXPECT_EQ(s.blocking_write("hello\n", 6, 1000), 6);
    EXPECT_NE(read_until(s, "welcome\n").find("welcome\n"), std::string::npos);
    // The server's FIN makes the read return -1 with receive_error 0, and the socket closes
    // itself.
    EXPECT_EQ(read_until_end(s), -1);
    EXPECT_EQ(s.receive_error, 0);
    EXPECT_EQ(s.state, vask_tcp_unconnected);
    EXPECT_EQ(s.socket.descriptor, -1);
    ASSERT_TRUE(server.wait_for_lines(1, 5000));
    // The server records lines without their newline.
    EXPECT_EQ(server.lines()[0], "hello");
}

TEST_F(TcpSocket, VerifiedTlsWithOpensslServer) {
    // Verification must pass both for an IP address and for a host name matched against the
    // certificate.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        test_servers::openssl_server server(*certs, "server");
        ASSERT_GT(server.port, 0);
        vask_tcp_socket s;
        ASSERT_EQ(s.enable_ssl(), 1);
        s.set_peer_host_name(host);
        sockaddr_in address = loopback();
        ASSERT_EQ(s.blocking_connect(&address, server.port, 5000), 1) << host;
        EXPECT_EQ(s.state, vask_tcp_connected);
        EXPECT_GE(SSL_version(s.ssl), TLS1_2_VERSION);

        std::string line = std::string("hello over tls to ") + host + "\n";
        EXPECT_EQ(s.blocking_write(line.data(), static_cast<int>(line.size()), 1000), static_cast<int>(line.size()));
        // The openssl server passes received data to its output and sends its input, so the
        // exchange is checked both ways.
        EXPECT_TRUE(server.process.wait_for_output(line, 5000));
        server.process.write_input("line from the server\n");
        EXPECT_NE(read_until(s, "line from the server\n").find("line from the server\n"), std::string::npos);
        s.disconnect_close();
        // disconnect_close returns the object to the unconnected state with the descriptor closed.
        EXPECT_EQ(s.state, vask_tcp_unconnected);
        EXPECT_EQ(s.socket.descriptor, -1);
    }
}

TEST_F(TcpSocket, TlsSendsServerNameForHostNames) {
    struct Case {
        const char* host;
        const char* sni;
    } cases[] = {{"localhost", "SNI localhost"}, {"127.0.0.1", ""}};
    for (const auto& c : cases) {
        auto o = tls("server", R"([{"expect": 1}])");
        o.record_sni = true;
        scripted_game_server server(*certs, o);
        ASSERT_GT(server.port, 0);
        vask_tcp_socket s;
        s.enable_ssl();
        s.set_peer_host_name(c.host);
        sockaddr_in address = loopback();
        ASSERT_EQ(s.blocking_connect(&address, server.port, 5000), 1);
        // A line is written so the server has a first line to record once the handshake is done.
        ASSERT_EQ(s.blocking_write("x\n", 2, 1000), 2);
        ASSERT_TRUE(server.wait_for_lines(1, 5000));
        std::string first = server.lines()[0];
        if (*c.sni)
            EXPECT_EQ(first, c.sni);
        else
            EXPECT_TRUE(first == "x" || first == "SNI -") << first;
        s.disconnect_close();
    }
}

TEST_F(TcpSocket, UntrustedCertificatesAreRefusedBeforeAnyData) {
    struct Case {
        const char* cert;
        const char* host;
        // The refusals cover the ways a certificate can fail: self-signed, name or address
        // mismatch, expired and unknown issuer.
        long verify_result;  // what the refusal gives as its reason; X509_V_OK for none
    } cases[] = {
        {"self_signed", "127.0.0.1", X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
        {"self_signed", "localhost", X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
        {"other_host", "127.0.0.1", X509_V_ERR_IP_ADDRESS_MISMATCH},
        {"other_host", "localhost", X509_V_ERR_HOSTNAME_MISMATCH},
        {"expired", "127.0.0.1", X509_V_ERR_CERT_HAS_EXPIRED},
        {"unknown_ca", "localhost", X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
        {"server", "", X509_V_OK},  // no host name to check against: refused before any certificate
    };
    // One object for every case, so that a reason never outlives its connect.
    vask_tcp_socket s;
    s.enable_ssl();
    for (const auto& c : cases) {
        scripted_game_server server(*certs, tls(c.cert));
        ASSERT_GT(server.port, 0);
        s.set_peer_host_name(c.host);
        sockaddr_in address = loopback();
        EXPECT_EQ(s.blocking_connect(&address, server.port, 5000), -1) << c.cert << " " << c.host;
        // A refused certificate ends the connect like a reset, so send_error alone does not show
        // why.
        EXPECT_EQ(s.send_error, vask_socket_error_reset) << c.cert;
        EXPECT_EQ(s.state, vask_tcp_unconnected);
        EXPECT_EQ(s.socket.descriptor, -1);
        const char* reason = c.verify_result == X509_V_OK ? "" : X509_verify_cert_error_string(c.verify_result);
        // The reason is the library's text for the verify result, or empty when no certificate was
        // checked.
        EXPECT_STREQ(s.get_verify_failure(), reason) << c.cert << " " << c.host;
        EXPECT_EQ(s.get_verify_result(), c.verify_result) << c.cert << " " << c.host;
        // An empty host name fails locally before any certificate; every other case is a
        // certificate failure.
        EXPECT_EQ(s.get_connect_failure(), c.verify_result == X509_V_OK ? vask_connect_failure_local
                                                                         : vask_connect_failure_certificate)
            << c.cert << " " << c.host;
        // After a refusal nothing can be written, and the server must exit without receiving a
        // line.
        EXPECT_EQ(s.nonblocking_write("secret\n", 7), -1);
        EXPECT_TRUE(server.wait_exit(10000));
        EXPECT_TRUE(server.lines().empty()) << c.cert;
    }
    // A connect refused before it starts leaves no earlier reason behind.
    scripted_game_server server(*certs, tls("expired"));
    ASSERT_GT(server.port, 0);
    s.set_peer_host_name("127.0.0.1");
    sockaddr_in address = loopback();
    EXPECT_EQ(s.blocking_connect(&address, server.port, 5000), -1);
    EXPECT_STRNE(s.get_verify_failure(), "");
    // A null address fails before anything starts, yet it still clears every reason left by the
    // expired certificate before.
    EXPECT_EQ(s.blocking_connect(nullptr, server.port, 5000), -1);
    EXPECT_STREQ(s.get_verify_failure(), "");
    EXPECT_EQ(s.get_verify_result(), X509_V_OK);
    EXPECT_EQ(s.get_connect_failure(), vask_connect_failure_none);
    EXPECT_STREQ(s.get_connect_failure_text(), "");
}

TEST_F(TcpSocket, NoListenerFailsAtOnce) {
    vask_tcp_socket s;
    s.enable_ssl();
    s.set_peer_host_name("127.0.0.1");
    sockaddr_in address = loopback();
    auto start = std::chrono::steady_clock::now();
    // Nothing listens on a free port, so the refusal comes at once rather than after 20 s.
    EXPECT_EQ(s.blocking_connect(&address, test_servers::free_port(), 20000), -1);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(s.send_error, vask_socket_error_refused);
    EXPECT_EQ(s.state, vask_tcp_unconnected);
    EXPECT_EQ(s.socket.descriptor, -1);
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_EQ(s.get_connect_failure(), vask_connect_failure_system);
    // A refused connect is a system failure outside the handshake, and its text is the system's
    // words for ECONNREFUSED.
    EXPECT_EQ(s.get_connect_failure_in_handshake(), 0);
    EXPECT_STREQ(s.get_connect_failure_text(), strerror(ECONNREFUSED));
}

TEST_F(TcpSocket, SilentListenerTimesOut) {
    // The silent server accepts the TCP connection but never answers the handshake, so only the
    // time can end the connect.
    scripted_game_server server(*certs, {.cert = "", .mode = "silent", .lifetime_s = 10});
    ASSERT_GT(server.port, 0);
    vask_tcp_socket s;
    s.enable_ssl();
    s.set_peer_host_name("127.0.0.1");
    sockaddr_in address = loopback();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(s.blocking_connect(&address, server.port, 300), -1);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(s.send_error, vask_socket_error_timeout);
    EXPECT_EQ(s.state, vask_tcp_unconnected);
    EXPECT_EQ(s.socket.descriptor, -1);
    // The wait lasts at least the 300 ms given and well under 5 s.
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(5));
    // The listener took the connection: the time ran out in the handshake.
    EXPECT_EQ(s.get_connect_failure(), vask_connect_failure_timeout);
    EXPECT_EQ(s.get_connect_failure_in_handshake(), 1);
    EXPECT_STREQ(s.get_connect_failure_text(), "no answer within 300 ms");
}

TEST_F(TcpSocket, ConnectInProgressAndStatusPollAdvanceTheHandshake) {
    scripted_game_server server(*certs, tls("server", R"([{"send": "ready\n"}])"));
    ASSERT_GT(server.port, 0);
    vask_tcp_socket s;
    s.enable_ssl();
    s.set_peer_host_name("localhost");
    sockaddr_in address = loopback();
    // 0 means the connect is still in progress; a positive result means it finished at once.
    int result = s.start_nonblocking_connect(&address, server.port);
    ASSERT_GE(result, 0);
    if (result == 0) {
        EXPECT_EQ(s.start_nonblocking_connect(&address, server.port), -1);
        // A second start while one is in progress is refused with vask_socket_error_in_progress.
        EXPECT_EQ(s.send_error, vask_socket_error_in_progress);
    }
    // Each status poll advances the connect and handshake. Up to 2000 polls 10 ms apart give about
    // 20 s for the connected bit to appear.
    for (int i = 0; i < 2000 && !(s.get_connection_status() & vask_tcp_connected); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(s.state, vask_tcp_connected);
    EXPECT_NE(read_until(s, "ready\n").find("ready\n"), std::string::npos);
    s.disconnect_close();
}

// Each ending says why: the kind, the errno of a system failure, and the
// system's or the TLS library's words; none logs the library's empty error.
TEST_F(TcpSocket, PeerEndingsGiveTheirReceiveCodesAndWhy) {
    // The TLS library's text for a bad record MAC is what an undecryptable record must be reported
    // as.
    const std::string bad_mac = ssl_reason(SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC);
    struct Case {
        // The ending is either a close of the named kind or undecryptable_record from the suite.
        const char* ending;  // the script's last steps
        int receive_error;
        int loss;
        int system_error;
        std::string text;
    } cases[] = {
        {R"({"close": "notify"})", 0, vask_loss_closed, 0, "closed by the server"},
        {R"({"close": "fin"})", 0, vask_loss_closed, 0, "closed by the server"},
        {R"({"close": "reset"})", vask_socket_error_reset, vask_loss_system, ECONNRESET, strerror(ECONNRESET)},
        {undecryptable_record, vask_socket_error_reset, vask_loss_tls, 0, bad_mac},
    };
    for (const auto& c : cases) {
        // The pause keeps "bye" apart from the ending, so the data read and the loss are checked
        // separately.
        std::string script = std::string(R"([{"send": "bye\n"}, {"sleep": 100}, )") + c.ending + "]";
        scripted_game_server server(*certs, tls("server", script));
        ASSERT_GT(server.port, 0);
        vask_tcp_socket s;
        s.enable_ssl();
        s.set_peer_host_name("127.0.0.1");
        sockaddr_in address = loopback();
        ASSERT_EQ(s.blocking_connect(&address, server.port, 5000), 1);
        EXPECT_EQ(s.get_loss(), vask_loss_none);
        EXPECT_NE(read_until(s, "bye\n").find("bye\n"), std::string::npos);
        // The log is captured only from here, so the check below covers just the read that meets
        // the ending.
        log_capture log(3);
        EXPECT_EQ(read_until_end(s), -1) << c.ending;
        EXPECT_EQ(s.receive_error, c.receive_error) << c.ending;
        EXPECT_EQ(s.state, vask_tcp_unconnected);
        EXPECT_EQ(s.socket.descriptor, -1);
        EXPECT_EQ(s.get_loss(), c.loss) << c.ending;
        EXPECT_EQ(s.get_loss_system_error(), c.system_error) << c.ending;
        EXPECT_EQ(s.get_loss_text(), c.text) << c.ending;
        // "error:00000000" would be the TLS library's text for an empty error queue.
        EXPECT_EQ(log.text().find("error:00000000"), std::string::npos) << log.text();
        // The next connect starts without the old reason.
        s.blocking_connect(&address, test_servers::free_port(), 5000);
        EXPECT_EQ(s.get_loss(), vask_loss_none);
    }
}

// A peer that resets a plain connection: the read ends it with the reset
// code and the system's words for it, as on a TLS connection; an orderly
// close beside it for contrast.
TEST_F(TcpSocket, PlainPeerEndingsGiveTheirReceiveCodesAndWhy) {
    struct Case {
        const char* ending;
        int receive_error;
        int loss;
        int system_error;
        std::string text;
    } cases[] = {
        {R"({"close": "reset"})", vask_socket_error_reset, vask_loss_system, ECONNRESET, strerror(ECONNRESET)},
        {R"({"close": "fin"})", 0, vask_loss_closed, 0, "closed by the server"},
    };
    for (const auto& c : cases) {
        scripted_game_server::options o;
        o.mode = "plain";
        // The same script without TLS, so the reset reaches the plain read path.
        o.script = std::string(R"([{"send": "bye\n"}, {"sleep": 100}, )") + c.ending + "]";
        scripted_game_server server(*certs, o);
        ASSERT_GT(server.port, 0);
        vask_tcp_socket s;
        sockaddr_in address = loopback();
        ASSERT_EQ(s.blocking_connect(&address, server.port, 5000), 1);
        EXPECT_NE(read_until(s, "bye\n").find("bye\n"), std::string::npos);
        EXPECT_EQ(read_until_end(s), -1) << c.ending;
        EXPECT_EQ(s.receive_error, c.receive_error) << c.ending;
        EXPECT_EQ(s.state, vask_tcp_unconnected);
        EXPECT_EQ(s.socket.descriptor, -1);
        EXPECT_EQ(s.get_loss(), c.loss) << c.ending;
        EXPECT_EQ(s.get_loss_system_error(), c.system_error) << c.ending;
        EXPECT_EQ(s.get_loss_text(), c.text) << c.ending;
    }
}

// A TLS set-up step that fails on this machine, before a byte of TLS is
// sent, is told as such with the library's reason, not as the network's
// "connection aborted/reset"; and at once, not when the time runs out.
TEST_F(TcpSocket, LocalTlsSetupFailuresSayTheirReason) {
    // 300 'a' plus ".example" is 308 bytes, longer than the 255 bytes a TLS server name may have.
    const std::string long_name = std::string(300, 'a') + ".example";
    SSL_CTX* context = global_ssl_context;
    const char* ciphers = global_ssl_cipher_parms;
    struct Case {
        const char* name;
        SSL_CTX* context;
        const char* ciphers;
        std::string host;
        std::string text;
    } cases[] = {
        {"no context", nullptr, ciphers, "127.0.0.1", "TLS was not started (" + ssl_reason(SSL_R_NULL_SSL_CTX) + ")"},
        {"cipher list", context, "NO-SUCH-CIPHER", "127.0.0.1",
         "the cipher list was refused (" + ssl_reason(SSL_R_NO_CIPHER_MATCH) + ")"},
        {"server name", context, ciphers, long_name,
         "the check of the server's name could not be set up (" + ssl_reason(SSL_R_SSL3_EXT_INVALID_SERVERNAME) +
             ")"},
        {"no host name", context, ciphers, "", "no host name to check the certificate against"},
    };
    for (const auto& c : cases) {
        scripted_game_server server(*certs, {.cert = "", .mode = "silent", .lifetime_s = 10});
        ASSERT_GT(server.port, 0);
        vask_tcp_socket s;
        s.enable_ssl();
        s.set_peer_host_name(c.host.c_str());
        sockaddr_in address = loopback();
        // The globals are swapped only around the connect and restored right after it, before any
        // check, so later cases and tests see the real context.
        global_ssl_context = c.context;
        global_ssl_cipher_parms = c.ciphers;
        auto start = std::chrono::steady_clock::now();
        int result = s.blocking_connect(&address, server.port, 5000);
        auto waited = std::chrono::steady_clock::now() - start;
        global_ssl_context = context;
        global_ssl_cipher_parms = ciphers;
        EXPECT_EQ(result, -1) << c.name;
        // Local failures come at once, well inside the 5 s allowed.
        EXPECT_LT(waited, std::chrono::seconds(2)) << c.name;
        EXPECT_EQ(s.state, vask_tcp_unconnected);
        EXPECT_EQ(s.socket.descriptor, -1);
        EXPECT_EQ(s.get_connect_failure(), vask_connect_failure_local) << c.name;
        EXPECT_EQ(s.get_connect_failure_text(), c.text) << c.name;
    }
}

TEST_F(TcpSocket, PartialTlsWritesFromAMovingBuffer) {
    // The server reads nothing for a while, so the socket fills and writes
    // stop part-way; each retry comes from a fresh copy of the rest.
    auto o = tls("server", R"([{"sleep": 700}])");
    // The server reads nothing for 700 ms and has a small receive buffer, so the socket fills.
    o.receive_buffer = 16384;
    scripted_game_server server(*certs, o);
    ASSERT_GT(server.port, 0);
    vask_tcp_socket s;
    s.enable_ssl();
    s.set_peer_host_name("127.0.0.1");
    sockaddr_in address = loopback();
    ASSERT_EQ(s.blocking_connect(&address, server.port, 5000), 1);
    int small = 16384;
    // The client's send buffer is shrunk the same way, so about half a megabyte of lines cannot
    // fit and writes must stop part-way.
    setsockopt(s.socket.descriptor, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

    const std::string filler(120, '.');
    const int line_count = 4000;
    auto line_text = [&](int i) { return "line " + std::to_string(i) + " " + filler; };
    std::string pending;
    // Each line is "line ", its number, a space and 120 dots: 127 to 130 bytes before the newline.
    for (int i = 0; i < line_count; i++) pending += line_text(i) + "\n";
    int blocked = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int round = 0; !pending.empty() && std::chrono::steady_clock::now() < end; round++) {
        // Every attempt starts at another address.
        std::string copy = std::string(round % 2 ? "" : "#") + pending;
        const char* start = copy.data() + (round % 2 ? 0 : 1);
        int n = s.nonblocking_write(start, static_cast<int>(pending.size()));
        ASSERT_GE(n, 0) << s.send_error;
        // 0 means the write was blocked. The pause lets the server drain, and erasing 0 bytes
        // keeps pending whole.
        if (n == 0) {
            blocked++;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pending.erase(0, static_cast<size_t>(n));
    }
    EXPECT_TRUE(pending.empty());
    // At least one blocked write proves the retries with a moving buffer actually happened.
    EXPECT_GT(blocked, 0);
    ASSERT_TRUE(server.wait_for_lines(line_count, 20000));
    auto lines = server.lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(line_count));
    // Every line must arrive once and in order, so no retried piece was lost or sent twice.
    for (int i = 0; i < line_count; i++) ASSERT_EQ(lines[i], line_text(i));
    s.disconnect_close();
}

}  // namespace
