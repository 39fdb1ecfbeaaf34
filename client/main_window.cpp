#include "client/main_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/menu.h>

#include "automap/automap_display.h"
#include "automap/automap_frame.h"
#include "client/automap_link.h"
#include "client/main_window_adapters.h"
#include "client/main_window_config_words.h"
#include "client/game_connection_link.h"
#include "client/gui_app.h"
#include "client/menu_bar.h"
#include "client/minimum_size_keeper.h"
#include "client/panels_link.h"
#include "client/quit_dialogs.h"
#include "client/sound_link.h"
#include "client/window_stacking.h"
#include "config/brindle_config.h"
#include "config/menu_ids.h"
#include "config/settings_seams.h"
#include "draw/click_sound.h"
#include "draw/font.h"
#include "draw/themes.h"
#include "foundation/debug_log.h"
#include "panels/direction_buttons.h"
#include "sound/audio_output.h"
#include "text/ansi_palette.h"
#include "text/channel_window.h"
#include "text/input_window.h"
#include "text/main_text_view.h"
#include "text/popup_host.h"
#include "text/popup_manager.h"
#include "text/text_view_host.h"

vask_mw* main_window = nullptr;

wxBEGIN_EVENT_TABLE(vask_mw, wxFrame)
    EVT_MENU(menu_id::file_connect, vask_mw::menu_file_connect)
    EVT_MENU(menu_id::file_disconnect, vask_mw::menu_file_disconnect)
    EVT_MENU(menu_id::file_logfile_save, vask_mw::menu_file_logfile_save)
    EVT_MENU(menu_id::file_save_and_quit, vask_mw::menu_file_save_and_quit)
    EVT_MENU(menu_id::file_quit, vask_mw::menu_file_quit)
    EVT_MENU(menu_id::view_clear_scrollback, vask_mw::menu_view_clear_scrollback)
    EVT_MENU(menu_id::view_layout_embedded, vask_mw::menu_view_layout_embedded)
    EVT_MENU(menu_id::view_layout_left, vask_mw::menu_view_layout_left)
    EVT_MENU(menu_id::view_layout_left_bottom, vask_mw::menu_view_layout_left_bottom)
    EVT_MENU(menu_id::view_hint_buttons, vask_mw::menu_view_hint_buttons)
    EVT_MENU(menu_id::view_direction_buttons, vask_mw::menu_view_direction_buttons)
    EVT_MENU(menu_id::view_fkey_buttons, vask_mw::menu_view_fkey_buttons)
    EVT_MENU(menu_id::view_popup_display, vask_mw::menu_view_popup_display)
    EVT_MENU(menu_id::pref_hpbar, vask_mw::menu_pref_hpbar)
    EVT_MENU(menu_id::pref_status_bar, vask_mw::menu_pref_status_bar)
    EVT_MENU(menu_id::pref_sky_bar, vask_mw::menu_pref_sky_bar)
    EVT_MENU(menu_id::pref_exp_display, vask_mw::menu_pref_exp_display)
    EVT_MENU(menu_id::pref_enemy_hpbar, vask_mw::menu_pref_enemy_hpbar)
    EVT_MENU(menu_id::view_group_status_off, vask_mw::menu_view_group_status_off)
    EVT_MENU(menu_id::view_group_status_vertical, vask_mw::menu_view_group_status_vertical)
    EVT_MENU(menu_id::view_group_status_horizontal, vask_mw::menu_view_group_status_horizontal)
    EVT_MENU(menu_id::view_group_status_inverted_bars, vask_mw::menu_view_group_status_inverted_bars)
    EVT_MENU(menu_id::pref_channel_window, vask_mw::menu_pref_channel_window)
    EVT_MENU(menu_id::pref_channel_dupe, vask_mw::menu_pref_channel_dupe)
    EVT_MENU(menu_id::pref_colorflash, vask_mw::menu_pref_colorflash)
    EVT_MENU(menu_id::view_command_pushthrough, vask_mw::menu_view_command_pushthrough)
    EVT_MENU(menu_id::view_command_separator, vask_mw::menu_view_command_separator)
    EVT_MENU(menu_id::view_local_echo, vask_mw::menu_view_local_echo)
    EVT_MENU(menu_id::view_keypad_walking, vask_mw::menu_view_keypad_walking)
    EVT_MENU(menu_id::view_mw_scrollbar, vask_mw::menu_view_mw_scrollbar)
    EVT_MENU(menu_id::view_locking_scrollback, vask_mw::menu_view_locking_scrollback)
    EVT_MENU(menu_id::view_url_hotlinking, vask_mw::menu_view_url_hotlinking)
    EVT_MENU(menu_id::pref_compact_mode, vask_mw::menu_pref_compact_mode)
    EVT_MENU(menu_id::view_audio_enable, vask_mw::menu_view_audio_enable)
    EVT_MENU(menu_id::pref_default, vask_mw::menu_pref_default)
    EVT_MENU(menu_id::theme_background_red, vask_mw::menu_theme_background_red)
    EVT_MENU(menu_id::theme_background_brown, vask_mw::menu_theme_background_brown)
    EVT_MENU(menu_id::theme_background_yellow, vask_mw::menu_theme_background_yellow)
    EVT_MENU(menu_id::theme_background_ygreen, vask_mw::menu_theme_background_ygreen)
    EVT_MENU(menu_id::theme_background_green, vask_mw::menu_theme_background_green)
    EVT_MENU(menu_id::theme_background_cyan, vask_mw::menu_theme_background_cyan)
    EVT_MENU(menu_id::theme_background_blue, vask_mw::menu_theme_background_blue)
    EVT_MENU(menu_id::theme_background_purple, vask_mw::menu_theme_background_purple)
    EVT_MENU(menu_id::theme_background_grey, vask_mw::menu_theme_background_grey)
    EVT_MENU(menu_id::theme_buttons_red, vask_mw::menu_theme_buttons_red)
    EVT_MENU(menu_id::theme_buttons_brown, vask_mw::menu_theme_buttons_brown)
    EVT_MENU(menu_id::theme_buttons_yellow, vask_mw::menu_theme_buttons_yellow)
    EVT_MENU(menu_id::theme_buttons_ygreen, vask_mw::menu_theme_buttons_ygreen)
    EVT_MENU(menu_id::theme_buttons_green, vask_mw::menu_theme_buttons_green)
    EVT_MENU(menu_id::theme_buttons_cyan, vask_mw::menu_theme_buttons_cyan)
    EVT_MENU(menu_id::theme_buttons_blue, vask_mw::menu_theme_buttons_blue)
    EVT_MENU(menu_id::theme_buttons_purple, vask_mw::menu_theme_buttons_purple)
    EVT_MENU(menu_id::theme_buttons_grey, vask_mw::menu_theme_buttons_grey)
    EVT_MENU(menu_id::theme_bg_none, vask_mw::menu_theme_bg_none)
    EVT_MENU(menu_id::theme_bg_solid, vask_mw::menu_theme_bg_solid)
    EVT_MENU(menu_id::theme_bg_maze1, vask_mw::menu_theme_bg_maze1)
    EVT_MENU(menu_id::theme_bg_maze2, vask_mw::menu_theme_bg_maze2)
    EVT_MENU(menu_id::theme_bg_maze3, vask_mw::menu_theme_bg_maze3)
    EVT_MENU(menu_id::theme_bg_bubbles, vask_mw::menu_theme_bg_bubbles)
    EVT_MENU(menu_id::theme_default, vask_mw::menu_theme_default)
    EVT_MENU(menu_id::view_font_color_default, vask_mw::menu_view_font_color_default)
    EVT_MENU(menu_id::view_font_color_zmud, vask_mw::menu_view_font_color_zmud)
    EVT_MENU(menu_id::view_font_color_gmud, vask_mw::menu_view_font_color_gmud)
    EVT_MENU(menu_id::view_font_color_bright, vask_mw::menu_view_font_color_bright)
    EVT_MENU(menu_id::view_font_incr, vask_mw::menu_view_font_incr)
    EVT_MENU(menu_id::view_font_decr, vask_mw::menu_view_font_decr)
    EVT_MENU(menu_id::view_change_font, vask_mw::menu_view_change_font)
    EVT_MENU(menu_id::view_change_button_font, vask_mw::menu_view_change_button_font)
    EVT_MENU(menu_id::view_automap_display, vask_mw::menu_view_automap_display)
    EVT_MENU(menu_id::view_automap_docked, vask_mw::menu_view_automap_docked)
    EVT_MENU(menu_id::view_map_big, vask_mw::menu_view_map_big)
    EVT_MENU(menu_id::view_map_med, vask_mw::menu_view_map_med)
    EVT_MENU(menu_id::view_map_small, vask_mw::menu_view_map_small)
    EVT_MENU(menu_id::view_map_incr, vask_mw::menu_view_map_incr)
    EVT_MENU(menu_id::view_map_decr, vask_mw::menu_view_map_decr)
    EVT_MENU(menu_id::help_kb_shortcuts, vask_mw::menu_help_kb_shortcuts)
    EVT_MENU(menu_id::help_mud_basic_help, vask_mw::menu_help_mud_basic_help)
    EVT_MENU(menu_id::help_mud_more_help, vask_mw::menu_help_mud_more_help)
    EVT_MENU(menu_id::help_web_main, vask_mw::menu_help_web_main)
    EVT_MENU(menu_id::help_web_forum, vask_mw::menu_help_web_forum)
    EVT_MENU(menu_id::help_web_guides, vask_mw::menu_help_web_guides)
    EVT_MENU(menu_id::help_web_help, vask_mw::menu_help_web_help)
    EVT_MENU(menu_id::help_web_maps, vask_mw::menu_help_web_maps)
    EVT_MENU(menu_id::help_web_shops, vask_mw::menu_help_web_shops)
    EVT_MENU(menu_id::help_web_skills, vask_mw::menu_help_web_skills)
    EVT_MENU(menu_id::help_web_quests, vask_mw::menu_help_web_quests)
    EVT_MENU(menu_id::help_web_areas, vask_mw::menu_help_web_areas)
    EVT_MENU(menu_id::help_web_rules, vask_mw::menu_help_web_rules)
    EVT_MENU(menu_id::help_web_commands, vask_mw::menu_help_web_commands)
    EVT_MENU(menu_id::help_web_socials, vask_mw::menu_help_web_socials)
    EVT_MENU(menu_id::help_web_faq, vask_mw::menu_help_web_faq)
    EVT_MENU(menu_id::help_web_changes, vask_mw::menu_help_web_changes)
    EVT_MENU(menu_id::help_about, vask_mw::menu_help_about)
    EVT_MENU(menu_id::popup_menu_1, vask_mw::popup_menu_handler1)
    EVT_MENU(menu_id::popup_menu_2, vask_mw::popup_menu_handler2)
    EVT_MENU(menu_id::popup_menu_3, vask_mw::popup_menu_handler3)
    EVT_MENU(menu_id::popup_menu_4, vask_mw::popup_menu_handler4)
    EVT_MENU(menu_id::popup_menu_5, vask_mw::popup_menu_handler5)
    EVT_MENU(menu_id::popup_menu_6, vask_mw::popup_menu_handler6)
    EVT_MENU(menu_id::popup_menu_7, vask_mw::popup_menu_handler7)
    EVT_MENU(menu_id::popup_menu_8, vask_mw::popup_menu_handler8)
    EVT_MENU(menu_id::popup_menu_9, vask_mw::popup_menu_handler9)
    EVT_MENU(menu_id::popup_menu_10, vask_mw::popup_menu_handler10)
    EVT_MENU(menu_id::popup_menu_11, vask_mw::popup_menu_handler11)
    EVT_MENU(menu_id::popup_menu_12, vask_mw::popup_menu_handler12)
    EVT_MENU(menu_id::popup_menu_13, vask_mw::popup_menu_handler13)
    EVT_MENU(menu_id::popup_menu_14, vask_mw::popup_menu_handler14)
    EVT_MENU(menu_id::popup_menu_15, vask_mw::popup_menu_handler15)
    EVT_MENU(menu_id::popup_menu_16, vask_mw::popup_menu_handler16)
    EVT_MENU(menu_id::popup_menu_reset, vask_mw::popup_menu_reset)
    EVT_TIMER(vask_mw::ping_timer_id, vask_mw::PingTimer)
    EVT_TIMER(vask_mw::save_timer_id, vask_mw::SaveTimer)
    EVT_IDLE(vask_mw::OnIdle)
    EVT_SIZE(vask_mw::OnResize)
    EVT_SET_FOCUS(vask_mw::OnFocusGot)
    EVT_CLOSE(vask_mw::OnClose)
    EVT_PAINT(vask_mw::repaint_handler)
    EVT_ERASE_BACKGROUND(vask_mw::discard_erase_event_handler)
    VASK_EVT_MOUSE_GROUP(vask_mw::mouse_event_handler)
wxEND_EVENT_TABLE()

vask_mw::vask_mw(const wxString& title, const wxPoint& pos, const wxSize& size)
    : vask_frame(nullptr, wxID_ANY, title, pos, size, wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN),
      adapters(std::make_unique<vask_mw_adapters>(*this)),
      save_timer(this, save_timer_id),
      ping_timer(this, ping_timer_id) {
#ifdef __WXGTK__
    // Under a window manager the toolkit holds a frame's first show back
    // until it has learnt the size of the decorations, and then lays the
    // frame out once at its 2 x 1 placeholder size before the real one: the
    // menu bar gets less than its minimum. Shown at once, the main window is
    // laid out at its real size from the start. The floating frames keep the
    // held-back show: the outer sizes saved for the popups come back only
    // once the decorations are known.
    m_deferShow = false;
#endif
    hosts.install(main_window, this);
    // The children, each at its own default size until the first layout.
    // The core is made with the view it writes to; its seams, like every
    // other way back into this window, go in through install_collaborators.
    input_window = new vask_input_window(this, wxID_ANY, "main input window");
    main_view = new vask_main_window(this, wxID_ANY, "");
    core = std::make_unique<vask_mw_core>(vask_mw_seams{}, main_view);
    connection = std::make_unique<vask_game_connection_link>(*core, core->framing);
    make_config_words();
    channel_window = new vask_channel_window(this);
    popup_manager = new vask_popup_manager(this, wxID_ANY);
    panels = std::make_unique<vask_mw_panels_link>(*this);
    panels->create_panels();
    automap_frame = new vask_automap_frame(this, wxID_ANY, "Quellmoor Map");
    automap_display = new vask_automap_display(this, wxID_ANY, "main automap");
    automap_link = std::make_unique<vask_mw_automap_link>(*this, *automap_display);

    newbie_quit_dialog = new vask_newbie_quit_dialog(this, wxID_ANY, "Quit Quellmoor?");
    save_quit_dialog = new vask_save_quit_dialog(this, wxID_ANY, "Save and Leave Quellmoor?");
    pgm_exit_dialog = new vask_pgm_exit_dialog(this, wxID_ANY, "Logoff Warning");
    newbie_disconnect_dialog = new vask_newbie_disconnect_dialog(this, wxID_ANY, "Disconnect Warning");
    disconnect_dialog = new vask_disconnect_dialog(this, wxID_ANY, "Disconnect Warning");

    menu_bar = vask_menu_bar::build();
    SetMenuBar(menu_bar);
    vask_menu_bar::set_initial_check_marks(menu_bar);

    install_collaborators();

    int font_colors = BrindleConfig::GetFontColors();
    if (font_colors >= 0 && font_colors <= 3) ansi_palette = ansi_palette_for_setting(font_colors);

    SetBackgroundColour(*wxBLACK);
    // Each paint of the frame (and while text floods in there is one a
    // frame, under the panels that change) asks for its font and text
    // colour; without its own the toolkit looks up the window theme's every
    // time. These are its own: the children do not inherit them.
    SetOwnFont(GetFont());
    SetOwnForegroundColour(GetForegroundColour());
    input_window->line_edit.set_initial_font(global_font);
    input_window->SetFocus();
    main_view->set_initial_font(global_font);

    set_automap_dock_state();
    set_group_display_dock_state();
    enable_automap();
    panels->direction_buttons->initial_setup();

    enable_menu_items();
    resize();
    Refresh(true);

    mw_constructor_finished = 1;

    start_pump();
#ifdef BRINDLE_TEST_HOOKS
    // Test builds only: a shorter keep-alive, so that a test of a server
    // that stops answering does not wait for half a minute.
    if (const char* ms = getenv("BRINDLE_TEST_PING_MS"); ms && atoi(ms) > 0) core->tick.ping_period_ms = atoi(ms);
#endif
    ping_timer.Start(core->tick.ping_period_ms);
    save_timer.Start(300000);

    if (BrindleConfig::GetSystemAudio() && !start_sound_output()) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function(
                "Warning in vask_mw::delayed_initialization() - unable to open audio path.  Disabling in config.\n");
        BrindleConfig::SetSystemAudio(0);
        adapters->window_for_settings()->check_menu_item(menu_id::view_audio_enable, BrindleConfig::GetSystemAudio());
    }
}

// Everything that calls back into this window, in one list: the core's
// seams onto the children, the main view's docked panels, the input line's
// host, and the process-wide hosts of the libraries below. The destructor
// takes them back, newest first, before any child goes.
void vask_mw::install_collaborators() {
    hosts.install(core->seams.display, adapters->display());
    hosts.install(core->seams.input, adapters->input());
    hosts.install(core->seams.frame, adapters->frame());
    hosts.install(core->seams.settings, adapters->settings());
    hosts.install(core->seams.sound, vask_sound_link());
    hosts.install(core->seams.connection, connection.get());
    hosts.install(core->seams.config_words, config_words.get());
    hosts.install(core->seams.channels, adapters->channels());
    hosts.install(core->seams.popups, adapters->popups());
    hosts.install(core->seams.automap, automap_link.get());
    hosts.install([this] { panels->fill_seams(core->seams); }, [this] { panels->clear_seams(core->seams); });
    hosts.install([this] { keep_minimum_size(this); }, [this] { stop_keeping_minimum_size(this); });
    hosts.install(main_view->group_display, panels->group_display);
    hosts.install(main_view->docked_automap, automap_display);
    hosts.install(global_automap_frame, automap_frame);
    hosts.install(global_automap_display, automap_display);
    hosts.install([this] { input_window->line_edit.set_host(this); },
                  [this] { input_window->line_edit.set_host(nullptr); });
    hosts.install(set_panels_main_window, get_panels_main_window, panels.get());
    hosts.install(set_popup_host, get_popup_host, adapters->popup_windows());
    hosts.install(set_automap_host, get_automap_host, automap_link.get());
    hosts.install(set_text_view_host, get_text_view_host, adapters->text_views());
    hosts.install(set_settings_window, get_settings_window, adapters->window_for_settings());
    hosts.install(set_click_sound, get_click_sound, adapters->click_sound());
}

vask_mw::~vask_mw() {
    // Nothing below this window may call back into it while it goes away.
    if (socket_watch) g_source_remove(socket_watch);
    socket_watch = 0;
    stop_pump();
    ping_timer.Stop();
    save_timer.Stop();
    mw_constructor_finished = 0;
    hosts.release();
    // Not left to the toolkit: their popups and tabs go while the rest of
    // the window still stands.
    delete popup_manager;
    popup_manager = nullptr;
    delete channel_window;
    channel_window = nullptr;
}

namespace {

gboolean pump_callback(gpointer window) {
    static_cast<vask_mw*>(window)->pump_tick();
    // As the toolkit's own timers do: idle time goes on reading what the
    // tick left waiting.
    if (wxTheApp) wxTheApp->WakeUpIdle();
    return G_SOURCE_CONTINUE;
}

}  // namespace

static_assert(vask_mw::pump_priority == G_PRIORITY_DEFAULT + 1 && G_PRIORITY_DEFAULT == GDK_PRIORITY_EVENTS);

void vask_mw::start_pump() {
    if (!pump_source)
        pump_source = g_timeout_add_full(pump_priority, vask_main_tick::tick_ms, pump_callback, this, nullptr);
}

void vask_mw::stop_pump() {
    if (pump_source) g_source_remove(pump_source);
    pump_source = 0;
}

void vask_mw::pump_tick() {
    if (mw_constructor_finished) open_pending_web_link();
    core->tick.on_timer();
    update_socket_watch();
    if (pgm_exit_dialog && pgm_exit_dialog->IsShown()) pgm_exit_dialog->show_connected(core->connected());
#ifdef BRINDLE_TEST_HOOKS
    record_test_tick_gap();
    static int ticks = 0;
    if (++ticks % 10 == 0) write_test_view_dump();
#endif
}

void vask_mw::socket_handler() { connection->socket_handler(); }

void vask_mw::socket_clear_all_queues() { connection->connection.socket_clear_all_queues(); }

void vask_mw::socket_shutdown() {
    if (main_window) main_window->connection->connection.socket_shutdown();
}

void vask_mw::PingTimer(wxTimerEvent&) { core->tick.ping_timer(); }

void vask_mw::OnIdle(wxIdleEvent& event) {
    if (core && core->tick.on_idle()) event.RequestMore();
    event.Skip();
}

namespace {

gboolean socket_watch_callback(gint fd, GIOCondition, gpointer window) {
    return static_cast<vask_mw*>(window)->socket_ready(fd) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

}  // namespace

void vask_mw::update_socket_watch() {
    int fd = connection->readable_fd();
    if (fd == socket_watch_fd) return;
    if (socket_watch) g_source_remove(socket_watch);
    socket_watch = 0;
    socket_watch_fd = fd;
    // As low as the toolkit's own idle work: key presses, timers and paints
    // always go first, and a flooding server cannot hold them off. A
    // descriptor closed meanwhile (NVAL) calls back too, and ends the watch.
    auto events = static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR | G_IO_NVAL);
    if (fd >= 0) socket_watch = g_unix_fd_add_full(G_PRIORITY_LOW, fd, events, socket_watch_callback, this, nullptr);
}

int vask_mw::socket_ready(int fd) {
    // The connection may have ended, and its descriptor been reused, since
    // the watch began.
    if (fd == socket_watch_fd && fd == connection->readable_fd()) {
        if (core->tick.on_readable()) wxWakeUpIdle();
        if (fd == connection->readable_fd()) return 1;
    }
    socket_watch = 0;
    socket_watch_fd = -1;
    return 0;
}

void vask_mw::SaveTimer(wxTimerEvent&) { core->tick.save_timer(); }

void vask_mw::OnResize(wxSizeEvent&) {
    if (!mw_constructor_finished) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function(
                "vask_mw::OnResize() - windows bug triggered, constructor not yet finished.  Ignoring.\n");
        return;
    }
    wxSize client = GetClientSize();
    if (client.GetWidth() == last_client_width && client.GetHeight() == last_client_height) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("vask_mw::OnResize() - ignoring double resize.\n");
        return;
    }
    if (client.GetWidth() && client.GetHeight()) {
        last_client_width = client.GetWidth();
        last_client_height = client.GetHeight();
    }
    resize();
    Refresh(true);
}

void vask_mw::OnFocusGot(wxFocusEvent&) { input_window->SetFocus(); }

void vask_mw::SetFocus() {
    if (input_window) input_window->SetFocus();
}

void vask_mw::OnClose(wxCloseEvent& event) {
    if (core->shutdown_countdown != 1 && event.CanVeto()) {
        event.Veto();
        verify_program_exit();
        return;
    }
    core->seams.popups->clear();
    save_system_config();
    Destroy();
}

void vask_mw::discard_erase_event_handler(wxEraseEvent&) {}

void vask_mw::global_font_resync() {
    main_view->change_font(global_font);
    input_window->line_edit.change_font(global_font);
    channel_window->change_font(global_font);
    BrindleConfig::SetFont(global_font);
    automap_display->change_font();
    popup_manager->change_font(global_font);
}

void vask_mw::button_font_resync() {
    BrindleConfig::SetButtonFont(global_button_small_font);
    panels->button_font_resync();
    automap_display->change_button_font();
    channel_window->change_button_font();
    popup_manager->change_button_font();
}

void vask_mw::raise_dialog(wxDialog* dialog) {
    wxPoint main_pos = GetPosition();
    wxSize main_size = GetSize();
    wxSize size = dialog->GetSize();
    dialog->Move(main_pos.x + (main_size.GetWidth() - size.GetWidth()) / 2,
                 main_pos.y + (main_size.GetHeight() - size.GetHeight()) / 2);
    if (dialog->IsShown()) dialog->Hide();
    dialog->Show();
    // Shown anew, the dialog stands above the other windows. Focusing its safe
    // button gives it the keyboard, also where no window manager gives a new
    // window the focus, and does so every time: the player may have moved the
    // focus to another button before the dialog was hidden. Return then
    // presses the safe choice.
    if (wxWindow* safe = dialog->GetDefaultItem()) safe->SetFocus();
}

void vask_mw::ask_quit_unsaved(const std::vector<std::string>& unsaved) {
    if (unsaved_quit_dialog) unsaved_quit_dialog->Destroy();
    unsaved_quit_dialog = new vask_unsaved_quit_dialog(this, unsaved);
    raise_dialog(unsaved_quit_dialog);
}

// Without a window manager nothing keeps the other top-level windows above
// this one once it is raised. They go back above it in the order they stand
// on the screen now, which the player may have changed by raising one of
// them; only a window shown since the last time comes to the front. They
// are restacked through GDK, since the toolkit's raise of a frame would also
// move the keyboard focus to it.
void vask_mw::raise_with_floating_windows() {
    std::vector<wxWindow*> kept;
    std::vector<wxWindow*> opened;
    for (wxWindow* w : GetChildren()) {
        if (!w->IsTopLevel() || !w->IsShown()) continue;
        const bool seen = std::find(floating_shown.begin(), floating_shown.end(), w) != floating_shown.end();
        (seen ? kept : opened).push_back(w);
    }
    sort_by_screen_stacking(kept);
    Raise();
    floating_shown = kept;
    floating_shown.insert(floating_shown.end(), opened.begin(), opened.end());
    for (wxWindow* w : floating_shown)
        if (GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(w->GetHandle())))
            gdk_window_raise(window);
}

void vask_mw::set_automap_display_enable(int on) {
    BrindleConfig::SetAutomapEnable(on);
    adapters->window_for_settings()->check_menu_item(menu_id::view_automap_display, BrindleConfig::GetAutomapEnable());
    enable_menu_items();
    enable_automap();
    resize();
}

void vask_mw::global_change_theme(int redraw) {
    reset_theme();
    if (redraw) redraw_background(1);
    panels->change_theme();
    automap_display->change_theme();
    popup_manager->change_theme();
    channel_window->change_theme();
    resize();
    Refresh(true);
}

void vask_mw::reset_scrollbars() {
    main_view->set_scrollbar_enable(BrindleConfig::GetMwScrollbar());
    main_view->enable_scrolling();
    main_view->ResetSize();
}

int transfer_focus_main(wxWindow* w) {
    if (!w) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in transfer_focus_main() - null w?\n");
        return 0;
    }
    wxWindow* parent = w->GetParent();
    for (wxWindow* p = w; p; p = p->GetParent()) {
        if (main_window && p == main_window) {
            main_window->input_window->SetFocus();
            main_window->raise_with_floating_windows();
            force_transfer_focus = 1;
            return 1;
        }
        // The float-on-parent bit is a frame style; in a child window's
        // style the same bit means something else (a vertical scroll bar).
        if (p->IsTopLevel() && (p->GetWindowStyleFlag() & wxFRAME_FLOAT_ON_PARENT)) return 0;
    }
    if (!parent) return 0;
    parent->SetFocus();
    return 1;
}
