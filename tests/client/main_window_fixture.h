#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "client/game_connection.h"
#include "client/gui_app.h"
#include "client/main_window.h"
#include "config/brindle_config.h"
#include "draw/themes.h"
#include "support/temp_dir.h"
#include "text/main_text_view.h"

// The buttons, the status and sky bars, the status panel's three parts and
// the group panel, all on (1) or all off (0).
inline void set_status_panels(int on) {
    BrindleConfig::SetDirectionButton(on);
    BrindleConfig::SetHintButton(on);
    BrindleConfig::SetFkeyButton(on);
    BrindleConfig::SetStatusBar(on);
    BrindleConfig::SetSkyBar(on);
    BrindleConfig::SetHpbarEnable(on);
    BrindleConfig::SetExpDisplay(on);
    BrindleConfig::SetEnemyHpbarEnable(on);
    BrindleConfig::SetGroupStatus(on);
}

// The application's own start-up, up to the main window, in a fresh home;
// a window for each test.
class main_window_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { start_application(); }

    // Once a process. prepare_home runs on the fresh home before HOME names it
    // and before the start-up reads anything (an ALSA capture set-up, say);
    // a test CA must be trusted before this, since the TLS context reads the
    // trust store as it starts.
    static void start_application(const std::function<void(temp_dir&)>& prepare_home = {}) {
        if (home) return;
        home = std::make_unique<temp_dir>();
        if (prepare_home) prepare_home(*home);
        setenv("HOME", home->path().c_str(), 1);
        ASSERT_TRUE(prepare_application_start_up());
        reset_theme();
        // No audio device is opened by these tests.
        BrindleConfig::Instance()->system_audio_enable = 0;
    }

    void SetUp() override { open_window(wxDefaultPosition); }
    void TearDown() override {
        delete mw;
        mw = nullptr;
        force_transfer_focus = 0;
    }

    void open_window(const wxPoint& at) {
        mw = new vask_mw("Quellmoor", at, wxSize(984, 728));
        mw->Show();
        socket_write_offset = 0;
    }

    std::string view_text() {
        std::string path = home->file("view.txt");
        FILE* f = fopen(path.c_str(), "w");
        mw->main_view->render_text_to_file(f);
        fclose(f);
        return read_file(path);
    }
    // How often a text stands in the main view.
    int view_count(const std::string& text) {
        std::string t = view_text();
        int n = 0;
        for (size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1)) n++;
        return n;
    }

    // Removed with its contents when the process ends.
    static std::unique_ptr<temp_dir> home;
    vask_mw* mw = nullptr;
};

inline std::unique_ptr<temp_dir> main_window_test::home;
