#include "client/game_connection.h"

#include <chrono>
#include <cstring>

#include "client/stream_framing.h"
#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "net/network_socket.h"
#include "net/server_addresses.h"

char socket_write_buffer[socket_write_buffer_size];
int socket_write_offset = 0;

int connect_port = brindle_game_port;
const char* connect_address = brindle_game_host;

namespace {

const int colour_white = 0x37;
const int colour_yellow = 0x33;

// Copies length bytes to the end of the queue when they fit whole.
int queue_bytes(const char* data, int length) {
    if (length > socket_write_buffer_size - socket_write_offset) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in append_outgoing_string() - not enough space in outgoing buffer?\n");
        return 0;
    }
    memcpy(socket_write_buffer + socket_write_offset, data, static_cast<size_t>(length));
    socket_write_offset += length;
    return 1;
}

int text_length(const char* text) {
    size_t length = strlen(text);
    return length > static_cast<size_t>(socket_write_buffer_size) ? socket_write_buffer_size + 1
                                                                    : static_cast<int>(length);
}

}  // namespace

int append_outgoing_string(const char* text) {
    if (!text) return 0;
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
    queue_bytes(line, length);
    queue_bytes("\n", 1);
    return 1;
}

void vask_game_connection::socket_connect(int port) {
    if (port < 1) port = connect_port;
    connection.enable_ssl();
    window.disable_cmd_buttons();
    window.display_set_default_colors();
    window.display_write("\n");
    window.display_write("Connecting to server...\n");

    sockaddr_in address{};
    if (!vask_dns_blocking_lookup(connect_address, &address)) {
        socket_disconnect("Unable to look up address for game server.");
        window.display_refresh();
        return;
    }
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("vask_mw::socket_connect() - dns lookup ok, address '%s', port %d.\n",
                                       connect_address, port);
    // The certificate must name the host that was looked up.
    connection.set_peer_host_name(connect_address);
    if (connection.blocking_connect(&address, port, connect_timeout_ms) < 0) {
        connection.disconnect_close();
        connect_failed("vask_mw::socket_connect()");
        window.display_refresh();
        return;
    }
    if (vask_client_debug_log_level >= 2) vask_client_debug_log_function("vask_mw::socket_connect() - socket connect ok.\n");
    connect_pending = 1;
    framing.set_plain_text_state();
    socket_write_offset = 0;

    Buffer hello;
    hello.append("_Brindle ");
    hello.append(window.client_id());
    hello.append(" ");
    hello.append(brindle_version_text);
    socket_send_command(hello.text());

    window.display_refresh();
    window.swap_history(1);
}

void vask_game_connection::connect_failed(const char* operation) {
    const char* reason = connection.get_verify_failure();
    if (!*reason) {
        disconnect_with("Unable to connect to server.", nullptr);
        return;
    }
    // A refused certificate is told apart from a server that is down.
    if (vask_client_debug_log_level >= 1)
        vask_client_debug_log_function("Error in %s, certificate of game server '%s' port %d refused: %s.\n",
                                       operation, connection.get_peer_host_name(),
                                       ntohs(connection.peer_address.sin_port), reason);
    Buffer detail;
    detail.append("The server's certificate was refused: ");
    detail.append(reason);
    detail.append(".");
    disconnect_with("Unable to connect to server.", detail.text());
}

void vask_game_connection::socket_disconnect(const char* message) { disconnect_with(message, nullptr); }

void vask_game_connection::disconnect_with(const char* message, const char* detail) {
    connection.disconnect_close();
    framing.set_plain_text_state();
    socket_write_offset = 0;
    // Whoever disconnects, the poll reports nothing more for this connection.
    connection_seen = 0;
    connect_pending = 0;
    reads_left = 0;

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

    window.clear_game_panels();
}

void vask_game_connection::socket_handler() {
    if (!started) {
        started = 1;
        socket_connect(0);
    }
    int status = connection.get_connection_status();
    if (!connection_seen) {
        if (status & vask_tcp_connected) {
            connection_seen = 1;
            connect_pending = 0;
        } else if (connect_pending && (status & vask_tcp_unconnected)) {
            // A connect that went on in the background gave up.
            connect_failed("vask_mw::socket_handler()");
        }
        return;
    }
    if (!(status & vask_tcp_connected)) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("vask_mw::socket_handler() - abnormal connection failure?\n");
        socket_disconnect("Connection to server lost.");
        return;
    }
    service();
}

int vask_game_connection::socket_continue() {
    if (!reads_left || !connection_seen) return 0;
    service();
    return reads_left;
}

int vask_game_connection::readable_fd() const {
    if (!connection_seen || !(connection.state & vask_tcp_connected)) return -1;
    return connection.socket.descriptor;
}

int vask_game_connection::socket_readable() {
    if (!connection_seen) return 0;
    service();
    return reads_left;
}

void vask_game_connection::service() {
    reads_left = 0;
    auto budget_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(read_budget);
    char buffer[socket_write_buffer_size];
    for (;;) {
        int count = connection.nonblocking_read(buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            socket_disconnect(connection.receive_error ? "Connection to server lost." : "Connection closed by server.");
            return;
        }
        framing.process_socket_data(buffer, count);
        // What the text set off may have closed the connection already.
        if (!connection_seen) return;
        if (std::chrono::steady_clock::now() >= budget_end) {
            reads_left = 1;
            break;
        }
    }

    if (socket_write_offset < 1) return;
    int written = connection.nonblocking_write(socket_write_buffer, socket_write_offset);
    if (written < 0) {
        socket_disconnect("Connection to server lost.");
    } else if (written >= socket_write_offset) {
        socket_write_offset = 0;
    } else if (written > 0) {
        memmove(socket_write_buffer, socket_write_buffer + written, static_cast<size_t>(socket_write_offset - written));
        socket_write_offset -= written;
    }
}

void vask_game_connection::socket_clear_all_queues() {
    framing.set_plain_text_state();
    socket_write_offset = 0;
}

void vask_game_connection::socket_shutdown() {
    connection.disconnect_close();
    framing.set_plain_text_state();
    socket_write_offset = 0;
}
