#pragma once

#include <cstdint>
#include <memory>

#include "client/mw_fakes.h"
#include "foundation/debug_log.h"
#include "fuzz/fuzz_core_seams.h"

// The toolkit-free models behind the panel seams; a base of fuzz_world so
// that they outlive the main window's logic that calls them.
struct fuzz_world_cores {
    std::unique_ptr<fuzz_core_panels> cores;
};

// A main window's logic in a state and with settings picked by one byte of
// the input: without panels (as before they exist), or with the panels,
// automap, popups, channels and configuration words run by their real
// toolkit-free cores. The display, input line, frame, connection, settings
// and sound stay recording stand-ins (a sound name would reach the files of
// the sound cache, fuzzed on its own by the sound_pack target).
struct fuzz_world : fuzz_world_cores, mw_world {
    int log_level;

    explicit fuzz_world(uint8_t mode) : mw_world(mode & 1 ? 0 : 1), log_level(vask_client_debug_log_level) {
        if (!(mode & 1)) {
            cores = std::make_unique<fuzz_core_panels>(mode);
            vask_mw_seams s = mw->seams;
            cores->fill(s);
            mw = std::make_unique<vask_mw_core>(s, main_view_handle);
            mw->clock_useconds = fake_clock;
            mw->url_opener = fake_opener;
        }
        connection.up = (mode >> 1) & 1;
        mw->login_state = (mode >> 2) & 3;
        settings.v_channel_window = (mode >> 4) & 1;
        settings.v_channel_dupe = (mode >> 5) & 1;
        settings.v_color_flash = (mode >> 6) & 1;
        settings.v_exp_display = (mode >> 7) & 1;
        settings.v_hpbar_enable = 1;
    }

    // Time passes between two reads: the animation timer ticks.
    void tick(int ticks) {
        if (cores) cores->tick(ticks);
    }

    // The client's own commands may change the log level; the next input
    // starts from the level the target chose.
    void finish() {
        if (cores) cores->check();
        vask_client_debug_log_level = log_level;
    }
};
