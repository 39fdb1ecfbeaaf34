#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <poll.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <netdb.h>
#include <netinet/tcp.h>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "client/game_connection.h"
#include "client/game_connection_link.h"
#include "client/stream_framing.h"
#include "fixtures/test_servers.h"
#include "foundation/debug_log.h"
#include "net/server_addresses.h"
#include "net/ssl_context.h"
#include "support/game_stream_text.h"
#include "mw_fakes.h"
#include "support/log_capture.h"
#include "support/tls_suite.h"

namespace {

using test_servers::scripted_game_server;

// Records what the connection asks of the main window.
class FakeWindow : public vask_game_connection_window {
public:
    const char* client_id() override { return "0f1e2d3c-test-uuid"; }
    void display_set_default_colors() override { calls += "colors;"; }
    void display_write(const char* text) override { view += text; }
    void display_set_color(int attribute, int colour) override {
        calls += "color " + std::to_string(attribute) + "," + std::to_string(colour) + ";";
    }
    void display_refresh() override { refreshes++; }
    void paint_now() override { calls += "paint now;"; }
    void swap_history(int set) override { calls += "history " + std::to_string(set) + ";"; }
    void disable_cmd_buttons() override { calls += "cmd buttons off;"; }
    void reset_to_disconnected() override { calls += "reset;"; }
    void clear_game_panels() override { calls += "panels;"; }
    void heard_from_server() override { heard++; }

    int count(const std::string& text) const {
        int n = 0;
        for (size_t at = view.find(text); at != std::string::npos; at = view.find(text, at + 1)) n++;
        return n;
    }

    std::string view;
    std::string calls;
    int refreshes = 0;
    int heard = 0;
};

class RecordingSink : public vask_stream_sink {
public:
    void display_socket_data(const char* data, int len) override { text.append(data, static_cast<size_t>(len)); }
    void process_tagged_data(const char* name, const char* data, int len) override {
        tags.push_back(std::string(name) + "=" + std::string(data, static_cast<size_t>(len)));
    }
    void ring_bell() override {}
    void enable_local_echo() override {}
    void disable_local_echo() override {}
    void clear_all_displays_changed_flag() override {}
    void update_all_displays_changed_flag() override {}

    std::string text;
    std::vector<std::string> tags;
};

// The notice of a disconnect, with the line under the message when there is one.
std::string disconnect_notice(const std::string& message, const std::string& detail = "") {
    return "\n\n" + message + "\n" + (detail.empty() ? "" : detail + "\n") +
           "\nTo log in again, type 'connect' or use the File / Connect menu option.\n\n";
}

// text with {host} and {port} filled in.
std::string filled_in(std::string text, const std::string& host, int port) {
    for (auto [name, value] : {std::pair<std::string, std::string>{"{host}", host}, {"{port}", std::to_string(port)}})
        for (size_t p = text.find(name); p != std::string::npos; p = text.find(name))
            text.replace(p, name.size(), value);
    return text;
}

// The last line of a log, with its newline.
std::string last_line(const std::string& text) { return text.substr(text.rfind('\n', text.size() - 2) + 1); }

class GameConnection : public tls_suite {
protected:
    void SetUp() override {
        tls_suite::SetUp();
        if (HasFatalFailure()) return;
        connect_address = "127.0.0.1";
        connect_port = brindle_game_port;
        socket_write_offset = 0;
    }
    // The built-in values again for the tests that follow in this program.
    void TearDown() override {
        connect_address = brindle_game_host;
        connect_port = brindle_game_port;
    }

    static scripted_game_server::options script(const std::string& text, const std::string& cert = "server") {
        scripted_game_server::options o;
        o.cert = cert;
        o.script = text;
        return o;
    }

    // Connected to a server that sleeps through sleep_ms with a small receive
    // window, with a small send buffer here, so that writes stop part-way;
    // null when that could not be set up.
    std::unique_ptr<scripted_game_server> connect_with_small_windows(int sleep_ms) {
        scripted_game_server::options o = script(R"([{"sleep": )" + std::to_string(sleep_ms) + "}]");
        o.receive_buffer = 4096;
        auto server = std::make_unique<scripted_game_server>(*certs, o);
        if (server->port <= 0) return nullptr;
        connect_port = server->port;
        game.socket_handler();
        if (game.connection.state != vask_tcp_connected) return nullptr;
        int small = 4096;
        setsockopt(game.connection.socket.descriptor, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        return server;
    }

    // Runs main ticks until done() holds or about 20 s passed.
    template <typename Done>
    bool tick_until(Done done) {
        for (int i = 0; i < 2000; i++) {
            if (done()) return true;
            game.socket_handler();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    std::string queued() const { return std::string(socket_write_buffer, static_cast<size_t>(socket_write_offset)); }

    FakeWindow window;
    RecordingSink sink;
    vask_stream_framing framing{sink};
    vask_game_connection game{window, framing};
};

TEST_F(GameConnection, FirstTickConnectsAndExchangesLines) {
    // Text and tags arrive cut at awkward places: inside markers, names and data.
    const std::string stream = "Welcome;shp;10 20 30 40 50 60;ehp; to;; Quellmoor;tbclear;\n";
    scripted_game_server server(
        *certs, script(R"([{"expect": 2}, {"send": ")" + stream.substr(0, stream.size() - 1) +
                       R"(\n", "pieces": [3, 1, 2, 1, 5, 2, 7, 1]}, {"expect": 3}])"));
    ASSERT_GT(server.port, 0);
    connect_port = server.port;

    socket_write_offset = 0;
    ASSERT_EQ(game.socket_send_command("queued before the connect"), 1);
    game.socket_handler();
    EXPECT_EQ(ntohs(game.connection.peer_address.sin_port), server.port);
    EXPECT_EQ(game.connection.state, vask_tcp_connected);
    EXPECT_NE(window.view.find("\nConnecting to server...\n"), std::string::npos);
    EXPECT_EQ(window.calls, "cmd buttons off;colors;paint now;history 1;");
    // The hello line alone is queued.
    const std::string hello = std::string("_Brindle 0f1e2d3c-test-uuid ") + brindle_version_text + "\n";
    EXPECT_EQ(queued(), hello);

    // The connect finished within the first tick, which therefore saw the
    // connection up; the hello line leaves on the next one.
    game.socket_handler();
    EXPECT_EQ(socket_write_offset, 0);

    ASSERT_EQ(game.socket_send_command("look"), 1);
    ASSERT_TRUE(tick_until([&] { return sink.text.find('\n') != std::string::npos; }));
    EXPECT_EQ(sink.text, "Welcome to; Quellmoor\n");
    EXPECT_EQ(sink.tags, (std::vector<std::string>{"hp=10 20 30 40 50 60", "bclear="}));

    ASSERT_EQ(game.socket_send_command("say done"), 1);
    game.socket_handler();
    ASSERT_TRUE(server.wait_for_lines(3, 5000));
    EXPECT_EQ(server.lines(), (std::vector<std::string>{hello.substr(0, hello.size() - 1), "look", "say done"}));
    game.socket_disconnect("Disconnecting.");
}

// Under CTest every test program has built-in ports of its own, so that it
// never reaches the servers of a test that runs beside it. The connection's
// default port, set as the program starts, is already the one given.
TEST(GameConnectionPorts, BuiltInPortsAreTheOnesThisProgramWasGiven) {
    auto given = [](const char* name) {
        const char* text = getenv(name);
        return text ? atoi(text) : -1;
    };
    if (given("BRINDLE_TEST_GAME_PORT") < 0) GTEST_SKIP() << "run outside CTest: no ports given";
    EXPECT_EQ(connect_port, given("BRINDLE_TEST_GAME_PORT"));
    EXPECT_EQ(brindle_game_port, given("BRINDLE_TEST_GAME_PORT"));
    EXPECT_EQ(brindle_web_port, given("BRINDLE_TEST_WEB_PORT"));
    EXPECT_EQ(brindle_info_port, given("BRINDLE_TEST_INFO_PORT"));
}

TEST_F(GameConnection, PortSelection) {
    connect_port = test_servers::free_port();
    struct Case {
        int given;
        int used;
    } cases[] = {{0, connect_port}, {-5, connect_port}, {4000, 4000}};
    for (const auto& c : cases) {
        game.socket_connect(c.given);
        EXPECT_EQ(ntohs(game.connection.peer_address.sin_port), c.used) << c.given;
        game.socket_disconnect("Disconnecting.");
    }

    // The first tick connects to the default port, where nothing listens;
    // then "connect <port>" reaches the server.
    scripted_game_server server(*certs, script(R"([{"expect": 1}])"));
    ASSERT_GT(server.port, 0);
    game.socket_handler();
    EXPECT_NE(window.view.find("Unable to connect to server."), std::string::npos);
    game.socket_connect(server.port);
    ASSERT_TRUE(tick_until([&] { return socket_write_offset == 0; }));
    ASSERT_TRUE(server.wait_for_lines(1, 5000));
    EXPECT_EQ(server.lines()[0].rfind("_Brindle ", 0), 0u);
    game.socket_disconnect("Disconnecting.");
}

TEST_F(GameConnection, OutgoingBufferRefusesWhatDoesNotFitWhole) {
    vask_client_debug_log_level = 0;
    std::string filler(9990, 'a');
    ASSERT_EQ(append_outgoing_string(filler.c_str()), 1);
    EXPECT_EQ(socket_write_offset, 9990);

    // 20 bytes and a newline into 10 free: refused whole, with a word to the player.
    EXPECT_EQ(game.socket_send_command("twenty bytes of text"), 0);
    EXPECT_EQ(socket_write_offset, 9990);
    EXPECT_NE(window.view.find("Command not sent"), std::string::npos);
    // A line of 10 bytes would lose its newline: refused as well.
    EXPECT_EQ(game.socket_send_command("0123456789"), 0);
    EXPECT_EQ(socket_write_offset, 9990);
    EXPECT_EQ(append_outgoing_string("01234567890"), 0);

    EXPECT_EQ(game.socket_send_command("012345678"), 1);
    EXPECT_EQ(socket_write_offset, 10000);
    EXPECT_EQ(queued().substr(9990), "012345678\n");
    EXPECT_EQ(append_outgoing_string(""), 1);
    EXPECT_EQ(append_outgoing_string("x"), 0);

    game.socket_clear_all_queues();
    EXPECT_EQ(socket_write_offset, 0);
    std::string huge(20000, 'h');
    EXPECT_EQ(game.socket_send_command(huge.c_str()), 0);
    EXPECT_EQ(socket_write_offset, 0);
}

TEST_F(GameConnection, QueueDrainsInOrderThroughPartialWrites) {
    // A small receive window on the server and a small send buffer here make
    // the per-tick write stop part-way, so the rest moves to the front.
    auto server = connect_with_small_windows(300);
    ASSERT_TRUE(server) << "no connection";
    // Small records, so that a write can end between two of them.
    SSL_set_max_send_fragment(game.connection.ssl, 512);

    const int line_count = 4000;
    auto line_text = [](int i) { return "command " + std::to_string(i) + std::string(40 + i % 50, '-'); };
    int next = 0;
    int partial_ticks = 0;
    bool done = tick_until([&] {
        while (next < line_count && game.socket_send_command(line_text(next).c_str())) next++;
        int before = socket_write_offset;
        if (next == line_count && before == 0) return true;
        game.socket_handler();
        if (socket_write_offset > 0 && socket_write_offset < before) partial_ticks++;
        return false;
    });
    ASSERT_TRUE(done);
    EXPECT_GT(partial_ticks, 0);
    ASSERT_TRUE(server->wait_for_lines(line_count + 1, 10000));
    auto lines = server->lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(line_count + 1));
    for (int i = 0; i < line_count; i++) ASSERT_EQ(lines[static_cast<size_t>(i + 1)], line_text(i));
    game.socket_disconnect("Disconnecting.");
}

// A lost connection says why under its message, in words a player can act
// on, and logs the host, the port and the system's or the TLS library's
// words at level 1; an orderly close keeps its message alone.
TEST_F(GameConnection, ServerEndingsShowTheirMessageOnce) {
    const std::string bad_mac = ssl_reason(SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC);
    const std::string lost = "Connection to server lost.";
    const std::string logged = "Error in vask_game_connection::socket_handler(), connection to game server '127.0.0.1' port {port} "
                               "lost in a read: ";
    struct Case {
        const char* ending;  // the script's last steps
        std::string message;
        std::string detail;  // with {port} for the port
        std::string logged;  // the last line of the log at level 1, "" for none
    } cases[] = {
        {R"({"close": "notify"})", "Connection closed by server.", "", ""},
        {R"({"close": "fin"})", "Connection closed by server.", "", ""},
        {R"({"close": "reset"})", lost, "The connection to 127.0.0.1 port {port} was reset by the server.",
         logged + strerror(ECONNRESET) + "."},
        {undecryptable_record, lost,
         "The secure connection to 127.0.0.1 port {port} failed: " + bad_mac + ".", logged + bad_mac + "."},
    };
    for (const auto& c : cases) {
        FakeWindow w;
        RecordingSink s;
        vask_stream_framing f{s};
        vask_game_connection g{w, f};
        std::string text =
            std::string(R"([{"expect": 1}, {"send": "farewell\n"}, {"sleep": 100}, )") + c.ending + "]";
        scripted_game_server server(*certs, script(text));
        ASSERT_GT(server.port, 0);
        connect_port = server.port;
        auto at = [&](const std::string& line) { return filled_in(line, "127.0.0.1", server.port); };
        log_capture log(1);
        for (int i = 0; i < 2000 && w.view.find(c.message) == std::string::npos; i++) {
            g.socket_handler();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(s.text, "farewell\n") << c.ending;
        EXPECT_NE(w.view.find(disconnect_notice(c.message, at(c.detail))), std::string::npos) << c.ending << w.view;
        const std::string log_text = log.text();
        if (c.logged.empty()) {
            EXPECT_EQ(log_text, "") << c.ending;
        } else {
            EXPECT_EQ(last_line(log_text), at(c.logged) + "\n") << c.ending;
        }
        EXPECT_EQ(g.connection.state, vask_tcp_unconnected);
        EXPECT_EQ(g.connection.socket.descriptor, -1);
        for (int i = 0; i < 5; i++) g.socket_handler();
        EXPECT_EQ(w.count("Connection to server lost.") + w.count("Connection closed by server."), 1) << c.ending;
        EXPECT_NE(w.calls.find("history 0;reset;color 0,55;"), std::string::npos) << w.calls;
        EXPECT_EQ(w.calls.substr(w.calls.size() - 7), "panels;");
    }
}

// A server that stops answering: the system gives up on the bytes it does
// not acknowledge (soon, with the user time-out that the test sets on the
// client's socket) and the player reads that the connection timed out.
TEST_F(GameConnection, ConnectionThatStopsAnsweringTimesOut) {
    auto server = connect_with_small_windows(20000);
    ASSERT_TRUE(server) << "no connection";
    const int fd = game.connection.socket.descriptor;
    int user_timeout_ms = 300;
    ASSERT_EQ(setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &user_timeout_ms, sizeof user_timeout_ms), 0);

    log_capture log(1);
    const std::string line(1000, 'x');
    const std::string lost = "Connection to server lost.";
    ASSERT_TRUE(tick_until([&] {
        while (game.socket_send_command(line.c_str())) {
        }
        return window.view.find(lost) != std::string::npos;
    }));
    const std::string where = "127.0.0.1 port " + std::to_string(server->port);
    EXPECT_NE(window.view.find(disconnect_notice(
                  lost, "The connection to " + where + " timed out: the server or the network stopped answering.")),
              std::string::npos)
        << window.view;
    // A read or the write of that tick may be the first to hear of it.
    const std::string logged = log.text();
    EXPECT_EQ(logged.rfind("Error in vask_game_connection::socket_handler(), connection to game server '127.0.0.1' port " +
                               std::to_string(server->port) + " lost in a ",
                           0),
              0u)
        << logged;
    const std::string reason = std::string(": ") + strerror(ETIMEDOUT) + ".\n";
    EXPECT_EQ(logged.substr(logged.size() - std::min(logged.size(), reason.size())), reason) << logged;
}

// A TLS set-up that fails on this computer is told as this computer's, with
// the TLS library's reason, and logged with the host and the port.
TEST_F(GameConnection, LocalTlsSetupFailuresAreToldAsLocal) {
    SSL_CTX* context = global_ssl_context;
    const char* ciphers = global_ssl_cipher_parms;
    struct Case {
        SSL_CTX* context;
        const char* ciphers;
        std::string why;
    } cases[] = {
        {nullptr, ciphers, "TLS was not started (" + ssl_reason(SSL_R_NULL_SSL_CTX) + ")"},
        {context, "NO-SUCH-CIPHER", "the cipher list was refused (" + ssl_reason(SSL_R_NO_CIPHER_MATCH) + ")"},
    };
    // The first tick's own connect, to a port where nothing listens, out of the way.
    connect_port = test_servers::free_port();
    game.socket_handler();
    for (const auto& c : cases) {
        scripted_game_server server(*certs, {.cert = "", .mode = "silent", .lifetime_s = 10});
        ASSERT_GT(server.port, 0);
        const std::string where = "'127.0.0.1' port " + std::to_string(server.port);
        window.view.clear();
        log_capture log(1);
        global_ssl_context = c.context;
        global_ssl_cipher_parms = c.ciphers;
        game.socket_connect(server.port);
        global_ssl_context = context;
        global_ssl_cipher_parms = ciphers;
        for (int i = 0; i < 3; i++) game.socket_handler();
        EXPECT_NE(window.view.find(disconnect_notice("Unable to connect to server.",
                                                     "The secure connection to 127.0.0.1 port " +
                                                         std::to_string(server.port) +
                                                         " could not be set up on this computer: " + c.why + ".")),
                  std::string::npos)
            << window.view;
        EXPECT_EQ(window.count("Unable to"), 1);
        const std::string logged = log.text();
        EXPECT_EQ(last_line(logged),
                  "Error in vask_mw::socket_connect(), connect to game server " + where +
                      " failed in the TLS set-up on this computer: " + c.why + ".\n");
        EXPECT_EQ(game.connection.state, vask_tcp_unconnected);
    }
}

TEST_F(GameConnection, DisconnectCommandPrintsOneMessage) {
    scripted_game_server server(*certs, script("[]"));
    ASSERT_GT(server.port, 0);
    connect_port = server.port;
    ASSERT_TRUE(tick_until([&] { return game.connection.state == vask_tcp_connected && socket_write_offset == 0; }));
    game.socket_disconnect("Disconnecting.");
    for (int i = 0; i < 5; i++) game.socket_handler();
    EXPECT_EQ(window.count(disconnect_notice("Disconnecting.")), 1);
    EXPECT_EQ(window.count("Connection to server lost."), 0);
    EXPECT_EQ(socket_write_offset, 0);
    EXPECT_TRUE(server.wait_exit(5000));
}

// The main window's logic over the real connection: however the connection
// ends at the password prompt, the input line leaves password mode, so that
// "connect" and the next name are typed in sight.
TEST_F(GameConnection, EveryEndAtThePasswordPromptEndsPasswordMode) {
    struct Case {
        const char* ending;  // the server's close, or the player's own disconnect
        const char* message;
    } cases[] = {{"notify", "Connection closed by server."},
                 {"reset", "Connection to server lost."},
                 {"", "Disconnecting."}};
    for (const auto& c : cases) {
        mw_world w;
        vask_game_connection_link link{*w.mw, w.mw->framing};
        w.mw->seams.connection = &link;
        // The server closes once the password arrived.
        std::string text = R"([{"expect": 1}, {"send": "\u00ff\u00fe\u0001Password: "}, {"expect": 2})";
        text += *c.ending ? std::string(R"(, {"close": ")") + c.ending + R"("}])" : std::string("]");
        scripted_game_server server(*certs, script(text));
        ASSERT_GT(server.port, 0);
        connect_port = server.port;
        auto ticks_until = [&](auto done) {
            for (int i = 0; i < 2000 && !done(); i++) {
                link.socket_handler();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return done();
        };
        ASSERT_TRUE(ticks_until([&] { return w.calls.has("disable_echo"); })) << c.ending;
        w.mw->handle_async_control_command(*c.ending ? "hunter2" : "//disconnect", 1);
        ASSERT_TRUE(ticks_until([&] { return w.display.main().find(c.message) != std::string::npos; }))
            << c.ending << w.display.main();
        EXPECT_EQ(w.input.password_mode, 0) << c.ending;
        EXPECT_EQ(w.input.local_echo_enabled(), 1) << c.ending;
    }
}

// Every failed connect says why under its message, in words a player
// can act on, and logs the host, the port and the system's or the TLS
// library's words at level 1. One connection for every case, so that a
// reason never shows for a later connect.
TEST_F(GameConnection, FailedConnectsSayWhy) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    const int resolver_code = getaddrinfo("nonexistent.invalid", nullptr, &hints, &found);
    ASSERT_NE(resolver_code, 0) << "the .invalid name is never found";
    auto x509 = [](long result) { return std::string(X509_verify_cert_error_string(result)); };
    const std::string unable = "Unable to connect to server.";
    const std::string refused = "The server's certificate was refused: ";
    const std::string connect_log =
        "Error in vask_mw::socket_connect(), connect to game server '{host}' port {port} failed in the ";
    const std::string certificate_log =
        "Error in vask_mw::socket_connect(), certificate of game server '{host}' port {port} refused: ";
    struct Case {
        const char* name;
        const char* address;
        std::string mode;  // the peer: "" none, "closed" a closed port, or the game server's mode
        std::string cert_or_script;
        std::string message;
        std::string detail;  // with {host} and {port} for the address and the port
        std::string logged;
    } cases[] = {
        {"unknown name", "nonexistent.invalid", "", "", "Unable to look up address for game server.",
         "The name '{host}' could not be looked up: " + std::string(gai_strerror(resolver_code)) + ".",
         "Error in vask_mw::socket_connect(), name lookup of game server '{host}' port {port} failed: " +
             std::string(gai_strerror(resolver_code)) + "."},
        {"closed port", "127.0.0.1", "closed", "", unable,
         "Nothing is listening at {host} port {port}: the server may be down, or the port may be wrong.",
         connect_log + "TCP connect: " + strerror(ECONNREFUSED) + "."},
        {"silent listener", "127.0.0.1", "silent", "10", unable,
         "The server at {host} port {port} did not answer within 5 seconds.",
         connect_log + "TLS handshake: no answer within 5000 ms."},
        {"no TLS", "127.0.0.1", "plain", R"([{"send": "HTTP/1.0 400 Bad Request\r\n\r\n"}])", unable,
         "The server at {host} port {port} did not answer with TLS: it may not be the game's port.",
         connect_log + "TLS handshake: " + ssl_reason(SSL_R_WRONG_VERSION_NUMBER) + "."},
        // The listener reads the hello and closes when its life ends.
        {"closed in the handshake", "127.0.0.1", "silent", "3", unable,
         "The server at {host} port {port} closed the connection before it was secured.",
         connect_log + "TLS handshake: " + ssl_reason(SSL_R_UNEXPECTED_EOF_WHILE_READING) + "."},
        {"untrusted authority", "localhost", "tls", "unknown_ca", unable,
         refused + "its authority is not one this system trusts (" +
             x509(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY) + ").",
         certificate_log + x509(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY) + "."},
        {"self-signed", "127.0.0.1", "tls", "self_signed", unable,
         refused + "it is self-signed, and this system does not trust it (" +
             x509(X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT) + ").",
         certificate_log + x509(X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT) + "."},
        {"expired", "127.0.0.1", "tls", "expired", unable,
         refused + "it has expired, or this computer's clock is wrong (" + x509(X509_V_ERR_CERT_HAS_EXPIRED) + ").",
         certificate_log + x509(X509_V_ERR_CERT_HAS_EXPIRED) + "."},
        {"another host's", "localhost", "tls", "other_host", unable,
         refused + "it was not issued for localhost (" + x509(X509_V_ERR_HOSTNAME_MISMATCH) + ").",
         certificate_log + x509(X509_V_ERR_HOSTNAME_MISMATCH) + "."},
    };
    // The first tick's own connect, to a port where nothing listens, out of the way.
    connect_port = test_servers::free_port();
    game.socket_handler();
    for (const auto& c : cases) {
        window.view.clear();
        std::unique_ptr<scripted_game_server> server;
        int port = test_servers::free_port();
        if (c.mode != "" && c.mode != "closed") {
            scripted_game_server::options o;
            o.mode = c.mode;
            if (c.mode == "tls") o.cert = c.cert_or_script;
            if (c.mode == "plain") o.script = c.cert_or_script;
            if (c.mode == "silent") o.lifetime_s = std::stoi(c.cert_or_script);
            server = std::make_unique<scripted_game_server>(*certs, o);
            ASSERT_GT(server->port, 0) << c.name;
            port = server->port;
        }
        connect_address = c.address;
        log_capture log(1);
        game.socket_connect(port);
        for (int i = 0; i < 3; i++) game.socket_handler();

        auto at = [&](const std::string& text) { return filled_in(text, c.address, port); };
        EXPECT_NE(window.view.find(disconnect_notice(c.message, at(c.detail))), std::string::npos)
            << c.name << "\n" << window.view;
        EXPECT_EQ(window.count("Unable to"), 1) << c.name;
        // The TLS library's own lines at level 1 come before it.
        const std::string logged = log.text();
        EXPECT_EQ(last_line(logged), at(c.logged) + "\n") << c.name;
        EXPECT_EQ(game.connection.state, vask_tcp_unconnected);
        EXPECT_EQ(socket_write_offset, 0);
        // Nothing goes to a server whose certificate was refused.
        if (c.mode == "tls") {
            EXPECT_TRUE(server->lines().empty()) << c.name;
        }
    }
}

TEST_F(GameConnection, FloodingServerDoesNotHoldTheTick) {
    const int flood = 64 * 1024 * 1024;
    scripted_game_server server(*certs, script(R"([{"flood": )" + std::to_string(flood) + "}]"));
    ASSERT_GT(server.port, 0);
    connect_port = server.port;
    ASSERT_TRUE(tick_until([&] { return !sink.text.empty(); }));
    size_t after_first = sink.text.size();
    EXPECT_LT(after_first, static_cast<size_t>(flood));
    // The rest arrives on later ticks.
    EXPECT_TRUE(tick_until([&] { return sink.text.size() > after_first; }));
    EXPECT_EQ(game.connection.state, vask_tcp_connected);
    game.socket_disconnect("Disconnecting.");
}

TEST_F(GameConnection, ReadingGoesOnBetweenTicksAndWritesAfterEachPass) {
    scripted_game_server server(*certs, script(R"([{"expect": 1}, {"send": "one\n"}, {"expect": 2},
                                                   {"send": "two\n"}, {"expect": 3}])"));
    ASSERT_GT(server.port, 0);
    connect_port = server.port;
    // With no time at all, every read loop stops after its first block.
    game.read_budget = 0;
    EXPECT_EQ(game.socket_continue(), 0);
    ASSERT_TRUE(tick_until([&] { return !sink.text.empty(); }));
    EXPECT_EQ(sink.text, "one\n");

    // The tick's loop stopped on its budget, so a pass between ticks reads
    // on; the socket is empty now, and the pass still sends what was typed.
    ASSERT_EQ(game.socket_send_command("typed"), 1);
    EXPECT_EQ(game.socket_continue(), 0);
    EXPECT_EQ(socket_write_offset, 0);
    ASSERT_TRUE(server.wait_for_lines(2, 5000));
    // Once a loop found the socket empty, passes do nothing until a tick.
    ASSERT_EQ(game.socket_send_command("waits"), 1);
    EXPECT_EQ(game.socket_continue(), 0);
    EXPECT_GT(socket_write_offset, 0);
    ASSERT_TRUE(tick_until([&] { return sink.text == "one\ntwo\n"; }));
    ASSERT_TRUE(server.wait_for_lines(3, 5000));
    EXPECT_EQ(server.lines().back(), "waits");

    // A disconnect ends the passes too.
    game.socket_disconnect("Disconnecting.");
    EXPECT_EQ(game.socket_continue(), 0);
}

// A block full of tags hands back to the window after the tag that used up
// the slice: the rest waits, is read before anything newer, and what was
// typed meanwhile leaves with the pass.
TEST_F(GameConnection, ABlockOfTagsIsReadInSlices) {
    std::string burst;
    for (int i = 0; i < 40; i++) burst += ";sname;" + std::to_string(i) + ";ename;text " + std::to_string(i) + "\n";
    scripted_game_server server(*certs, script(R"([{"expect": 1}, {"send": )" + json_text(burst) +
                                               R"(}, {"expect": 2}, {"send": "after\n"}])"));
    ASSERT_GT(server.port, 0);
    connect_port = server.port;
    game.read_budget = 0;
    ASSERT_TRUE(tick_until([&] { return !sink.tags.empty(); }));
    // The whole burst came in one read; no time at all means one tag a pass.
    EXPECT_EQ(sink.tags.size(), 1u);
    ASSERT_EQ(game.socket_send_command("typed"), 1);
    // A pass that reads nothing new but leaves a backlog in hand hears the
    // server all the same: its keep-alive answer may wait in the backlog.
    const int heard = window.heard;
    EXPECT_EQ(game.socket_continue(), 1);
    EXPECT_GT(window.heard, heard) << "a backlog in hand counted as silence";
    EXPECT_EQ(sink.tags.size(), 2u);
    EXPECT_EQ(socket_write_offset, 0);
    ASSERT_TRUE(server.wait_for_lines(2, 5000));
    for (int i = 0; i < 100 && game.socket_continue(); i++) {
    }
    ASSERT_TRUE(tick_until([&] { return sink.text.find("after\n") != std::string::npos; }));
    std::string expected;
    std::vector<std::string> tags;
    for (int i = 0; i < 40; i++) {
        expected += "text " + std::to_string(i) + "\n";
        tags.push_back("name=" + std::to_string(i));
    }
    EXPECT_EQ(sink.text, expected + "after\n");
    EXPECT_EQ(sink.tags, tags);

    game.socket_disconnect("Disconnecting.");
    EXPECT_EQ(game.socket_continue(), 0);
}

// A connection that ends in the middle of a sliced block, without a read
// seeing the end, leaves the block's unread rest behind: a connect to
// another server starts with that server's stream alone.
TEST_F(GameConnection, AConnectDropsWhatTheLastConnectionLeftUnread) {
    std::string burst;
    for (int i = 0; i < 40; i++) burst += ";sname;" + std::to_string(i) + ";ename;old " + std::to_string(i) + "\n";
    scripted_game_server first(*certs, script(R"([{"expect": 1}, {"send": )" + json_text(burst) + "}]"));
    scripted_game_server second(*certs, script(R"([{"expect": 1}, {"send": "new\n"}])"));
    ASSERT_GT(first.port, 0);
    ASSERT_GT(second.port, 0);
    connect_port = first.port;
    game.read_budget = 0;
    ASSERT_TRUE(tick_until([&] { return !sink.tags.empty(); }));
    ASSERT_EQ(sink.tags.size(), 1u) << "the burst came in more than one read";
    EXPECT_GT(window.heard, 0);

    game.socket_shutdown();
    sink.text.clear();
    sink.tags.clear();
    game.socket_connect(second.port);
    ASSERT_TRUE(tick_until([&] { return sink.text.find("new\n") != std::string::npos; }));
    EXPECT_EQ(sink.text, "new\n");
    EXPECT_TRUE(sink.tags.empty());
    game.socket_disconnect("Disconnecting.");
}

TEST_F(GameConnection, BytesAreReadAsSoonAsTheSocketHasThem) {
    scripted_game_server server(*certs, script(R"([{"expect": 1}, {"send": "one\n"}, {"expect": 2},
                                                   {"send": "two\n"}, {"expect": 3}])"));
    ASSERT_GT(server.port, 0);
    connect_port = server.port;
    EXPECT_EQ(game.readable_fd(), -1);
    EXPECT_EQ(game.socket_readable(), 0);
    ASSERT_TRUE(tick_until([&] { return !sink.text.empty(); }));
    int fd = game.readable_fd();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fd, game.connection.socket.descriptor);

    // The pass sends what was typed; the answer is read when the socket
    // says it is there, with no tick in between.
    ASSERT_EQ(game.socket_send_command("typed"), 1);
    EXPECT_EQ(game.socket_readable(), 0);
    EXPECT_EQ(socket_write_offset, 0);
    for (int i = 0; i < 50 && sink.text != "one\ntwo\n"; i++) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) == 1) game.socket_readable();
    }
    EXPECT_EQ(sink.text, "one\ntwo\n");

    game.socket_disconnect("Disconnecting.");
    EXPECT_EQ(game.readable_fd(), -1);
    EXPECT_EQ(game.socket_readable(), 0);
}

}  // namespace
