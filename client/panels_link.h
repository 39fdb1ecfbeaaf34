#pragma once

#include <memory>

#include "client/main_window_seams.h"
#include "panels/panels_host.h"

class vask_mw;
struct vask_layout_settings;
struct vask_layout_panel_sizes;
struct vask_main_layout;
class vask_status_bar;
class vask_status_display;
class vask_group_display;
class vask_hint_buttons;
class vask_fkey_manager;
class vask_direction_buttons;

// The status panels and buttons of one main window: the seams through which
// the main window's logic drives them, and the main window as the panels see
// it. The panel windows belong to the main window; the link only points at
// them.
class vask_mw_panels_link final : public panels_main_window {
public:
    explicit vask_mw_panels_link(vask_mw& mw);
    ~vask_mw_panels_link() override;
    vask_mw_panels_link(const vask_mw_panels_link&) = delete;
    vask_mw_panels_link& operator=(const vask_mw_panels_link&) = delete;

    // Creates the panels in the main window's order.
    void create_panels();
    // Hands the core its seams onto the panels, and takes them back.
    void fill_seams(vask_mw_seams& seams);
    void clear_seams(vask_mw_seams& seams);

    // The layout's part: the panels' settings and sizes in, their places out.
    // p holds the automap's size already; widest is the widest client area
    // the screen has room for.
    void layout_inputs(vask_layout_settings& s, vask_layout_panel_sizes& p, int widest);
    void place(const vask_main_layout& l);
    // In layouts 1 and 2 the group panel sits on the main window, else in
    // the main view's text area.
    void dock_group(int layout);
    void change_theme();
    void button_font_resync();

    // panels_main_window
    void handle_async_control_command(const char* line, int echo, int server_defined) override;
    int transfer_focus_main(wxWindow* from) override;
    void enable_scrolling() override;
    int scrolling_enabled() override;
    int login_state() override;

    // Toolkit children of the main window, which destroys them.
    vask_status_bar* status_bar = nullptr;
    vask_status_display* status_display = nullptr;
    vask_group_display* group_display = nullptr;
    // The window-less groups have no toolkit parent to delete them.
    std::unique_ptr<vask_hint_buttons> hint_buttons;
    std::unique_ptr<vask_fkey_manager> fkey_manager;
    std::unique_ptr<vask_direction_buttons> direction_buttons;

private:
    class status_bar_seam;
    class status_display_seam;
    class group_seam;
    class hint_buttons_seam;
    class fkey_seam;
    class direction_seam;

    vask_mw& mw;
    std::unique_ptr<status_bar_seam> status_bar_adapter;
    std::unique_ptr<status_display_seam> status_display_adapter;
    std::unique_ptr<group_seam> group_adapter;
    std::unique_ptr<hint_buttons_seam> hint_adapter;
    std::unique_ptr<fkey_seam> fkey_adapter;
    std::unique_ptr<direction_seam> direction_adapter;
};
