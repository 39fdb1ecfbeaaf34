/*
 * Runs the file and view menu commands against fakes and checks what each returns (the dialog to
 * show), what reaches the fake connection, the call log and the main display, and whether a
 * shutdown countdown starts. A fresh mw_world per row keeps one row's sends and text out of the
 * next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/menu_commands.h"
#include "tests/client/mw_fakes.h"

namespace {

// The file commands without the toolkit: which dialog each asks for, what it
// sends and what it tells the player, by connection and login state.
TEST(menu_commands, file_commands_by_connection_and_login_state) {
    // One connection and login-state case with the expected dialog for each command; countdown
    // means the command began shutting down instead of asking.
    struct row {
        int connected;
        int login_state;
        vask_mw_dialog disconnect, save_and_quit, program_exit;
        std::vector<std::string> sent;
        bool countdown;
    };
    using d = vask_mw_dialog;
    const row rows[] = {
        {0, 0, d::none, d::none, d::none, {}, true},
        {1, 0, d::none, d::none, d::none, {}, true},
        {1, 1, d::newbie_disconnect, d::newbie_quit, d::newbie_quit, {}, false},
        {1, 2, d::disconnect, d::save_quit, d::pgm_exit, {"quit -check"}, false},
        {1, 3, d::none, d::none, d::none, {}, true},
    };
    for (const row& r : rows) {
        mw_world w;
        w.connection.up = r.connected;
        w.mw->login_state = r.login_state;
        vask_menu_commands& m = w.mw->menus;
        EXPECT_EQ(m.menu_file_disconnect(), r.disconnect) << r.connected << r.login_state;
        EXPECT_EQ(m.menu_file_save_and_quit(), r.save_and_quit) << r.login_state;
        EXPECT_EQ(w.mw->shutdown_countdown != 0, r.countdown) << r.login_state;
        // Reset so the next check sees only the countdown started by verify_program_exit.
        w.mw->shutdown_countdown = 0;
        EXPECT_EQ(m.verify_program_exit(), r.program_exit) << r.login_state;
        EXPECT_EQ(w.mw->shutdown_countdown != 0, r.countdown) << r.login_state;
        // The fake collects sends from all three calls, so at login state 2 exactly one "quit
        // -check" went out across them.
        EXPECT_EQ(w.connection.sent, r.sent) << r.login_state;
        // Disconnecting while connected without a dialog goes through the dispatcher.
        EXPECT_EQ(w.calls.has("socket_disconnect Disconnecting."), r.connected && r.disconnect == d::none)
            << r.login_state;
        // The not-connected notice appears only in the first row.
        EXPECT_EQ(w.display.main().find("You are not connected to the server.") != std::string::npos, !r.connected);
    }
}

TEST(menu_commands, clear_scrollback_and_log_messages) {
    mw_world w;
    vask_menu_commands& m = w.mw->menus;
    m.menu_view_clear_scrollback();
    EXPECT_TRUE(w.calls.has("clear_scrollback main"));
    EXPECT_TRUE(w.calls.has("channel clear"));
    EXPECT_NE(w.display.main().find("\n\nScrollback cleared.\n\n{R}"), std::string::npos) << w.display.main();

    // Emptied so the exact comparison below sees only the three log messages.
    w.display.main().clear();
    // A null error reports success, worded by the flag: 1 for HTML, 0 for plain text.
    m.logfile_saved("/tmp/a.html", 1, nullptr);
    m.logfile_saved("/tmp/b.txt", 0, nullptr);
    m.logfile_saved("/tmp/c.html", 1, "No space left on device");
    EXPECT_EQ(w.display.main(),
              "\n\nHTML log saved to file '/tmp/a.html'.\n\n{R}"
              "\n\nPlain text log saved to file '/tmp/b.txt'.\n\n{R}"
              "\n\nError - unable to save file '/tmp/c.html': No space left on device.\n"
              "Logfile was not saved!\n\n{R}");
}

}  // namespace
