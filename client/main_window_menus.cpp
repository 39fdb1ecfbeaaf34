/*
 * The main window's menu handlers, where most items pass their menu id to the core's menu, help or
 * setting operations and only toolkit work stays here: running dialogs, choosing fonts and log
 * files, sizing the automap and keeping the Popups menu. Which quit or disconnect dialog to show
 * comes back from the core as a vask_mw_dialog and is raised here. Every modal dialog runs through
 * run_modal, so the show_modal seam can answer in its place. A change that alters the panels'
 * sizes is followed by resize(), and in most handlers by Refresh(true) to repaint.
 */
#include <string>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "automap/automap_display.h"
#include "client/gui_app.h"
#include "client/main_window.h"
#include "client/menu_bar.h"
#include "client/quit_dialogs.h"
#include "config/brindle_config.h"
#include "config/menu_ids.h"
#include "draw/font.h"
#include "text/ansi_palette.h"
#include "text/main_text_view.h"
#include "text/popup_button.h"
#include "text/popup_manager.h"
#include "text/popups_menu.h"

// A default-constructed null event; each handler in this file leaves its event argument unnamed
// and never reads it.
wxCommandEvent UNUSED_EVENT(wxEVT_NULL, 0);

namespace {

// A theme item also puts its group's marks back: a check item clicked when
// already ticked unticks itself, and the setter then sees no change.
void sync_marks(vask_mw& mw) { vask_menu_bar::sync_theme_marks(mw.GetMenuBar()); }

// The core returns the palette setting an item chose, or a negative value, which leaves the global
// ansi_palette as it was.
void font_color_item(vask_mw_core& core, int id) {
    int setting = core.menus.font_color_item(id);
    if (setting >= 0) ansi_palette = ansi_palette_for_setting(setting);
}

}  // namespace

// When the show_modal seam is set it runs instead of the dialog's own ShowModal, and its return
// value is taken as the dialog's answer.
int vask_mw::run_modal(wxDialog& dialog) { return show_modal ? show_modal(dialog) : dialog.ShowModal(); }

// Each case picks one dialog member and hands it to the overload that raises it; none raises
// nothing, so the core can decline to ask.
void vask_mw::raise_dialog(vask_mw_dialog dialog) {
    switch (dialog) {
    case vask_mw_dialog::none:
        break;
    case vask_mw_dialog::newbie_quit:
        raise_dialog(newbie_quit_dialog);
        break;
    case vask_mw_dialog::save_quit:
        raise_dialog(save_quit_dialog);
        break;
    case vask_mw_dialog::pgm_exit:
        // The exit dialog is told the connection state as it stands at this moment, before it
        // appears.
        pgm_exit_dialog->show_connected(core->connected());
        raise_dialog(pgm_exit_dialog);
        break;
    case vask_mw_dialog::newbie_disconnect:
        raise_dialog(newbie_disconnect_dialog);
        break;
    case vask_mw_dialog::disconnect:
        raise_dialog(disconnect_dialog);
        break;
    }
}

// The core decides which dialog, if any, guards the exit.
void vask_mw::verify_program_exit() { raise_dialog(core->menus.verify_program_exit()); }

void vask_mw::verify_disconnect() { raise_dialog(core->menus.verify_disconnect()); }

// The map size items are treated as one contiguous id range from view_map_big to view_map_decr; an
// item outside that range would not follow the automap setting.
void vask_mw::enable_menu_items() {
    bool on = BrindleConfig::GetAutomapEnable() != 0;
    for (int id = menu_id::view_map_big; id <= menu_id::view_map_decr; id++)
        vask_menu_bar::enable(GetMenuBar(), id, on);
}

void vask_mw::menu_file_connect(wxCommandEvent&) { core->menus.menu_file_connect(); }

void vask_mw::menu_file_disconnect(wxCommandEvent&) { raise_dialog(core->menus.menu_file_disconnect()); }

// Filter index 0 is HTML and index 1 plain text; menu_file_logfile_save relies on index 0 meaning
// HTML.
vask_log_file_dialog::vask_log_file_dialog(wxWindow* parent)
    : wxFileDialog(parent, "Save Logfile", "", "", "Save as HTML|*.html|Save as Plain Text|*.txt",
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg") {}

// Path and filter are stored only on OK, so after a cancel they keep whatever they held before.
int vask_log_file_dialog::ShowModal() {
    int result = wxFileDialog::ShowModal();
    if (result == wxID_OK) {
        path = GetPath();
        filter = GetFilterIndex();
    }
    return result;
}

void vask_mw::menu_file_logfile_save(wxCommandEvent&) {
    vask_log_file_dialog dialog(this);
    if (run_modal(dialog) != wxID_OK) return;
    // The file is named exactly as the toolkit gives it; only the message
    // to the player goes through the view's 8-bit text. The name's own
    // extension decides the format; a name without one gets the chooser's.
    wxString path = dialog.path;
    // A negative result means the name's extension decides no format. For example, "session" with
    // the HTML filter gives html = 1, and the HTML extension is appended to the name.
    int html = vask_menu_commands::logfile_format_of_name(path.utf8_str());
    if (html < 0) {
        html = dialog.filter == 0;
        path += vask_menu_commands::logfile_extension(html);
        // The chooser asked before replacing the name it was given, not this one.
        if (wxFileName::Exists(path)) {
            wxMessageDialog replace(this, "A file named '" + wxFileName(path).GetFullName() +
                                              "' already exists.\n\nReplace it?",
                                    "Save Logfile", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
            // Any answer other than Yes, including closing the box, saves nothing.
            if (run_modal(replace) != wxID_YES) return;
        }
    }
    // save_log fills failure when it returns zero; the core is given nullptr on success and the
    // failure text otherwise, and reports the outcome itself.
    std::string failure;
    int ok = main_view->save_log(path, html, failure);
    core->menus.logfile_saved(path.utf8_str(), html, ok ? nullptr : failure.c_str());
}

void vask_mw::menu_file_save_and_quit(wxCommandEvent&) { raise_dialog(core->menus.menu_file_save_and_quit()); }

void vask_mw::menu_file_quit(wxCommandEvent&) { verify_program_exit(); }

void vask_mw::menu_view_clear_scrollback(wxCommandEvent&) { core->menus.menu_view_clear_scrollback(); }

// Each layout, view and preference item passes its own menu id to the core's setting_item, which
// changes and stores that setting.
void vask_mw::menu_view_layout_embedded(wxCommandEvent&) { core->menus.setting_item(menu_id::view_layout_embedded); }
void vask_mw::menu_view_layout_left(wxCommandEvent&) { core->menus.setting_item(menu_id::view_layout_left); }
void vask_mw::menu_view_layout_left_bottom(wxCommandEvent&) {
    core->menus.setting_item(menu_id::view_layout_left_bottom);
}
void vask_mw::menu_view_popup_display(wxCommandEvent&) { core->menus.setting_item(menu_id::view_popup_display); }
void vask_mw::menu_view_hint_buttons(wxCommandEvent&) { core->menus.setting_item(menu_id::view_hint_buttons); }
void vask_mw::menu_view_direction_buttons(wxCommandEvent&) {
    core->menus.setting_item(menu_id::view_direction_buttons);
}
void vask_mw::menu_view_fkey_buttons(wxCommandEvent&) { core->menus.setting_item(menu_id::view_fkey_buttons); }
void vask_mw::menu_pref_status_bar(wxCommandEvent&) { core->menus.setting_item(menu_id::pref_status_bar); }
void vask_mw::menu_pref_sky_bar(wxCommandEvent&) { core->menus.setting_item(menu_id::pref_sky_bar); }
void vask_mw::menu_pref_hpbar(wxCommandEvent&) { core->menus.setting_item(menu_id::pref_hpbar); }
void vask_mw::menu_pref_exp_display(wxCommandEvent&) { core->menus.setting_item(menu_id::pref_exp_display); }
void vask_mw::menu_pref_enemy_hpbar(wxCommandEvent&) { core->menus.setting_item(menu_id::pref_enemy_hpbar); }
void vask_mw::menu_view_group_status_off(wxCommandEvent&) { core->menus.setting_item(menu_id::view_group_status_off); }
void vask_mw::menu_view_group_status_horizontal(wxCommandEvent&) {
    core->menus.setting_item(menu_id::view_group_status_horizontal);
}
void vask_mw::menu_view_group_status_vertical(wxCommandEvent&) {
    core->menus.setting_item(menu_id::view_group_status_vertical);
}
void vask_mw::menu_view_group_status_inverted_bars(wxCommandEvent&) {
    core->menus.setting_item(menu_id::view_group_status_inverted_bars);
}
void vask_mw::menu_pref_channel_window(wxCommandEvent&) { core->menus.setting_item(menu_id::pref_channel_window); }
void vask_mw::menu_pref_channel_dupe(wxCommandEvent&) { core->menus.setting_item(menu_id::pref_channel_dupe); }
void vask_mw::menu_pref_colorflash(wxCommandEvent&) { core->menus.setting_item(menu_id::pref_colorflash); }
void vask_mw::menu_view_command_pushthrough(wxCommandEvent&) {
    core->menus.setting_item(menu_id::view_command_pushthrough);
}
void vask_mw::menu_view_command_separator(wxCommandEvent&) {
    core->menus.setting_item(menu_id::view_command_separator);
}
void vask_mw::menu_view_local_echo(wxCommandEvent&) { core->menus.setting_item(menu_id::view_local_echo); }
void vask_mw::menu_view_keypad_walking(wxCommandEvent&) { core->menus.setting_item(menu_id::view_keypad_walking); }
void vask_mw::menu_view_mw_scrollbar(wxCommandEvent&) { core->menus.setting_item(menu_id::view_mw_scrollbar); }
void vask_mw::menu_view_locking_scrollback(wxCommandEvent&) {
    core->menus.setting_item(menu_id::view_locking_scrollback);
}
void vask_mw::menu_view_url_hotlinking(wxCommandEvent&) { core->menus.setting_item(menu_id::view_url_hotlinking); }
void vask_mw::menu_pref_compact_mode(wxCommandEvent&) { core->menus.setting_item(menu_id::pref_compact_mode); }
void vask_mw::menu_view_audio_enable(wxCommandEvent&) { core->menus.setting_item(menu_id::view_audio_enable); }
void vask_mw::menu_pref_default(wxCommandEvent&) { core->menus.setting_item(menu_id::pref_default); }
// Theme items go through theme_item so that, after the setting changes, the group's check marks
// are put back.
void vask_mw::menu_theme_background_red(wxCommandEvent&) { theme_item(menu_id::theme_background_red); }
void vask_mw::menu_theme_background_brown(wxCommandEvent&) { theme_item(menu_id::theme_background_brown); }
void vask_mw::menu_theme_background_yellow(wxCommandEvent&) { theme_item(menu_id::theme_background_yellow); }
void vask_mw::menu_theme_background_ygreen(wxCommandEvent&) { theme_item(menu_id::theme_background_ygreen); }
void vask_mw::menu_theme_background_green(wxCommandEvent&) { theme_item(menu_id::theme_background_green); }
void vask_mw::menu_theme_background_cyan(wxCommandEvent&) { theme_item(menu_id::theme_background_cyan); }
void vask_mw::menu_theme_background_blue(wxCommandEvent&) { theme_item(menu_id::theme_background_blue); }
void vask_mw::menu_theme_background_purple(wxCommandEvent&) { theme_item(menu_id::theme_background_purple); }
void vask_mw::menu_theme_background_grey(wxCommandEvent&) { theme_item(menu_id::theme_background_grey); }
void vask_mw::menu_theme_buttons_red(wxCommandEvent&) { theme_item(menu_id::theme_buttons_red); }
void vask_mw::menu_theme_buttons_brown(wxCommandEvent&) { theme_item(menu_id::theme_buttons_brown); }
void vask_mw::menu_theme_buttons_yellow(wxCommandEvent&) { theme_item(menu_id::theme_buttons_yellow); }
void vask_mw::menu_theme_buttons_ygreen(wxCommandEvent&) { theme_item(menu_id::theme_buttons_ygreen); }
void vask_mw::menu_theme_buttons_green(wxCommandEvent&) { theme_item(menu_id::theme_buttons_green); }
void vask_mw::menu_theme_buttons_cyan(wxCommandEvent&) { theme_item(menu_id::theme_buttons_cyan); }
void vask_mw::menu_theme_buttons_blue(wxCommandEvent&) { theme_item(menu_id::theme_buttons_blue); }
void vask_mw::menu_theme_buttons_purple(wxCommandEvent&) { theme_item(menu_id::theme_buttons_purple); }
void vask_mw::menu_theme_buttons_grey(wxCommandEvent&) { theme_item(menu_id::theme_buttons_grey); }
void vask_mw::menu_theme_bg_none(wxCommandEvent&) { theme_item(menu_id::theme_bg_none); }
void vask_mw::menu_theme_bg_solid(wxCommandEvent&) { theme_item(menu_id::theme_bg_solid); }
void vask_mw::menu_theme_bg_maze1(wxCommandEvent&) { theme_item(menu_id::theme_bg_maze1); }
void vask_mw::menu_theme_bg_maze2(wxCommandEvent&) { theme_item(menu_id::theme_bg_maze2); }
void vask_mw::menu_theme_bg_maze3(wxCommandEvent&) { theme_item(menu_id::theme_bg_maze3); }
void vask_mw::menu_theme_bg_bubbles(wxCommandEvent&) { theme_item(menu_id::theme_bg_bubbles); }
void vask_mw::menu_theme_default(wxCommandEvent&) { theme_item(menu_id::theme_default); }
void vask_mw::menu_view_font_color_default(wxCommandEvent&) {
    font_color_item(*core, menu_id::view_font_color_default);
}
void vask_mw::menu_view_font_color_zmud(wxCommandEvent&) { font_color_item(*core, menu_id::view_font_color_zmud); }
void vask_mw::menu_view_font_color_gmud(wxCommandEvent&) { font_color_item(*core, menu_id::view_font_color_gmud); }
void vask_mw::menu_view_font_color_bright(wxCommandEvent&) { font_color_item(*core, menu_id::view_font_color_bright); }
// The setting comes first and the marks second, so the marks show the stored theme even when
// clicking an already ticked item untick it.
void vask_mw::theme_item(int id) {
    core->menus.setting_item(id);
    sync_marks(*this);
}

// The core sends the notice for the palette name given.
void vask_mw::send_ansi_palette_change_notify(const char* name) { core->menus.send_ansi_palette_change_notify(name); }

void vask_mw::menu_view_font_incr(wxCommandEvent&) { zoom_in(); }

void vask_mw::menu_view_font_decr(wxCommandEvent&) { zoom_out(); }

// The dialog opens on the current font; a cancel or an unusable chosen font changes nothing.
void vask_mw::menu_view_change_font(wxCommandEvent&) {
    wxFontData data;
    data.SetInitialFont(*global_font);
    wxFontDialog dialog(this, data);
    if (run_modal(dialog) != wxID_OK) return;
    wxFont chosen = dialog.GetFontData().GetChosenFont();
    if (!chosen.IsOk()) return;
    // The chosen point size passes through chosen_font_size, and that same size is stored in
    // global_font_size, so later zoom steps start from it.
    const int size = vask_menu_commands::chosen_font_size(chosen.GetPointSize());
    chosen.SetPointSize(size);
    global_font_size = size;
    global_font->bulk_change_font(chosen);
    global_font_resync();
}

// Only the small button font opens the dialog; the large one follows it at two points more. If
// chosen_font_size gives 10, the small font becomes 10 and the large one 12.
void vask_mw::menu_view_change_button_font(wxCommandEvent&) {
    wxFontData data;
    data.SetInitialFont(*global_button_small_font);
    wxFontDialog dialog(this, data);
    if (run_modal(dialog) != wxID_OK) return;
    wxFont chosen = dialog.GetFontData().GetChosenFont();
    if (!chosen.IsOk()) return;
    const int size = vask_menu_commands::chosen_font_size(chosen.GetPointSize());
    chosen.SetPointSize(size);
    global_button_small_font->bulk_change_font(chosen);
    chosen.SetPointSize(size + 2);
    global_button_large_font->bulk_change_font(chosen);
    button_font_resync();
}

void vask_mw::menu_view_automap_display(wxCommandEvent&) { toggle_automap_display(); }

// Bit 0 of the enable value is set first, so docking or undocking a hidden map also shows it. For
// example, enable 0 and docked 1 become enable 1 and docked 0: a shown, floating map.
void vask_mw::menu_view_automap_docked(wxCommandEvent&) {
    int enable = BrindleConfig::GetAutomapEnable();
    if ((enable & 1) == 0) {
        BrindleConfig::SetAutomapEnable(enable | 1);
        set_automap_display_enable(1);
    }
    BrindleConfig::SetAutomapDocked(BrindleConfig::GetAutomapDocked() ^ 1);
    // The check mark is read back from the stored setting, so it always matches what was saved.
    vask_menu_bar::check(GetMenuBar(), menu_id::view_automap_docked, BrindleConfig::GetAutomapDocked() != 0);
    // Reparenting happens before resize, so the layout places the map in its new parent.
    set_automap_dock_state();
    resize();
    Refresh(true);
}

// The map's size feeds the layout's minimum, so each size change is followed by resize and a
// repaint.
void vask_mw::menu_view_map_big(wxCommandEvent&) {
    automap_set_size(15);
    resize();
    Refresh(true);
}

void vask_mw::menu_view_map_med(wxCommandEvent&) {
    automap_set_size(11);
    resize();
    Refresh(true);
}

void vask_mw::menu_view_map_small(wxCommandEvent&) {
    automap_set_size(7);
    resize();
    Refresh(true);
}

void vask_mw::menu_view_map_incr(wxCommandEvent&) { incr_automap_size(); }

void vask_mw::menu_view_map_decr(wxCommandEvent&) { decr_automap_size(); }

// Same order as the fixed sizes: the display changes its own size first, then the layout is
// recomputed around it.
void vask_mw::incr_automap_size() {
    automap_incr_size();
    resize();
    Refresh(true);
}

void vask_mw::decr_automap_size() {
    automap_decr_size();
    resize();
    Refresh(true);
}

void vask_mw::automap_set_size(int cell) { automap_display->set_size(cell); }

void vask_mw::automap_incr_size() { automap_display->incr_size(); }

void vask_mw::automap_decr_size() { automap_display->decr_size(); }

// font_size_up returns the same size at its upper end; then nothing changes and no resync runs.
void vask_mw::zoom_in() {
    int size = vask_menu_commands::font_size_up(global_font_size);
    if (size == global_font_size) return;
    global_font_size = size;
    global_font->SetPointSize(global_font_size);
    // Scrolling is re-enabled for the new font before the other views resync.
    main_view->enable_scrolling();
    global_font_resync();
}

void vask_mw::zoom_out() {
    // Sizes under 4 are held at 3 and the font itself is left as it is.
    if (global_font_size < 4) {
        global_font_size = 3;
        return;
    }
    global_font_size = vask_menu_commands::font_size_down(global_font_size);
    global_font->SetPointSize(global_font_size);
    main_view->enable_scrolling();
    global_font_resync();
}

// XOR 1 flips only bit 0 of the enable value and keeps any other bits.
void vask_mw::toggle_automap_display() { set_automap_display_enable(BrindleConfig::GetAutomapEnable() ^ 1); }

// The core changes the stored input height; resize lays the panels out around it and Refresh
// repaints.
void vask_mw::incr_input_window_size() {
    core->menus.incr_input_window_size();
    resize();
    Refresh(true);
}

void vask_mw::decr_input_window_size() {
    core->menus.decr_input_window_size();
    resize();
    Refresh(true);
}

// The channel size handlers re-lay out the panels without calling Refresh.
void vask_mw::incr_chan_window_size() {
    core->menus.incr_chan_window_size();
    resize();
}

void vask_mw::decr_chan_window_size() {
    core->menus.decr_chan_window_size();
    resize();
}

// Each help item runs the core's help text or web page for that item.
void vask_mw::menu_help_kb_shortcuts(wxCommandEvent&) { core->help.menu_help_kb_shortcuts(); }
void vask_mw::menu_help_mud_basic_help(wxCommandEvent&) { core->help.menu_help_mud_basic_help(); }
void vask_mw::menu_help_mud_more_help(wxCommandEvent&) { core->help.menu_help_mud_more_help(); }
void vask_mw::menu_help_web_main(wxCommandEvent&) { core->help.menu_help_web_main(); }
void vask_mw::menu_help_web_forum(wxCommandEvent&) { core->help.menu_help_web_forum(); }
void vask_mw::menu_help_web_guides(wxCommandEvent&) { core->help.menu_help_web_guides(); }
void vask_mw::menu_help_web_help(wxCommandEvent&) { core->help.menu_help_web_help(); }
void vask_mw::menu_help_web_maps(wxCommandEvent&) { core->help.menu_help_web_maps(); }
void vask_mw::menu_help_web_shops(wxCommandEvent&) { core->help.menu_help_web_shops(); }
void vask_mw::menu_help_web_skills(wxCommandEvent&) { core->help.menu_help_web_skills(); }
void vask_mw::menu_help_web_quests(wxCommandEvent&) { core->help.menu_help_web_quests(); }
void vask_mw::menu_help_web_areas(wxCommandEvent&) { core->help.menu_help_web_areas(); }
void vask_mw::menu_help_web_rules(wxCommandEvent&) { core->help.menu_help_web_rules(); }
void vask_mw::menu_help_web_commands(wxCommandEvent&) { core->help.menu_help_web_commands(); }
void vask_mw::menu_help_web_socials(wxCommandEvent&) { core->help.menu_help_web_socials(); }
void vask_mw::menu_help_web_faq(wxCommandEvent&) { core->help.menu_help_web_faq(); }
void vask_mw::menu_help_web_changes(wxCommandEvent&) { core->help.menu_help_web_changes(); }
void vask_mw::menu_help_about(wxCommandEvent&) { core->help.menu_help_about(); }

void vask_mw::display_write_menu_separator() { core->help.display_write_menu_separator(); }

// The Popups menu: an entry per popup since the last clear.
wxMenu* vask_mw::popups_menu() {
    wxMenuBar* bar = GetMenuBar();
    if (!bar) return nullptr;
    int index = bar->FindMenu("&Popups");
    return index == wxNOT_FOUND ? nullptr : bar->GetMenu(static_cast<size_t>(index));
}

// A null button adds nothing.
void vask_mw::add_popup_menu_item(vask_popup_button* button) {
    if (button) vask_popups_menu_add(popups_menu(), popup_menu_entries, button, button->name);
}

// The name is looked up in the popup manager's records; an unknown name changes no mark.
void vask_mw::check_popup_menu_item(const char* name, int on) {
    popup_record* r = popup_manager->records.find(name);
    if (r) vask_popups_menu_check(popups_menu(), popup_menu_entries, r->button, on);
}

void vask_mw::clear_popup_menu() { vask_popups_menu_clear(popups_menu(), popup_menu_entries); }

// k counts from 1: k = 1 maps to popup_menu_1 and k = 3 to popup_menu_1 + 2; an id with no entry
// toggles nothing.
void vask_mw::popup_menu_handler(int k) {
    if (vask_popup_button* button = popup_menu_entries.button_for_id(menu_id::popup_menu_1 - 1 + k))
        button->toggle_state();
}

// Every popup goes back to its default position.
void vask_mw::popup_menu_reset(wxCommandEvent&) { popup_manager->reset_positions(); }
