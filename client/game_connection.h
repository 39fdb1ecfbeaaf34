#pragma once

#include "net/tcp_socket.h"

class vask_stream_framing;

// The outgoing queue: raw bytes, never NUL-terminated, shared by every
// caller since there is one connection.
constexpr int socket_write_buffer_size = 10000;
extern char socket_write_buffer[socket_write_buffer_size];
extern int socket_write_offset;

// The game server (built-in values; nothing in the client changes them).
extern int connect_port;
extern const char* connect_address;

// Queues text without a newline when it fits whole; 1 queued, 0 refused.
int append_outgoing_string(const char* text);

// What the connection asks of the main window.
class vask_game_connection_window {
public:
    virtual ~vask_game_connection_window() = default;

    // The client id of the hello line.
    virtual const char* client_id() = 0;

    // Main view.
    virtual void display_set_default_colors() = 0;
    virtual void display_write(const char* text) = 0;
    virtual void display_set_color(int attribute, int colour) = 0;
    virtual void display_refresh() = 0;
    // What waits to be painted goes on the screen at once: the lookup and
    // the connect that follow hold the event loop for seconds.
    virtual void paint_now() = 0;

    // Input line history set: 1 while connected, 0 otherwise.
    virtual void swap_history(int set) = 0;
    // The hint column's server-defined buttons, disabled as a connect starts.
    virtual void disable_cmd_buttons() = 0;

    // On disconnect, before the message: login state 0, the input line out
    // of password mode, the title "Quellmoor", the automap enabled, the
    // function keys disabled, and the status bar, character status and
    // group panels reset.
    virtual void reset_to_disconnected() = 0;
    // On disconnect, after the message: the direction pad disabled, the hint
    // column's disconnected buttons shown, the automap emptied, every popup
    // window closed, and the frame laid out and repainted.
    virtual void clear_game_panels() = 0;
    // A read brought bytes from the server: a sign of life, whatever they hold.
    virtual void heard_from_server() = 0;
};

// The one connection to the game server, serviced on every main tick of the
// GUI thread: every byte read goes to the stream framing, queued commands
// leave in one write per tick.
class vask_game_connection {
public:
    // One read loop stops after this long while the server keeps sending,
    // so that key presses and paints are served in between (inside a block
    // too: the framing stops at the next tag, and the rest of the block
    // waits here, read before anything newer); the main window
    // then goes on reading (socket_continue) as soon as the event loop has
    // served them, rather than leaving the socket to the next tick.
    static constexpr int read_budget_ms = 5;
    static constexpr int connect_timeout_ms = 5000;

    vask_game_connection(vask_game_connection_window& window, vask_stream_framing& framing)
        : window(window), framing(framing) {}
    vask_game_connection(const vask_game_connection&) = delete;
    vask_game_connection& operator=(const vask_game_connection&) = delete;
    ~vask_game_connection() { connection.disconnect_close(); }

    void socket_connect(int port);
    void socket_disconnect(const char* message);
    void socket_handler();
    // The rest of a service whose read loop ran out of time with bytes
    // still waiting: reads for at most the budget again, then writes once.
    // 1 while bytes are still waiting after it, else 0.
    int socket_continue();
    // The socket worth watching between ticks: its descriptor once the poll
    // has seen the connection up, else -1.
    int readable_fd() const;
    // A pass as soon as the watched socket has bytes, rather than at the
    // next tick: reads for at most the budget, then writes once. 1 while
    // bytes are still waiting after it, else 0.
    int socket_readable();
    // Queues line and "\n" when both fit whole; a line that does not fit is
    // refused with a message to the player. 1 queued, 0 refused.
    int socket_send_command(const char* line);
    void socket_clear_all_queues();
    void socket_shutdown();

    vask_tcp_socket connection;
    // Milliseconds of one read loop (tests shorten it).
    int read_budget = read_budget_ms;

private:
    // The read loop and the one write that follow the status poll.
    void service();
    // A connect that did not come up: the message, and under it why, also
    // in the debug log, where operation names the caller.
    void connect_failed(const char* operation);
    // A read (in_read 1) or a write found the connection ended: the
    // message, and under it why, also in the debug log.
    void connection_lost(int in_read);
    // socket_disconnect with an optional line under the message.
    void disconnect_with(const char* message, const char* detail);

    vask_game_connection_window& window;
    vask_stream_framing& framing;
    int started = 0;
    // The poll has seen the connection up since the last disconnect.
    int connection_seen = 0;
    // A connect went on in the background and has not been seen up yet.
    int connect_pending = 0;
    // The last read loop ended on its time budget, not on an empty socket.
    int reads_left = 0;
    // What the framing has not read of the last block.
    char unread[socket_write_buffer_size];
    int unread_start = 0;
    int unread_end = 0;
};
