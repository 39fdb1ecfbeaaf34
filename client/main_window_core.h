#pragma once

#include <cstdint>

#include "client/command_dispatcher.h"
#include "client/game_connection.h"
#include "client/help_texts.h"
#include "client/main_tick.h"
#include "client/main_window_seams.h"
#include "client/menu_commands.h"
#include "client/ping_queue.h"
#include "client/stream_framing.h"
#include "client/tag_dispatcher.h"
#include "foundation/buffer.h"

// The main window's logic without the toolkit: its state, the stream sink of
// the framing, the window side of the game connection and the small
// operations that the rest of the client calls. The toolkit main window owns
// one, fills its seams and delegates its own members of the same names.
class vask_mw_core : public vask_stream_sink, public vask_game_connection_window {
public:
    static constexpr int colour_white = 0x37;
    static constexpr int colour_yellow = 0x33;

    vask_mw_core(const vask_mw_seams& seams, vask_ansi_display* main_view);
    vask_mw_core(const vask_mw_core&) = delete;
    vask_mw_core& operator=(const vask_mw_core&) = delete;

    vask_mw_seams seams;
    vask_ansi_display* main_view;
    vask_stream_framing framing{*this};

    int shutdown_countdown = 0;
    int reconnect_requested = 0;
    int config_update_pending = 0;
    // What a login shows waits for the next tick (vask_tag_dispatcher::
    // apply_login): a burst of login tags reloads the settings' themes and
    // fonts and lays the window out once, for the last name.
    int login_view_pending = 0;
    int login_settings_pending = 0;
    Buffer login_title;
    // What the window shows of the logins applied so far: a login that
    // changes none of it (the same character again) applies nothing. Both
    // go with the connection.
    int login_shown = 0;
    Buffer shown_title;
    // 0 not logged in, 1 a new character is being created, 2 playing, 3 logging off.
    int login_state = 0;
    // When each keep-alive still unanswered went out (clock_useconds).
    vask_ping_queue pings;
    // The seconds of waiting that the status bar shows; 0 while the server
    // answers in time.
    int ping_alarm_seconds = 0;
    // When bytes from the server were last read (clock_useconds).
    int64_t last_heard_us = 0;
    Buffer delayed_message;
    int delayed_message_flag = 0;
    // The display that receives plain server text.
    vask_ansi_display* output_display;
    int saved_scroll_position = 0;
    int channel_divert_active = 0;

    // Wall clock in microseconds and the browser starter; tests replace them.
    int64_t (*clock_useconds)();
    int (*url_opener)(const char* url);

    vask_tag_dispatcher tags{*this};
    vask_command_dispatcher commands{*this};
    vask_help_texts help{*this};
    vask_menu_commands menus{*this};
    vask_main_tick tick{*this};

    int connected();
    int socket_send_command(const char* line);
    // Every connect the client asks for goes through here, so that text never
    // stays routed to a window of the previous connection.
    void socket_connect(int port);
    void socket_disconnect(const char* message);
    // Plain text back to the main view and any channel divert ended.
    void reset_output_routing();

    void handle_async_control_command(const char* line, int echo, int origin = command_from_client) {
        commands.handle_async_control_command(line, echo, origin);
    }
    void process_tagged_data(const char* name, const char* data, int length) override {
        tags.process_tagged_data(name, data, length);
    }
    void send_config_update_to_server();
    // The quit and disconnect dialogs' log-off: five lines, the last with
    // echo_last; nothing at all while not connected, where "quit" would
    // otherwise quit the program.
    void logoff_sequence(const char* quit_line, int echo_last);
    // The save-and-quit dialog's button: the log-off while connected; once
    // the connection has dropped there is no character left to log off, and
    // the player, who asked to quit, quits.
    void save_and_quit();

    // Output into the main view.
    void display_write(const char* text) override;
    void display_set_default_colors() override;
    void delayed_write(const char* text);
    void history_display();

    int http_fork(const char* url);
    void open_url(const char* url);

    void toggle_popup_window(int n);
    void repaint_status_bar();

    void enable_local_echo() override;
    void disable_local_echo() override;
    void handle_async_control_break();
    void handle_async_control_abort();
    void handle_async_tty_stop();
    void handle_async_tty_start();

    void scroll_up(int n);
    void scroll_down(int n);
    void scroll_up();
    void scroll_down();
    void enable_scrolling();
    void disable_scrolling();
    int scrolling_enabled();
    int has_mouse_selection();
    void clear_mouse_selection();

    void clear_channel_window_selection();
    void set_channel_window_scrolling(int on);
    int channel_window_scrolling_enabled();

    void start_reconnect();
    void system_shutdown_handler();

    // The stream framing's sink.
    void display_socket_data(const char* text, int n) override { tags.display_socket_data(text, n); }
    void ring_bell() override;
    void clear_all_displays_changed_flag() override;
    void update_all_displays_changed_flag() override;

    // The game connection's side of the window.
    const char* client_id() override;
    void display_set_color(int attribute, int colour) override;
    void display_refresh() override;
    void paint_now() override;
    void swap_history(int set) override;
    void disable_cmd_buttons() override;
    void reset_to_disconnected() override;
    void clear_game_panels() override;
    void heard_from_server() override { last_heard_us = clock_useconds(); }
};
