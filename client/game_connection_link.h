#pragma once

#include "client/game_connection.h"
#include "client/main_window_seams.h"

// The main window's connection seam over the real game connection, which
// reports back to the window through window and feeds framing.
class vask_game_connection_link : public vask_mw_connection_seam {
public:
    vask_game_connection_link(vask_game_connection_window& window, vask_stream_framing& framing)
        : connection(window, framing) {}

    int connected() override;
    int socket_send_command(const char* line) override { return connection.socket_send_command(line); }
    void socket_connect(int port) override { connection.socket_connect(port); }
    void socket_disconnect(const char* message) override { connection.socket_disconnect(message); }
    void socket_handler() override { connection.socket_handler(); }
    int socket_continue() override { return connection.socket_continue(); }
    int readable_fd() override { return connection.readable_fd(); }
    int socket_readable() override { return connection.socket_readable(); }

    vask_game_connection connection;
};
