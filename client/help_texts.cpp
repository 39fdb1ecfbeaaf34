/*
 * Writes the Help and Online Info menus' texts into the main view and opens pages of the game's
 * web sites in the browser. The web menu handlers each pass a site choice, a path and a message to
 * open_web_page, which builds the address with help_web_page_url and hands it to the main window's
 * http_fork. The text blocks are framed by write_frame_line and end with a refresh. Requests that
 * need the server ("help", "help me", "version") are sent only while connected with login_state 2;
 * otherwise a message in the main view takes their place.
 */
#include "client/help_texts.h"

#include "client/main_window_core.h"
#include "foundation/buffer.h"
#include "foundation/config_dir.h"
#include "net/server_addresses.h"

// Empty means no launcher reported a version, and the About text then leaves out the launcher
// line.
char bootloader_version[257] = "";

const char* const help_frame_line = "\n=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";

namespace {

const char* const owner_notice = "\nQuellmoor and its client are the work of the Quellmoor team. All rights reserved.";

// Each entry begins with its own newline, so the loop in menu_help_kb_shortcuts writes them one
// after another with no separators.
const char* const shortcut_lines[] = {
    "\nPgUp/PgDn         - lock and scroll the screen (any other key to unlock)",
    "\nEscape            - erase current line",
    "\nControl C         - (break) erase current line and stop all aliases",
    "\nControl \\         - (abort) erase current line and stop all aliases",
    "\nControl K         - erase/kill current line",
    "\nControl M         - toggle automap window",
    "\nControl P         - toggle hitpoint display bar",
    "\nControl S         - freeze screen scrolling",
    "\nControl Z         - freeze screen scrolling",
    "\nControl Q         - unfreeze screen scrolling",
    "\nControl -         - decrease font size",
    "\nControl +         - increase font size",
    "\nControl [         - decrease automap size",
    "\nControl ]         - increase automap size",
    "\nControl {         - decrease input window size",
    "\nControl }         - increase input window size",
    "\nControl 1-9       - quick open/close of popup windows",
    "\nControl-Shift 1-9 - quick enable/disable of various features",
};

}  // namespace

void help_web_page_url(int info_server, const char* path, Buffer& url) {
    const char* host = info_server ? brindle_info_host : brindle_web_host;
    int port = info_server ? brindle_info_port : brindle_web_port;
    url.clear();
    url.append("http://");
    url.append(host);
    if (port != 80) {
        url.append(":");
        url.append_int(port);
    }
    url.append(path);
}

void vask_help_texts::open_web_page(int info_server, const char* path, const char* message) {
    Buffer url;
    help_web_page_url(info_server, path, url);
    // The message is written only when http_fork returns 1. On any other result nothing is shown
    // here.
    if (mw.http_fork(url.text()) != 1) return;
    mw.display_set_default_colors();
    mw.display_write(message);
    mw.display_write("\n");
    mw.display_refresh();
}

void vask_help_texts::menu_help_web_main() {
    open_web_page(0, "/?zq", "\nOpening the main Quellmoor web page in your browser...");
}
void vask_help_texts::menu_help_web_forum() {
    open_web_page(0, "/forum", "\nOpening the Quellmoor Player Forums in your browser...");
}
void vask_help_texts::menu_help_web_guides() {
    open_web_page(0, "/guides?zq", "\nOpening the Quellmoor Player Guides page in your browser...");
}
void vask_help_texts::menu_help_web_help() {
    open_web_page(1, "/help", "\nOpening the help page search engine in your browser...");
}
void vask_help_texts::menu_help_web_maps() {
    open_web_page(0, "/maps?zq", "\nOpening the Quellmoor Maps page in your web browser...");
}
void vask_help_texts::menu_help_web_shops() {
    open_web_page(1, "/shops", "\nOpening the Quellmoor Stores and Shops page in your web browser...");
}
void vask_help_texts::menu_help_web_skills() {
    open_web_page(1, "/spells", "\nOpening the Quellmoor Spells and Skills page in your web browser...");
}
void vask_help_texts::menu_help_web_quests() {
    open_web_page(0, "/quests?zq", "\nOpening the Quellmoor Quest Guides in your web browser...");
}
void vask_help_texts::menu_help_web_areas() {
    open_web_page(1, "/areas", "\nOpening the Quellmoor Area list in your web browser...");
}
void vask_help_texts::menu_help_web_rules() {
    open_web_page(1, "/rules", "\nOpening the Quellmoor Rules in your web browser...");
}
void vask_help_texts::menu_help_web_commands() {
    open_web_page(1, "/commands", "\nOpening the Quellmoor Command list in your web browser...");
}
void vask_help_texts::menu_help_web_socials() {
    open_web_page(1, "/socials", "\nOpening the Quellmoor Social list in your web browser...");
}
void vask_help_texts::menu_help_web_faq() {
    open_web_page(1, "/faq", "\nOpening the Quellmoor FAQ in your web browser...");
}
void vask_help_texts::menu_help_web_changes() {
    open_web_page(1, "/changes", "\nOpening the Quellmoor Changelog in your web browser...");
}

void vask_help_texts::write_frame_line() {
    // The line is drawn yellow, and then the colour goes back to white so that the text written
    // after it is not yellow.
    mw.display_set_color(1, vask_mw_core::colour_yellow);
    mw.display_write(help_frame_line);
    mw.display_set_color(0, vask_mw_core::colour_white);
}

void vask_help_texts::display_write_menu_separator() { write_frame_line(); }

void vask_help_texts::menu_help_kb_shortcuts() {
    mw.display_set_default_colors();
    write_frame_line();
    mw.display_write("\nKeyboard controls you can use with this client:");
    mw.display_write("\n");
    for (const char* line : shortcut_lines) mw.display_write(line);
    // The function keys run aliases only once logged in (login_state 2), so their line is shown
    // only then.
    if (mw.login_state == 2) mw.display_write("\nF1-F12            - trigger aliases 'f01' through 'f12'");
    mw.display_write("\nUp/Down           - look through previous commands");
    write_frame_line();
    mw.display_write("\n");
    mw.display_refresh();
}

void vask_help_texts::mud_help(const char* line) {
    // The connection is read once, so the send below and the choice of message further down go by
    // the same answer.
    int connected = mw.connected();
    // When logged in, the command is sent as it stands, and the server's reply is what the player
    // sees. Nothing is written locally.
    if (connected && mw.login_state == 2) {
        mw.socket_send_command(line);
        return;
    }
    mw.display_set_default_colors();
    write_frame_line();
    mw.display_write("\n");
    // Being connected but not logged in gets its own message, apart from not being connected at
    // all.
    if (connected)
        mw.display_write("\nSorry, but in-game help isn't available until after you have logged in.");
    else
        mw.display_write("\nYou must be connected to the server to view the in-game help.");
    mw.display_write("\n(The on-line help is the same, you could try there instead.)");
    mw.display_write("\n");
    write_frame_line();
    mw.display_write("\n");
    mw.display_refresh();
}

void vask_help_texts::menu_help_mud_basic_help() { mud_help("help"); }

void vask_help_texts::menu_help_mud_more_help() { mud_help("help me"); }

void vask_help_texts::menu_help_about() {
    mw.display_set_default_colors();
    write_frame_line();
    mw.display_write("\nQuellmoor Client Version: ");
    mw.display_write(brindle_version_text);
    // The launcher line is shown only when a launcher version was recorded.
    if (bootloader_version[0]) {
        mw.display_write("\nLauncher Version:          ");
        mw.display_write(bootloader_version);
    }
    mw.display_write("\nClient config directory:   ");
    mw.display_write(vask_client_get_config_directory_path());
    mw.display_write("\n");
    mw.display_write(owner_notice);
    write_frame_line();
    mw.display_write("\n");
    // The server's version is asked for only when logged in, and it arrives later as the server's
    // reply. Otherwise the player is told it cannot be fetched.
    if (mw.connected() && mw.login_state == 2)
        mw.socket_send_command("version");
    else
        mw.display_write("\nUnable to retrieve server version.");
    mw.display_refresh();
}
