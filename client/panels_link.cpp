/*
 * Builds the main window's side panels and wraps each in a small adapter that implements one of
 * the core's seam interfaces. The core reaches the panels only through the pointers that
 * fill_seams puts into vask_mw_seams. create_panels must run before fill_seams, layout_inputs,
 * place, dock_group and the theme calls, all of which dereference the panels it creates. Layout
 * takes two steps: layout_inputs gathers the settings and panel sizes for the layout computation,
 * and place applies the resulting vask_main_layout. The link also passes panel requests back to
 * the window and its core: control commands, focus and scrolling.
 */
#include "client/panels_link.h"

#include "client/main_layout.h"
#include "client/main_window.h"
#include "config/brindle_config.h"
#include "draw/font.h"
#include "panels/command_buttons.h"
#include "panels/direction_buttons.h"
#include "panels/fkey_buttons.h"
#include "panels/group_display.h"
#include "panels/status_bar.h"
#include "panels/status_display.h"
#include "text/main_text_view.h"

// Forwards each call to the bar; int switches become bool through != 0, so any nonzero value
// shows. show_sky_bar reaches into the bar's sky_bar child.
class vask_mw_panels_link::status_bar_seam final : public vask_mw_status_bar_seam {
public:
    explicit status_bar_seam(vask_status_bar& bar) : bar(bar) {}
    void take_tag(status_bar_tag tag, const char* data) override { bar.take_tag(tag, data); }
    void record_ping_time(int ms) override { bar.record_ping_time(ms); }
    void show_ping_wait(int seconds) override { bar.show_ping_wait(seconds); }
    void repaint() override { bar.repaint(); }
    void show(int on) override { bar.Show(on != 0); }
    void show_sky_bar(int on) override { bar.sky_bar->Show(on != 0); }
    void reset() override { bar.reset(); }

private:
    vask_status_bar& bar;
};

// Tags go to the panel's values object, and its result is returned to the core unchanged.
class vask_mw_panels_link::status_display_seam final : public vask_mw_status_display_seam {
public:
    explicit status_display_seam(vask_status_display& panel) : panel(panel) {}
    status_tag_result take_tag(status_display_tag tag, const char* data) override {
        return panel.values.take_tag(tag, data);
    }
    void set_show_enemy(int on) override { set_switch(panel.show_enemy, on); }
    void set_show_exp(int on) override { set_switch(panel.show_exp, on); }
    void set_show_hpbar(int on) override { set_switch(panel.show_hpbar, on); }
    void show(int on) override { panel.Show(on != 0); }
    void repaint() override { panel.repaint(); }
    void reset() override { panel.reset(); }

private:
    // The columns follow the switches at once.
    void set_switch(int& field, int on) {
        // An unchanged value returns early, so repeated calls cost no resize or repaint; on a
        // change, ResetSize runs before repaint so the panel draws at its new size.
        if (field == on) return;
        field = on;
        panel.ResetSize();
        panel.repaint();
    }
    vask_status_display& panel;
};

class vask_mw_panels_link::group_seam final : public vask_mw_group_seam {
public:
    explicit group_seam(vask_group_display& group) : group(group) {}
    // The panel fits its rows into the room the last layout gave it: a new
    // group lays nothing else out and never resizes the window.
    void update(const char* data) override { group.update(data); }
    void reset() override { group.reset(); }

private:
    vask_group_display& group;
};

class vask_mw_panels_link::hint_buttons_seam final : public vask_mw_hint_buttons_seam {
public:
    explicit hint_buttons_seam(vask_hint_buttons& hints) : hints(hints) {}
    void setup_button(const char* name, const char* data) override { hints.setup_button(name, data); }
    void clear() override { hints.clear(); }
    void disable_cmd_buttons() override { hints.disable_cmd_buttons(); }
    void enable_disconnected_buttons() override { hints.enable_disconnected_buttons(); }

private:
    vask_hint_buttons& hints;
};

class vask_mw_panels_link::fkey_seam final : public vask_mw_fkey_seam {
public:
    explicit fkey_seam(vask_fkey_manager& keys) : keys(keys) {}
    void setup_button(const char* name, const char* data) override { keys.setup_button(name, data); }
    void enable_buttons(bool on) override { keys.enable_buttons(on); }

private:
    vask_fkey_manager& keys;
};

class vask_mw_panels_link::direction_seam final : public vask_mw_direction_seam {
public:
    explicit direction_seam(vask_direction_buttons& pad) : pad(pad) {}
    void enable() override { pad.enable(); }
    void disable() override { pad.disable(); }
    // Passes the exits value to the pad's enable overload that takes it, unlike enable(), which
    // takes no argument.
    void enable_exits(int exits) override { pad.enable(exits); }

private:
    vask_direction_buttons& pad;
};

vask_mw_panels_link::vask_mw_panels_link(vask_mw& mw) : mw(mw) {}

vask_mw_panels_link::~vask_mw_panels_link() = default;

// The adapters at the end hold references to the panels, so they are built after them. The group
// display and status bar start hidden; place and the seams' show calls decide later.
void vask_mw_panels_link::create_panels() {
    direction_buttons = std::make_unique<vask_direction_buttons>(&mw, wxID_ANY);
    hint_buttons = std::make_unique<vask_hint_buttons>(&mw, wxID_ANY);
    fkey_manager = std::make_unique<vask_fkey_manager>(&mw, wxID_ANY);
    group_display = new vask_group_display(&mw, wxID_ANY, "main group display");
    group_display->Hide();
    status_display = new vask_status_display(&mw, wxID_ANY, "main status display");
    status_bar = new vask_status_bar(&mw, wxID_ANY, "main status bar");
    status_bar->Hide();

    status_bar_adapter = std::make_unique<status_bar_seam>(*status_bar);
    status_display_adapter = std::make_unique<status_display_seam>(*status_display);
    group_adapter = std::make_unique<group_seam>(*group_display);
    hint_adapter = std::make_unique<hint_buttons_seam>(*hint_buttons);
    fkey_adapter = std::make_unique<fkey_seam>(*fkey_manager);
    direction_adapter = std::make_unique<direction_seam>(*direction_buttons);
}

// The seams get plain pointers to adapters owned here, so they stay valid only while this link and
// its adapters exist.
void vask_mw_panels_link::fill_seams(vask_mw_seams& seams) {
    seams.status_bar = status_bar_adapter.get();
    seams.status_display = status_display_adapter.get();
    seams.group = group_adapter.get();
    seams.hint_buttons = hint_adapter.get();
    seams.fkeys = fkey_adapter.get();
    seams.direction = direction_adapter.get();
}

void vask_mw_panels_link::clear_seams(vask_mw_seams& seams) {
    // All six are nulled, so the core finds no panel behind a seam once they are gone.
    seams.status_bar = nullptr;
    seams.status_display = nullptr;
    seams.group = nullptr;
    seams.hint_buttons = nullptr;
    seams.fkeys = nullptr;
    seams.direction = nullptr;
}

void vask_mw_panels_link::handle_async_control_command(const char* line, int echo, int server_defined) {
    // Any nonzero server_defined tags the command as coming from the server, and zero as coming
    // from the client.
    mw.core->handle_async_control_command(line, echo, server_defined ? command_from_server : command_from_client);
}

// The qualified name calls the free function of that name, not this member, which would call
// itself.
int vask_mw_panels_link::transfer_focus_main(wxWindow* from) { return ::transfer_focus_main(from); }

void vask_mw_panels_link::enable_scrolling() { mw.enable_scrolling(); }

int vask_mw_panels_link::scrolling_enabled() { return mw.scrolling_enabled(); }

int vask_mw_panels_link::login_state() { return mw.core->login_state; }

// Order matters: the fkey width depends on the strip height computed from the button text heights
// just measured, and the status minimum width needs the central width, widest less the side
// columns, which uses s and the pad and hint sizes filled above. A null font leaves its text
// height as p already held it. "Ag" is measured to cover both ascender and descender.
void vask_mw_panels_link::layout_inputs(vask_layout_settings& s, vask_layout_panel_sizes& p, int widest) {
    s.direction_button = BrindleConfig::GetDirectionButton();
    s.hint_button = BrindleConfig::GetHintButton();
    s.fkey_button = BrindleConfig::GetFkeyButton();
    s.status_bar = BrindleConfig::GetStatusBar();
    s.group_status = BrindleConfig::GetGroupStatus();
    s.hpbar_enable = BrindleConfig::GetHpbarEnable();
    s.exp_display = BrindleConfig::GetExpDisplay();
    s.enemy_hpbar_enable = BrindleConfig::GetEnemyHpbarEnable();
    p.pad_w = direction_buttons->get_min_xsize();
    p.pad_h = direction_buttons->get_min_ysize();
    p.hints_h = hint_buttons->get_min_ysize();
    if (global_button_large_font) global_button_large_font->GetTextSize("Ag", nullptr, &p.button_text_h);
    if (global_button_small_font) global_button_small_font->GetTextSize("Ag", nullptr, &p.button_small_text_h);
    p.fkey_w = fkey_manager->calc_min_xsize(layout_strip_height(p));
    p.group_h = group_display->get_ysize();
    p.status_bar_min_w = status_bar->get_min_xsize();
    const int central = widest - side_columns_width(s, p);
    p.status_min_w = status_display->get_min_xsize(s.hpbar_enable, s.exp_display, s.enemy_hpbar_enable, central);
}

void vask_mw_panels_link::place(const vask_main_layout& l) {
    // Panels with a shown flag are shown or hidden and sized only when shown; the group display,
    // status bar and status display are only sized when placed and are never shown or hidden here.
    direction_buttons->Show(l.pad_shown ? 1 : 0);
    hint_buttons->Show(l.hints_shown ? 1 : 0);
    if (l.pad_shown) direction_buttons->SetSize(l.pad.x, l.pad.y, l.pad.w, l.pad.h);
    if (l.hints_shown) hint_buttons->SetSize(l.hints.x, l.hints.y, l.hints.w, l.hints.h);
    if (l.group_placed) {
        const vask_layout_rect& r = l.group_room;
        group_display->set_room({r.x, r.y, r.w, r.h, l.group_from_bottom ? 1 : 0});
        group_display->repaint();
    }
    fkey_manager->Show(l.fkeys_shown ? 1 : 0);
    if (l.fkeys_shown) fkey_manager->SetSize(l.fkeys.x, l.fkeys.y, l.fkeys.w, l.fkeys.h);
    if (l.status_bar_placed) {
        status_bar->SetSize(l.status_bar.x, l.status_bar.y, l.status_bar.w, l.status_bar.h);
        status_bar->repaint();
    }
    // These switches are copied even when the status display is not placed; unlike the seam's
    // set_switch, this does not call ResetSize.
    status_display->border_edges = l.status_border_edges;
    status_display->show_hpbar = l.status_show_hpbar;
    status_display->show_exp = l.status_show_exp;
    status_display->show_enemy = l.status_show_enemy;
    if (l.status_placed) {
        status_display->SetSize(l.status.x, l.status.y, l.status.w, l.status.h);
        status_display->repaint();
    }
}

void vask_mw_panels_link::dock_group(int layout) {
    // Layouts 1 and 2 dock the group panel on the main window; any other value puts it inside the
    // main view's text control.
    wxWindow* parent = layout == 1 || layout == 2 ? static_cast<wxWindow*>(&mw) : mw.main_view->textctrl;
    // Reparents only when the parent changes; placement records 1 for the window and 2 for the
    // text view, and inside the text view the room from the window layout is dropped.
    if (group_display->GetParent() != parent) group_display->Reparent(parent);
    group_display->placement = parent == &mw ? 1 : 2;
    if (parent != &mw) group_display->clear_room();
}

void vask_mw_panels_link::change_theme() {
    hint_buttons->change_theme();
    direction_buttons->change_theme();
    fkey_manager->change_theme();
    status_display->change_theme();
    status_bar->change_theme();
    // The group display only repaints here; it gets no change_theme call.
    group_display->repaint();
}

void vask_mw_panels_link::button_font_resync() {
    status_display->change_button_font();
    status_bar->change_button_font();
    group_display->change_button_font();
    // The hint buttons and function keys pick up the new button font through change_theme.
    hint_buttons->change_theme();
    fkey_manager->change_theme();
}
