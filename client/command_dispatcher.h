#pragma once

class vask_mw_core;

// Where a command line comes from. Lines whose text the server defined
// (button commands, popup refresh commands) never run the client's own
// control commands or offline words; the debug file name is changed only
// from the input line.
enum vask_command_origin {
    command_from_client = 0,
    command_from_input_line = 1,
    command_from_server = 2,
};

// The one sink of every command line: echo, the client's own "//" control
// commands, the server, and the offline words while disconnected.
class vask_command_dispatcher {
public:
    static constexpr int highest_port = 65535;

    explicit vask_command_dispatcher(vask_mw_core& mw) : mw(mw) {}
    vask_command_dispatcher(const vask_command_dispatcher&) = delete;
    vask_command_dispatcher& operator=(const vask_command_dispatcher&) = delete;

    // echo 1 for what the player typed or clicked, 0 for composed lines.
    void handle_async_control_command(const char* line, int echo, int origin = command_from_client);
    void send_command_help();
    void handle_debug_level_command(const char* arg);
    void handle_debug_filename_command(const char* arg);
    void dump_debug_logfile_status();

    // The rows of the control-command table that are not one of the
    // operations above; rest is the line from its second word, or null.
    void command_list(const char* rest);
    void command_help(const char* rest);
    void command_version(const char* rest);
    void command_break(const char* rest);
    void command_history(const char* rest);
    void command_quit(const char* rest);
    void command_disconnect(const char* rest);
    void command_clear(const char* rest);
    void command_chanclear(const char* rest);
    void command_ping(const char* rest);
    void command_echo(const char* rest);
    void command_debugfill(const char* rest);
    void command_icons(const char* rest);
    void command_soundtest(const char* rest);

private:
    void echo_line(const char* line);
    int control_command(const char* line, int origin);
    void offline_word(const char* line);
    // A connect word followed by what is no port: a line to the player, no connect.
    void refuse_port(const char* word);

    vask_mw_core& mw;
};
