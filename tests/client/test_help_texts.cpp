/*
 * Tests the help menu's handlers against the fakes of mw_world: each handler either writes framed
 * text to the fake display, sends commands through the fake connection, or hands a URL to the fake
 * opener, and each test reads those back. Whether a handler prints or sends depends on
 * connection.up and login_state, which the tests set before calling it. The global
 * bootloader_version and the process's working folder and HOME are changed only for the length of
 * a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/help_texts.h"
#include "foundation/config_dir.h"
#include "mw_fakes.h"
#include "net/server_addresses.h"
#include "support/occurrences.h"
#include "support/process_environment.h"

namespace {

// The lines between the heading and the closing frame line.
int key_lines(const std::string& text) {
    // 8 is the length of "client:\n", so counting starts just past the heading's newline.
    size_t start = text.find("client:\n") + 8;
    // rfind takes the last "{1;33}", which opens the closing frame line.
    size_t end = text.rfind("{1;33}");
    // Each key line ends in a newline, so the newline count is the number of key lines, 19 before
    // login.
    return occurrences(text.substr(start, end - start), "\n");
}

const std::string frame = std::string("{1;33}") + help_frame_line + "{0;37}";

TEST(help_texts, frame_line) {
    std::string line(help_frame_line);
    ASSERT_EQ(line.size(), 54u);
    EXPECT_EQ(line[0], '\n');
    // After the leading newline, odd indices hold '=' and even ones '-', so index 1 is '=' and
    // index 2 is '-', across 53 characters.
    for (size_t i = 1; i < line.size(); i++) EXPECT_EQ(line[i], i % 2 ? '=' : '-');
}

TEST(help_texts, keyboard_shortcuts_before_and_after_login) {
    mw_world w;
    w.mw->help.menu_help_kb_shortcuts();
    std::string text = w.display.main();
    EXPECT_EQ(text.rfind("{0}\n" + frame + "\nKeyboard controls you can use with this client:\n\nPgUp/PgDn", 0), 0u);
    EXPECT_NE(text.find("\nControl \\         - (abort) erase current line and stop all aliases"), std::string::npos);
    EXPECT_EQ(key_lines(text), 19);
    // The 4 extra characters are the "\n" and "{R}" after the closing frame.
    EXPECT_EQ(text.substr(text.size() - frame.size() - 4), frame + "\n{R}");

    // With login_state 2 the same handler lists one key line more, 20 in all.
    w.mw->login_state = 2;
    w.display.main().clear();
    w.mw->help.menu_help_kb_shortcuts();
    text = w.display.main();
    EXPECT_EQ(key_lines(text), 20);
    EXPECT_NE(text.find("\nF1-F12            - trigger aliases 'f01' through 'f12'"
                        "\nUp/Down           - look through previous commands"),
              std::string::npos);
}

TEST(help_texts, in_game_help) {
    mw_world playing;
    playing.connection.up = 1;
    playing.mw->login_state = 2;
    playing.mw->help.menu_help_mud_basic_help();
    playing.mw->help.menu_help_mud_more_help();
    EXPECT_EQ(playing.connection.sent, (std::vector<std::string>{"help", "help me"}));
    EXPECT_EQ(playing.display.main(), "");

    // Connected but not logged in: the handler explains in a framed message and sends nothing.
    mw_world creating;
    creating.connection.up = 1;
    creating.mw->help.menu_help_mud_basic_help();
    EXPECT_EQ(creating.display.main(),
              "{0}\n" + frame + "\n\nSorry, but in-game help isn't available until after you have logged in." +
                  "\n(The on-line help is the same, you could try there instead.)\n" + frame + "\n{R}");
    EXPECT_TRUE(creating.connection.sent.empty());

    mw_world offline;
    offline.mw->help.menu_help_mud_more_help();
    EXPECT_NE(offline.display.main().find("\nYou must be connected to the server to view the in-game help."),
              std::string::npos);
}

TEST(help_texts, about) {
    mw_world w;
    w.connection.up = 1;
    w.mw->help.menu_help_about();
    std::string text = w.display.main();
    EXPECT_EQ(text.rfind("{0}\n" + frame + "\nQuellmoor Client Version: " + brindle_version_text +
                             "\nClient config directory:   \n",
                         0),
              0u);
    // The launcher line is left out while bootloader_version is empty.
    EXPECT_EQ(text.find("Launcher Version"), std::string::npos);
    EXPECT_NE(text.find(frame + "\n\nUnable to retrieve server version.{R}"), std::string::npos);
    EXPECT_TRUE(w.connection.sent.empty());

    // bootloader_version is a global, so it is emptied again at the end for the tests that follow.
    strcpy(bootloader_version, "2.5");
    w.mw->login_state = 2;
    w.display.main().clear();
    w.mw->help.menu_help_about();
    EXPECT_NE(w.display.main().find("\nLauncher Version:          2.5\n"), std::string::npos);
    EXPECT_EQ(w.display.main().find("Unable to retrieve"), std::string::npos);
    // Only once logged in does the about text ask the server for its version, replacing the
    // "Unable to retrieve" line.
    EXPECT_EQ(w.connection.sent, (std::vector<std::string>{"version"}));
    bootloader_version[0] = 0;
}

// The settings folder in the working folder is shown with that folder's
// path, so that the player can find it from anywhere.
TEST(help_texts, about_names_the_settings_folder_whole) {
    temp_dir t;
    // canonical resolves links in the temporary path so it matches the path the client prints.
    const std::string here = std::filesystem::canonical(t.path()).string();
    // A plain file named home leaves HOME unusable as a folder, so set-up uses the working folder.
    std::ofstream(here + "/home") << "not a folder";
    {
        // Both guards end with this block, before the about text is built, so the printed path
        // cannot come from the current folder.
        working_directory cd(here);
        environment_home env((here + "/home").c_str());
        ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
    }

    mw_world w;
    w.mw->help.menu_help_about();
    EXPECT_NE(w.display.main().find("\nClient config directory:   " + here + "/.Quellmoor\n"), std::string::npos)
        << w.display.main();
}

TEST(help_texts, web_pages) {
    struct {
        void (vask_help_texts::*handler)();
        int info;
        const char* path;
        const char* message;
    } pages[] = {
        {&vask_help_texts::menu_help_web_main, 0, "/?zq", "\nOpening the main Quellmoor web page in your browser..."},
        {&vask_help_texts::menu_help_web_forum, 0, "/forum", "\nOpening the Quellmoor Player Forums in your browser..."},
        {&vask_help_texts::menu_help_web_help, 1, "/help", "\nOpening the help page search engine in your browser..."},
        {&vask_help_texts::menu_help_web_skills, 1, "/spells",
         "\nOpening the Quellmoor Spells and Skills page in your web browser..."},
        {&vask_help_texts::menu_help_web_changes, 1, "/changes",
         "\nOpening the Quellmoor Changelog in your web browser..."},
    };
    for (auto& page : pages) {
        mw_world w;
        (w.mw->help.*page.handler)();
        Buffer url;
        help_web_page_url(page.info, page.path, url);
        EXPECT_EQ(w.opened_urls, (std::vector<std::string>{url.text()}));
        EXPECT_EQ(w.display.main(), std::string("{0}\n") + page.message + "\n{R}");

        mw_world failing;
        // With a failing opener nothing is printed at once; delayed_message_flag is set instead.
        failing.opener_works = 0;
        (failing.mw->help.*page.handler)();
        EXPECT_EQ(failing.display.main(), "");
        EXPECT_EQ(failing.mw->delayed_message_flag, 1);
    }
    Buffer url;
    help_web_page_url(1, "/faq", url);
    std::string expected = std::string("http://") + brindle_info_host + ":" + std::to_string(brindle_info_port) + "/faq";
    EXPECT_STREQ(url.text(), expected.c_str());
}

}  // namespace
