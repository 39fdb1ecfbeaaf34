/*
 * Keeps one TLS game connection and its two queues. Outgoing lines go into a fixed global write
 * buffer, which service flushes as far as each nonblocking write allows. Incoming bytes go to the
 * stream framing, and what it did not take waits in unread for a later pass. socket_connect looks
 * up the host, connects with a blocking wait and queues the hello line. socket_handler then tracks
 * the connection through connection_seen, while socket_readable and socket_continue keep calling
 * service as long as reads_left says work remains. Every failure ends in disconnect_with, which
 * resets buffers and flags and tells the player why and how to reconnect.
 */
#include "client/game_connection.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include <openssl/x509.h>

#include "client/stream_framing.h"
#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "net/network_socket.h"
#include "net/server_addresses.h"

// Shared by the free append_outgoing_string and the connection's members. socket_write_offset
// counts the queued bytes, which always begin at index 0.
char socket_write_buffer[socket_write_buffer_size];
int socket_write_offset = 0;

// A port below 1 passed to socket_connect falls back to connect_port.
int connect_port = brindle_game_port;
const char* connect_address = brindle_game_host;

namespace {

const int colour_white = 0x37;
const int colour_yellow = 0x33;

// Copies length bytes to the end of the queue when they fit whole.
int queue_bytes(const char* data, int length) {
    // A piece that does not fit is refused whole, never queued in part. With a 100-byte buffer and
    // offset 90, 10 bytes fit but 11 are refused.
    if (length > socket_write_buffer_size - socket_write_offset) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in append_outgoing_string() - not enough space in outgoing buffer?\n");
        return 0;
    }
    memcpy(socket_write_buffer + socket_write_offset, data, static_cast<size_t>(length));
    socket_write_offset += length;
    return 1;
}

// A refused certificate in words a player can act on; empty when the TLS
// library's own words are all there is.
std::string certificate_words(long verify_result, const char* host) {
    switch (verify_result) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED: return "its authority is not one this system trusts";
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT: return "it is self-signed, and this system does not trust it";
    case X509_V_ERR_CERT_HAS_EXPIRED: return "it has expired, or this computer's clock is wrong";
    case X509_V_ERR_CERT_NOT_YET_VALID: return "it is not valid yet, or this computer's clock is wrong";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    // host is the name socket_connect gave to set_peer_host_name, the one the certificate had to
    // match.
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return std::string("it was not issued for ") + host;
    case X509_V_ERR_CERT_REVOKED: return "it has been revoked";
    // An empty result makes the caller fall back to the TLS library's own text alone.
    default: return "";
    }
}

// The server as the player's lines name it: "<host> port <port>".
std::string server_place(const vask_tcp_socket& connection) {
    // ntohs turns the port stored in network order into the number the player would type.
    return std::string(connection.get_peer_host_name()) + " port " +
           std::to_string(ntohs(connection.peer_address.sin_port));
}

// The line under "Unable to connect to server." that says why; empty when
// the connection gave no reason.
std::string connect_failure_line(const vask_tcp_socket& connection, int timeout_ms) {
    const std::string where = server_place(connection);
    const std::string text = connection.get_connect_failure_text();
    switch (connection.get_connect_failure()) {
    case vask_connect_failure_system:
        // A refused connect gets its own line naming the likely causes; every other system error
        // passes on the system's text.
        if (connection.send_error == vask_socket_error_refused)
            return "Nothing is listening at " + where + ": the server may be down, or the port may be wrong.";
        return "The connection to " + where + " failed: " + text + ".";
    case vask_connect_failure_timeout:
        // The timeout is shown in whole seconds, rounded down: 15500 ms reads "15 seconds", and
        // anything under 1000 ms reads "0 seconds".
        return "The server at " + where + " did not answer within " + std::to_string(timeout_ms / 1000) +
               " seconds.";
    case vask_connect_failure_not_tls:
        return "The server at " + where + " did not answer with TLS: it may not be the game's port.";
    case vask_connect_failure_closed:
        return "The server at " + where + " closed the connection before it was secured.";
    case vask_connect_failure_tls: return "The secure connection to " + where + " failed: " + text + ".";
    case vask_connect_failure_local:
        return "The secure connection to " + where + " could not be set up on this computer: " + text + ".";
    case vask_connect_failure_certificate: {
        std::string words = certificate_words(connection.get_verify_result(), connection.get_peer_host_name());
        // When certificate_words knows the code, the library's text follows in brackets; otherwise
        // the library's text stands alone.
        return "The server's certificate was refused: " + (words.empty() ? text : words + " (" + text + ")") + ".";
    }
    default: return "";
    }
}

// The line under "Connection to server lost." that says why; empty when the
// connection gave no reason.
std::string loss_line(const vask_tcp_socket& connection) {
    const std::string where = server_place(connection);
    const std::string text = connection.get_loss_text();
    switch (connection.get_loss()) {
    case vask_loss_system:
        if (connection.get_loss_system_error() == ECONNRESET)
            return "The connection to " + where + " was reset by the server.";
        if (connection.get_loss_system_error() == ETIMEDOUT)
            return "The connection to " + where + " timed out: the server or the network stopped answering.";
        return "The connection to " + where + " failed: " + text + ".";
    case vask_loss_tls: return "The secure connection to " + where + " failed: " + text + ".";
    // Seen by a write: a read says "Connection closed by server." instead.
    case vask_loss_closed: return "The server at " + where + " closed the connection.";
    default: return "";
    }
}

// A length past the buffer size is capped at one more than that size. Any fit check still fails,
// and the int conversion cannot overflow on very long text.
int text_length(const char* text) {
    size_t length = strlen(text);
    return length > static_cast<size_t>(socket_write_buffer_size) ? socket_write_buffer_size + 1
                                                                    : static_cast<int>(length);
}

}  // namespace

int append_outgoing_string(const char* text) {
    if (!text) return 0;
    // Unlike socket_send_command, this adds no newline and tells the player nothing when the queue
    // is full.
    return queue_bytes(text, text_length(text));
}

int vask_game_connection::socket_send_command(const char* line) {
    if (!line) return 0;
    int length = text_length(line);
    // The line and its newline go in together or not at all, so that a line
    // is never cut or glued to the next one.
    if (length + 1 > socket_write_buffer_size - socket_write_offset) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in append_outgoing_string() - not enough space in outgoing buffer?\n");
        window.display_set_color(0, colour_white);
        window.display_write("\nCommand not sent: too much is still waiting to go to the server.\n");
        window.display_refresh();
        return 0;
    }
    // Both calls succeed, because room for length + 1 was checked above.
    queue_bytes(line, length);
    queue_bytes("\n", 1);
    return 1;
}

void vask_game_connection::socket_connect(int port) {
    // Zero or a negative port means the configured one; the first connect from socket_handler
    // passes 0.
    if (port < 1) port = connect_port;
    // Every connect made here uses TLS.
    connection.enable_ssl();
    window.disable_cmd_buttons();
    // A new connection's stream starts afresh: nothing of a tag that the
    // last one left half read goes on into it.
    framing.reset_to_plain_text();
    // Bytes left unread by the previous connection are dropped along with the framing state.
    unread_start = unread_end = 0;
    window.display_set_default_colors();
    window.display_write("\n");
    window.display_write("Connecting to server...\n");
    // The typed line and this one show before the wait, not after it.
    window.display_refresh();
    window.paint_now();

    sockaddr_in address{};
    char why[128];
    if (!vask_dns_blocking_lookup(connect_address, &address, why, sizeof why)) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function(
                "Error in vask_mw::socket_connect(), name lookup of game server '%s' port %d failed: %s.\n",
                connect_address, port, why);
        std::string detail = std::string("The name '") + connect_address + "' could not be looked up: " + why + ".";
        // disconnect_with resets all connection state, so a failed lookup leaves the client just
        // as any other disconnect would.
        disconnect_with("Unable to look up address for game server.", detail.c_str());
        window.display_refresh();
        return;
    }
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("vask_mw::socket_connect() - dns lookup ok, address '%s', port %d.\n",
                                       connect_address, port);
    // The certificate must name the host that was looked up.
    connection.set_peer_host_name(connect_address);
    // Blocks for up to connect_timeout_ms. On failure the socket is closed, and connect_failed
    // then reports from the failure the connection recorded.
    if (connection.blocking_connect(&address, port, connect_timeout_ms) < 0) {
        connection.disconnect_close();
        connect_failed("vask_mw::socket_connect()");
        window.display_refresh();
        return;
    }
    if (vask_client_debug_log_level >= 2) vask_client_debug_log_function("vask_mw::socket_connect() - socket connect ok.\n");
    // Lets socket_handler act on a connect that settles later, until connection_seen takes over.
    connect_pending = 1;
    framing.set_plain_text_state();
    // Output queued before this connect is dropped, so the hello is the first line in the queue;
    // it goes out on a later service pass.
    socket_write_offset = 0;

    Buffer hello;
    hello.append("_Brindle ");
    hello.append(window.client_id());
    hello.append(" ");
    hello.append(brindle_version_text);
    socket_send_command(hello.text());

    window.display_refresh();
    // swap_history(1) here pairs with swap_history(0) in disconnect_with.
    window.swap_history(1);
}

void vask_game_connection::connect_failed(const char* operation) {
    const char* host = connection.get_peer_host_name();
    // The port is read back from the connection's peer address, not from socket_connect's
    // argument.
    int port = ntohs(connection.peer_address.sin_port);
    int failure = connection.get_connect_failure();
    // At level 1 the log names the stage that failed: certificate check, local TLS set-up,
    // handshake or TCP connect.
    if (vask_client_debug_log_level >= 1) {
        if (failure == vask_connect_failure_certificate)
            vask_client_debug_log_function("Error in %s, certificate of game server '%s' port %d refused: %s.\n",
                                           operation, host, port, connection.get_verify_failure());
        else if (failure != vask_connect_failure_none)
            vask_client_debug_log_function("Error in %s, connect to game server '%s' port %d failed in the %s: %s.\n",
                                           operation, host, port,
                                           failure == vask_connect_failure_local ? "TLS set-up on this computer"
                                           : connection.get_connect_failure_in_handshake() ? "TLS handshake"
                                                                                           : "TCP connect",
                                           connection.get_connect_failure_text());
        else
            vask_client_debug_log_function("Error in %s, connect to game server '%s' port %d failed.\n", operation,
                                           host, port);
    }
    std::string detail = connect_failure_line(connection, connect_timeout_ms);
    // An empty detail becomes null, so disconnect_with writes no blank reason line.
    disconnect_with("Unable to connect to server.", detail.empty() ? nullptr : detail.c_str());
}

void vask_game_connection::socket_disconnect(const char* message) { disconnect_with(message, nullptr); }

void vask_game_connection::disconnect_with(const char* message, const char* detail) {
    // The socket is closed and the framing reset before anything is shown, so nothing more is read
    // from the old stream.
    connection.disconnect_close();
    framing.set_plain_text_state();
    socket_write_offset = 0;
    // Whoever disconnects, the poll reports nothing more for this connection.
    connection_seen = 0;
    connect_pending = 0;
    reads_left = 0;
    unread_start = unread_end = 0;

    window.swap_history(0);
    window.reset_to_disconnected();

    window.display_set_color(0, colour_white);
    window.display_write("\n\n");
    window.display_write(message);
    window.display_write("\n");
    if (detail) {
        window.display_write(detail);
        window.display_write("\n");
    }
    window.display_write("\n");
    window.display_write("To log in again, type '");
    window.display_set_color(1, colour_yellow);
    window.display_write("connect");
    window.display_set_color(0, colour_white);
    window.display_write("' or use the ");
    window.display_set_color(1, colour_yellow);
    window.display_write("File / Connect");
    window.display_set_color(0, colour_white);
    window.display_write(" menu option.\n");
    window.display_write("\n");
    window.display_refresh();

    // The panels are cleared only after the message is on screen.
    window.clear_game_panels();
}

void vask_game_connection::socket_handler() {
    // The first call makes the first connect, using the configured port.
    if (!started) {
        started = 1;
        socket_connect(0);
    }
    int status = connection.get_connection_status();
    // Until the connection reports connected, nothing is read or written. A connect that neither
    // succeeds nor fails keeps returning here on each call.
    if (!connection_seen) {
        if (status & vask_tcp_connected) {
            connection_seen = 1;
            connect_pending = 0;
        } else if (connect_pending && (status & vask_tcp_unconnected)) {
            // A connect that went on in the background gave up.
            connect_failed("vask_game_connection::socket_handler()");
        }
        return;
    }
    // Losing a connection that was seen, without a read or write failure to explain it, gets the
    // message with no reason line.
    if (!(status & vask_tcp_connected)) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("vask_game_connection::socket_handler() - abnormal connection failure?\n");
        socket_disconnect("Connection to server lost.");
        return;
    }
    service();
}

int vask_game_connection::socket_continue() {
    // Resumes only the leftover work of an earlier pass, returning 1 while more remains.
    if (!reads_left || !connection_seen) return 0;
    service();
    return reads_left;
}

int vask_game_connection::readable_fd() const {
    // -1 tells the caller there is no descriptor to watch yet or any more.
    if (!connection_seen || !(connection.state & vask_tcp_connected)) return -1;
    return connection.socket.descriptor;
}

int vask_game_connection::socket_readable() {
    if (!connection_seen) return 0;
    service();
    return reads_left;
}

void vask_game_connection::service() {
    // reads_left is set again only by leftover bytes or a spent time budget, and either one ends
    // the read loop below.
    reads_left = 0;
    auto budget_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(read_budget);
    if (unread_start < unread_end) {
        // Leftover bytes are framed before anything new is read, so stream order holds; the
        // framing returns how many bytes it consumed. If some remain, reads_left stays 1 and no
        // read is made in this pass.
        unread_start += framing.process_socket_data(unread + unread_start, unread_end - unread_start, budget_end);
        // Framing can set off a disconnect that clears connection_seen; the pass stops before
        // touching the reset state.
        if (!connection_seen) return;
        if (unread_start < unread_end) reads_left = 1;
    }
    char buffer[socket_write_buffer_size];
    while (!reads_left) {
        int count = connection.nonblocking_read(buffer, sizeof buffer);
        // A count of 0 means the socket has nothing more for now.
        if (count == 0) break;
        if (count < 0) {
            // A negative count is a loss seen by a read.
            connection_lost(1);
            return;
        }
        window.heard_from_server();
        int framed = framing.process_socket_data(buffer, count, budget_end);
        // What the text set off may have closed the connection already.
        if (!connection_seen) return;
        // When framing stops short, the rest is kept for later. For example, if 500 bytes are read
        // and 300 framed, unread holds the other 200 at offsets 0 to 200 and reads_left becomes 1.
        if (framed < count) {
            memcpy(unread, buffer + framed, static_cast<size_t>(count - framed));
            unread_start = 0;
            unread_end = count - framed;
            reads_left = 1;
        } else if (std::chrono::steady_clock::now() >= budget_end) {
            reads_left = 1;
        }
    }
    // Bytes in hand that wait for a later pass, and whatever the socket holds
    // behind them, may carry the keep-alive's answer: a backlog is no silence.
    if (reads_left) window.heard_from_server();

    // Output is flushed only after reading, and only when something is queued.
    if (socket_write_offset < 1) return;
    int written = connection.nonblocking_write(socket_write_buffer, socket_write_offset);
    // A failed write is reported as a loss seen in a write.
    if (written < 0) {
        connection_lost(0);
    } else if (written >= socket_write_offset) {
        socket_write_offset = 0;
    } else if (written > 0) {
        // A partial write keeps the rest at the front. If 1000 bytes are queued and 400 written,
        // the other 600 move to index 0 and the offset becomes 600. A write of 0 leaves the queue
        // as it was.
        memmove(socket_write_buffer, socket_write_buffer + written, static_cast<size_t>(socket_write_offset - written));
        socket_write_offset -= written;
    }
}

void vask_game_connection::connection_lost(int in_read) {
    // An orderly close that a read saw keeps its own message, which says it all.
    if (in_read && connection.receive_error == 0) {
        socket_disconnect("Connection closed by server.");
        return;
    }
    if (vask_client_debug_log_level >= 1)
        vask_client_debug_log_function(
            "Error in vask_game_connection::socket_handler(), connection to game server '%s' port %d lost in a %s: %s.\n",
            connection.get_peer_host_name(), ntohs(connection.peer_address.sin_port), in_read ? "read" : "write",
            connection.get_loss_text());
    std::string detail = loss_line(connection);
    disconnect_with("Connection to server lost.", detail.empty() ? nullptr : detail.c_str());
}

// Drops queued output and resets the framing, but leaves the connection open and its flags
// untouched.
void vask_game_connection::socket_clear_all_queues() {
    framing.set_plain_text_state();
    socket_write_offset = 0;
}

// Only closes and empties the queues. Unlike disconnect_with, it leaves the flags, the unread
// bytes and the display as they are.
void vask_game_connection::socket_shutdown() {
    connection.disconnect_close();
    framing.set_plain_text_state();
    socket_write_offset = 0;
}
