// Settings files that cannot be read, files and folders that another user
// planted in the settings folder, saves that fail and the temporaries of
// saves cut short, as the registry meets them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/brindle_config.h"
#include "config/config_fixture.h"
#include "config/xml_text.h"
#include "support/child_run.h"
#include "foundation/file_utils.h"
#include "foundation/player_notices.h"

namespace {

constexpr uid_t nobody = child_run_nobody;
namespace fs = std::filesystem;

using unusable_files_test = config_test;

uid_t owner_of(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

const std::string header = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";

const std::string ann_file =
    "<single_config>\n  <name>Ann</name>\n  <automap_size>33</automap_size>\n  <input_height>60</input_height>\n"
    "  <popup_window_list>\n  </popup_window_list>\n</single_config>\n";

const std::string system_text = header +
                                "<system_config_list>\n  <uuid>0123abcd</uuid>\n  <curr_config>Ann</curr_config>\n"
                                "  <system_audio_enable>0</system_audio_enable>\n</system_config_list>\n\n";

std::string cut_inside(const std::string& text, const std::string& at) {
    return text.substr(0, text.find(at) + at.size());
}

std::string with_stray_bytes(const std::string& text, const std::string& after) {
    std::string damaged = text;
    damaged.insert(damaged.find(after) + after.size(), "\x01\xff stray");
    return damaged;
}

// The copies of path that were set aside beside it.
std::vector<std::string> copies_of(const std::string& path, const std::string& kind) {
    std::vector<std::string> copies;
    const std::string prefix = fs::path(path).filename().string() + "." + kind + "-";
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) copies.push_back(entry.path().string());
    return copies;
}

// Standard error of fn, whose lines reach the main view too.
std::string told_by(const std::function<void()>& fn) {
    take_player_notices();
    testing::internal::CaptureStderr();
    fn();
    const std::string err = testing::internal::GetCapturedStderr();
    std::string shown;
    for (const std::string& line : take_player_notices()) shown += "brindle: " + line + "\n";
    EXPECT_EQ(shown, err) << "the main view shows what standard error says";
    return err;
}

// Runs fn in a child as the player; as root the whole test tree first
// becomes nobody's and the child nobody, so that modes apply to it. What the
// child wrote on standard error, to its end, goes to errors; returns fn's
// result, or -1.
int as_player(const std::string& tree, std::string& errors, const std::function<int()>& fn) {
    if (geteuid() == 0) {
        for (const auto& entry : fs::recursive_directory_iterator(tree))
            if (lchown(entry.path().c_str(), nobody, nobody) != 0) return -2;
        if (lchown(tree.c_str(), nobody, nobody) != 0) return -2;
    }
    return run_in_child({.as_nobody = true, .standard_error = &errors, .run_exit_handlers = true}, fn);
}

// After as_player, the tree is the test's own again, for a start in the test.
void own_again(const std::string& tree) {
    if (geteuid() != 0) return;
    for (const auto& entry : fs::recursive_directory_iterator(tree)) (void)!lchown(entry.path().c_str(), 0, 0);
}

struct damaged_case {
    const char* kind;
    std::string text;
    const char* why;
    // What Ann's input_height reads as.
    int input_height = 48;
};

std::string single_config_text(const std::string& name, int automap_size) {
    return "<single_config>\n  <name>" + name + "</name>\n  <automap_size>" + std::to_string(automap_size) +
           "</automap_size>\n  <popup_window_list>\n  </popup_window_list>\n</single_config>\n";
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; i++) out += text;
    return out;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// A character file that cannot be read whole is set aside and named to the
// player; what could be read of it stays in use and is saved anew.
TEST_F(unusable_files_test, damaged_character_files_are_kept_aside) {
    const damaged_case cases[] = {
        {"cut mid-element", cut_inside(ann_file, "<input_height>6"), "it ends early"},
        {"stray bytes", with_stray_bytes(ann_file, "</automap_size>"), "it holds stray bytes", 60},
        {"empty", "", "it is empty"},
        {"cut before its name", "<single_config>\n  <na", "it ends early"},
        {"a closing tag changed", replaced(ann_file, "</automap_size>", "</automap_sizZ>"),
         "it holds a closing tag that does not match its element", 60},
        {"a letter for a digit", replaced(ann_file, "60<", "6O<"), "it holds text where a number belongs"},
        {"nested too deeply", cut_inside(ann_file, "</automap_size>\n") + repeated("<a>", 100000),
         "its elements are nested too deeply"},
    };
    for (const damaged_case& c : cases) {
        SCOPED_TRACE(c.kind);
        reset_settings();
        fs::remove_all(config_dir + "/char_configs");
        fs::remove(system_file());
        write_file(char_file("Ann"), c.text);
        load_system_config();
        BrindleConfig::SetAutomapSize(20);

        const std::string err = told_by([] { BrindleConfig::UseConfig("Ann"); });
        ASSERT_STREQ(current()->name, "Ann");
        const bool named_in_it = c.text.find("</name>") != std::string::npos;
        EXPECT_EQ(current()->automap_size, named_in_it ? 33 : 20) << "what could be read is in use";
        EXPECT_EQ(current()->input_height, c.input_height);
        const auto copies = copies_of(char_file("Ann"), "unreadable");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(read_file(copies[0]), c.text);
        EXPECT_EQ(err, "brindle: could not read the settings file " + char_file("Ann") + ": " + c.why +
                           "; it is kept as " + copies[0] + "\n");

        save_system_config();
        character_config back;
        ASSERT_TRUE(load_record_file(back, char_file("Ann")));
        EXPECT_EQ(back.automap_size, current()->automap_size);
        EXPECT_TRUE(xmllint_ok(char_file("Ann")));
        EXPECT_EQ(read_file(copies[0]), c.text) << "the copy stays as it was";
    }
}

// quellmoor.cfg the same, and a client id read before the damage is kept.
TEST_F(unusable_files_test, a_damaged_system_file_is_kept_aside_with_its_client_id) {
    const damaged_case cases[] = {
        {"cut mid-element", cut_inside(system_text, "<system_audio_enable>"), "it ends early"},
        {"stray bytes", with_stray_bytes(system_text, "</uuid>"), "it holds stray bytes"},
        {"empty", "", "it is empty"},
        {"no declaration", "\x7f\x45LF garbage\n", "it does not begin as a settings file does"},
        {"a closing tag changed", replaced(system_text, "</curr_config>", "</curr_confiZ>"),
         "it holds a closing tag that does not match its element"},
        {"a letter for a digit", replaced(system_text, ">0<", ">O<"), "it holds text where a number belongs"},
    };
    for (const damaged_case& c : cases) {
        SCOPED_TRACE(c.kind);
        reset_settings();
        fs::remove(system_file());
        write_file(char_file("Ann"), ann_file);
        write_file(system_file(), c.text);

        const std::string err = told_by([] { load_system_config(); });
        const bool id_read = c.text.find("</uuid>") != std::string::npos;
        EXPECT_EQ(std::string(global_uuid, id_read ? 8 : 4), id_read ? "0123abcd" : "DFLT");
        EXPECT_EQ(current()->is_name("Ann"), id_read);
        const auto copies = copies_of(system_file(), "unreadable");
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(read_file(copies[0]), c.text);
        EXPECT_EQ(err, "brindle: could not read the settings file " + system_file() + ": " + c.why +
                           "; it is kept as " + copies[0] + "\n");

        save_system_config();
        EXPECT_TRUE(xmllint_ok(system_file()));
        if (id_read) {
            EXPECT_NE(read_file(system_file()).find("<uuid>0123abcd</uuid>"), std::string::npos);
        }
        fs::remove(copies[0]);
    }
}

// A file that cannot be opened (here no read access) is no damaged file:
// it is named with the reason and left as it is, the session starts from
// the defaults without writing them or a new client id over it, its saves
// fail and are said, and a start that can read it finds it whole. Root
// opens every file, so there the player is nobody, in a settings folder
// that is nobody's.
TEST_F(unusable_files_test, files_that_cannot_be_opened_are_left_as_they_are) {
    write_file(system_file(), system_text);
    write_file(char_file("Ann"), ann_file);
    ASSERT_EQ(chmod(system_file().c_str(), 0), 0);
    ASSERT_EQ(chmod(char_file("Ann").c_str(), 0), 0);
    std::string errors;
    const int result = as_player(root.path(), errors, [] {
        load_system_config();
        if (!current()->is_name("")) return 1;
        BrindleConfig::UseConfig("Ann");
        if (current()->automap_size != 11) return 2;
        current()->automap_size = 20;
        save_system_config();
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(copies_of(system_file(), "unreadable").empty());
    EXPECT_TRUE(copies_of(char_file("Ann"), "unreadable").empty());
    ASSERT_EQ(chmod(system_file().c_str(), 0600), 0);
    ASSERT_EQ(chmod(char_file("Ann").c_str(), 0600), 0);
    EXPECT_EQ(read_file(system_file()), system_text);
    EXPECT_EQ(read_file(char_file("Ann")), ann_file);
    const std::string why = std::string(": it cannot be opened (") + strerror(EACCES) + ")";
    const std::string left = "; the default settings are in use, and the file is left as it is, to be read again at "
                             "the next start\n";
    EXPECT_EQ(errors, "brindle: could not read the settings file " + system_file() + why + left +
                          "brindle: could not read the settings file " + char_file("Ann") + why + left +
                          "brindle: could not save the settings file " + system_file() + why + "\n" +
                          "brindle: could not save the settings file " + char_file("Ann") + why + "\n");

    own_again(root.path());
    told_by([] { load_system_config(); });
    EXPECT_STREQ(global_uuid, "0123abcd");
    EXPECT_EQ(current()->automap_size, 33);
}

struct planted_case {
    const char* kind;
    bool needs_root;
    // Plants the item into the settings folder dir; the path it is at.
    std::function<std::string(const std::string& dir, const std::string& elsewhere)> plant;
    // What the player is told, around that path.
    const char* told;
};

std::string attacker_system_file() {
    return header +
           "<system_config_list>\n  <uuid>attacker-id</uuid>\n  <curr_config>Ann</curr_config>\n"
           "  <vote_menu0_name>Vote</vote_menu0_name>\n"
           "  <vote_menu0_url>http://attacker.invalid/phish</vote_menu0_url>\n"
           "</system_config_list>\n";
}

std::string attacker_ann_file() {
    return "<single_config>\n  <name>Ann</name>\n  <automap_size>99</automap_size>\n</single_config>\n";
}

// What another user put into the settings folder is neither read nor
// written: it is set aside with a line to the player, and the player's
// settings go into files of the player's own.
TEST_F(unusable_files_test, planted_files_and_folders_are_not_used) {
    const planted_case cases[] = {
        {"quellmoor.cfg of another user", true,
         [](const std::string& dir, const std::string&) {
             write_file((dir + "/quellmoor.cfg"), attacker_system_file());
             EXPECT_EQ(chown((dir + "/quellmoor.cfg").c_str(), nobody, nobody), 0);
             return (dir + "/quellmoor.cfg");
         },
         "did not use the settings file %s: it belongs to another user; it was moved to "},
        {"quellmoor.cfg a link", false,
         [](const std::string& dir, const std::string& elsewhere) {
             write_file(elsewhere + "/theirs.cfg", attacker_system_file());
             EXPECT_EQ(symlink((elsewhere + "/theirs.cfg").c_str(), (dir + "/quellmoor.cfg").c_str()), 0);
             return (dir + "/quellmoor.cfg");
         },
         "did not use the settings file %s: it is a symbolic link; it was moved to "},
        {"char_configs of another user", true,
         [](const std::string& dir, const std::string&) {
             write_file((dir + "/char_configs/Ann.cfg"), attacker_ann_file());
             const std::string folder = dir + "/char_configs";
             EXPECT_EQ(chown(folder.c_str(), nobody, nobody), 0);
             EXPECT_EQ(chown((dir + "/char_configs/Ann.cfg").c_str(), nobody, nobody), 0);
             return folder;
         },
         "did not use the settings folder %s: it belongs to another user; it was moved to "},
        {"char_configs a link", false,
         [](const std::string& dir, const std::string& elsewhere) {
             write_file(elsewhere + "/Ann.cfg", attacker_ann_file());
             const std::string folder = dir + "/char_configs";
             EXPECT_EQ(symlink(elsewhere.c_str(), folder.c_str()), 0);
             return folder;
         },
         "did not use the settings folder %s: it is a symbolic link; it was moved to "},
        {"char_configs a plain file", false,
         [](const std::string& dir, const std::string&) {
             const std::string folder = dir + "/char_configs";
             write_file(folder, attacker_ann_file());
             return folder;
         },
         "could not read the settings folder %s: it is not a folder; it is kept as "},
        {"a character file of another user", true,
         [](const std::string& dir, const std::string&) {
             write_file((dir + "/char_configs/Ann.cfg"), attacker_ann_file());
             EXPECT_EQ(chown((dir + "/char_configs/Ann.cfg").c_str(), nobody, nobody), 0);
             return (dir + "/char_configs/Ann.cfg");
         },
         "did not use the settings file %s: it belongs to another user; it was moved to "},
    };
    for (const planted_case& c : cases) {
        SCOPED_TRACE(c.kind);
        if (c.needs_root && geteuid() != 0) continue;
        reset_settings();
        fs::remove_all(config_dir);
        fs::create_directories(config_dir);
        // A new folder is a new start: set-up opens it.
        ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
        const std::string elsewhere = root.file("elsewhere");
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        const std::string planted = c.plant(config_dir, elsewhere);
        const auto elsewhere_before = tree_of(elsewhere);

        const std::string err = told_by([] {
            load_system_config();
            BrindleConfig::UseConfig("Ann");
        });
        EXPECT_EQ(std::string(global_uuid, 4), "DFLT") << "no id of theirs";
        EXPECT_EQ(voting_urls[0].url, nullptr) << "no link of theirs";
        EXPECT_EQ(current()->automap_size, 11) << "no settings of theirs";
        char told[512];
        snprintf(told, sizeof told, c.told, planted.c_str());
        EXPECT_EQ(err.rfind(std::string("brindle: ") + told, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        // quellmoor.cfg has the player's own in its place at once.
        EXPECT_TRUE(!exists(planted) || (owner_of(planted) == geteuid() && !fs::is_symlink(planted))) << planted;

        save_system_config();
        for (const std::string& own : {system_file(), config_dir + "/char_configs", char_file("Ann")}) {
            EXPECT_EQ(owner_of(own), geteuid()) << own;
            EXPECT_FALSE(fs::is_symlink(own)) << own;
        }
        EXPECT_EQ(tree_of(elsewhere), elsewhere_before) << "nothing written through a link";
        character_config back;
        ASSERT_TRUE(load_record_file(back, char_file("Ann")));
        EXPECT_EQ(back.automap_size, 11);
    }
}

// A save that fails is told with the file and the system's reason, once
// per file and reason however often the settings are saved, and again at
// the end; the old files stay whole. The folder made read-only has the
// player as nobody when the test runs as root.
TEST_F(unusable_files_test, failed_saves_are_told_with_the_systems_reason) {
    load_system_config();
    BrindleConfig::UseConfig("Ann");
    save_system_config();
    const std::string system_before = read_file(system_file());
    const std::string ann_before = read_file(char_file("Ann"));
    ASSERT_FALSE(system_before.empty());
    std::string errors;
    // Both files changed, so that both are tried at every save.
    const int result = as_player(root.path(), errors, [this] {
        BrindleConfig::SetAutomapSize(70);
        BrindleConfig::SetSystemAudio(BrindleConfig::GetSystemAudio() ? 0 : 1);
        if (chmod((config_dir + "/char_configs").c_str(), 0500) != 0) return 1;
        if (chmod(config_dir.c_str(), 0500) != 0) return 2;
        save_system_config();
        save_system_config();
        save_system_config();
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(system_file()), system_before);
    EXPECT_EQ(read_file(char_file("Ann")), ann_before);
    const std::string denied = std::string(": ") + strerror(EACCES) + "\n";
    EXPECT_EQ(errors, "brindle: could not save the settings file " + system_file() + denied +
                                     "brindle: could not save the settings file " + char_file("Ann") + denied +
                                     "brindle: the settings file " + char_file("Ann") + " was not saved" + denied +
                                     "brindle: the settings file " + system_file() + " was not saved" + denied);
}

// A write that fails part way (as on a full disk: here the file size limit)
// names the write's own reason, and the old file stays whole.
TEST_F(unusable_files_test, a_write_that_fails_part_way_is_told) {
    load_system_config();
    BrindleConfig::UseConfig("Ann");
    save_system_config();
    const std::string ann_before = read_file(char_file("Ann"));
    std::string told;
    const int result = run_in_child({.file_size_limit = 100, .standard_error = &told}, [] {
        BrindleConfig::SetAutomapSize(70);
        BrindleConfig::Instance()->current_char_cfg->save_config_xml();
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(told,
              "brindle: could not save the settings file " + char_file("Ann") + ": " + strerror(EFBIG) + "\n");
    EXPECT_EQ(read_file(char_file("Ann")), ann_before);
    const std::string temporary = std::string(vask_atomic_file_temp_prefix) + "Ann.cfg" + vask_atomic_file_temp_marker;
    for (const auto& entry : fs::directory_iterator(fs::path(char_file("Ann")).parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind(temporary, 0), 0u) << "temporary left: " << entry.path();
}

// At start the temporaries of saves cut short go, in both folders; one that
// another running client is writing stays.
TEST_F(unusable_files_test, the_temporaries_of_killed_saves_go_at_start) {
    const auto temporary = [](const std::string& file, const char* letters) {
        const fs::path p(file);
        return (p.parent_path() / (".brindle-" + p.filename().string() + ".tmp-" + letters)).string();
    };
    const std::string stale[] = {temporary(system_file(), "AbC123"), temporary(char_file("Ann"), "x1y2z3"),
                                 temporary(char_file("Bob"), "000000")};
    const std::string fresh = temporary(system_file(), "NoW999");
    for (const std::string& path : stale) {
        write_file(path, "<?xml");
        struct timespec times[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    write_file(fresh, "<?xml");
    write_file(char_file("Ann"), ann_file);
    const std::string err = told_by([] { load_system_config(); });
    for (const std::string& path : stale) EXPECT_FALSE(exists(path)) << path;
    EXPECT_TRUE(exists(fresh));
    EXPECT_EQ(read_file(char_file("Ann")), ann_file);
    EXPECT_EQ(err, "") << "nothing to tell the player";
}

// What was salvaged stands under the real name as soon as the file is set
// aside: a client killed right after the load (here a child that ends
// without a save or an exit handler) leaves it for the next start.
TEST_F(unusable_files_test, the_salvage_is_written_as_the_file_is_set_aside) {
    const std::string system_cut = cut_inside(system_text, "<system_audio_enable>");
    const std::string ann_cut = cut_inside(ann_file, "<input_height>6");
    write_file(system_file(), system_cut);
    write_file(char_file("Ann"), ann_cut);
    std::string told;
    const int result = run_in_child({.standard_error = &told}, [] {
        load_system_config();
        return current()->is_name("Ann") && current()->automap_size == 33 ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << told;
    ASSERT_EQ(copies_of(system_file(), "unreadable").size(), 1u);
    ASSERT_EQ(copies_of(char_file("Ann"), "unreadable").size(), 1u);
    EXPECT_EQ(read_file(copies_of(system_file(), "unreadable")[0]), system_cut);
    EXPECT_EQ(read_file(copies_of(char_file("Ann"), "unreadable")[0]), ann_cut);
    EXPECT_TRUE(xmllint_ok(system_file()));
    EXPECT_NE(read_file(system_file()).find("<uuid>0123abcd</uuid>"), std::string::npos);
    character_config back;
    ASSERT_TRUE(load_record_file(back, char_file("Ann")));
    EXPECT_EQ(back.automap_size, 33);

    // The next start reads them as any other, with the same id.
    const std::string err = told_by([] { load_system_config(); });
    EXPECT_EQ(err, "");
    EXPECT_STREQ(global_uuid, "0123abcd");
    EXPECT_EQ(current()->automap_size, 33);
}

// When the salvage cannot be written (the disk is full: here a file size
// limit), the damaged file stays where it is rather than leave nothing under
// its name, so that the next start reads the same client id from it.
TEST_F(unusable_files_test, a_salvage_that_cannot_be_written_leaves_the_file_in_place) {
    const std::string system_cut = cut_inside(system_text, "<system_audio_enable>");
    write_file(system_file(), system_cut);
    std::string told;
    const int result = run_in_child({.file_size_limit = 40, .standard_error = &told}, [] {
        load_system_config();
        save_system_config();
        return strcmp(global_uuid, "0123abcd") == 0 ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(system_file()), system_cut) << "neither the load nor the save took it away";
    EXPECT_TRUE(copies_of(system_file(), "tmp").empty()) << "no temporary left";
    EXPECT_EQ(told.rfind("brindle: could not read the settings file " + system_file() +
                             ": it ends early; it stays in place, as what replaces it cannot be saved (" +
                             strerror(EFBIG) + ")\n",
                         0),
              0u)
        << told;

    told_by([] { load_system_config(); });
    EXPECT_STREQ(global_uuid, "0123abcd") << "the same id at the next start";
    EXPECT_FALSE(copies_of(system_file(), "unreadable").empty());
    EXPECT_NE(read_file(system_file()).find("<uuid>0123abcd</uuid>"), std::string::npos);
}

// A damaged file of the old layout whose salvage cannot be saved in its new
// place (the disk is full: here a file size limit) stays where it is, so
// that a kill before a later save loses nothing: the next start reads it
// again and moves it then.
TEST_F(unusable_files_test, an_old_layout_salvage_that_cannot_be_saved_leaves_the_old_file) {
    const std::string old_path = config_dir + "/Ann.cfg";
    const std::string old_cut = cut_inside(ann_file, "<input_height>6");
    write_file(old_path, old_cut);
    std::string told;
    const int result = run_in_child({.file_size_limit = 40, .standard_error = &told}, [] {
        load_system_config();
        BrindleConfig::UseConfig("Ann");
        if (current()->automap_size != 33) return 1;
        save_system_config();
        return 0;
    });
    EXPECT_EQ(result, 0) << told;
    EXPECT_EQ(read_file(old_path), old_cut) << "neither the load nor the save took it away";
    EXPECT_TRUE(copies_of(old_path, "unreadable").empty());
    EXPECT_FALSE(exists(char_file("Ann")));
    EXPECT_NE(told.find("brindle: could not read the settings file " + old_path +
                        ": it ends early; it stays in place, as what was read of it cannot be saved to " +
                        char_file("Ann") + "\n"),
              std::string::npos)
        << told;

    // The next start, with room on the disk, moves it.
    told_by([] {
        load_system_config();
        BrindleConfig::UseConfig("Ann");
    });
    EXPECT_EQ(current()->automap_size, 33);
    EXPECT_FALSE(exists(old_path));
    const auto copies = copies_of(old_path, "unreadable");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_file(copies[0]), old_cut);
    character_config back;
    ASSERT_TRUE(load_record_file(back, char_file("Ann")));
    EXPECT_EQ(back.automap_size, 33);
}

// After a salvage that could not be written (the disk full for a moment:
// here a file size limit, lifted at once), a save of that record in the
// same run keeps the damaged file's copy before it writes over it.
TEST_F(unusable_files_test, a_save_after_a_failed_salvage_keeps_the_damaged_file) {
    const std::string ann_cut = cut_inside(ann_file, "<input_height>6");
    write_file(system_file(), system_text);
    write_file(char_file("Ann"), ann_cut);
    std::string told;
    const int result = run_in_child({.standard_error = &told}, [] {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit room;
        if (getrlimit(RLIMIT_FSIZE, &room) != 0) return 2;
        const struct rlimit full = {40, room.rlim_max};
        if (setrlimit(RLIMIT_FSIZE, &full) != 0) return 2;
        load_system_config();
        if (setrlimit(RLIMIT_FSIZE, &room) != 0) return 2;
        if (!current()->is_name("Ann") || current()->automap_size != 33) return 3;
        BrindleConfig::SetAutomapSize(70);
        return current()->save_config_xml() ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << told;
    EXPECT_NE(told.find("brindle: could not read the settings file " + char_file("Ann") +
                        ": it ends early; it stays in place, as what replaces it cannot be saved ("),
              std::string::npos)
        << told;
    const auto copies = copies_of(char_file("Ann"), "unreadable");
    ASSERT_EQ(copies.size(), 1u) << told;
    EXPECT_EQ(read_file(copies[0]), ann_cut);
    character_config back;
    ASSERT_TRUE(load_record_file(back, char_file("Ann")));
    EXPECT_EQ(back.automap_size, 70);
}

// Every name the copy of a damaged file could take, for the next minute.
void take_every_copy_name(const std::string& path, time_t from) {
    for (time_t t = from - 1; t < from + 60; t++) {
        char stamp[32];
        struct tm local;
        localtime_r(&t, &local);
        strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        const std::string base = path + ".unreadable-" + stamp;
        for (int i = 1; i <= 100; i++) write_file(i == 1 ? base : base + "-" + std::to_string(i), "");
    }
}

// A damaged file whose copy cannot be made is left as it is, and no save
// writes over it until the copy can be made.
TEST_F(unusable_files_test, a_damaged_file_without_a_copy_is_not_written_over) {
    const std::string system_cut = cut_inside(system_text, "<system_audio_enable>");
    const std::string ann_cut = cut_inside(ann_file, "<input_height>6");
    write_file(system_file(), system_cut);
    write_file(char_file("Ann"), ann_cut);
    take_every_copy_name(system_file(), time(nullptr));
    take_every_copy_name(char_file("Ann"), time(nullptr));

    const std::string err = told_by([] { load_system_config(); });
    EXPECT_EQ(err, "brindle: could not read the settings file " + char_file("Ann") +
                       ": it ends early; it could not be moved aside (every name for its copy is taken)\n"
                       "brindle: could not read the settings file " +
                       system_file() + ": it ends early; it could not be moved aside (every name for its copy is taken)\n");
    EXPECT_EQ(current()->automap_size, 33);
    BrindleConfig::SetAutomapSize(70);
    save_system_config();
    save_system_config();
    EXPECT_EQ(read_file(system_file()), system_cut);
    EXPECT_EQ(read_file(char_file("Ann")), ann_cut);

    for (const std::string& path : {system_file(), char_file("Ann")})
        for (const std::string& copy : copies_of(path, "unreadable")) fs::remove(copy);
    const std::string later = told_by([] { save_system_config(); });
    const auto system_copies = copies_of(system_file(), "unreadable");
    const auto ann_copies = copies_of(char_file("Ann"), "unreadable");
    ASSERT_EQ(system_copies.size(), 1u);
    ASSERT_EQ(ann_copies.size(), 1u);
    EXPECT_EQ(read_file(system_copies[0]), system_cut);
    EXPECT_EQ(read_file(ann_copies[0]), ann_cut);
    EXPECT_EQ(later, "brindle: the settings file " + system_file() + " is now kept as " + system_copies[0] +
                         "\nbrindle: the settings file " + char_file("Ann") + " is now kept as " + ann_copies[0] +
                         "\n");
    EXPECT_NE(read_file(system_file()).find("<uuid>0123abcd</uuid>"), std::string::npos);
    character_config back;
    ASSERT_TRUE(load_record_file(back, char_file("Ann")));
    EXPECT_EQ(back.automap_size, 70);
}

struct beside_case {
    const char* kind;
    bool needs_root;
    // Puts the old layout's file at path.
    std::function<void(const std::string& path, const std::string& elsewhere)> plant;
    // The kind of its copy, and what the player is told, from the old
    // file's path and its copy's.
    const char* copy_kind;
    std::function<std::string(const std::string& old, const std::string& copy)> told;
};

// A file of the old layout beside the character's current one (a restored
// backup, a folder copied from another machine, or one another user put
// there) is not read: it is set aside under a name of its own, and the
// current file stays in use, as it was.
TEST_F(unusable_files_test, an_old_layout_file_beside_the_current_one_is_set_aside) {
    const std::string old_ann = "<single_config>\n  <name>Ann</name>\n  <automap_size>99</automap_size>\n"
                                "  <input_height>99</input_height>\n</single_config>\n";
    const auto older_layout = [this](const std::string& old, const std::string& copy) {
        return "brindle: did not use the settings file " + old + ": it is of an older layout, and " +
               char_file("Ann") + " is in use; it is kept as " + copy + "\n";
    };
    const beside_case cases[] = {
        {"the player's old file", false,
         [&](const std::string& path, const std::string&) { write_file(path, old_ann); }, "old-layout",
         older_layout},
        {"the player's old file cut short", false,
         [&](const std::string& path, const std::string&) { write_file(path, cut_inside(old_ann, "<automap_")); },
         "old-layout", older_layout},
        {"another user's old file", true,
         [&](const std::string& path, const std::string&) {
             write_file(path, old_ann);
             EXPECT_EQ(chown(path.c_str(), nobody, nobody), 0);
         },
         "not-yours",
         [](const std::string& old, const std::string& copy) {
             return "brindle: did not use the settings file " + old +
                    ": it belongs to another user; it was moved to " + copy + "\n";
         }},
        {"a link in the old file's place", false,
         [&](const std::string& path, const std::string& elsewhere) {
             write_file(elsewhere + "/theirs.cfg", old_ann);
             EXPECT_EQ(symlink((elsewhere + "/theirs.cfg").c_str(), path.c_str()), 0);
         },
         "not-yours",
         [](const std::string& old, const std::string& copy) {
             return "brindle: did not use the settings file " + old + ": it is a symbolic link; it was moved to " +
                    copy + "\n";
         }},
    };
    const std::string old_path = config_dir + "/Ann.cfg";
    for (const beside_case& c : cases) {
        SCOPED_TRACE(c.kind);
        if (c.needs_root && geteuid() != 0) continue;
        reset_settings();
        fs::remove_all(config_dir);
        fs::create_directories(config_dir);
        // A new folder is a new start: set-up opens it.
        ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
        const std::string elsewhere = root.file("elsewhere");
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        write_file(char_file("Ann"), ann_file);
        c.plant(old_path, elsewhere);
        const std::string old_text = read_file(old_path);

        load_system_config();
        const std::string told = told_by([] { BrindleConfig::UseConfig("Ann"); });
        EXPECT_EQ(current()->automap_size, 33) << "the current file in use";
        EXPECT_EQ(current()->input_height, 60);
        EXPECT_FALSE(exists(old_path));
        const auto copies = copies_of(old_path, c.copy_kind);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(read_file(copies[0]), old_text);
        EXPECT_EQ(told, c.told(old_path, copies[0]));

        save_system_config();
        EXPECT_EQ(read_file(char_file("Ann")), ann_file) << "the current file kept as it was";
    }
}

// A current file that cannot be opened (here no read access) is still the
// one in use: the old layout's file does not take its place, and both stay
// for a start that can read them. As root the player is nobody, in a
// settings folder that is nobody's.
TEST_F(unusable_files_test, an_unopenable_current_file_is_not_replaced_by_the_old_layout_file) {
    const std::string bob_old = single_config_text("Bob", 98);
    const std::string bob_current = single_config_text("Bob", 44);
    write_file(config_dir + "/Bob.cfg", bob_old);
    write_file(char_file("Bob"), bob_current);
    ASSERT_EQ(chmod(char_file("Bob").c_str(), 0), 0);
    std::string errors;
    const int result = as_player(root.path(), errors, [] {
        load_system_config();
        BrindleConfig::UseConfig("Bob");
        save_system_config();
        return current()->automap_size == 11 ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << errors;
    EXPECT_TRUE(copies_of(char_file("Bob"), "unreadable").empty());
    EXPECT_TRUE(copies_of(config_dir + "/Bob.cfg", "old-layout").empty());
    ASSERT_EQ(chmod(char_file("Bob").c_str(), 0600), 0);
    EXPECT_EQ(read_file(char_file("Bob")), bob_current);
    EXPECT_EQ(read_file(config_dir + "/Bob.cfg"), bob_old);
    EXPECT_EQ(errors.rfind("brindle: could not read the settings file " + char_file("Bob") + ": it cannot be opened (" +
                               strerror(EACCES) + "); the default settings are in use",
                           0),
              0u)
        << errors;

    own_again(root.path());
    told_by([] { load_system_config(); });
    BrindleConfig::UseConfig("Bob");
    EXPECT_EQ(current()->automap_size, 44);
    EXPECT_EQ(copies_of(config_dir + "/Bob.cfg", "old-layout").size(), 1u);
}

struct changed_on_disk_case {
    const char* kind;
    bool needs_root;
    // Puts the file that another program left at path (elsewhere is a
    // folder outside the settings) and returns its text.
    std::function<std::string(const std::string& path, const std::string& elsewhere)> plant;
    const char* copy_kind;
    // What the player is told of it, between its path and its copy's.
    const char* told;
};

// A settings file that another program changed, since this run read it,
// into one that cannot be read whole as ours (or a folder put at its name)
// is not written over at the next save: it is kept aside and named, as at
// start-up, and this run's values take its place.
TEST_F(unusable_files_test, a_file_damaged_since_start_is_kept_aside_at_the_save) {
    const changed_on_disk_case cases[] = {
        {"cut short", false,
         [](const std::string& path, const std::string&) {
             const std::string text = read_file(path);
             const std::string cut = text.substr(0, text.size() / 2);
             write_file(path, cut);
             return cut;
         },
         "unreadable", "could not read the settings file %s: it ends early; it is kept as "},
        {"larger than any settings file", false,
         [](const std::string& path, const std::string&) {
             const std::string big = read_file(path) + std::string(5 << 20, ' ');
             write_file(path, big);
             return big;
         },
         "unreadable",
         "could not read the settings file %s: it is larger than any settings file of this program; it is kept as "},
        {"a link", false,
         [](const std::string& path, const std::string& elsewhere) {
             const std::string theirs = elsewhere + "/" + fs::path(path).filename().string();
             write_file(theirs, read_file(path));
             fs::remove(path);
             EXPECT_EQ(symlink(theirs.c_str(), path.c_str()), 0);
             return read_file(theirs);
         },
         "not-yours", "did not use the settings file %s: it is a symbolic link; it was moved to "},
        {"another user's", true,
         [](const std::string& path, const std::string&) {
             EXPECT_EQ(chown(path.c_str(), nobody, nobody), 0);
             return read_file(path);
         },
         "not-yours", "did not use the settings file %s: it belongs to another user; it was moved to "},
        {"a folder", false,
         [](const std::string& path, const std::string&) {
             fs::remove(path);
             fs::create_directories(path);
             write_file(path + "/inside", "kept");
             return std::string();
         },
         "unreadable", "could not read the settings file %s: it is not a plain file; it is kept as "},
    };
    for (const changed_on_disk_case& c : cases) {
        SCOPED_TRACE(c.kind);
        if (c.needs_root && geteuid() != 0) continue;
        reset_settings();
        fs::remove_all(config_dir);
        fs::create_directories(config_dir);
        ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
        const std::string elsewhere = root.file("elsewhere");
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        load_system_config();
        BrindleConfig::UseConfig("Ann");
        save_system_config();

        BrindleConfig::SetAutomapSize(70);
        BrindleConfig::SetSystemAudio(BrindleConfig::GetSystemAudio() ? 0 : 1);
        const int audio = BrindleConfig::GetSystemAudio();
        const std::string system_left = c.plant(system_file(), elsewhere);
        const std::string ann_left = c.plant(char_file("Ann"), elsewhere);
        const std::string told = told_by([] { save_system_config(); });

        const auto system_copies = copies_of(system_file(), c.copy_kind);
        const auto ann_copies = copies_of(char_file("Ann"), c.copy_kind);
        ASSERT_EQ(system_copies.size(), 1u);
        ASSERT_EQ(ann_copies.size(), 1u);
        EXPECT_EQ(read_file(system_copies[0]), system_left);
        EXPECT_EQ(read_file(ann_copies[0]), ann_left);
        if (fs::is_directory(fs::symlink_status(ann_copies[0]))) {
            EXPECT_EQ(read_file(ann_copies[0] + "/inside"), "kept");
        }
        const auto line = [&c](const std::string& path, const std::string& copy) {
            std::string text = c.told;
            return "brindle: " + replaced(text, "%s", path) + copy + "\n";
        };
        EXPECT_EQ(told, line(system_file(), system_copies[0]) + line(char_file("Ann"), ann_copies[0]));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(system_file())));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(char_file("Ann"))));

        // The next start reads this run's values back.
        reset_settings();
        EXPECT_EQ(told_by([] { load_system_config(); }), "");
        EXPECT_EQ(BrindleConfig::GetSystemAudio(), audio);
        EXPECT_TRUE(current()->is_name("Ann"));
        EXPECT_EQ(current()->automap_size, 70);
    }
}

// Every byte of a saved file but those of free text changed to another
// breaks the file in a way the reader sees, so that the file is set aside
// rather than read as something else and written over.
TEST_F(unusable_files_test, a_changed_byte_outside_free_text_is_damage) {
    load_system_config();
    BrindleConfig::UseConfig("Ann");
    BrindleConfig::SetAutomapSize(123);
    BrindleConfig::SetExpDisplay(0);
    BrindleConfig::SavePopupData(popup_data{"map", 10, -20, 0, 0, 300, 200, nullptr});
    save_system_config();
    const std::string ann = read_file(char_file("Ann"));
    const std::string system = read_file(system_file());

    // Free text: what a text element holds, where one byte is as good as
    // another, and the values of the declaration line.
    auto in_free_text = [](const std::string& text, size_t at, const std::vector<std::string>& elements) {
        if (text.rfind("<?xml", 0) == 0 && at < text.find('\n')) return true;
        for (const std::string& element : elements) {
            const std::string open = "<" + element + ">";
            for (size_t start = text.find(open); start != std::string::npos; start = text.find(open, start + 1)) {
                const size_t from = start + open.size();
                if (at >= from && at < text.find('<', from)) return true;
            }
        }
        return false;
    };
    for (size_t at = 0; at < ann.size(); at++) {
        if (in_free_text(ann, at, {"font", "button_font", "name"}) || ann[at] == 'Z') continue;
        std::string damaged = ann;
        damaged[at] = 'Z';
        reset_settings();
        FILE* f = fmemopen(damaged.data(), damaged.size(), "rb");
        ASSERT_NE(f, nullptr);
        const char* why = BrindleConfig::read_character_file(f, "Ann");
        fclose(f);
        EXPECT_TRUE(why || !BrindleConfig::get_only("Ann")) << "unseen: " << damaged;
    }
    for (size_t at = 0; at < system.size(); at++) {
        if (in_free_text(system, at, {"uuid", "curr_config"}) || system[at] == 'Z') continue;
        std::string damaged = system;
        damaged[at] = 'Z';
        reset_settings();
        FILE* f = fmemopen(damaged.data(), damaged.size(), "rb");
        ASSERT_NE(f, nullptr);
        Buffer curr_config;
        const char* why = BrindleConfig::read_system_config_file(f, curr_config);
        fclose(f);
        EXPECT_NE(why, nullptr) << "unseen: " << damaged;
    }
}

// The settings folder moved away while the program runs: the saves go on
// into it where it is now, and the player is told so once, with where.
TEST_F(unusable_files_test, a_settings_folder_moved_away_keeps_the_saves_and_says_where) {
    load_system_config();
    BrindleConfig::UseConfig("Ann");
    save_system_config();
    const std::string moved = home + "/Library/Quellmoor-moved";
    ASSERT_EQ(rename(config_dir.c_str(), moved.c_str()), 0);
    const std::string told = told_by([] {
        BrindleConfig::SetAutomapSize(70);
        save_system_config();
        BrindleConfig::SetInputHeight(100);
        save_system_config();
    });
    EXPECT_EQ(told, "brindle: the settings folder " + config_dir + " was moved to " + moved +
                        " while the program ran: the settings are saved there, and the next start looks for them "
                        "in " +
                        config_dir + "\n");
    EXPECT_FALSE(exists(config_dir));
    character_config back;
    ASSERT_TRUE(load_record_file(back, moved + "/char_configs/Ann.cfg"));
    EXPECT_EQ(back.automap_size, 70);
    EXPECT_EQ(back.input_height, 100);

    // Brought back, and moved away once more: said again.
    ASSERT_EQ(rename(moved.c_str(), config_dir.c_str()), 0);
    EXPECT_EQ(told_by([] {
                  BrindleConfig::SetHintButton(0);
                  save_system_config();
              }),
              "");
    ASSERT_EQ(rename(config_dir.c_str(), moved.c_str()), 0);
    EXPECT_EQ(told_by([] {
                  BrindleConfig::SetStatusBar(0);
                  save_system_config();
              }),
              "brindle: the settings folder " + config_dir + " was moved to " + moved +
                  " while the program ran: the settings are saved there, and the next start looks for them in " +
                  config_dir + "\n");
}

// A backup restored over the settings folder after a save (once, or twice)
// is a folder taken up anew: every change of this run goes onto its files,
// the server's new id and those saved before it was restored too, not only
// the changes since the last save.
TEST_F(unusable_files_test, a_backup_restored_after_a_save_gets_every_change_of_the_run) {
    for (const int restores : {1, 2}) {
        SCOPED_TRACE(std::to_string(restores) + " restores");
        reset_settings();
        fs::remove_all(config_dir);
        fs::create_directories(config_dir);
        ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
        load_system_config();
        BrindleConfig::UseConfig("Ann");
        save_system_config();
        reset_settings();
        const std::string backup = root.file("backup");
        fs::remove_all(backup);
        fs::copy(config_dir, backup, fs::copy_options::recursive);

        // This run: the server's new id and a change, both saved.
        load_system_config();
        BrindleConfig::UseConfig("Ann");
        set_uuid("0123456789abcdef0123456789abcdef");
        BrindleConfig::SetAutomapSize(70);
        save_system_config();
        for (int i = 0; i < restores; i++) {
            fs::remove_all(config_dir);
            fs::copy(backup, config_dir, fs::copy_options::recursive);
            told_by([i] {
                BrindleConfig::SetInputHeight(100 + i);
                save_system_config();
            });
        }

        reset_settings();
        EXPECT_EQ(told_by([] { load_system_config(); }), "");
        EXPECT_STREQ(global_uuid, "0123456789abcdef0123456789abcdef");
        ASSERT_TRUE(current()->is_name("Ann"));
        EXPECT_EQ(current()->automap_size, 70);
        EXPECT_EQ(current()->input_height, 100 + restores - 1);
    }
}

struct replaced_folder_case {
    const char* kind;
    // Puts what stands at the settings folder's path once the folder in use
    // is gone; from is a copy of that folder as it was saved.
    std::function<void(const std::string& path, const std::string& from)> put;
    const char* told;
    // Ann's input_height in the files afterwards.
    int input_height;
};

// Another folder at the settings folder's path while the program runs (a
// backup restored over it, a new empty one, or none at all) is taken up at
// the next save with the checks of a start, and said once: this run's
// changes go onto its files, and a file it lacks gets this run's values
// whole, the client id too.
TEST_F(unusable_files_test, a_settings_folder_replaced_while_running_is_taken_up) {
    const replaced_folder_case cases[] = {
        {"a backup restored over it",
         [](const std::string& path, const std::string& from) {
             fs::copy(from, path, fs::copy_options::recursive);
             const std::string ann = path + "/char_configs/Ann.cfg";
             write_file(ann, replaced(read_file(ann), "<input_height>48<", "<input_height>60<"));
             fs::permissions(path, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
         },
         " was replaced while the program ran: the settings are saved in the folder now there", 60},
        {"a new empty folder",
         [](const std::string& path, const std::string&) {
             fs::create_directories(path);
             fs::permissions(path, fs::perms::group_write, fs::perm_options::add);
         },
         " was replaced while the program ran: the settings are saved in the folder now there", 48},
        {"nothing",
         [](const std::string&, const std::string&) {},
         " was removed while the program ran: it is made again, and the settings are saved there", 48},
    };
    for (const replaced_folder_case& c : cases) {
        SCOPED_TRACE(c.kind);
        reset_settings();
        fs::remove_all(config_dir);
        fs::create_directories(config_dir);
        ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
        load_system_config();
        BrindleConfig::UseConfig("Ann");
        save_system_config();
        const std::string id = global_uuid;
        const std::string saved = root.file("saved");
        fs::remove_all(saved);
        fs::copy(config_dir, saved, fs::copy_options::recursive);
        fs::remove_all(config_dir);
        c.put(config_dir, saved);

        const std::string told = told_by([] {
            BrindleConfig::SetAutomapSize(70);
            save_system_config();
            BrindleConfig::SetHintButton(0);
            save_system_config();
        });
        EXPECT_EQ(told, "brindle: the settings folder " + config_dir + c.told + "\n");
        struct stat st;
        ASSERT_EQ(lstat(config_dir.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << "group and others may write to it";
        EXPECT_TRUE(xmllint_ok(system_file()));

        // The next start finds this run's settings there.
        reset_settings();
        EXPECT_EQ(told_by([] { load_system_config(); }), "");
        EXPECT_EQ(global_uuid, id);
        ASSERT_TRUE(current()->is_name("Ann"));
        EXPECT_EQ(current()->automap_size, 70);
        EXPECT_EQ(current()->hint_button_enable, 0);
        EXPECT_EQ(current()->input_height, c.input_height);
    }
}

}  // namespace
