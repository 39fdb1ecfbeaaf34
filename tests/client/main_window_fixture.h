#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/dialog.h>

#include "client/game_connection.h"
#include "client/gui_app.h"
#include "client/main_window.h"
#include "config/brindle_config.h"
#include "draw/font.h"
#include "draw/frame.h"
#include "draw/themes.h"
#include "foundation/config_dir.h"
#include "support/temp_dir.h"
#include "text/main_text_view.h"

// The application's own start-up, up to the main window, in a fresh home.
class main_window_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home = new temp_dir;
        setenv("HOME", home->path().c_str(), 1);
        ASSERT_TRUE(prepare_application_start_up());
        reset_theme();
        // No audio device is opened by these tests.
        BrindleConfig::Instance()->system_audio_enable = 0;
    }

    void SetUp() override {
        mw = new vask_mw("Quellmoor", wxDefaultPosition, wxSize(984, 728));
        mw->Show();
        socket_write_offset = 0;
    }
    void TearDown() override {
        delete mw;
        force_transfer_focus = 0;
    }

    std::string view_text() {
        std::string path = home->file("view.txt");
        FILE* f = fopen(path.c_str(), "w");
        mw->main_view->render_text_to_file(f);
        fclose(f);
        return read_file(path);
    }

    static void click(wxDialog* dialog, int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog->FindWindow(id));
        dialog->GetEventHandler()->ProcessEvent(event);
    }

    static temp_dir* home;
    vask_mw* mw = nullptr;
};

inline temp_dir* main_window_test::home = nullptr;
