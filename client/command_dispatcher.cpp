#include "client/command_dispatcher.h"

#include <cstdio>

#include "client/main_window_core.h"
#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "foundation/words.h"

namespace {

const char* const separator_line = "\n-------------------------------------------------------------------------";

const char* const command_help_lines[] = {
    "\nBrindle Control Commands -------------------------------",
    "\n//commands               - this help screen",
    "\n//help                   - show keyboard shortcuts",
    "\n//version                - show client/server versions",
    "\n//break                  - send TTY *break*",
    "\n//history                - show recent client history",
    "\n//ping                   - check/update ping time",
    "\n//debug                  - display/change debug level",
    "\n//debugfile              - change name of debug file",
    "\n//cclear                 - quick clear of channel windows",
    "\n//clear                  - quick clear of all backscroll",
    "\n//quit                   - quick program exit",
    "\n//disconnect             - quick disconnect",
};

const char* const offline_help_lines[] = {
    "\nCommands Used While Disconnected -----------------------",
    "\nconnect <port>           - connect on a specified port",
    "\nquit                     - quick program exit",
};

}  // namespace

void vask_command_dispatcher::handle_async_control_command(const char* line, int echo, int origin) {
    if (!line) return;
    if (echo == 1 && mw.seams.input->local_echo_enabled() && mw.seams.settings->local_echo()) echo_line(line);
    // What the server defined goes back to it as it is: it must not drive
    // the client's own commands.
    if (origin != command_from_server && control_command(line, origin)) return;
    if (mw.connected()) {
        mw.socket_send_command(line);
        return;
    }
    if (origin != command_from_server) offline_word(line);
}

void vask_command_dispatcher::echo_line(const char* line) {
    vask_mw_display_seam* d = mw.seams.display;
    vask_ansi_display* view = mw.main_view;
    int separator = mw.seams.settings->command_separator() && line[0];
    d->reset_colors(view);
    d->write(view, "\n");
    if (separator) d->write(view, "\n");
    d->set_color(view, 1, vask_mw_core::colour_yellow);
    d->write(view, ">");
    d->reset_colors(view);
    d->write(view, line);
    d->set_color(view, 1, vask_mw_core::colour_yellow);
    d->write(view, "<");
    if (separator) {
        d->set_color(view, 1, vask_mw_core::colour_white);
        d->write(view, separator_line);
    }
    d->reset_colors(view);
    d->refresh_text(view);
}

int vask_command_dispatcher::control_command(const char* line, int origin) {
    vask_mw_display_seam* d = mw.seams.display;
    vask_ansi_display* view = mw.main_view;
    const char* rest = next_arg(line);
    if (is_abbrev(line, "//commands", 3)) {
        send_command_help();
    } else if (is_abbrev(line, "//help", 3)) {
        mw.seams.frame->menu_help_kb_shortcuts();
    } else if (is_abbrev(line, "//version", 3)) {
        mw.seams.frame->menu_help_about();
    } else if (is_abbrev(line, "//break", 3)) {
        mw.handle_async_control_break();
    } else if (is_abbrev(line, "//history", 3)) {
        mw.history_display();
    } else if (is_abbrev(line, "//quit", 6) || is_abbrev(line, "//exit", 6)) {
        mw.system_shutdown_handler();
    } else if (is_abbrev(line, "//disconnect", 6)) {
        mw.socket_disconnect("Disconnecting.");
    } else if (is_abbrev(line, "//clear", 4)) {
        d->clear_scrollback(view);
        d->refresh_text(view);
    } else if (is_abbrev(line, "//chanclear", 4) || is_abbrev(line, "//cclear", 4)) {
        if (mw.seams.channels) mw.seams.channels->clear();
        d->refresh_text(view);
    } else if (mw.login_state == 2 && (wordcmp(line, "zqping") || is_abbrev(line, "//ping", 3))) {
        mw.tick.ping_timer();
    } else if (is_abbrev(line, "//echo", 3)) {
        mw.display_write("\n");
        mw.display_write(rest);
        d->refresh_text(view);
    } else if (is_abbrev(line, "//debuglevel", 5)) {
        handle_debug_level_command(rest);
    } else if (origin == command_from_input_line && is_abbrev(line, "//debugfilename", 8)) {
        handle_debug_filename_command(rest);
    } else if (wordcmp(line, "//debugfill")) {
        d->generate_debug_fill_data(view);
        d->refresh_text(view);
    } else if (wordcmp(line, "//icons")) {
        mw.process_tagged_data("icons", rest, 1);
        d->refresh_text(view);
    } else if (wordcmp(line, "//soundtest")) {
        mw.process_tagged_data("sound", rest, 1);
        d->refresh_text(view);
    } else {
        return 0;
    }
    return 1;
}

void vask_command_dispatcher::offline_word(const char* line) {
    if (is_abbrev(line, "connect") || is_abbrev(line, "restart", 2) || is_abbrev(line, "start", 2) ||
        is_abbrev(line, "login", 4)) {
        const char* arg = next_arg(line);
        int port = arg ? vask_mw_atoi(arg) : 0;
        if (port > highest_port) {
            // No such port: the default one is meant rather than a number
            // that wraps around to some other port.
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function("Warning in vask_mw::handle_async_control_command(), bad port '%s'.\n",
                                               arg);
            port = 0;
        }
        mw.socket_connect(port);
    } else if (is_abbrev(line, "quit", 3) || is_abbrev(line, "exit", 2)) {
        mw.system_shutdown_handler();
    }
}

void vask_command_dispatcher::send_command_help() {
    vask_mw_display_seam* d = mw.seams.display;
    vask_ansi_display* view = mw.main_view;
    d->reset_colors(view);
    mw.display_write("\n");
    for (const char* text : command_help_lines) mw.display_write(text);
    mw.display_write("\n");
    for (const char* text : offline_help_lines) mw.display_write(text);
    mw.display_write("\n");
    d->refresh_text(view);
}

void vask_command_dispatcher::dump_debug_logfile_status() {
    mw.display_write("\n");
    if (vask_client_get_debug_logfile_open_failed()) {
        mw.display_write("\n");
        mw.display_write("Debug logging is currently DISABLED - unable to open debug file.\n");
        mw.display_write("The failed filename is:  ");
        mw.display_write(vask_client_get_debug_logfile_name());
        mw.display_write("\n");
    } else {
        char text[64];
        snprintf(text, sizeof text, "The current debug level is:     %d\n", vask_client_debug_log_level.load());
        mw.display_write(text);
        mw.display_write("The current debug filename is:  ");
        mw.display_write(vask_client_get_debug_logfile_name());
    }
    mw.display_write("\n");
}

void vask_command_dispatcher::handle_debug_level_command(const char* arg) {
    if (arg) {
        int old_level = vask_client_debug_log_level;
        int new_level = vask_mw_atoi(arg);
        vask_client_debug_log_level = new_level;
        char text[80];
        snprintf(text, sizeof text, "Debug level changed from %d to %d.\n", old_level, new_level);
        mw.display_write("\n");
        mw.display_write(text);
    } else {
        dump_debug_logfile_status();
        mw.display_write("\n");
        mw.display_write("To change the debug level, you must give a number between 0 and 3.\n");
    }
    mw.display_write("\n");
}

void vask_command_dispatcher::handle_debug_filename_command(const char* arg) {
    if (!arg) {
        dump_debug_logfile_status();
        mw.display_write("\n");
        mw.display_write("You must give a filename to change the debug file.\n");
        mw.display_write("\n");
        return;
    }
    Buffer old_name;
    const char* current = vask_client_get_debug_logfile_name();
    if (current) old_name.append(current);
    if (vask_client_is_debug_logfile_open()) vask_client_debug_logfile_close();
    vask_client_set_debug_logfile_name(arg);
    if (!vask_client_get_debug_logfile_open_failed()) {
        mw.display_write("\n");
        mw.display_write("Debug logfile changed.\n");
        mw.display_write("\n");
        return;
    }
    if (old_name.length() > 0) {
        vask_client_set_debug_logfile_name(old_name.text());
        int old_failed = vask_client_get_debug_logfile_open_failed();
        mw.display_write("\n");
        if (!old_failed)
            mw.display_write("Unable to open new logfile, old logfile not changed.\n");
        else
            mw.display_write("Unable to open new logfile, and could not re-open old logfile.  No logfile currently set.\n");
        mw.display_write("\n");
        return;
    }
    mw.display_write("\n");
    mw.display_write("Unable to open logfile.  Please try again with a different name/path.\n");
    mw.display_write("\n");
}
