#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <cstring>
#include <vector>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include "automap/automap_display.h"
#include "client/game_connection.h"
#include "client/gui_app.h"
#include "client/main_window.h"
#include "client/quit_dialogs.h"
#include "config/brindle_config.h"
#include "config/menu_ids.h"
#include "config/settings_seams.h"
#include "draw/font.h"
#include "draw/frame.h"
#include "draw/themes.h"
#include "foundation/config_dir.h"
#include "support/temp_dir.h"
#include "support/log_capture.h"
#include "text/input_window.h"
#include "text/main_text_view.h"
#include "main_window_fixture.h"
#include "text/popup_button.h"
#include "text/popup_manager.h"
#include "text/popup_window.h"
#include "text/popups_menu.h"
#include "automap/automap_host.h"
#include "client/panels_link.h"
#include "draw/click_sound.h"
#include "panels/panels_host.h"
#include "support/window_testing.h"
#include "text/popup_host.h"
#include "text/text_view_host.h"

namespace {

// A press of one of a dialog's buttons.
void click(wxDialog* dialog, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog->FindWindow(id));
    dialog->GetEventHandler()->ProcessEvent(event);
}

// Only the text column: the status panels and buttons switched off.
void text_column_only() {
    BrindleConfig::SetDirectionButton(0);
    BrindleConfig::SetHintButton(0);
    BrindleConfig::SetFkeyButton(0);
    BrindleConfig::SetStatusBar(0);
    BrindleConfig::SetHpbarEnable(0);
    BrindleConfig::SetExpDisplay(0);
    BrindleConfig::SetEnemyHpbarEnable(0);
    BrindleConfig::SetGroupStatus(0);
}

TEST_F(main_window_test, construction_builds_and_lays_out_what_exists) {
    EXPECT_EQ(main_window, mw);
    EXPECT_EQ(mw_constructor_finished, 1);
    EXPECT_EQ(mw->GetTitle(), "Quellmoor");
    EXPECT_EQ(mw->GetName(), "vask frame Quellmoor");
    EXPECT_NE(mw->GetMenuBar(), nullptr);
    EXPECT_EQ(mw->core->main_view, mw->main_view);
    EXPECT_EQ(mw->core->output_display, mw->main_view);
    EXPECT_EQ(mw->core->login_state, 0);
    EXPECT_NE(get_settings_window(), nullptr);

    // The main tick runs.
    ASSERT_NE(mw->pump_source, 0u);
    mw->delayed_write("\nwaiting message");
    EXPECT_TRUE(pump_until([&] { return view_text().find("waiting message") != std::string::npos; }));
    EXPECT_EQ(mw->ping_timer.GetInterval(), 15000);
    EXPECT_EQ(mw->ping_timer.GetId(), 113);
    EXPECT_EQ(mw->save_timer.GetInterval(), 300000);
    EXPECT_EQ(mw->save_timer.GetId(), 114);

    // Input line along the bottom at the configured height, main view above,
    // right of the docked automap in the layouts with a left column.
    text_column_only();
    mw->resize();
    wxSize client = mw->GetClientSize();
    int input_height = BrindleConfig::GetInputHeight();
    int left = BrindleConfig::GetLayout() != 0 && BrindleConfig::GetAutomapDocked() && BrindleConfig::GetAutomapEnable()
                   ? mw->automap_display->get_x_size() + 4
                   : 0;
    int strip = BrindleConfig::GetPopupDisplay() ? 46 : 0;
    EXPECT_EQ(mw->input_window->GetRect(),
              wxRect(left, client.GetHeight() - strip - input_height, client.GetWidth() - left, input_height));
    EXPECT_EQ(mw->main_view->GetRect(),
              wxRect(left, 0, client.GetWidth() - left, client.GetHeight() - strip - input_height));
}

TEST_F(main_window_test, the_five_dialogs_start_hidden_with_their_buttons_and_a_safe_default) {
    struct row {
        wxDialog* dialog;
        const char* title;
        std::vector<std::pair<int, const char*>> buttons;
        int safe;  // the default for Return: the choice that keeps the character safe
    };
    const row rows[] = {
        {mw->newbie_quit_dialog, "Quit Quellmoor?", {{wxID_OK, "&Quit"}, {wxID_CANCEL, "&Cancel"}}, wxID_CANCEL},
        {mw->save_quit_dialog,
         "Save and Leave Quellmoor?",
         {{wxID_OK, "&Save and Quit"}, {wxID_CANCEL, "&Cancel"}},
         wxID_OK},
        {mw->pgm_exit_dialog,
         "Logoff Warning",
         {{wxID_OK, "&Logoff"}, {wxID_NO, "&Exit Program"}, {wxID_CANCEL, "&Cancel"}},
         wxID_OK},
        {mw->newbie_disconnect_dialog,
         "Disconnect Warning",
         {{wxID_OK, "&Disconnect"}, {wxID_CANCEL, "&Cancel"}},
         wxID_CANCEL},
        {mw->disconnect_dialog,
         "Disconnect Warning",
         {{wxID_OK, "&Logoff"}, {wxID_NO, "&Disconnect"}, {wxID_CANCEL, "&Cancel"}},
         wxID_OK},
    };
    for (const row& r : rows) {
        ASSERT_NE(r.dialog, nullptr) << r.title;
        EXPECT_EQ(r.dialog->GetParent(), mw);
        EXPECT_EQ(r.dialog->GetTitle(), r.title);
        EXPECT_FALSE(r.dialog->IsShown()) << r.title;
        for (const auto& [id, label] : r.buttons) {
            auto* button = dynamic_cast<wxButton*>(r.dialog->FindWindow(id));
            ASSERT_NE(button, nullptr) << r.title << " " << label;
            EXPECT_EQ(button->GetLabel(), label);
        }
        ASSERT_NE(r.dialog->GetDefaultItem(), nullptr) << r.title;
        EXPECT_EQ(r.dialog->GetDefaultItem()->GetId(), r.safe) << r.title;
    }
    auto* text = dynamic_cast<wxStaticText*>(mw->save_quit_dialog->GetChildren().GetFirst()->GetData());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLabel(), "Log off and save your character?");
}

// While disconnected the disconnect warning's Logoff has no character to
// log off and sends nothing; Save and Quit and the exit warning's Logoff
// were asked to leave the program, and quit.
TEST_F(main_window_test, log_off_buttons_while_disconnected_send_nothing_and_save_and_quit_quits) {
    click(mw->disconnect_dialog, wxID_OK);
    EXPECT_EQ(socket_write_offset, 0);
    EXPECT_EQ(mw->core->shutdown_countdown, 0);
    for (wxDialog* dialog : {static_cast<wxDialog*>(mw->save_quit_dialog), static_cast<wxDialog*>(mw->pgm_exit_dialog)}) {
        SCOPED_TRACE(dialog->GetTitle().utf8_string());
        mw->raise_dialog(dialog);
        EXPECT_TRUE(dialog->IsShown());
        click(dialog, wxID_OK);
        EXPECT_FALSE(dialog->IsShown());
        EXPECT_EQ(socket_write_offset, 0);
        EXPECT_EQ(mw->core->shutdown_countdown, 10);
        mw->core->shutdown_countdown = 0;
    }
}

TEST_F(main_window_test, dialog_buttons_quit_disconnect_and_cancel) {
    click(mw->disconnect_dialog, wxID_NO);
    EXPECT_NE(view_text().find("Disconnecting."), std::string::npos) << view_text();

    mw->raise_dialog(mw->newbie_quit_dialog);
    click(mw->newbie_quit_dialog, wxID_CANCEL);
    EXPECT_FALSE(mw->newbie_quit_dialog->IsShown());
    EXPECT_EQ(mw->core->shutdown_countdown, 0);

    click(mw->pgm_exit_dialog, wxID_NO);
    EXPECT_EQ(mw->core->shutdown_countdown, 10);
}

TEST_F(main_window_test, closing_while_disconnected_starts_the_quit_countdown) {
    wxCloseEvent event(wxEVT_CLOSE_WINDOW, mw->GetId());
    event.SetCanVeto(true);
    event.SetEventObject(mw);
    mw->GetEventHandler()->ProcessEvent(event);
    EXPECT_TRUE(event.GetVeto());
    EXPECT_EQ(mw->core->shutdown_countdown, 10);
}

TEST_F(main_window_test, transfer_focus_main_by_window) {
    EXPECT_EQ(transfer_focus_main(nullptr), 0);
    EXPECT_EQ(force_transfer_focus, 0);

    // The main view's scroll bar has the vertical style bit that a frame
    // reads as float-on-parent; it still hands the focus back.
    EXPECT_EQ(transfer_focus_main(mw->main_view->scrollbar), 1);
    EXPECT_EQ(force_transfer_focus, 1);

    auto* floating = new wxFrame(mw, wxID_ANY, "floating", wxDefaultPosition, wxDefaultSize,
                                 wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT);
    auto* inside = new wxButton(floating, wxID_ANY, "inside");
    force_transfer_focus = 0;
    EXPECT_EQ(transfer_focus_main(inside), 0);
    EXPECT_EQ(force_transfer_focus, 0);

    // A window outside the main window gives the focus to its own parent.
    auto* other = new wxFrame(nullptr, wxID_ANY, "other");
    auto* button = new wxButton(other, wxID_ANY, "button");
    EXPECT_EQ(transfer_focus_main(button), 1);
    EXPECT_EQ(transfer_focus_main(other), 0);
    EXPECT_EQ(force_transfer_focus, 0);
    delete other;
}

// The control commands run the Help menu's handlers.
TEST_F(main_window_test, help_and_version_commands_print_the_help_menu_texts) {
    mw->handle_async_control_command("//help", 0);
    EXPECT_EQ(view_count("Keyboard controls you can use with this client:"), 1);
    mw->handle_async_control_command("//version", 0);
    EXPECT_EQ(view_count("Quellmoor Client Version: "), 1);
}

TEST_F(main_window_test, input_height_shortcuts_relayout) {
    text_column_only();
    BrindleConfig::SetInputHeight(48);
    mw->incr_input_window_size();
    EXPECT_EQ(mw->input_window->GetSize().GetHeight(), 60);
    mw->decr_input_window_size();
    mw->decr_input_window_size();
    mw->decr_input_window_size();
    EXPECT_EQ(BrindleConfig::GetInputHeight(), 24);
    EXPECT_EQ(mw->input_window->GetSize().GetHeight(), 24);
    int strip = BrindleConfig::GetPopupDisplay() ? 46 : 0;
    EXPECT_EQ(mw->main_view->GetSize().GetHeight(), mw->GetClientSize().GetHeight() - strip - 24);
    BrindleConfig::SetInputHeight(48);
}

TEST_F(main_window_test, the_popups_menu_follows_the_popups) {
    auto* menu = new wxMenu;
    vask_popups_menu_fill_disconnected(menu);
    auto* bar = new wxMenuBar;
    bar->Append(menu, "&Popups");
    mw->SetMenuBar(bar);
    ASSERT_EQ(mw->popups_menu(), menu);
    auto labels = [&] {
        std::vector<std::string> out;
        for (size_t i = 0; i < menu->GetMenuItemCount(); i++) {
            wxMenuItem* item = menu->FindItemByPosition(i);
            out.push_back(item->IsSeparator() ? "-" : item->GetItemLabel().ToStdString());
        }
        return out;
    };
    EXPECT_EQ(labels(), std::vector<std::string>{"Not Connected"});
    EXPECT_FALSE(menu->IsEnabled(menu_id::popup_menu_not_connected));

    mw->process_tagged_data("window_create", "A\nTitle A\n10 2\nrefresh a\n\n", 0);
    mw->process_tagged_data("window_create", "B&B\nTitle B\n10 2\nrefresh b\nmenuonly", 0);
    mw->process_tagged_data("window_create", "C\nTitle C\n10 2\nrefresh c\n", 0);
    EXPECT_EQ(labels(), (std::vector<std::string>{"C", "B&&B", "A", "-", "&Reset Window Positions"}));
    vask_popup_manager& popups = *mw->popup_manager;
    auto shown = [&](const char* name) { return popups.find_window(name)->IsShown(); };

    // An entry toggles its own popup, by id, and carries the check mark.
    wxCommandEvent entry(wxEVT_MENU, menu_id::popup_menu_2);
    mw->ProcessWindowEvent(entry);
    EXPECT_TRUE(shown("B&B"));
    EXPECT_TRUE(menu->IsChecked(menu_id::popup_menu_2));
    EXPECT_FALSE(shown("A"));
    mw->ProcessWindowEvent(entry);
    EXPECT_FALSE(shown("B&B"));
    EXPECT_FALSE(menu->IsChecked(menu_id::popup_menu_2));
    wxCommandEvent missing(wxEVT_MENU, menu_id::popup_menu_4);
    mw->ProcessWindowEvent(missing);

    // Control and a digit: only while playing; strip popups newest first,
    // then the menu-only one.
    mw->toggle_popup_window(1);
    EXPECT_FALSE(shown("C"));
    mw->core->login_state = 2;
    mw->toggle_popup_window(1);
    mw->toggle_popup_window(2);
    mw->toggle_popup_window(3);
    mw->toggle_popup_window(4);
    EXPECT_TRUE(shown("C"));
    EXPECT_TRUE(shown("A"));
    EXPECT_TRUE(shown("B&B"));
    EXPECT_TRUE(menu->IsChecked(menu_id::popup_menu_1) && menu->IsChecked(menu_id::popup_menu_2) &&
                menu->IsChecked(menu_id::popup_menu_3));
    // The close box asks the button, which unchecks the entry.
    popups.find_window("C")->Close();
    EXPECT_FALSE(shown("C"));
    EXPECT_FALSE(menu->IsChecked(menu_id::popup_menu_3));
    EXPECT_EQ(popups.records.find("C")->button->state, 0);

    // The 17th popup and later get no entry; they still work.
    log_capture log(2);
    for (int i = 0; i < 15; i++) {
        std::string data = "p" + std::to_string(i) + "\nt\n5 5\nr\n";
        mw->process_tagged_data("window_create", data.c_str(), 0);
    }
    EXPECT_NE(log.text().find("vask_mw::add_popup_menu_item : too many popup windows!\n"), std::string::npos);
    EXPECT_EQ(menu->GetMenuItemCount(), 16u + 2u);
    EXPECT_NE(popups.find_window("p14"), nullptr);

    // A disconnect forgets them all and brings back "Not Connected".
    popups.clear();
    EXPECT_EQ(popups.find_window("A"), nullptr);
    EXPECT_EQ(labels(), std::vector<std::string>{"Not Connected"});
    EXPECT_FALSE(menu->IsEnabled(menu_id::popup_menu_not_connected));
    EXPECT_EQ(mw->popup_menu_entries.popup_menu_count, 0);
}

// Every panel switched on, or every one off, for the next window.
void all_panels(int on) {
    set_status_panels(on);
    BrindleConfig::SetChannelWindow(on);
    BrindleConfig::SetPopupDisplay(on);
    BrindleConfig::SetAutomapEnable(on);
    BrindleConfig::SetAutomapDocked(on);
}

// The hosts the libraries below reach the main window through, and the
// global that names it: all of them or none set.
std::vector<const void*> installed_hosts() {
    return {main_window,           get_panels_main_window(), get_popup_host(), get_automap_host(),
            get_text_view_host(), get_settings_window(),    get_click_sound()};
}

// A window is built and goes twice in one process, with every panel on and
// with every panel off: each leaves nothing installed behind it, and the
// next finds its own collaborators in place (the sanitizers watch for a
// host left pointing into a window that is gone).
TEST_F(main_window_test, builds_and_goes_twice_with_every_panel_on_and_off) {
    delete mw;
    mw = nullptr;
    for (const void* host : installed_hosts()) EXPECT_EQ(host, nullptr);
    for (int round = 0; round < 4; round++) {
        const int on = round % 2 == 0;
        all_panels(on);
        BrindleConfig::SetLayout(round % 3);
        open_window(wxPoint(0, 0));
        for (const void* host : installed_hosts()) EXPECT_NE(host, nullptr) << "round " << round;
        EXPECT_EQ(main_window, mw);
        EXPECT_EQ(get_panels_main_window(), mw->panels.get());
        // A session's worth of tags reaches every panel that is there.
        const char* tags[][2] = {{"login", "Tester"},
                                 {"hp", "120 200 80 100 60 90"},
                                 {"enemyhp", "50"},
                                 {"group", "300 400 80 120 100 100 -Ann-\n250 400 80 120 100 100 Bob"},
                                 {"skystate", "110 3 600 10:00 am"},
                                 {"dirs", "on BF"},
                                 {"b1", "Look\nlook"},
                                 {"bf1", "Bash"},
                                 {"window_create", "who\nWho is playing\n60 20\nwho\n"},
                                 {"chdiv", "gossip"}};
        for (auto& t : tags) mw->process_tagged_data(t[0], t[1], static_cast<int>(strlen(t[1])));
        mw->display_socket_data("a line for the channel\n", 23);
        mw->process_tagged_data("chudiv", "", 0);
        mw->resize();
        pump_for(50);
        delete mw;
        mw = nullptr;
        for (const void* host : installed_hosts()) EXPECT_EQ(host, nullptr) << "round " << round;
    }
    all_panels(0);
    BrindleConfig::SetLayout(0);
    open_window(wxDefaultPosition);
}

TEST(StartUp, NetworkStartUpIgnoresBrokenPipesAndStartsTls) {
    EXPECT_EQ(vask_gui_app::vask_gui_app_network_startup(), 1);
    struct sigaction current;
    sigaction(SIGPIPE, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN);
}

}  // namespace
