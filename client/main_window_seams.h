#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panels/status_bar_logic.h"
#include "panels/status_display_logic.h"

// What the main window's toolkit-free logic reaches outside itself.

// A text view of the toolkit (main view, popup displays); only passed through.
class vask_ansi_display;

// Operations on any ANSI text view.
class vask_mw_display_seam {
public:
    virtual ~vask_mw_display_seam() = default;

    virtual void display_socket_data(vask_ansi_display* d, const char* text, int n) = 0;
    // A null text writes nothing.
    virtual void write(vask_ansi_display* d, const char* text) = 0;
    virtual void set_color(vask_ansi_display* d, int attribute, int colour) = 0;
    virtual void reset_colors(vask_ansi_display* d) = 0;
    virtual void refresh_text(vask_ansi_display* d) = 0;

    // Following new text.
    virtual void enable_scrolling(vask_ansi_display* d) = 0;
    virtual void disable_scrolling(vask_ansi_display* d) = 0;
    virtual int scrolling_enabled(vask_ansi_display* d) = 0;
    virtual void scroll_up(vask_ansi_display* d, int lines) = 0;
    virtual void scroll_down(vask_ansi_display* d, int lines) = 0;
    virtual int visible_lines(vask_ansi_display* d) = 0;
    virtual void scroll_to_bottom(vask_ansi_display* d) = 0;
    virtual int get_scroll_position(vask_ansi_display* d) = 0;
    virtual void disable_and_set_scroll_position(vask_ansi_display* d, int position) = 0;

    virtual void suspend_updates(vask_ansi_display* d) = 0;
    virtual void resume_updates(vask_ansi_display* d) = 0;
    virtual void clear_scrollback(vask_ansi_display* d) = 0;
    virtual void generate_debug_fill_data(vask_ansi_display* d) = 0;
    // The text store's colour flash.
    virtual void parse_colorflash(vask_ansi_display* d, const char* text) = 0;

    // A partial line waits for the per-line hook.
    virtual int trigger_pending(vask_ansi_display* d) = 0;
    virtual void force_trigger_line(vask_ansi_display* d) = 0;

    // The repaint request collected over one inbound block.
    virtual int changed(vask_ansi_display* d) = 0;
    virtual void clear_changed(vask_ansi_display* d) = 0;

    virtual int has_mouse_selection(vask_ansi_display* d) = 0;
    virtual void clear_mouse_selection(vask_ansi_display* d) = 0;
};

// The command input line.
class vask_mw_input_seam {
public:
    virtual ~vask_mw_input_seam() = default;
    virtual void swap_history(int set) = 0;
    // Password mode off / on; local_echo_enabled is 0 in password mode.
    virtual void enable_echo() = 0;
    virtual void disable_echo() = 0;
    virtual int local_echo_enabled() = 0;
    // Password mode off, and a password typed so far dropped unseen.
    virtual void leave_password_mode() = 0;
    virtual void history_display() = 0;
};

// The frame itself.
class vask_mw_frame_seam {
public:
    virtual ~vask_mw_frame_seam() = default;
    virtual void set_title(const char* title) = 0;
    // Lays the window out again and refreshes all of it, erasing the background.
    virtual void relayout() = 0;
    // Shows or hides the automap view and frame by the settings.
    virtual void enable_automap() = 0;
    // Gives the keyboard focus to the input line and raises the frame.
    virtual void focus_input_and_raise() = 0;
    virtual void animation_update(int ms) = 0;
    virtual void ring_bell() = 0;
    // Paints at once what waits to be painted, before a call that holds the
    // event loop.
    virtual void paint_now() = 0;
    // The Help menu's shortcut list and About block, run as their menu
    // handlers are.
    virtual void menu_help_kb_shortcuts() = 0;
    virtual void menu_help_about() = 0;
    // The end of an orderly quit: destroy the window, then end the process.
    virtual void destroy_window() = 0;
    virtual void exit_process(int status) = 0;
    // A quit from the window whose save failed: says which files were not
    // saved and why, and lets the player quit anyway (the tick's
    // quit_anyway) or stay.
    virtual void ask_quit_unsaved(const std::vector<std::string>& unsaved) = 0;
};

// The game connection.
class vask_mw_connection_seam {
public:
    virtual ~vask_mw_connection_seam() = default;
    // 1 while the connection is up (state bit 8).
    virtual int connected() = 0;
    virtual int socket_send_command(const char* line) = 0;
    virtual void socket_connect(int port) = 0;
    virtual void socket_disconnect(const char* message) = 0;
    // The per-tick service: read and dispatch, then write once.
    virtual void socket_handler() = 0;
    // More of the same between ticks while the server keeps sending; 1
    // while bytes are still waiting.
    virtual int socket_continue() = 0;
    // The descriptor to watch for bytes between ticks, -1 while there is none.
    virtual int readable_fd() = 0;
    // A pass as soon as that descriptor has bytes; 1 while more are waiting.
    virtual int socket_readable() = 0;
};

// The settings of the current character and the system-wide ones.
class vask_mw_settings_seam {
public:
    virtual ~vask_mw_settings_seam() = default;
    virtual int local_echo() = 0;
    virtual int command_separator() = 0;
    virtual int channel_window() = 0;
    virtual int channel_dupe() = 0;
    virtual int color_flash() = 0;
    virtual int system_audio() = 0;
    virtual int direction_button() = 0;
    virtual int hint_button() = 0;
    virtual int fkey_button() = 0;
    virtual int status_bar() = 0;
    virtual int sky_bar() = 0;
    virtual int exp_display() = 0;
    virtual int hpbar_enable() = 0;
    virtual int enemy_hpbar_enable() = 0;
    virtual int popup_display() = 0;
    virtual int group_status() = 0;
    virtual int layout() = 0;
    virtual int automap_enable() = 0;
    virtual int automap_docked() = 0;
    virtual int font_colors() = 0;
    virtual int button_theme() = 0;
    virtual int background_color() = 0;
    virtual int background_style() = 0;
    virtual int voting_reminder_enable() = 0;

    // Makes the named character's settings current at once; their themes,
    // preferences and fonts show at the next apply_config, which does
    // nothing and gives 0 when the window shows that record already.
    virtual void select_config(const char* name) = 0;
    virtual int apply_config() = 0;
    // The server's "uuid" tag.
    virtual void set_uuid(const char* id) = 0;
    // An id that set_uuid left unsaved is saved once a second has passed
    // since the last; now_us is the wall clock in microseconds.
    virtual void save_pending_uuid(int64_t now_us) = 0;
    // The client id of the hello line.
    virtual const char* client_id() = 0;
    // The system settings file and every named character's file, at the
    // end of the program: it may wait a while for another copy's save.
    virtual void save_system_config() = 0;
    // The same during play, which never waits: when another copy's save is
    // under way, the save is owed, and save_owed makes it at a later tick.
    virtual void save_during_play() = 0;
    virtual void save_owed() = 0;
    // The settings files whose last save failed, each as its path, ": " and
    // the reason; empty when every save went to disk.
    virtual std::vector<std::string> unsaved_files() = 0;
};

// The status bar with its sky bar.
class vask_mw_status_bar_seam {
public:
    virtual ~vask_mw_status_bar_seam() = default;
    // The panel reads the tag's data and repaints itself.
    virtual void take_tag(status_bar_tag tag, const char* data) = 0;
    virtual void record_ping_time(int ms) = 0;
    // How long the keep-alive has gone unanswered, in place of the ping
    // time; 0 ends it.
    virtual void show_ping_wait(int seconds) = 0;
    virtual void repaint() = 0;
    virtual void show(int on) = 0;
    virtual void show_sky_bar(int on) = 0;
    virtual void reset() = 0;
};

// The character status panel.
class vask_mw_status_display_seam {
public:
    virtual ~vask_mw_status_display_seam() = default;
    // Stores what the tag's data says into the panel's values; the caller
    // decides on the repaint.
    virtual status_tag_result take_tag(status_display_tag tag, const char* data) = 0;
    // The panel's own copies of the three bar switches.
    virtual void set_show_enemy(int on) = 0;
    virtual void set_show_exp(int on) = 0;
    virtual void set_show_hpbar(int on) = 0;
    virtual void show(int on) = 0;
    virtual void repaint() = 0;
    virtual void reset() = 0;
};

// The group panel.
class vask_mw_group_seam {
public:
    virtual ~vask_mw_group_seam() = default;
    virtual void update(const char* data) = 0;
    virtual void reset() = 0;
};

// The hint button column.
class vask_mw_hint_buttons_seam {
public:
    virtual ~vask_mw_hint_buttons_seam() = default;
    virtual void setup_button(const char* name, const char* data) = 0;
    virtual void clear() = 0;
    virtual void disable_cmd_buttons() = 0;
    virtual void enable_disconnected_buttons() = 0;
};

// The function-key button row.
class vask_mw_fkey_seam {
public:
    virtual ~vask_mw_fkey_seam() = default;
    virtual void setup_button(const char* name, const char* data) = 0;
    virtual void enable_buttons(bool on) = 0;
};

// The direction pad.
class vask_mw_direction_seam {
public:
    virtual ~vask_mw_direction_seam() = default;
    virtual void enable() = 0;
    virtual void disable() = 0;
    // Highlights the exits of the ten-bit mask.
    virtual void enable_exits(int exits) = 0;
};

// The automap renderer and view.
class vask_mw_automap_seam {
public:
    virtual ~vask_mw_automap_seam() = default;
    virtual void display_socket_data(const char* data, int length) = 0;
    virtual void walk_fail(const char* data, int length) = 0;
    virtual void set_exit_mask(int exits) = 0;
    virtual void set_area_name(const char* name) = 0;
    virtual void set_combat_mode(const char* data) = 0;
    virtual void clear_combat_mode(const char* data) = 0;
    virtual void full_clear() = 0;
};

// The popup windows.
class vask_mw_popup_seam {
public:
    virtual ~vask_mw_popup_seam() = default;
    virtual void create_window(const char* data) = 0;
    // The display of the named popup window, or null.
    virtual vask_ansi_display* find_display(const char* name) = 0;
    virtual void toggle_window(int n) = 0;
    // Closes and forgets every popup window after saving its position.
    virtual void clear() = 0;
    virtual void save_positions() = 0;
};

// The tabbed channel window.
class vask_mw_channel_seam {
public:
    virtual ~vask_mw_channel_seam() = default;
    virtual void display_socket_data(const char* text, int n) = 0;
    virtual void set_divert_channel(const char* name) = 0;
    virtual void clear_divert_channel() = 0;
    virtual void clear() = 0;
    virtual void clear_all_displays_changed_flag() = 0;
    virtual void update_all_displays_changed_flag() = 0;
    virtual void clear_mouse_selection() = 0;
    virtual void set_current_channel_scrolling(int on) = 0;
    virtual int current_channel_scrolling_enabled() = 0;
};

// The sound output and the sound cache.
class vask_mw_sound_seam {
public:
    virtual ~vask_mw_sound_seam() = default;
    virtual void parse_audio_tag(const char* data) = 0;
    // Every tick: sounds decoded meanwhile play.
    virtual void play_decoded_sounds() = 0;
    virtual void release_audio() = 0;
};

// The server's configuration words.
class vask_mw_config_words_seam {
public:
    virtual ~vask_mw_config_words_seam() = default;
    virtual void config_cmd_process(const char* data) = 0;
};

// The seams of one main window. The core starts with none; the toolkit main
// window fills every one at the end of its construction, in its one list of
// collaborators (vask_mw::install_collaborators), and empties them all again
// first thing in its destructor, before any child goes. Display, input,
// frame, connection and settings must be filled whenever the core runs: it
// calls them unchecked. The core skips any other seam that is null (a tag
// for a missing panel is logged as unhandled), so that tests and fuzzing can
// drive it without the panels.
struct vask_mw_seams {
    vask_mw_display_seam* display = nullptr;
    vask_mw_input_seam* input = nullptr;
    vask_mw_frame_seam* frame = nullptr;
    vask_mw_connection_seam* connection = nullptr;
    vask_mw_settings_seam* settings = nullptr;

    vask_mw_status_bar_seam* status_bar = nullptr;
    vask_mw_status_display_seam* status_display = nullptr;
    vask_mw_group_seam* group = nullptr;
    vask_mw_hint_buttons_seam* hint_buttons = nullptr;
    vask_mw_fkey_seam* fkeys = nullptr;
    vask_mw_direction_seam* direction = nullptr;
    vask_mw_automap_seam* automap = nullptr;
    vask_mw_popup_seam* popups = nullptr;
    vask_mw_channel_seam* channels = nullptr;
    vask_mw_sound_seam* sound = nullptr;
    vask_mw_config_words_seam* config_words = nullptr;
};
