// What the real program says about the player's settings files, on a display
// of its own: a settings folder passed over, a file it could not read, a
// folder another user could have planted, and a save that fails are named in
// the main view, where a player started from a desktop reads them, and on
// standard error.

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/private_display.h"
#include "support/menu_driver.h"
#include "support/program_test.h"
#include "support/xml_lint.h"

namespace {

using namespace program_session;
namespace fs = std::filesystem;

const own_display test_display("settings file tests", "1280x1024x24");

const std::string system_text =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list>\n  <uuid>0123abcd</uuid>\n"
    "  <system_audio_enable>0</system_audio_enable>\n</system_config_list>\n\n";

class settings_files_e2e : public program_test {
protected:
    void TearDown() override { park_pointer(); }
};

// A line as the main view shows it: standard error has it after "brindle: ",
// the view with a capital.
std::string in_view(std::string line) {
    line[0] = static_cast<char>(toupper(static_cast<unsigned char>(line[0])));
    return line;
}

// A start that meets a settings folder that is a link, then in the folder it
// uses a settings file cut short and a character folder that is a link.
TEST_F(settings_files_e2e, files_it_could_not_use_are_named_in_the_main_view) {
    const std::string cut = system_text.substr(0, system_text.find("<system_audio_enable>") + 22);
    brindle_session client(
        certs,
        [&](const std::string& home) {
            fs::create_directories(home + "/Library");
            fs::create_directories(home + "/elsewhere");
            fs::create_directory_symlink(home + "/elsewhere", home + "/Library/Quellmoor");
            fs::create_directories(home + "/.Quellmoor");
            fs::permissions(home + "/.Quellmoor", fs::perms::owner_all);
            std::ofstream(home + "/.Quellmoor/quellmoor.cfg", std::ios::binary) << cut;
            fs::create_directories(home + "/theirs");
            fs::create_directory_symlink(home + "/theirs", home + "/.Quellmoor/char_configs");
        },
        {}, true);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    const std::string folder = client.home + "/.Quellmoor";
    const std::string lines[] = {
        "passed over the settings folder " + client.home + "/Library/Quellmoor: it is a symbolic link",
        "did not use the settings folder " + folder + "/char_configs: it is a symbolic link; it was moved to " +
            folder + "/char_configs.not-yours-",
        "could not read the settings file " + folder + "/quellmoor.cfg: it ends early; it is kept as " + folder +
            "/quellmoor.cfg.unreadable-",
    };
    for (const std::string& line : lines) {
        EXPECT_TRUE(client.shows(in_view(line))) << line << "\n" << client.text();
        EXPECT_NE(client.errors().find("brindle: " + line), std::string::npos) << client.errors();
    }

    client.type_line("//quit");
    ASSERT_EQ(client.exit_status(20000), 0);
    const std::string saved = read_file(folder + "/quellmoor.cfg");
    EXPECT_NE(saved.find("<uuid>0123abcd</uuid>"), std::string::npos) << "the id read before the cut is kept";
    EXPECT_TRUE(xmllint_ok(folder + "/quellmoor.cfg")) << saved;
    int copies = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("quellmoor.cfg.unreadable-", 0) == 0) {
            copies++;
            EXPECT_EQ(read_file(entry.path().string()), cut);
        }
    }
    EXPECT_EQ(copies, 1);
    EXPECT_TRUE(fs::is_empty(client.home + "/theirs")) << "nothing written through the link";
}

// A folder that nothing can be written into while it lives, root included
// (root passes over a folder's modes, not its immutable flag); reason is
// what a save into it fails with, "" when it could not be made so.
struct unwritable_folder {
    explicit unwritable_folder(std::string path) : folder(std::move(path)) {
        if (geteuid() == 0 ? !run({"chattr", "+i", folder}) : chmod(folder.c_str(), 0500) != 0) return;
        const std::string probe = folder + "/probe";
        const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            unlink(probe.c_str());
            return;
        }
        reason = strerror(errno);
    }
    ~unwritable_folder() {
        if (geteuid() == 0) run({"chattr", "-i", folder});
        chmod(folder.c_str(), 0700);
    }
    std::string folder;
    std::string reason;
};

// The question of a quit whose save failed, from the test build's panel
// dump: shown (1) or hidden (0), and its text with "\n" for line feeds; -1
// and "" while there has been none.
std::pair<int, std::string> unsaved_question(const brindle_session& client) {
    const std::vector<std::string> row = panel_row(client, "UNSAVED", "");
    if (row.size() != 3) return {-1, ""};
    return {field(row, 1), row[2]};
}

// A save that fails while the window is open is named in the main view with
// the system's reason. A quit from the window (the File menu, the close box,
// "//quit") whose save fails asks, naming the file and the reason: Return
// or Escape stays, with the program running on; "Quit Anyway" ends it, and
// standard error names the file not saved.
TEST_F(settings_files_e2e, a_failed_save_is_named_in_the_main_view_and_at_the_end) {
    test_servers::scripted_game_server server(
        certs, {.cert = "server", .script = answer_hello(tagged("uuid", "feedbeef") + "Ready.\n"), .lifetime_s = 120});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs, {}, {}, true);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    // A settings folder that nothing can be written into, root included:
    // every save fails.
    const std::string folder = client.home + "/Library/Quellmoor";
    const std::string settings = folder + "/quellmoor.cfg";
    const unwritable_folder unwritable(folder);
    const std::string& reason = unwritable.reason;
    if (reason.empty()) GTEST_SKIP() << "the settings folder cannot be made unwritable here (chattr +i refused)";
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.")) << client.text();
    const std::string line = "could not save the settings file " + settings + ": " + reason;
    EXPECT_TRUE(client.shows(in_view(line))) << client.text();

    struct quit_case {
        const char* how;
        std::function<void()> quit;
        const char* key;
    };
    const quit_case cases[] = {
        {"File, Save and Quit", [&] { menu_driver(client).choose({"alt+f"}, {"q"}); }, "Return"},
        {"the close box", [&] { press_close_box(client.window); }, "Escape"},
        {"//quit", [&] { client.type_line("//quit"); }, "alt+q"},
    };
    int n = 0;
    for (const quit_case& c : cases) {
        SCOPED_TRACE(c.how);
        c.quit();
        std::pair<int, std::string> question;
        ASSERT_TRUE(eventually([&] { return (question = unsaved_question(client)).first == 1; }))
            << "no question; program status " << client.exit_status(0);
        EXPECT_NE(question.second.find(settings + ": " + reason), std::string::npos) << question.second;
        const std::string dialog = window_titled("Settings Not Saved");
        ASSERT_FALSE(dialog.empty()) << "the question is not on the screen";
        run({"xdotool", "windowfocus", "--sync", dialog});
        ASSERT_TRUE(eventually([&] { return keyboard_window() == dialog; }))
            << "the keyboard stays with " << keyboard_window();
        run({"xdotool", "key", c.key});
        if (std::string(c.key) == "alt+q") break;
        EXPECT_TRUE(eventually([&] { return unsaved_question(client).first == 0; })) << "still asking";
        // Still running, and still connected.
        const std::string own = "look " + std::to_string(++n);
        client.type_line(own);
        ASSERT_TRUE(received(server, [&](const std::string& l) { return l == own; }))
            << (client.exit_status(0) == -1 ? "" : "the program ended");
    }
    ASSERT_EQ(client.exit_status(20000), 0);
    const std::string errors = client.errors();
    EXPECT_NE(errors.find("brindle: " + line + "\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("brindle: the settings file " + settings + " was not saved: " + reason + "\n"),
              std::string::npos)
        << errors;
}

// A folder put where a settings file goes while the window is open is set
// aside at the next save, as at start, named in the main view and on
// standard error, and the save then writes the file.
TEST_F(settings_files_e2e, a_folder_in_a_files_place_is_set_aside_at_the_save) {
    test_servers::scripted_game_server server(
        certs, {.cert = "server", .script = answer_hello(tagged("uuid", "feedbeef") + "Ready.\n"), .lifetime_s = 120});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs, {}, {}, true);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    const std::string settings = client.home + "/Library/Quellmoor/quellmoor.cfg";
    fs::create_directories(settings + "/in-the-way");
    client.type_line("connect " + std::to_string(server.port));
    ASSERT_TRUE(client.shows("Ready.")) << client.text();
    const std::string line =
        "could not read the settings file " + settings + ": it is not a plain file; it is kept as " + settings +
        ".unreadable-";
    EXPECT_TRUE(client.shows(in_view(line))) << client.text();

    client.type_line("//quit");
    ASSERT_EQ(client.exit_status(20000), 0);
    const std::string errors = client.errors();
    EXPECT_NE(errors.find("brindle: " + line), std::string::npos) << errors;
    EXPECT_EQ(errors.find("was not saved"), std::string::npos) << errors;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settings)));
    EXPECT_NE(read_file(settings).find("<uuid>feedbeef</uuid>"), std::string::npos) << read_file(settings);
}

// A start that meets a quellmoor.cfg whose elements nest far too deep (as a
// file of nothing but opening tags does) and, for the character it names, a
// file of the old layout beside the current one: the file is set aside at
// once with what was read before the damage, and the old file is set aside
// while the current one stays in use, unchanged.
TEST_F(settings_files_e2e, a_deep_file_and_an_old_layout_file_are_set_aside_at_start) {
    const std::string current_ann =
        "<single_config>\n  <name>Ann</name>\n  <automap_size>33</automap_size>\n</single_config>\n";
    const std::string old_ann =
        "<single_config>\n  <name>Ann</name>\n  <automap_size>99</automap_size>\n</single_config>\n";
    brindle_session client(
        certs,
        [&](const std::string& home) {
            const std::string folder = home + "/Library/Quellmoor";
            fs::create_directories(folder + "/char_configs");
            std::ofstream deep(folder + "/quellmoor.cfg", std::ios::binary);
            deep << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list>\n"
                    "  <uuid>0123abcd</uuid>\n  <curr_config>Ann</curr_config>\n";
            std::string chunk;
            for (int i = 0; i < 10000; i++) chunk += "<a>";
            for (int i = 0; i < 100; i++) deep << chunk;  // 3 MB, within the size of a settings file
            deep.close();
            std::ofstream(folder + "/char_configs/Ann.cfg", std::ios::binary) << current_ann;
            std::ofstream(folder + "/Ann.cfg", std::ios::binary) << old_ann;
        },
        {}, true);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    const std::string folder = client.home + "/Library/Quellmoor";
    const std::string lines[] = {
        "did not use the settings file " + folder + "/Ann.cfg: it is of an older layout, and " + folder +
            "/char_configs/Ann.cfg is in use; it is kept as " + folder + "/Ann.cfg.old-layout-",
        "could not read the settings file " + folder +
            "/quellmoor.cfg: its elements are nested too deeply; it is kept as " + folder +
            "/quellmoor.cfg.unreadable-",
    };
    for (const std::string& line : lines) {
        EXPECT_TRUE(client.shows(in_view(line))) << line << "\n" << client.text();
        EXPECT_NE(client.errors().find("brindle: " + line), std::string::npos) << client.errors();
    }
    const std::string salvaged = read_file(folder + "/quellmoor.cfg");
    EXPECT_NE(salvaged.find("<uuid>0123abcd</uuid>"), std::string::npos) << "written at once, before any save";
    EXPECT_NE(salvaged.find("<curr_config>Ann</curr_config>"), std::string::npos);

    client.type_line("//quit");
    ASSERT_EQ(client.exit_status(20000), 0);
    EXPECT_TRUE(xmllint_ok(folder + "/quellmoor.cfg"));
    EXPECT_NE(read_file(folder + "/char_configs/Ann.cfg").find("<automap_size>33</automap_size>"), std::string::npos)
        << "the current file's settings stay";
    EXPECT_FALSE(fs::exists(folder + "/Ann.cfg"));
}

}  // namespace
