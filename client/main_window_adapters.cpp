/*
 * Adapters that implement the interfaces the toolkit-free core and the text, settings and drawing
 * libraries call, each forwarding a call to the main window or one of its children.
 * display_adapter keeps no window and acts on whatever display it is given. The other adapters
 * keep a window reference and dereference child pointers such as channel_window, popup_manager,
 * input_window and panels only inside each call, so none may be called before that child is set.
 * vask_mw_adapters owns every adapter in one heap block and hands out raw pointers into it, which
 * stay valid until it is destroyed. popup_adapter serves two interfaces, so popups() and
 * popup_windows() return the same object.
 */
#include "client/main_window_adapters.h"

#include <cstdlib>

#include "automap/automap_display.h"
#include "client/config_settings_link.h"
#include "client/gui_app.h"
#include "client/main_window.h"
#include "client/menu_bar.h"
#include "client/panels_link.h"
#include "client/sound_link.h"
#include "config/settings_seams.h"
#include "draw/click_sound.h"
#include "draw/embedded_window.h"
#include "draw/themes.h"
#include "foundation/program_end.h"
#include "panels/group_display.h"
#include "panels/status_bar.h"
#include "panels/status_display.h"
#include "sound/audio_output.h"
#include "sound/audio_sources.h"
#include "text/channel_window.h"
#include "text/input_window.h"
#include "text/main_text_view.h"
#include "text/popup_host.h"
#include "text/popup_manager.h"
#include "text/popups_menu.h"
#include "text/text_view_host.h"

namespace {

// Has no state. Every call names its display, so one instance serves the main view and any other
// vask_ansi_display the caller passes.
class display_adapter final : public vask_mw_display_seam {
public:
    void display_socket_data(vask_ansi_display* d, const char* text, int n) override {
        d->display_socket_data(text, n);
    }
    // A null text is dropped here, while display_socket_data passes its text and length on
    // unchecked.
    void write(vask_ansi_display* d, const char* text) override {
        if (text) d->write(text);
    }
    void set_color(vask_ansi_display* d, int attribute, int colour) override { d->set_color(attribute, colour); }
    void reset_colors(vask_ansi_display* d) override { d->reset_colors(); }
    void refresh_text(vask_ansi_display* d) override { d->refresh_text(); }
    void enable_scrolling(vask_ansi_display* d) override { d->enable_scrolling(); }
    void disable_scrolling(vask_ansi_display* d) override { d->disable_scrolling(); }
    // Reads the display's following field directly; the core treats nonzero as scrolling enabled.
    int scrolling_enabled(vask_ansi_display* d) override { return d->following; }
    void scroll_up(vask_ansi_display* d, int lines) override { d->scroll_up(lines); }
    void scroll_down(vask_ansi_display* d, int lines) override { d->scroll_down(lines); }
    // The count comes from the display's line store. The core halves it for page scrolling.
    int visible_lines(vask_ansi_display* d) override { return d->store->get_visible_line_count(); }
    void scroll_to_bottom(vask_ansi_display* d) override { d->scroll_to_bottom(); }
    int get_scroll_position(vask_ansi_display* d) override { return d->get_scroll_position(); }
    void disable_and_set_scroll_position(vask_ansi_display* d, int position) override {
        d->disable_and_set_scroll_position(position);
    }
    void suspend_updates(vask_ansi_display* d) override { d->suspend_updates(); }
    void resume_updates(vask_ansi_display* d) override { d->resume_updates(); }
    void clear_scrollback(vask_ansi_display* d) override { d->clear_scrollback(); }
    void generate_debug_fill_data(vask_ansi_display* d) override { d->generate_debug_fill_data(); }
    // Colour flashing and mouse selection belong to the display's text control, not to the display
    // itself.
    void parse_colorflash(vask_ansi_display* d, const char* text) override { d->textctrl->parse_colorflash(text); }
    int trigger_pending(vask_ansi_display* d) override { return d->trigger_pending(); }
    void force_trigger_line(vask_ansi_display* d) override { d->force_trigger_line(); }
    // The changed flag is read and cleared as a plain field. The core refreshes a display only
    // while the flag is set.
    int changed(vask_ansi_display* d) override { return d->changed; }
    void clear_changed(vask_ansi_display* d) override { d->changed = 0; }
    int has_mouse_selection(vask_ansi_display* d) override { return d->textctrl->has_mouse_selection() ? 1 : 0; }
    void clear_mouse_selection(vask_ansi_display* d) override { d->textctrl->clear_mouse_selection(); }
};

// Each call reaches mw.channel_window at that moment, so the channel window must exist before any
// call.
class channel_adapter final : public vask_mw_channel_seam {
public:
    explicit channel_adapter(vask_mw& mw) : mw(mw) {}
    void display_socket_data(const char* text, int n) override { mw.channel_window->display_socket_data(text, n); }
    void set_divert_channel(const char* name) override { mw.channel_window->set_divert_channel(name); }
    void clear_divert_channel() override { mw.channel_window->clear_divert_channel(); }
    void clear() override { mw.channel_window->clear(); }
    void clear_all_displays_changed_flag() override { mw.channel_window->clear_all_displays_changed_flag(); }
    void update_all_displays_changed_flag() override { mw.channel_window->update_all_displays_changed_flag(); }
    void clear_mouse_selection() override { mw.channel_window->clear_mouse_selection(); }
    void set_current_channel_scrolling(int on) override { mw.channel_window->set_current_channel_scrolling(on); }
    int current_channel_scrolling_enabled() override { return mw.channel_window->current_channel_scrolling_enabled(); }

private:
    vask_mw& mw;
};

// The popup manager for the core, and the main window for the popups.
class popup_adapter final : public vask_mw_popup_seam, public popup_host {
public:
    explicit popup_adapter(vask_mw& mw) : mw(mw) {}
    void create_window(const char* data) override { mw.popup_manager->create_window(data); }
    vask_ansi_display* find_display(const char* name) override { return mw.popup_manager->find_display(name); }
    void toggle_window(int n) override { mw.popup_manager->toggle_window(n); }
    void clear() override { mw.popup_manager->clear(); }
    void save_positions() override { mw.popup_manager->save_positions(); }

    // Lines from the popup windows enter the core's control-command path tagged
    // command_from_server, with 0 as the second argument like the core's own unechoed lines.
    void send_server_line(const char* line) override {
        mw.core->handle_async_control_command(line, 0, command_from_server);
    }
    void add_popup_menu_item(vask_popup_button* button) override { mw.add_popup_menu_item(button); }
    // The tick state is kept in the window's popup_menu_entries and applied through its popups
    // menu.
    void check_popup_menu_item(vask_popup_button* button, int on) override {
        vask_popups_menu_check(mw.popups_menu(), mw.popup_menu_entries, button, on);
    }
    void clear_popup_menu() override { mw.clear_popup_menu(); }
    // The size comes from the globals global_display_xsize and global_display_ysize, not from this
    // window's client area.
    int display_width() override { return global_display_xsize; }
    int display_height() override { return global_display_ysize; }

private:
    vask_mw& mw;
};

// Every call goes to the line editor inside the input window.
class input_adapter final : public vask_mw_input_seam {
public:
    explicit input_adapter(vask_mw& mw) : mw(mw) {}
    void swap_history(int set) override { mw.input_window->line_edit.swap_history(set); }
    void enable_echo() override { mw.input_window->line_edit.enable_echo(); }
    void disable_echo() override { mw.input_window->line_edit.disable_echo(); }
    int local_echo_enabled() override { return mw.input_window->line_edit.local_echo_enabled(); }
    void leave_password_mode() override { mw.input_window->line_edit.leave_password_mode(); }
    void history_display() override { mw.input_window->line_edit.history_display(); }

private:
    vask_mw& mw;
};

class frame_adapter final : public vask_mw_frame_seam {
public:
    explicit frame_adapter(vask_mw& mw) : mw(mw) {}
    // A null title becomes an empty one; the text is read as UTF-8.
    void set_title(const char* title) override { mw.SetTitle(wxString::FromUTF8(title ? title : "")); }
    // Children are laid out for the current size first, then the whole window is repainted with
    // its background erased.
    void relayout() override {
        mw.resize();
        mw.Refresh(true);
    }
    void enable_automap() override { mw.enable_automap(); }
    void focus_input_and_raise() override {
        mw.input_window->SetFocus();
        mw.raise_with_floating_windows();
    }
    // Animations advance by ms before the embedded windows' frame is painted, so the frame shows
    // the new state.
    void animation_update(int ms) override {
        vask_animated::animation_update(ms);
        vask_embedded_window::paint_frame();
    }
    void ring_bell() override { wxBell(); }
    // After the embedded windows paint, Update makes the toolkit handle pending repaints at once
    // rather than on a later event pass.
    void paint_now() override {
        vask_embedded_window::paint_frame();
        mw.Update();
    }
    // The menu handlers take an event by reference; the keyboard-shortcuts handler gets
    // UNUSED_EVENT, the about handler a null event built here.
    void menu_help_kb_shortcuts() override { mw.menu_help_kb_shortcuts(UNUSED_EVENT); }
    void menu_help_about() override {
        wxCommandEvent event(wxEVT_NULL, 0);
        mw.menu_help_about(event);
    }
    // Hidden first so it vanishes at once; Destroy lets the toolkit delete the top-level window
    // later.
    void destroy_window() override {
        mw.Hide();
        mw.Destroy();
    }
    // The window is only marked for deletion: it stays reachable through
    // main_window until the process is gone.
    void exit_process(int status) override { end_program(status); }
    void ask_quit_unsaved(const std::vector<std::string>& unsaved) override { mw.ask_quit_unsaved(unsaved); }

private:
    vask_mw& mw;
};

// The main window's side of the settings setters.
class settings_window_adapter final : public settings_window {
public:
    explicit settings_window_adapter(vask_mw& mw) : mw(mw) {}

    // A nonzero on ticks the menu item with this id; zero unticks it.
    void check_menu_item(int id, int on) override { vask_menu_bar::check(mw.GetMenuBar(), id, on != 0); }
    void select_menu_item(int id) override { vask_menu_bar::select(mw.GetMenuBar(), id); }
    // Playing means the core's login_state is 2, the same test toggle_popup_window uses.
    int playing() override { return mw.core->login_state == 2; }
    // Only sets the core's flag. send_config_update_to_server clears it when it sends the line.
    void raise_config_update() override { mw.core->config_update_pending = 1; }
    void relayout() override {
        mw.resize();
        mw.Refresh(true);
    }
    void refresh() override { mw.Refresh(true); }
    void reset_scrollbars() override { mw.reset_scrollbars(); }
    void menu_view_change_layout_helper() override { mw.menu_view_change_layout_helper(); }
    void enable_menu_items() override { mw.enable_menu_items(); }
    void enable_automap() override { mw.enable_automap(); }
    void global_change_theme(int redraw) override {
        // A theme code without an item unticks its whole group.
        vask_menu_bar::sync_theme_marks(mw.GetMenuBar());
        mw.global_change_theme(redraw);
    }
    void global_font_resync() override { mw.global_font_resync(); }
    void button_font_resync() override { mw.button_font_resync(); }
    // The toolkit takes a bool, so any nonzero on shows the panel.
    void show_status_bar(int on) override { mw.panels->status_bar->Show(on != 0); }
    void show_sky_bar(int on) override { mw.panels->status_bar->sky_bar->Show(on != 0); }
    void show_status_panel(int on) override { mw.panels->status_display->Show(on != 0); }
    void set_status_exp_display(int on) override { mw.panels->status_display->show_exp = on; }
    void set_status_hpbar(int on) override { mw.panels->status_display->show_hpbar = on; }
    void set_status_enemy_hpbar(int on) override { mw.panels->status_display->show_enemy = on; }
    void show_group_panel(int on) override { mw.panels->group_display->Show(on != 0); }
    void show_channel_window(int on) override { mw.channel_window->Show(on); }
    void set_automap_size(int size) override { mw.automap_display->set_size(size); }
    // start_audio returns start_sound_output's result. stop_audio needs :: to reach the global
    // function that this member's name hides.
    int start_audio() override { return start_sound_output(); }
    void stop_audio() override { ::stop_audio(); }

private:
    vask_mw& mw;
};

// What the text views ask of the main window.
class text_view_adapter final : public text_view_host {
public:
    explicit text_view_adapter(vask_mw& mw) : mw(mw) {}

    // :: picks the global function over this member of the same name.
    int transfer_focus_main(wxWindow* from) override { return ::transfer_focus_main(from); }
    void repaint_status_bar() override { mw.repaint_status_bar(); }
    void open_url(const char* url) override { mw.open_url(url); }
    int login_state() override { return mw.login_state(); }
    // The line editor is returned whether or not focus was taken, so keys can be forwarded to it
    // either way.
    wxWindow* input_line_for_keys(int take_focus) override {
        if (take_focus) {
            mw.input_window->SetFocus();
            mw.raise_with_floating_windows();
        }
        return &mw.input_window->line_edit;
    }
    // The automap and group displays are handed back as embedded windows, converted from their own
    // types.
    vask_embedded_window* automap_panel(vask_automap_display* automap) override { return automap; }
    int automap_cell_size(vask_automap_display* automap) override { return automap->renderer->cell_size(); }
    vask_embedded_window* group_panel(vask_group_display* group) override { return group; }
    // Reads the size field of the group's members list directly.
    int group_member_count(vask_group_display* group) override { return group->members.size; }
    int group_ysize(vask_group_display* group) override { return group->get_ysize(); }

private:
    vask_mw& mw;
};

// Every button press plays the mixer's click.
class click_sound_adapter final : public vask_click_sound {
public:
    void play_click() override { vask_play_click_sound(); }
};

}  // namespace

// Members are built in declaration order. display, settings and click need no window; the rest
// keep a reference to it.
struct vask_mw_adapters::objects {
    explicit objects(vask_mw& mw)
        : channels(mw), popups(mw), input(mw), frame(mw), window_for_settings(mw), text_views(mw) {}
    display_adapter display;
    channel_adapter channels;
    popup_adapter popups;
    input_adapter input;
    frame_adapter frame;
    vask_mw_config_settings settings;
    settings_window_adapter window_for_settings;
    text_view_adapter text_views;
    click_sound_adapter click;
};

// One allocation that never moves, so every pointer the getters return stays valid until the
// destructor runs.
vask_mw_adapters::vask_mw_adapters(vask_mw& mw) : own(std::make_unique<objects>(mw)) {}

// Defined here, where objects is complete, as unique_ptr needs the full type to delete it.
vask_mw_adapters::~vask_mw_adapters() = default;

// These const getters still return non-const pointers: the unique_ptr's constness does not reach
// the object it owns.
vask_mw_display_seam* vask_mw_adapters::display() const { return &own->display; }
vask_mw_input_seam* vask_mw_adapters::input() const { return &own->input; }
vask_mw_frame_seam* vask_mw_adapters::frame() const { return &own->frame; }
vask_mw_settings_seam* vask_mw_adapters::settings() const { return &own->settings; }
vask_mw_channel_seam* vask_mw_adapters::channels() const { return &own->channels; }
vask_mw_popup_seam* vask_mw_adapters::popups() const { return &own->popups; }
// The same popup_adapter as popups(), seen through its popup_host base.
popup_host* vask_mw_adapters::popup_windows() const { return &own->popups; }
settings_window* vask_mw_adapters::window_for_settings() const { return &own->window_for_settings; }
text_view_host* vask_mw_adapters::text_views() const { return &own->text_views; }
vask_click_sound* vask_mw_adapters::click_sound() const { return &own->click; }
