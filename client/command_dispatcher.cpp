/*
 * Routes each command line the client handles. handle_async_control_command may echo the line,
 * then tries the local control command table, then sends the line to the server when connected,
 * and otherwise checks it against the few words that work while offline. Control commands are
 * matched in table order, and each row can be limited to lines from the input line or to the time
 * while playing. Server-defined lines skip both the table and the offline words. Changing the
 * debug log file first checks that the new path cannot land in the settings folder. If opening the
 * new file fails, the old file is restored.
 */
#include "client/command_dispatcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "client/main_window_core.h"
#include "foundation/buffer.h"
#include "foundation/config_dir.h"
#include "foundation/debug_log.h"
#include "foundation/words.h"

namespace {

// Two stat results name the same file or folder when both the device and the inode match, whatever
// path reached them.
bool same_item(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether st is quellmoor.cfg or a file in char_configs, looked at through
// the held settings folder.
bool is_a_settings_file(int settings, const struct stat& st) {
    struct stat cfg;
    // With AT_SYMLINK_NOFOLLOW a symlink called quellmoor.cfg is compared as itself, not as its
    // target.
    if (fstatat(settings, "quellmoor.cfg", &cfg, AT_SYMLINK_NOFOLLOW) == 0 && same_item(cfg, st)) return true;
    // A missing char_configs folder, or one that is a symlink, fails here and counts as no match.
    const int chars = openat(settings, "char_configs", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (chars < 0) return false;
    // fdopendir takes over chars, so closedir closes it; only when fdopendir fails must it be
    // closed by hand.
    DIR* dir = fdopendir(chars);
    if (!dir) {
        close(chars);
        return false;
    }
    bool found = false;
    while (const dirent* e = readdir(dir)) {
        struct stat one;
        // The "." and ".." entries are folders, and the caller only asks this about regular files,
        // so they never match.
        if (fstatat(chars, e->d_name, &one, AT_SYMLINK_NOFOLLOW) == 0 && same_item(one, st)) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Why the debug log may not go to path, in words, or null. The log is
// appended to: in the settings folder, or a folder below it, it would write
// into the player's settings (a settings file that the next start sets
// aside as damaged). That is the folder held open and the one now at the
// settings path (a backup restored over it), which a save takes up. The
// folders on the way up from the log's folder are compared with both by
// device and inode, so that no other name of them (a link, a relative path)
// gets past; a second name (a hard link) of a settings file elsewhere is
// found the same way.
const char* debug_log_path_refusal(const char* path) {
    const int held_fd = vask_client_get_config_directory_fd();
    // With no settings folder held there is nothing to protect, and every path is accepted.
    if (held_fd < 0) return nullptr;
    const char* settings_path = vask_client_get_config_directory_path();
    // The folder now at the settings path can differ from the held one, so both are checked.
    const int at_path = settings_path ? open(settings_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    struct stat held;
    struct stat now;
    const bool have_held = fstat(held_fd, &held) == 0;
    const bool have_now = at_path >= 0 && fstat(at_path, &now) == 0;
    const auto is_settings_folder = [&](const struct stat& st) {
        return (have_held && same_item(st, held)) || (have_now && same_item(st, now));
    };
    const std::string p(path);
    const size_t slash = p.rfind('/');
    // The log's folder comes from the last slash: "debug.txt" gives ".", "/debug.txt" gives "/",
    // and "logs/a/debug.txt" gives "logs/a".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
    // A folder that cannot be opened holds no log: the open says why.
    int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    bool inside = false;
    // The walk stops at the first settings folder found, at the root, or after 4096 steps.
    for (int depth = 0; fd >= 0 && depth < 4096 && !inside; depth++) {
        struct stat st;
        struct stat up_st;
        if (fstat(fd, &st) != 0) break;
        inside = is_settings_folder(st);
        // Going up through ".." from the open descriptor follows the folders that were actually
        // reached, not the text of the path.
        const int up = openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = up;
        // The root is its own parent.
        if (fd >= 0 && (fstat(fd, &up_st) != 0 || same_item(up_st, st))) break;
    }
    if (fd >= 0) close(fd);
    const char* why = nullptr;
    struct stat target;
    // lstat looks at the path itself. Only a regular file with more than one link can be a second
    // name of a settings file, so the folder scan is skipped otherwise.
    if (inside)
        why = "it is in the client's settings folder";
    else if (lstat(path, &target) == 0 && S_ISREG(target.st_mode) && target.st_nlink > 1 &&
             ((have_held && is_a_settings_file(held_fd, target)) ||
              (have_now && is_a_settings_file(at_path, target))))
        why = "it is another name of one of the client's settings files";
    // The descriptor for the settings path is closed on every outcome, after both checks are done.
    if (at_path >= 0) close(at_path);
    return why;
}

const char* const separator_line = "\n-------------------------------------------------------------------------";

// Each help line begins with its own newline and is written out as it stands.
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

// The end of the word that starts at word.
const char* word_end(const char* word) {
    while (*word && !is_word_separator(*word)) word++;
    return word;
}

// 1 with *port set when the word is a port number, 1 to 65535, in plain digits.
int read_port(const char* word, int* port) {
    // The first character must be a digit, so "+80" and "-1" are refused.
    if (*word < '0' || *word > '9') return 0;
    const char* end = nullptr;
    const int value = clamped_atoi(word, &end);
    // clamped_atoi must stop exactly at the end of the word, so "80x" is refused even though it
    // begins with 80.
    if (end != word_end(word) || value < 1 || value > vask_command_dispatcher::highest_port) return 0;
    *port = value;
    return 1;
}

}  // namespace

void vask_command_dispatcher::handle_async_control_command(const char* line, int echo, int origin) {
    if (!line) return;
    // A line is echoed only when the caller asks for echo 1 and both the input line and the
    // settings have local echo on.
    if (echo == 1 && mw.seams.input->local_echo_enabled() && mw.seams.settings->local_echo()) echo_line(line);
    // What the server defined goes back to it as it is: it must not drive
    // the client's own commands.
    if (origin != command_from_server && control_command(line, origin)) return;
    // Anything that is not a control command goes to the server while connected.
    if (mw.connected()) {
        mw.socket_send_command(line);
        return;
    }
    // Offline, the server's lines are dropped, and the player's lines are tried as offline words.
    if (origin != command_from_server) offline_word(line);
}

void vask_command_dispatcher::echo_line(const char* line) {
    vask_mw_display_seam* d = mw.seams.display;
    vask_ansi_display* view = mw.main_view;
    // The separator is only drawn for a non-empty line. An empty line echoes as a bare "><".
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

namespace {

using command_handler = void (vask_command_dispatcher::*)(const char* rest);

// When a row may run at all; the server's lines never reach the table, and
// the debug file is named only at the input line.
enum command_gate {
    any_client_line,
    input_line_only,
    while_playing,
};

// A row with this shortest form matches only its whole word.
const int whole_word = 0;

// shortest is passed to is_abbrev together with the word. The value whole_word makes the row use
// wordcmp instead.
struct command_row {
    const char* word;
    int shortest;
    command_gate gate;
    command_handler handler;
};

// In the order of testing: an abbreviation runs the first row it fits, so
// "//c" is the command list, "//h" the help and "//deb" the debug level.
const command_row command_table[] = {
    {"//commands", 3, any_client_line, &vask_command_dispatcher::command_list},
    {"//help", 3, any_client_line, &vask_command_dispatcher::command_help},
    {"//version", 3, any_client_line, &vask_command_dispatcher::command_version},
    {"//break", 3, any_client_line, &vask_command_dispatcher::command_break},
    {"//history", 3, any_client_line, &vask_command_dispatcher::command_history},
    {"//quit", 6, any_client_line, &vask_command_dispatcher::command_quit},
    {"//exit", 6, any_client_line, &vask_command_dispatcher::command_quit},
    {"//disconnect", 6, any_client_line, &vask_command_dispatcher::command_disconnect},
    {"//clear", 4, any_client_line, &vask_command_dispatcher::command_clear},
    {"//chanclear", 4, any_client_line, &vask_command_dispatcher::command_chanclear},
    {"//cclear", 4, any_client_line, &vask_command_dispatcher::command_chanclear},
    {"zqping", whole_word, while_playing, &vask_command_dispatcher::command_ping},
    {"//ping", 3, while_playing, &vask_command_dispatcher::command_ping},
    {"//echo", 3, any_client_line, &vask_command_dispatcher::command_echo},
    {"//debuglevel", 5, any_client_line, &vask_command_dispatcher::handle_debug_level_command},
    {"//debugfilename", 8, input_line_only, &vask_command_dispatcher::handle_debug_filename_command},
    {"//debugfill", whole_word, any_client_line, &vask_command_dispatcher::command_debugfill},
    {"//icons", whole_word, any_client_line, &vask_command_dispatcher::command_icons},
    {"//soundtest", whole_word, any_client_line, &vask_command_dispatcher::command_soundtest},
};

int row_matches(const command_row& row, const char* line) {
    if (row.shortest == whole_word) return wordcmp(line, row.word);
    return is_abbrev(line, row.word, row.shortest);
}

}  // namespace

int vask_command_dispatcher::control_command(const char* line, int origin) {
    for (const command_row& row : command_table) {
        // The gates are checked before the match, so a gated row is passed over and a later row
        // may still match the line.
        if (row.gate == input_line_only && origin != command_from_input_line) continue;
        if (row.gate == while_playing && mw.login_state != 2) continue;
        if (!row_matches(row, line)) continue;
        (this->*row.handler)(next_arg(line));
        // A matched line is never sent on to the server.
        return 1;
    }
    return 0;
}

void vask_command_dispatcher::command_list(const char*) { send_command_help(); }

void vask_command_dispatcher::command_help(const char*) { mw.seams.frame->menu_help_kb_shortcuts(); }

void vask_command_dispatcher::command_version(const char*) { mw.seams.frame->menu_help_about(); }

void vask_command_dispatcher::command_break(const char*) { mw.handle_async_control_break(); }

void vask_command_dispatcher::command_history(const char*) { mw.history_display(); }

void vask_command_dispatcher::command_quit(const char*) { mw.system_shutdown_handler(); }

void vask_command_dispatcher::command_disconnect(const char*) { mw.socket_disconnect("Disconnecting."); }

void vask_command_dispatcher::command_clear(const char*) {
    mw.seams.display->clear_scrollback(mw.main_view);
    mw.display_refresh();
}

void vask_command_dispatcher::command_chanclear(const char*) {
    if (mw.seams.channels) mw.seams.channels->clear();
    mw.display_refresh();
}

void vask_command_dispatcher::command_ping(const char*) { mw.tick.ping_timer(); }

void vask_command_dispatcher::command_echo(const char* rest) {
    mw.display_write("\n");
    mw.display_write(rest);
    mw.display_refresh();
}

void vask_command_dispatcher::command_debugfill(const char*) {
    mw.seams.display->generate_debug_fill_data(mw.main_view);
    mw.display_refresh();
}

void vask_command_dispatcher::command_icons(const char* rest) {
    // The rest of the line is handled as tagged data, as if the server had sent it, so icon and
    // sound tags can be tried locally.
    mw.process_tagged_data("icons", rest, 1);
    mw.display_refresh();
}

void vask_command_dispatcher::command_soundtest(const char* rest) {
    mw.process_tagged_data("sound", rest, 1);
    mw.display_refresh();
}

void vask_command_dispatcher::offline_word(const char* line) {
    if (is_abbrev(line, "connect") || is_abbrev(line, "restart", 2) || is_abbrev(line, "start", 2) ||
        is_abbrev(line, "login", 4)) {
        const char* arg = next_arg(line);
        int port = 0;
        // A port word that is not a valid number is refused rather than ignored.
        if (arg && !read_port(arg, &port)) {
            // The player meant some port: the game's own one, named in the
            // failure line, would be one never typed.
            refuse_port(arg);
            return;
        }
        // The port stays 0 when no word follows the command.
        mw.socket_connect(port);
    } else if (is_abbrev(line, "quit", 3) || is_abbrev(line, "exit", 2)) {
        mw.system_shutdown_handler();
    }
}

void vask_command_dispatcher::refuse_port(const char* word) {
    // Only the first word is quoted in the message, not the rest of the line.
    std::string text(word, static_cast<size_t>(word_end(word) - word));
    // The bad port is also logged at debug level 2 and above.
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("Warning in vask_mw::handle_async_control_command(), bad port '%s'.\n",
                                       text.c_str());
    mw.seams.display->reset_colors(mw.main_view);
    mw.display_write("\n");
    mw.display_write(("'" + text + "' is not a port: type a number from 1 to " + std::to_string(highest_port) +
                      ", or none for the game's own port.\n").c_str());
    mw.display_write("\n");
    mw.display_refresh();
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
    // After a failed open, the name that failed is shown instead of the debug level.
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
        // The old level is kept so the message can report both values, for example "Debug level
        // changed from 1 to 3.".
        int old_level = vask_client_debug_log_level;
        int new_level = clamped_atoi(arg);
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
    // The check comes before the current log is closed, so a refused name leaves logging exactly
    // as it was.
    if (const char* why = debug_log_path_refusal(arg)) {
        mw.display_write("\n");
        mw.display_write((std::string("The debug log cannot go to ") + arg + ": " + why +
                          ", and the log would be written into the settings. The debug logfile is not changed.\n")
                             .c_str());
        mw.display_write("\n");
        return;
    }
    // The current name is copied before it changes, so it can be restored if the new file does not
    // open.
    Buffer old_name;
    const char* current = vask_client_get_debug_logfile_name();
    if (current) old_name.append(current);
    if (vask_client_is_debug_logfile_open()) vask_client_debug_logfile_close();
    vask_client_set_debug_logfile_name(arg);
    // Success is read back from the open-failed flag right after the new name is set.
    if (!vask_client_get_debug_logfile_open_failed()) {
        mw.display_write("\n");
        mw.display_write("Debug logfile changed.\n");
        mw.display_write("\n");
        return;
    }
    // When there was an old name, it is set again, and the message depends on whether that reopen
    // also failed.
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
    // With no earlier name there is nothing to restore.
    mw.display_write("\n");
    mw.display_write("Unable to open logfile.  Please try again with a different name/path.\n");
    mw.display_write("\n");
}
