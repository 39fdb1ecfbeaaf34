#pragma once

#include <cstdint>

#include "client/mw_fakes.h"
#include "foundation/debug_log.h"

// A main window's logic with recording stand-ins behind every seam, in a
// state and with settings picked by one byte of the input.
struct fuzz_world : mw_world {
    int log_level;

    explicit fuzz_world(uint8_t mode) : mw_world(mode & 1 ? 0 : 1), log_level(vask_client_debug_log_level) {
        connection.up = (mode >> 1) & 1;
        mw->login_state = (mode >> 2) & 3;
        settings.v_channel_window = (mode >> 4) & 1;
        settings.v_channel_dupe = (mode >> 5) & 1;
        settings.v_color_flash = (mode >> 6) & 1;
        settings.v_exp_display = (mode >> 7) & 1;
        settings.v_hpbar_enable = 1;
    }

    // The client's own commands may change the log level; the next input
    // starts from the level the target chose.
    void finish() { vask_client_debug_log_level = log_level; }
};
