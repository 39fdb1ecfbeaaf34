#pragma once

#include "automap/automap_host.h"
#include "client/main_window_seams.h"

class vask_mw;
class vask_automap_display;

// The main window's side of the automap, both ways: the tag dispatcher's
// automap tags go to the panel, and the panel's walk words, focus and close
// button come back to the main window.
class vask_mw_automap_link final : public vask_mw_automap_seam, public vask_automap_host {
public:
    vask_mw_automap_link(vask_mw& mw, vask_automap_display& display) : mw(mw), display(display) {}

    void display_socket_data(const char* data, int length) override;
    void walk_fail(const char* data, int length) override;
    void set_exit_mask(int exits) override;
    void set_area_name(const char* name) override;
    void set_combat_mode(const char* data) override;
    void clear_combat_mode(const char* data) override;
    void full_clear() override;

    int login_state() override;
    void handle_async_control_command(const char* line, int echo) override;
    int transfer_focus_main(wxWindow* from) override;
    void set_automap_display_enable(int on) override;

private:
    vask_mw& mw;
    vask_automap_display& display;
};
