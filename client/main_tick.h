#pragma once

#include <string>
#include <vector>

class vask_mw_core;

// Set by the main window's constructor as its last layout step; until then
// the pump tick does nothing.
extern int mw_constructor_finished;
// The focus went back to the input line; the next tick applies it once more.
extern int force_transfer_focus;
// A clicked URL, opened by the next tick outside any mouse handler.
constexpr int delayed_url_size = 1024;
extern char delayed_url_buffer[delayed_url_size];
extern int delayed_url_available;

// The work of the main window's three timers.
class vask_main_tick {
public:
    static constexpr int tick_ms = 20;
    static constexpr int quit_countdown_ticks = 10;
    static constexpr int ping_period_default_ms = 15000;
    // A keep-alive unanswered for this many periods is said to the player.
    static constexpr int ping_periods_unanswered = 2;

    explicit vask_main_tick(vask_mw_core& mw) : mw(mw) {}
    vask_main_tick(const vask_main_tick&) = delete;
    vask_main_tick& operator=(const vask_main_tick&) = delete;

    // Every 20 ms.
    void on_timer();
    // Whenever the event loop has nothing else to do: goes on reading what
    // the last tick left waiting. 1 while there is more to read.
    int on_idle();
    // When the server's socket has bytes between ticks: reads them now. 1
    // while there is more to read.
    int on_readable();
    // Every ping period: the keep-alive while a character plays.
    void ping_timer();
    // Every 5 min: popup positions and the settings files.
    void save_timer();

    // The keep-alive's period (the test build may shorten it).
    int ping_period_ms = ping_period_default_ms;

    // The end of a quit whose save failed, when the player chose to quit
    // all the same.
    void quit_anyway();

private:
    void orderly_quit();
    void show_player_notices();
    void show_own_lines(const std::vector<std::string>& lines);
    // A server that has stopped answering is said: the status bar shows how
    // long the keep-alive has waited, the main view says it once.
    void watch_ping_answer();

    vask_mw_core& mw;
    // Consecutive ticks on which the main view had a partial line waiting.
    int trigger_counter = 0;
    // A quit signal came: no one may be there to answer a question.
    bool quitting_by_signal = false;
};
