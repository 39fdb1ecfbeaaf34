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

private:
    void echo_line(const char* line);
    int control_command(const char* line, int origin);
    void offline_word(const char* line);

    vask_mw_core& mw;
};
