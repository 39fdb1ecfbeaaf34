#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/timer.h>

#include "client/background_patterns.h"
#include "client/main_window_core.h"
#include "draw/frame.h"
#include "foundation/host_installer.h"
#include "text/input_line_host.h"
#include "text/popup_records.h"

class wxDialog;
class vask_main_window;
class vask_input_window;
class vask_newbie_quit_dialog;
class vask_save_quit_dialog;
class vask_unsaved_quit_dialog;
class vask_pgm_exit_dialog;
class vask_newbie_disconnect_dialog;
class vask_disconnect_dialog;
class vask_game_connection_link;
class vask_mw_adapters;
class vask_bitmap;
class vask_config_words;
class vask_mw_config_words_target;
class vask_mw_panels_link;
class wxMenuBar;
enum class vask_mw_dialog;

// The chooser of the file that the scrollback is saved into; it keeps the
// chosen path and filter index (0 HTML, 1 plain text).
class vask_log_file_dialog : public wxFileDialog {
public:
    explicit vask_log_file_dialog(wxWindow* parent);
    int ShowModal() override;

    wxString path;
    int filter = 0;
};
class vask_automap_frame;
class vask_automap_display;
class vask_mw_automap_link;
class vask_channel_window;
class vask_popup_manager;
class vask_popup_button;
class wxMenu;

// The client's one main window. Its logic lives in vask_mw_core, which it
// owns and reaches the windows through adapters; the members below of the
// core's names delegate to it.
class vask_mw : public vask_frame, public input_line_host {
public:
    static constexpr int ping_timer_id = 113;
    static constexpr int save_timer_id = 114;
    // The main tick runs just below the display's events (keys, clicks,
    // exposes). The event loop hands out one display event per turn, and a
    // tick that is due at every turn, as one is that takes most of its 20 ms
    // while a burst is read, would otherwise let one key through per tick.
    // GLib's priority, the display's events' G_PRIORITY_DEFAULT plus one.
    static constexpr int pump_priority = 1;

    vask_mw(const wxString& title, const wxPoint& pos, const wxSize& size);
    ~vask_mw() override;

    // The main tick, every vask_main_tick::tick_ms while the pump runs.
    void pump_tick();
    void start_pump();
    void stop_pump();
    // Timers and frame events.
    void PingTimer(wxTimerEvent& event);
    void SaveTimer(wxTimerEvent& event);
    // Goes on reading a flooding server between ticks, after key presses
    // and paints.
    void OnIdle(wxIdleEvent& event);
    // Watches the server's socket between ticks (after each tick, when the
    // connection has come up or gone), so that bytes are read as they
    // arrive rather than at the next tick.
    void update_socket_watch();
    // The watch saw fd readable: 0 when the watch should end.
    int socket_ready(int fd);
    void OnResize(wxSizeEvent& event);
    void OnFocusGot(wxFocusEvent& event);
    // A click on the frame's own background asks the frame for the focus,
    // which the toolkit would hand to its first child, the input window's
    // border, where keys go nowhere: the input line takes it instead.
    void SetFocus() override;
    // Shows the floating map too, after this window, when the settings
    // float it.
    bool Show(bool show = true) override;
    void OnClose(wxCloseEvent& event);
    void discard_erase_event_handler(wxEraseEvent& event);

    // Layout and docking.
    void resize();
    // The work area of the display that shows this window.
    wxRect display_area() const;
    // Called once before the first show: a window larger than its display's
    // work area shrinks to it (not below its least size) and moves onto it.
    void fit_to_display();
    void set_automap_dock_state();
    void set_group_display_dock_state();
    void enable_automap();
    // Before the floating map is first shown, at start or at an undock
    // alike: beside this window where the display has room, else clear of
    // this window's menu bar; on the display's work area either way.
    void place_automap_frame();
    // Shows or hides the floating map's frame; it is shown only once this
    // window is.
    void show_automap_frame(int on);
    void menu_view_change_layout_helper();
    void global_font_resync();
    void button_font_resync();
    // The automap size items are enabled exactly while the automap is on.
    void enable_menu_items();

    // Quit checks and dialogs.
    void verify_program_exit();
    void verify_disconnect();
    void raise_dialog(wxDialog* dialog);
    void raise_dialog(vask_mw_dialog dialog);
    // A quit whose save failed: the player quits anyway or stays.
    void ask_quit_unsaved(const std::vector<std::string>& unsaved);
    // Raises this window with its shown top-level children (popups, the
    // floating map, dialogs) still above it.
    void raise_with_floating_windows();
    void system_shutdown_handler() { core->system_shutdown_handler(); }
    void start_reconnect() { core->start_reconnect(); }

    // Output and view operations.
    void display_write(const char* text) override { core->display_write(text); }
    void display_set_default_colors() override { core->display_set_default_colors(); }
    void delayed_write(const char* text) { core->delayed_write(text); }
    void history_display() { core->history_display(); }
    int http_fork(const char* url) { return core->http_fork(url); }
    void open_url(const char* url) { core->open_url(url); }
    void set_automap_display_enable(int on);
    void toggle_popup_window(int n) override { core->toggle_popup_window(n); }
    void global_change_theme(int redraw);
    void repaint_status_bar() { core->repaint_status_bar(); }
    void enable_local_echo() { core->enable_local_echo(); }
    void disable_local_echo() { core->disable_local_echo(); }
    void handle_async_control_break() override { core->handle_async_control_break(); }
    void handle_async_control_abort() override { core->handle_async_control_abort(); }
    void handle_async_tty_stop() override { core->handle_async_tty_stop(); }
    void handle_async_tty_start() override { core->handle_async_tty_start(); }
    void scroll_up(int n) override { core->scroll_up(n); }
    void scroll_down(int n) override { core->scroll_down(n); }
    void scroll_up() override { core->scroll_up(); }
    void scroll_down() override { core->scroll_down(); }
    void enable_scrolling() override { core->enable_scrolling(); }
    void disable_scrolling() override { core->disable_scrolling(); }
    int scrolling_enabled() override { return core->scrolling_enabled(); }
    void reset_scrollbars();
    int has_mouse_selection() override { return core->has_mouse_selection(); }
    void clear_mouse_selection() override { core->clear_mouse_selection(); }
    void clear_channel_window_selection() override { core->clear_channel_window_selection(); }
    void set_channel_window_scrolling(int on) override { core->set_channel_window_scrolling(on); }
    int channel_window_scrolling_enabled() override { return core->channel_window_scrolling_enabled(); }

    // The connection and the dispatchers. Lines from the input line carry
    // their origin, so that only it can change the debug file.
    void handle_async_control_command(const char* line, int echo) override {
        core->handle_async_control_command(line, echo, command_from_input_line);
    }
    int socket_send_command(const char* line) { return core->socket_send_command(line); }
    void socket_connect(int port) { core->socket_connect(port); }
    void socket_disconnect(const char* message) { core->socket_disconnect(message); }
    void process_tagged_data(const char* name, const char* data, int length) {
        core->process_tagged_data(name, data, length);
    }
    void send_command_help() { core->commands.send_command_help(); }
    void handle_debug_level_command(const char* arg) { core->commands.handle_debug_level_command(arg); }
    void handle_debug_filename_command(const char* arg) { core->commands.handle_debug_filename_command(arg); }
    void dump_debug_logfile_status() { core->commands.dump_debug_logfile_status(); }

    // The game connection (its state lives in vask_game_connection).
    void socket_handler();
    void socket_clear_all_queues();
    // Acts on the window that main_window points to.
    void socket_shutdown();

    // The inbound stream: framing, then routing of text and tags.
    void process_socket_data(const char* data, int n) { core->framing.process_socket_data(data, n); }
    void clear_all_displays_changed_flag() { core->clear_all_displays_changed_flag(); }
    void update_all_displays_changed_flag() { core->update_all_displays_changed_flag(); }
    void display_socket_data(const char* text, int n) { core->display_socket_data(text, n); }
    void display_hp(const char* data) { core->tags.display_hp(data); }
    void display_enemy_hp(const char* data) { core->tags.display_enemy_hp(data); }
    void display_xp_percentages(const char* data) { core->tags.display_xp_percentages(data); }
    void display_group(const char* data) { core->tags.display_group(data); }
    void zq_divert(const char* name) { core->tags.zq_divert(name); }
    void zq_undivert() { core->tags.zq_undivert(); }
    void zq_append(const char* name) { core->tags.zq_append(name); }
    void zq_unappend() { core->tags.zq_unappend(); }
    void channel_divert(const char* name) { core->tags.channel_divert(name); }
    void channel_undivert() { core->tags.channel_undivert(); }
    void send_config_update_to_server() { core->send_config_update_to_server(); }

    // The server's configuration words.
    void config_cmd_process(const char* data);
    void parse_cmd_automap(const char* argument);
    void parse_cmd_hint_buttons(const char* argument);
    void parse_cmd_fkey_buttons(const char* argument);
    void parse_cmd_status_bar(const char* argument);
    void parse_cmd_popup_display(const char* argument);
    void parse_cmd_main_display(const char* argument);
    void parse_cmd_input_window(const char* argument);
    void parse_cmd_direction_buttons(const char* argument);
    void parse_cmd_exp_bar(const char* argument);

    // Background, frame edge and web-link corner.
    void redraw_background(int force);
    void paint_black_background(vask_bitmap* bitmap, int width, int height);
    void paint_solid_background(vask_bitmap* bitmap, int width, int height);
    void paint_maze1_background(vask_bitmap* bitmap, int width, int height);
    void paint_maze2_background(vask_bitmap* bitmap, int width, int height);
    void paint_maze3_background(vask_bitmap* bitmap, int width, int height);
    void paint_circles_background(vask_bitmap* bitmap, int width, int height);
    void repaint_handler(wxPaintEvent& event);
    void mouse_event_handler(wxMouseEvent& event);
    // A press in the web-link corner opens the game's web page on the next tick.
    void open_pending_web_link();
    int login_state() override { return core->login_state; }


    // Menu commands, by identifier: File 1 to 6.
    void menu_file_connect(wxCommandEvent& event);
    void menu_file_disconnect(wxCommandEvent& event);
    void menu_file_logfile_save(wxCommandEvent& event);
    void menu_file_save_and_quit(wxCommandEvent& event);
    void menu_file_quit(wxCommandEvent& event);
    void menu_view_clear_scrollback(wxCommandEvent& event);
    // Preferences 7 to 35.
    void menu_view_layout_embedded(wxCommandEvent& event);
    void menu_view_layout_left(wxCommandEvent& event);
    void menu_view_layout_left_bottom(wxCommandEvent& event);
    void menu_view_popup_display(wxCommandEvent& event);
    void menu_view_hint_buttons(wxCommandEvent& event);
    void menu_view_direction_buttons(wxCommandEvent& event);
    void menu_view_fkey_buttons(wxCommandEvent& event);
    void menu_pref_status_bar(wxCommandEvent& event);
    void menu_pref_sky_bar(wxCommandEvent& event);
    void menu_pref_hpbar(wxCommandEvent& event);
    void menu_pref_exp_display(wxCommandEvent& event);
    void menu_pref_enemy_hpbar(wxCommandEvent& event);
    void menu_view_group_status_off(wxCommandEvent& event);
    void menu_view_group_status_horizontal(wxCommandEvent& event);
    void menu_view_group_status_vertical(wxCommandEvent& event);
    void menu_view_group_status_inverted_bars(wxCommandEvent& event);
    void menu_pref_channel_window(wxCommandEvent& event);
    void menu_pref_channel_dupe(wxCommandEvent& event);
    void menu_pref_colorflash(wxCommandEvent& event);
    void menu_view_command_pushthrough(wxCommandEvent& event);
    void menu_view_command_separator(wxCommandEvent& event);
    void menu_view_local_echo(wxCommandEvent& event);
    void menu_view_keypad_walking(wxCommandEvent& event);
    void menu_view_mw_scrollbar(wxCommandEvent& event);
    void menu_view_locking_scrollback(wxCommandEvent& event);
    void menu_view_url_hotlinking(wxCommandEvent& event);
    void menu_pref_compact_mode(wxCommandEvent& event);
    void menu_view_audio_enable(wxCommandEvent& event);
    void menu_pref_default(wxCommandEvent& event);
    // Themes 36 to 68.
    void menu_theme_background_red(wxCommandEvent& event);
    void menu_theme_background_brown(wxCommandEvent& event);
    void menu_theme_background_yellow(wxCommandEvent& event);
    void menu_theme_background_ygreen(wxCommandEvent& event);
    void menu_theme_background_green(wxCommandEvent& event);
    void menu_theme_background_cyan(wxCommandEvent& event);
    void menu_theme_background_blue(wxCommandEvent& event);
    void menu_theme_background_purple(wxCommandEvent& event);
    void menu_theme_background_grey(wxCommandEvent& event);
    void menu_theme_buttons_red(wxCommandEvent& event);
    void menu_theme_buttons_brown(wxCommandEvent& event);
    void menu_theme_buttons_yellow(wxCommandEvent& event);
    void menu_theme_buttons_ygreen(wxCommandEvent& event);
    void menu_theme_buttons_green(wxCommandEvent& event);
    void menu_theme_buttons_cyan(wxCommandEvent& event);
    void menu_theme_buttons_blue(wxCommandEvent& event);
    void menu_theme_buttons_purple(wxCommandEvent& event);
    void menu_theme_buttons_grey(wxCommandEvent& event);
    void menu_theme_bg_none(wxCommandEvent& event);
    void menu_theme_bg_solid(wxCommandEvent& event);
    void menu_theme_bg_maze1(wxCommandEvent& event);
    void menu_theme_bg_maze2(wxCommandEvent& event);
    void menu_theme_bg_maze3(wxCommandEvent& event);
    void menu_theme_bg_bubbles(wxCommandEvent& event);
    void menu_theme_default(wxCommandEvent& event);
    void menu_view_font_color_default(wxCommandEvent& event);
    void menu_view_font_color_zmud(wxCommandEvent& event);
    void menu_view_font_color_gmud(wxCommandEvent& event);
    void menu_view_font_color_bright(wxCommandEvent& event);
    void send_ansi_palette_change_notify(const char* name);
    void menu_view_font_incr(wxCommandEvent& event);
    void menu_view_font_decr(wxCommandEvent& event);
    void menu_view_change_font(wxCommandEvent& event);
    void menu_view_change_button_font(wxCommandEvent& event);
    // Maps 69 to 75.
    void menu_view_automap_display(wxCommandEvent& event);
    void menu_view_automap_docked(wxCommandEvent& event);
    void menu_view_map_big(wxCommandEvent& event);
    void menu_view_map_med(wxCommandEvent& event);
    void menu_view_map_small(wxCommandEvent& event);
    void menu_view_map_incr(wxCommandEvent& event);
    void menu_view_map_decr(wxCommandEvent& event);
    // Help and Online Info 76 to 93.
    void menu_help_kb_shortcuts(wxCommandEvent& event);
    void menu_help_mud_basic_help(wxCommandEvent& event);
    void menu_help_mud_more_help(wxCommandEvent& event);
    void menu_help_web_main(wxCommandEvent& event);
    void menu_help_web_forum(wxCommandEvent& event);
    void menu_help_web_guides(wxCommandEvent& event);
    void menu_help_web_help(wxCommandEvent& event);
    void menu_help_web_maps(wxCommandEvent& event);
    void menu_help_web_shops(wxCommandEvent& event);
    void menu_help_web_skills(wxCommandEvent& event);
    void menu_help_web_quests(wxCommandEvent& event);
    void menu_help_web_areas(wxCommandEvent& event);
    void menu_help_web_rules(wxCommandEvent& event);
    void menu_help_web_commands(wxCommandEvent& event);
    void menu_help_web_socials(wxCommandEvent& event);
    void menu_help_web_faq(wxCommandEvent& event);
    void menu_help_web_changes(wxCommandEvent& event);
    void menu_help_about(wxCommandEvent& event);
    void display_write_menu_separator();

    // The automap view's sizes.
    void automap_set_size(int cell);
    void automap_incr_size();
    void automap_decr_size();

    // Runs the log file and font choosers in place of their own ShowModal
    // when set; tests fill in the choice this way.
    int (*show_modal)(wxDialog& dialog) = nullptr;
    // The Popups menu: an entry per popup since the last clear, found by id.
    wxMenu* popups_menu();
    void add_popup_menu_item(vask_popup_button* button);
    void check_popup_menu_item(const char* name, int on);
    void clear_popup_menu();
    void popup_menu_handler(int k);
    void popup_menu_handler1(wxCommandEvent&) { popup_menu_handler(1); }
    void popup_menu_handler2(wxCommandEvent&) { popup_menu_handler(2); }
    void popup_menu_handler3(wxCommandEvent&) { popup_menu_handler(3); }
    void popup_menu_handler4(wxCommandEvent&) { popup_menu_handler(4); }
    void popup_menu_handler5(wxCommandEvent&) { popup_menu_handler(5); }
    void popup_menu_handler6(wxCommandEvent&) { popup_menu_handler(6); }
    void popup_menu_handler7(wxCommandEvent&) { popup_menu_handler(7); }
    void popup_menu_handler8(wxCommandEvent&) { popup_menu_handler(8); }
    void popup_menu_handler9(wxCommandEvent&) { popup_menu_handler(9); }
    void popup_menu_handler10(wxCommandEvent&) { popup_menu_handler(10); }
    void popup_menu_handler11(wxCommandEvent&) { popup_menu_handler(11); }
    void popup_menu_handler12(wxCommandEvent&) { popup_menu_handler(12); }
    void popup_menu_handler13(wxCommandEvent&) { popup_menu_handler(13); }
    void popup_menu_handler14(wxCommandEvent&) { popup_menu_handler(14); }
    void popup_menu_handler15(wxCommandEvent&) { popup_menu_handler(15); }
    void popup_menu_handler16(wxCommandEvent&) { popup_menu_handler(16); }
    void popup_menu_reset(wxCommandEvent& event);
    popups_menu_model popup_menu_entries;

    // The input line's shortcut operations.
    void zoom_in() override;
    void zoom_out() override;
    void toggle_automap_display() override;
    void incr_automap_size() override;
    void decr_automap_size() override;
    void incr_input_window_size() override;
    void decr_input_window_size() override;
    void incr_chan_window_size() override;
    void decr_chan_window_size() override;

    // Children, owned by this frame as the toolkit wants.
    vask_input_window* input_window = nullptr;
    vask_main_window* main_view = nullptr;
    vask_newbie_quit_dialog* newbie_quit_dialog = nullptr;
    vask_save_quit_dialog* save_quit_dialog = nullptr;
    vask_pgm_exit_dialog* pgm_exit_dialog = nullptr;
    vask_newbie_disconnect_dialog* newbie_disconnect_dialog = nullptr;
    vask_disconnect_dialog* disconnect_dialog = nullptr;
    vask_unsaved_quit_dialog* unsaved_quit_dialog = nullptr;
    // The automap panel and its floating frame (a top-level window of its own).
    vask_automap_frame* automap_frame = nullptr;
    vask_automap_display* automap_display = nullptr;
    vask_channel_window* channel_window = nullptr;
    vask_popup_manager* popup_manager = nullptr;

    wxMenuBar* menu_bar = nullptr;
    int last_client_width = -1;
    int last_client_height = -1;

    // The background picture, larger than the window, and the corner that
    // the last paint drew the logo into.
    std::unique_ptr<vask_bitmap> background_image;
    background_cache_state background_state;
    web_link_corner_geometry web_link_corner{};
    int web_link_pending = 0;

    // Declared before the timers, so that the timers stop first on destruction.
    std::unique_ptr<vask_mw_adapters> adapters;
    // The status panels and buttons; before the core, which drives them.
    std::unique_ptr<vask_mw_panels_link> panels;
    std::unique_ptr<vask_mw_core> core;
    std::unique_ptr<vask_game_connection_link> connection;
    std::unique_ptr<vask_mw_config_words_target> config_words_target;
    std::unique_ptr<vask_config_words> config_words;
    std::unique_ptr<vask_mw_automap_link> automap_link;

    // The shown top-level children at the last raise, bottom first: a child
    // shown since is one the player has just opened.
    std::vector<wxWindow*> floating_shown;
    int automap_frame_placed = 0;
    // The floating map was placed beside this window before a window
    // manager placed this one.
    int automap_frame_placed_early = 0;

    // The event loop's source of the main tick; 0 while it is stopped.
    unsigned int pump_source = 0;
    wxTimer save_timer;
    wxTimer ping_timer;
    // The event loop's watch on the server's socket and the descriptor it
    // watches; 0 and -1 while there is none.
    unsigned int socket_watch = 0;
    int socket_watch_fd = -1;

private:
    // A window manager has placed this window by the time it maps it.
    void on_mapped(const wxRect& outer) override;
    // Shrinks (not below the least size) and moves the whole frame, a
    // window manager's decorations included, onto the work area.
    void fit_frame_to_work_area(const wxRect& outer);
    wxSize window_system_client_size() const;
    void make_config_words();
    void install_collaborators();
    // What install_collaborators put in place; the destructor releases it.
    vask_host_installer hosts;
    // A colour or background item: the setter, then the group's marks.
    void theme_item(int id);
    int run_modal(wxDialog& dialog);
#ifdef BRINDLE_TEST_HOOKS
    void write_test_view_dump();
    void record_test_tick_gap();
    void write_test_panel_dump(const std::string& path);
#endif

    wxDECLARE_EVENT_TABLE();
};

// The one main window, set first thing in its constructor.
extern vask_mw* main_window;

// The event argument when a menu handler is called directly: null type, id 0.
extern wxCommandEvent UNUSED_EVENT;

// Hands the keyboard focus back to the input line after a click on w: 1 when
// the focus moved, 0 for a null window, a window without a parent and the
// windows inside floating frames.
int transfer_focus_main(wxWindow* w);
