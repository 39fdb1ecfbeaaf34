#include "client/main_tick.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "client/main_window_core.h"
#include "client/quit_signals.h"
#include "foundation/debug_log.h"
#include "foundation/player_notices.h"

int mw_constructor_finished = 0;
int force_transfer_focus = 0;
char delayed_url_buffer[delayed_url_size];
int delayed_url_available = 0;

void vask_main_tick::on_timer() {
    if (!mw_constructor_finished) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("vask_mw::OnTimer() - constructor not finished?\n");
        return;
    }
    vask_mw_seams& s = mw.seams;
    if (force_transfer_focus) {
        s.frame->focus_input_and_raise();
        force_transfer_focus = 0;
    }
    // Before the connection's work: what start-up found wrong with the
    // player's files shows before the first connect, which may wait for a
    // server that does not answer. A notice waits while a line of the
    // server's is half shown, so that it never cuts that line in two (a
    // prompt counts as whole once it has waited its three ticks).
    if (!s.display->trigger_pending(mw.main_view)) show_player_notices();
    s.connection->socket_handler();
    mw.tags.apply_login();
    s.settings->save_pending_uuid(mw.clock_useconds());
    if (s.sound) s.sound->play_decoded_sounds();
    watch_ping_answer();
    s.frame->animation_update(tick_ms);
    if (mw.login_state == 2 && mw.config_update_pending) mw.send_config_update_to_server();
    // A save that found another copy's save under way is made once that one ends.
    s.settings->save_owed();
    if (mw.delayed_message_flag) {
        mw.display_set_default_colors();
        mw.display_write(mw.delayed_message.text());
        mw.display_refresh();
        mw.delayed_message_flag = 0;
        mw.delayed_message.clear();
    }
    if (mw.reconnect_requested) {
        mw.reconnect_requested = 0;
        mw.socket_connect(0);
    }
    if (delayed_url_available) {
        delayed_url_available = 0;
        mw.http_fork(delayed_url_buffer);
    }
    // A prompt has no line feed; it is handed to the per-line hook once it
    // has waited alone for three ticks.
    if (s.display->trigger_pending(mw.main_view)) {
        if (trigger_counter++ >= 2) {
            s.display->force_trigger_line(mw.main_view);
            trigger_counter = 0;
        }
    } else {
        trigger_counter = 0;
    }
    // A signal that came before the window existed is read on its first
    // tick. One that comes while the countdown runs leaves it running:
    // repeated signals must not hold the program off its exit.
    if (int number = take_quit_signal()) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("vask_mw - quitting on signal %d (%s).\n", number, strsignal(number));
        quitting_by_signal = true;
        if (mw.shutdown_countdown == 0) mw.system_shutdown_handler();
    }
    if (mw.shutdown_countdown > 0) {
        mw.shutdown_countdown--;
        if (mw.shutdown_countdown == 1) orderly_quit();
    }
}

// Lines about the player's files begin as the view's other lines do, with a
// capital: standard error has them after "brindle: ". No full stop is added,
// since many end with a file name.
void vask_main_tick::show_player_notices() {
    std::vector<std::string> lines = take_player_notices();
    if (lines.empty()) return;
    for (std::string& line : lines)
        if (line[0] >= 'a' && line[0] <= 'z') line[0] = static_cast<char>(line[0] - 'a' + 'A');
    show_own_lines(lines);
}

// In yellow, each on a line of its own, so that they stand apart from the
// game's text.
void vask_main_tick::show_own_lines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        mw.display_set_default_colors();
        mw.display_set_color(1, vask_mw_core::colour_yellow);
        mw.display_write(line.c_str());
    }
    mw.display_set_default_colors();
    mw.display_refresh();
}

int vask_main_tick::on_idle() {
    if (!mw_constructor_finished) return 0;
    return mw.seams.connection->socket_continue();
}

int vask_main_tick::on_readable() {
    if (!mw_constructor_finished) return 0;
    return mw.seams.connection->socket_readable();
}

// Saved while everything still runs: when the save fails at a quit from the
// window, a line in the view would go with it, so the player is asked, and
// may stay and keep the session. A quit by signal ends all the same; the
// failure is said on standard error.
void vask_main_tick::orderly_quit() {
    vask_mw_seams& s = mw.seams;
    if (vask_client_debug_log_level >= 2) vask_client_debug_log_function("vask_mw::shutdown - requested exit\n");
    if (s.popups) s.popups->save_positions();
    s.settings->save_system_config();
    if (!quitting_by_signal) {
        const std::vector<std::string> unsaved = s.settings->unsaved_files();
        if (!unsaved.empty()) {
            if (vask_client_debug_log_level >= 1)
                vask_client_debug_log_function("vask_mw::shutdown - %d settings files not saved, asking.\n",
                                               static_cast<int>(unsaved.size()));
            mw.shutdown_countdown = 0;
            s.frame->ask_quit_unsaved(unsaved);
            return;
        }
    }
    quit_anyway();
}

void vask_main_tick::quit_anyway() {
    vask_mw_seams& s = mw.seams;
    if (s.sound) s.sound->release_audio();
    if (s.popups) s.popups->clear();
    s.frame->destroy_window();
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("vask_mw::shutdown - exit forced to prevent hang due to close dialogs.\n");
    s.frame->exit_process(0);
}

void vask_main_tick::ping_timer() {
    if (mw.login_state != 2) return;
    mw.socket_send_command("zqping");
    mw.pings.sent(static_cast<uint64_t>(mw.clock_useconds()));
}

void vask_main_tick::watch_ping_answer() {
    int seconds = 0;
    // The wait counts from the oldest keep-alive still unanswered, or from
    // the last bytes read when they came later: a server whose answer waits
    // behind what it is still sending is not silent.
    if (mw.pings.outstanding()) {
        const int64_t since = std::max(static_cast<int64_t>(mw.pings.oldest()), mw.last_heard_us);
        const int64_t waited_us = mw.clock_useconds() - since;
        const int64_t alarm_us = static_cast<int64_t>(ping_periods_unanswered) * ping_period_ms * 1000;
        if (waited_us >= alarm_us) seconds = static_cast<int>(std::clamp<int64_t>(waited_us / 1000000, 1, INT_MAX));
    }
    if (seconds == mw.ping_alarm_seconds) return;
    if (seconds && !mw.ping_alarm_seconds) {
        char line[96];
        snprintf(line, sizeof line, "The server has not answered for %d second%s.", seconds,
                 seconds == 1 ? "" : "s");
        show_own_lines({line});
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("vask_mw - no answer to the keep-alive for %d seconds.\n", seconds);
    }
    mw.ping_alarm_seconds = seconds;
    if (mw.seams.status_bar) mw.seams.status_bar->show_ping_wait(seconds);
}

void vask_main_tick::save_timer() {
    if (mw.seams.popups) mw.seams.popups->save_positions();
    mw.seams.settings->save_during_play();
}
