/*
 * Main-window logic with no toolkit: login state, output routing, delayed messages and shutdown,
 * acting only through the seams. The connection, display, input, frame and settings seams are used
 * unchecked; channels, popups, status bar, panels and buttons are null-checked. Many actions only
 * set a flag or fill a buffer, such as delayed_message, delayed_url_buffer, reconnect_requested,
 * shutdown_countdown and config_update_pending, for later code to act on. The clock and URL opener
 * are function members, set here to the system ones.
 */
#include "client/main_window_core.h"

#include "client/settings_report.h"
#include "foundation/child_process.h"
#include "foundation/debug_log.h"
#include "foundation/threads.h"

vask_mw_core::vask_mw_core(const vask_mw_seams& seams, vask_ansi_display* main_view)
    : seams(seams),
      main_view(main_view),
      output_display(main_view),
      clock_useconds(vask_gettimeofday_useconds),
      url_opener(vask_http_fork) {}

int vask_mw_core::connected() { return seams.connection->connected(); }

int vask_mw_core::socket_send_command(const char* line) { return seams.connection->socket_send_command(line); }

// Routing is reset first, so a divert left from the last session cannot capture the new
// connection's output.
void vask_mw_core::socket_connect(int port) {
    reset_output_routing();
    seams.connection->socket_connect(port);
}

void vask_mw_core::socket_disconnect(const char* message) { seams.connection->socket_disconnect(message); }

void vask_mw_core::reset_output_routing() {
    output_display = main_view;
    // The channel window's divert is cleared only when one is active and the seam exists; the flag
    // is cleared either way.
    if (channel_divert_active && seams.channels) seams.channels->clear_divert_channel();
    channel_divert_active = 0;
}

// The flag is cleared before the line is built and sent.
void vask_mw_core::send_config_update_to_server() {
    config_update_pending = 0;
    Buffer line;
    build_config_update_line(*seams.settings, line);
    handle_async_control_command(line.text(), 0);
}

// Sends a blank line, then recall, quit, recall, quit; only the last line may echo. When not
// connected it only logs at level 2 and sends nothing.
void vask_mw_core::logoff_sequence(const char* quit_line, int echo_last) {
    if (!connected()) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Warning in vask_mw::logoff_sequence(), not connected, nothing sent.\n");
        return;
    }
    handle_async_control_command("", 0);
    handle_async_control_command("recall", 0);
    handle_async_control_command(quit_line, 0);
    handle_async_control_command("recall", 0);
    handle_async_control_command(quit_line, echo_last);
}

// Connected: the forced quit is sent to the server. Otherwise the shutdown countdown starts
// directly.
void vask_mw_core::save_and_quit() {
    if (connected())
        logoff_sequence("quit -f", 0);
    else
        system_shutdown_handler();
}

void vask_mw_core::display_write(const char* text) {
    if (text) seams.display->write(main_view, text);
}

// Following is turned back on and colours reset before the newline, so the next text starts on a
// fresh line at the bottom in default colours.
void vask_mw_core::display_set_default_colors() {
    seams.display->enable_scrolling(main_view);
    seams.display->reset_colors(main_view);
    seams.display->write(main_view, "\n");
}

// Text piles up until the flag's reader takes it; nothing is written to a display here.
void vask_mw_core::delayed_write(const char* text) {
    delayed_message.append(text);
    delayed_message_flag = 1;
}

void vask_mw_core::history_display() { seams.input->history_display(); }

// Returns 1 only when the opener succeeds; otherwise it queues an apology with the URL and returns
// 0.
int vask_mw_core::http_fork(const char* url) {
    if (url && url_opener(url)) return 1;
    delayed_write("\n");
    delayed_write("\n");
    delayed_write("Sorry, but I can't seem open your browser.\n");
    delayed_write("\n");
    delayed_write(url);
    delayed_write("\n");
    delayed_write("\n");
    return 0;
}

// The URL is copied and cut to delayed_url_size - 1 characters plus a terminator. If that size
// were 8, a 10-character URL would keep its first 7.
void vask_mw_core::open_url(const char* url) {
    if (!url) return;
    int n = 0;
    for (; url[n] && n < delayed_url_size - 1; n++) delayed_url_buffer[n] = url[n];
    delayed_url_buffer[n] = 0;
    if (vask_client_debug_log_level >= 2) vask_client_debug_log_function("open_url() - '%s'.\n", delayed_url_buffer);
    delayed_url_available = 1;
}

void vask_mw_core::toggle_popup_window(int n) {
    if (login_state == 2 && seams.popups) seams.popups->toggle_window(n);
}

void vask_mw_core::repaint_status_bar() {
    if (seams.status_bar) seams.status_bar->repaint();
}

void vask_mw_core::enable_local_echo() { seams.input->enable_echo(); }

void vask_mw_core::disable_local_echo() { seams.input->disable_echo(); }

// Sends the Ctrl-C byte and turns following back on; the abort sends Ctrl-Z the same way.
void vask_mw_core::handle_async_control_break() {
    socket_send_command("\x03");
    seams.display->enable_scrolling(main_view);
}

void vask_mw_core::handle_async_control_abort() {
    socket_send_command("\x1a");
    seams.display->enable_scrolling(main_view);
}

void vask_mw_core::handle_async_tty_stop() { seams.display->disable_scrolling(main_view); }

void vask_mw_core::handle_async_tty_start() { seams.display->enable_scrolling(main_view); }

// Following is turned off first so new output does not snap the view back.
void vask_mw_core::scroll_up(int n) {
    seams.display->disable_scrolling(main_view);
    seams.display->scroll_up(main_view, n);
}

void vask_mw_core::scroll_down(int n) {
    seams.display->disable_scrolling(main_view);
    seams.display->scroll_down(main_view, n);
}

// Half a page, never less than one line. With 41 visible lines it scrolls 20; with 1 line, 0
// becomes 1.
void vask_mw_core::scroll_up() {
    int half = seams.display->visible_lines(main_view) / 2;
    scroll_up(half < 1 ? 1 : half);
}

void vask_mw_core::scroll_down() {
    int half = seams.display->visible_lines(main_view) / 2;
    scroll_down(half < 1 ? 1 : half);
}

void vask_mw_core::enable_scrolling() { seams.display->enable_scrolling(main_view); }

void vask_mw_core::disable_scrolling() { seams.display->disable_scrolling(main_view); }

int vask_mw_core::scrolling_enabled() { return seams.display->scrolling_enabled(main_view); }

int vask_mw_core::has_mouse_selection() { return seams.display->has_mouse_selection(main_view); }

void vask_mw_core::clear_mouse_selection() { seams.display->clear_mouse_selection(main_view); }

void vask_mw_core::clear_channel_window_selection() {
    if (seams.channels) seams.channels->clear_mouse_selection();
}

void vask_mw_core::set_channel_window_scrolling(int on) {
    if (seams.channels) seams.channels->set_current_channel_scrolling(on);
}

int vask_mw_core::channel_window_scrolling_enabled() {
    return seams.channels ? seams.channels->current_channel_scrolling_enabled() : 0;
}

void vask_mw_core::start_reconnect() { reconnect_requested = 1; }

// Only arms the countdown at quit_countdown_ticks; nothing ends here.
void vask_mw_core::system_shutdown_handler() {
    if (vask_client_debug_log_level >= 2) vask_client_debug_log_function("vask_mw system_shutdown_handler.\n");
    shutdown_countdown = vask_main_tick::quit_countdown_ticks;
}

void vask_mw_core::ring_bell() { seams.frame->ring_bell(); }

void vask_mw_core::clear_all_displays_changed_flag() {
    seams.display->clear_changed(main_view);
    if (seams.channels) seams.channels->clear_all_displays_changed_flag();
}

// The main view is refreshed only when its changed flag is set.
void vask_mw_core::update_all_displays_changed_flag() {
    if (seams.display->changed(main_view)) seams.display->refresh_text(main_view);
    if (seams.channels) seams.channels->update_all_displays_changed_flag();
}

const char* vask_mw_core::client_id() { return seams.settings->client_id(); }

void vask_mw_core::display_set_color(int attribute, int colour) {
    seams.display->set_color(main_view, attribute, colour);
}

void vask_mw_core::display_refresh() { seams.display->refresh_text(main_view); }

void vask_mw_core::paint_now() { seams.frame->paint_now(); }

void vask_mw_core::swap_history(int set) { seams.input->swap_history(set); }

void vask_mw_core::disable_cmd_buttons() {
    if (seams.hint_buttons) seams.hint_buttons->disable_cmd_buttons();
}

void vask_mw_core::reset_to_disconnected() {
    // The popup windows are about to be destroyed: nothing may stay routed there.
    reset_output_routing();
    login_state = 0;
    pings.clear();
    // A prompt that hid the typing is gone with its connection: what is typed
    // next (a "connect", the next name) must be seen, echoed and kept.
    seams.input->leave_password_mode();
    seams.frame->set_title("Quellmoor");
    // A login still waiting to show must not name a character again, nor
    // bring back its settings, panels and layout.
    login_title.clear();
    login_view_pending = 0;
    login_settings_pending = 0;
    login_shown = 0;
    shown_title.clear();
    seams.frame->enable_automap();
    // The function-key buttons are disabled until the next login.
    if (seams.fkeys) seams.fkeys->enable_buttons(false);
    if (seams.status_bar) seams.status_bar->reset();
    if (seams.status_display) {
        seams.status_display->reset();
        seams.status_display->repaint();
    }
    if (seams.group) seams.group->reset();
}

// Disables directions, switches hint buttons to their disconnected set, empties automap and
// popups, then relays the window out around the emptied panels.
void vask_mw_core::clear_game_panels() {
    if (seams.direction) seams.direction->disable();
    if (seams.hint_buttons) {
        seams.hint_buttons->disable_cmd_buttons();
        seams.hint_buttons->enable_disconnected_buttons();
    }
    if (seams.automap) seams.automap->full_clear();
    if (seams.popups) seams.popups->clear();
    seams.frame->relayout();
}
