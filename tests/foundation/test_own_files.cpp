#include "foundation/own_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/config_dir.h"
#include "foundation/debug_log.h"
#include "foundation/file_utils.h"
#include "foundation/player_notices.h"
#include "foundation/settings_files.h"
#include "support/child_run.h"
#include "support/process_environment.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace {

constexpr uid_t nobody = child_run_nobody;

// One rule and one set of words, whatever asks: a plain file or a folder of
// the player's own is used; a link or another user's item is not theirs; the
// other kind is unusable.
TEST(own_files, the_players_own_items_are_told_apart_in_the_same_words) {
    temp_dir dir;
    write_file(dir.file("target"), "target");
    struct item_case {
        const char* name;
        std::function<void(const std::string&)> make;
        own_open as_file;
        const char* file_why;
        own_open as_folder;
        const char* folder_why;
        bool needs_root;
    } cases[] = {
        {"file", [](const std::string& p) { write_file(p, "mine"); }, own_open::opened, nullptr, own_open::unusable,
         "it is not a folder", false},
        {"folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }, own_open::unusable,
         "it is not a plain file", own_open::opened, nullptr, false},
        {"missing", [](const std::string&) {}, own_open::missing, "it cannot be opened", own_open::missing,
         "it cannot be opened", false},
        {"link", [&](const std::string& p) { ASSERT_EQ(symlink(dir.file("target").c_str(), p.c_str()), 0); },
         own_open::not_yours, "it is a symbolic link", own_open::not_yours, "it is a symbolic link", false},
        {"link to a folder", [&](const std::string& p) { ASSERT_EQ(symlink(dir.path().c_str(), p.c_str()), 0); },
         own_open::not_yours, "it is a symbolic link", own_open::not_yours, "it is a symbolic link", false},
        {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, own_open::unusable,
         "it is not a plain file", own_open::unusable, "it is not a folder", false},
        {"another user's file",
         [](const std::string& p) {
             write_file(p, "theirs");
             ASSERT_EQ(chown(p.c_str(), nobody, nobody), 0);
         },
         own_open::not_yours, "it belongs to another user", own_open::not_yours, "it belongs to another user", true},
        {"another user's folder",
         [](const std::string& p) {
             ASSERT_EQ(mkdir(p.c_str(), 0777), 0);
             ASSERT_EQ(chown(p.c_str(), nobody, nobody), 0);
         },
         own_open::not_yours, "it belongs to another user", own_open::not_yours, "it belongs to another user", true},
    };
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && geteuid() != 0) {
            std::printf("skipped the case of %s: giving an item to another user needs root\n", c.name);
            continue;
        }
        c.make(dir.file(c.name));
        for (own_kind kind : {own_kind::file, own_kind::folder}) {
            own_check check;
            const int fd = open_own_item(folder, c.name, O_RDONLY, 0, kind, &check);
            const own_open want = kind == own_kind::file ? c.as_file : c.as_folder;
            const char* why = kind == own_kind::file ? c.file_why : c.folder_why;
            EXPECT_EQ(check.outcome, want) << (kind == own_kind::file ? "as a file" : "as a folder");
            EXPECT_EQ(fd >= 0, want == own_open::opened);
            EXPECT_STREQ(check.why, why);
            if (fd >= 0) close(fd);
        }
    }
    // O_CREAT makes a missing file, the player's own.
    own_check check;
    const int fd = open_own_item(folder, "made", O_WRONLY | O_CREAT, 0600, own_kind::file, &check);
    EXPECT_GE(fd, 0) << check.text();
    if (fd >= 0) close(fd);
    close(folder);
    EXPECT_EQ(read_file(dir.file("target")), "target");
}

// A settings folder set up in a home of its own, and another folder of the
// player's with char_configs/ in it, which swap() puts a link to in the
// settings folder's place (the real one moves to Library/Moved).
struct swapped_settings_folder {
    temp_dir t;
    const std::string home = t.file("home");
    const std::string other = t.file("other");
    const std::string moved = home + "/Library/Moved";
    std::unique_ptr<environment_home> env;
    std::string folder;

    // Each file is written in both folders, with its text here and there.
    void set_up(const std::vector<std::array<std::string, 3>>& files) {
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        env = std::make_unique<environment_home>(home.c_str());
        ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
        folder = vask_client_get_config_directory_path();
        ASSERT_EQ(folder, home + "/Library/Quellmoor");
        ASSERT_EQ(mkdir((folder + "/char_configs").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((other + "/char_configs").c_str(), 0700), 0);
        for (const auto& [name, here, there] : files) {
            write_file(folder + "/" + name, here);
            write_file(other + "/" + name, there);
        }
    }
    void swap() {
        ASSERT_EQ(rename(folder.c_str(), moved.c_str()), 0);
        ASSERT_EQ(symlink(other.c_str(), folder.c_str()), 0);
    }
};

// The settings folder is opened once at set-up. When another user swaps it
// for a link afterwards (the folder above it open to all), nothing is read
// from or written into the folder the link names: the files are reached
// through the descriptor held since set-up.
TEST(own_files, a_settings_folder_swapped_after_set_up_is_never_followed) {
    swapped_settings_folder swapped;
    ASSERT_NO_FATAL_FAILURE(
        swapped.set_up({{"quellmoor.cfg", "mine", "other id"}, {"char_configs/Ann.cfg", "Ann's", "other Ann"}}));
    ASSERT_NO_FATAL_FAILURE(swapped.swap());
    const std::string& folder = swapped.folder;
    const std::string& other = swapped.other;
    const std::string& moved = swapped.moved;

    FILE* f = nullptr;
    std::string why;
    ASSERT_EQ(open_settings_file((folder + "/quellmoor.cfg").c_str(), &f, &why), settings_item::usable) << why;
    char text[16] = "";
    EXPECT_EQ(fread(text, 1, sizeof text - 1, f), 4u);
    fclose(f);
    EXPECT_STREQ(text, "mine");
    ASSERT_EQ(open_settings_file((folder + "/char_configs/Ann.cfg").c_str(), &f, &why), settings_item::usable);
    fclose(f);
    EXPECT_EQ(check_settings_folder((folder + "/char_configs").c_str(), &why), settings_item::usable);
    EXPECT_EQ(vask_client_verify_config_directory_path((folder + "/char_configs").c_str()), 1);

    EXPECT_EQ(write_settings_file((folder + "/quellmoor.cfg").c_str(), "new id"), settings_write::saved);
    EXPECT_EQ(write_settings_file((folder + "/char_configs/Ann.cfg").c_str(), "new Ann"), settings_write::saved);
    EXPECT_EQ(read_file(moved + "/quellmoor.cfg"), "new id");
    EXPECT_EQ(read_file(moved + "/char_configs/Ann.cfg"), "new Ann");

    const std::string stale = moved + "/.brindle-quellmoor.cfg.tmp-Ab12Cd";
    write_file(stale, "cut short");
    struct timespec old_times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, stale.c_str(), old_times, 0), 0);
    EXPECT_EQ(remove_stale_save_temporaries(folder.c_str(), 60), 1);
    EXPECT_FALSE(exists(stale));

    // Setting a file aside happens in the held folder too.
    std::string kept_as;
    ASSERT_TRUE(set_settings_item_aside((folder + "/char_configs/Ann.cfg").c_str(), "unreadable", &kept_as, &why));
    EXPECT_EQ(kept_as.rfind(folder + "/char_configs/Ann.cfg.unreadable-", 0), 0u) << kept_as;

    char* here_before = getcwd(nullptr, 0);
    ASSERT_EQ(vask_client_cd_to_config_directory(), 1);
    char* here = getcwd(nullptr, 0);
    EXPECT_EQ(std::string(here), std::filesystem::canonical(moved).string());
    free(here);
    ASSERT_EQ(chdir(here_before), 0);
    free(here_before);

    // A folder made and proved writable is made in the held folder.
    EXPECT_EQ(vask_create_and_check_writeable_directory((folder + "/made/here").c_str(), 0700, nullptr), 1);
    EXPECT_TRUE(std::filesystem::is_directory(moved + "/made/here"));
    EXPECT_FALSE(exists(moved + "/made/here/xx-rw-test.qqq"));

    // The other folder is as it was: nothing written, no temporary left.
    EXPECT_EQ(names_in(other), (std::vector<std::string>{"char_configs", "quellmoor.cfg"}));
    EXPECT_EQ(names_in(other + "/char_configs"), std::vector<std::string>{"Ann.cfg"});
    EXPECT_EQ(read_file(other + "/quellmoor.cfg"), "other id");
    EXPECT_EQ(read_file(other + "/char_configs/Ann.cfg"), "other Ann");

    // A folder inside swapped for a link is not followed either.
    ASSERT_EQ(rename((moved + "/char_configs").c_str(), (moved + "/old_chars").c_str()), 0);
    ASSERT_EQ(symlink((other + "/char_configs").c_str(), (moved + "/char_configs").c_str()), 0);
    EXPECT_NE(open_settings_file((folder + "/char_configs/Ann.cfg").c_str(), &f, &why), settings_item::usable);
    EXPECT_EQ(f, nullptr);
    EXPECT_NE(write_settings_file((folder + "/char_configs/Ann.cfg").c_str(), "through"), settings_write::saved);
    EXPECT_EQ(read_file(other + "/char_configs/Ann.cfg"), "other Ann");
    EXPECT_EQ(names_in(other + "/char_configs"), std::vector<std::string>{"Ann.cfg"});
    take_player_notices();
}

// Deleting a settings file (the boot name, the sound version, an old
// layout's file once moved) after the settings folder was swapped for a link
// deletes it in the real folder; the linked folder loses nothing.
TEST(own_files, a_settings_file_deleted_after_a_swap_goes_from_the_held_folder) {
    swapped_settings_folder swapped;
    ASSERT_NO_FATAL_FAILURE(
        swapped.set_up({{"bootname.txt", "Ann", "other"}, {"char_configs/Ann.cfg", "Ann's", "other Ann"}}));
    ASSERT_NO_FATAL_FAILURE(swapped.swap());
    const std::string& folder = swapped.folder;
    const std::string& other = swapped.other;
    const std::string& moved = swapped.moved;

    EXPECT_EQ(vask_file_unlink((folder + "/bootname.txt").c_str()), 0);
    EXPECT_EQ(vask_file_unlink((folder + "/char_configs/Ann.cfg").c_str()), 0);
    EXPECT_FALSE(exists(moved + "/bootname.txt"));
    EXPECT_FALSE(exists(moved + "/char_configs/Ann.cfg"));
    EXPECT_EQ(read_file(other + "/bootname.txt"), "other");
    EXPECT_EQ(read_file(other + "/char_configs/Ann.cfg"), "other Ann");

    // The return code and error are unlink's.
    errno = 0;
    EXPECT_EQ(vask_file_unlink((folder + "/bootname.txt").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(exists(other + "/bootname.txt"));

    // A folder inside swapped for a link is not followed either.
    write_file(moved + "/char_configs/Bob.cfg", "Bob's");
    write_file(other + "/char_configs/Bob.cfg", "other Bob");
    ASSERT_EQ(rename((moved + "/char_configs").c_str(), (moved + "/old_chars").c_str()), 0);
    ASSERT_EQ(symlink((other + "/char_configs").c_str(), (moved + "/char_configs").c_str()), 0);
    EXPECT_EQ(vask_file_unlink((folder + "/char_configs/Bob.cfg").c_str()), -1);
    EXPECT_EQ(read_file(other + "/char_configs/Bob.cfg"), "other Bob");
    EXPECT_EQ(read_file(moved + "/old_chars/Bob.cfg"), "Bob's");
}

// The one walk down a held folder: each folder on the way opened without
// following a link, the player's own, made on request; where it stopped and
// what it made are said.
TEST(own_files, the_walk_says_where_it_stopped_and_what_it_made) {
    temp_dir dir;
    ASSERT_EQ(mkdir(dir.file("a").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.file("elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), dir.file("a/link").c_str()), 0);
    write_file(dir.file("a/file"), "x");
    const int base = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(base, 0);
    struct row {
        const char* rel;
        bool make;
        int error;            // 0 when the walk reaches the last name
        int failed;           // the part it stopped at
        const char* stopped;  // rel up to the end of that part
        own_open found;
        int made_first;
        int made_end;
    };
    const row table[] = {
        {"a/b/c/name", true, 0, -1, "", own_open::opened, 1, 3},
        {"a/b/c/name", false, 0, -1, "", own_open::opened, -1, 0},
        {"./a//b/./name", false, 0, -1, "", own_open::opened, -1, 0},
        {"a/missing/name", false, ENOENT, 1, "a/missing", own_open::missing, -1, 0},
        {"a/link/name", true, ELOOP, 1, "a/link", own_open::not_yours, -1, 0},
        {"a/file/name", true, ENOTDIR, 1, "a/file", own_open::unusable, -1, 0},
        {"a/new/../name", true, EINVAL, 2, "a/new/..", own_open::opened, 1, 2},
        {"a/b/", false, EISDIR, -1, "", own_open::opened, -1, 0},
        // The folder itself has no last name to be opened, renamed or removed.
        {"a/b/.", false, EISDIR, -1, "", own_open::opened, -1, 0},
        {".", false, EISDIR, -1, "", own_open::opened, -1, 0},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.rel);
        own_walk walk;
        const char* last = nullptr;
        errno = 0;
        const int fd = open_own_parent(base, r.rel, r.make, &last, &walk);
        EXPECT_EQ(fd < 0 ? errno : 0, r.error);
        if (fd >= 0) {
            EXPECT_STREQ(last, "name");
            close(fd);
        }
        EXPECT_EQ(walk.failed_part, r.failed);
        EXPECT_EQ(walk.failed_end ? std::string(r.rel, walk.failed_end) : std::string(), r.stopped);
        EXPECT_EQ(walk.check.outcome, r.found);
        EXPECT_EQ(walk.made_first, r.made_first);
        EXPECT_EQ(walk.made_end, r.made_end);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("a/b/c")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("elsewhere"))) << "nothing made through the link";
    close(base);
}

// A path that is not under the settings folder is reached by its name; a
// ".." cannot lead out of the settings folder.
TEST(own_files, a_place_is_its_folder_and_its_last_name) {
    temp_dir t;
    const std::string home = t.file("home");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    environment_home env(home.c_str());
    ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
    const std::string folder = vask_client_get_config_directory_path();

    own_place place;
    ASSERT_TRUE(place.locate((folder + "/soundpack/custom/door.ogg").c_str(), own_place::make_folders));
    EXPECT_TRUE(place.in_settings_folder());
    EXPECT_STREQ(place.name(), "door.ogg");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/soundpack/custom"));
    EXPECT_FALSE(place.locate((folder + "/../Quellmoor/quellmoor.cfg").c_str()));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(place.locate((folder + "/char_configs/").c_str()));
    EXPECT_FALSE(place.locate((folder + "/soundpack/custom/.").c_str()));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(place.locate((folder + "/missing/Ann.cfg").c_str()));
    EXPECT_EQ(errno, ENOENT);

    ASSERT_TRUE(place.locate(t.file("notes.txt").c_str()));
    EXPECT_FALSE(place.in_settings_folder());
    EXPECT_STREQ(place.name(), "notes.txt");
    const int fd = openat(place.folder(), place.name(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(exists(t.file("notes.txt")));

    if (geteuid() == 0) {
        ASSERT_EQ(mkdir((folder + "/theirs").c_str(), 0777), 0);
        ASSERT_EQ(chown((folder + "/theirs").c_str(), nobody, nobody), 0);
        EXPECT_FALSE(place.locate((folder + "/theirs/x.cfg").c_str()));
        EXPECT_EQ(errno, EPERM);
    }
    ASSERT_EQ(symlink(t.path().c_str(), (folder + "/link").c_str()), 0);
    EXPECT_FALSE(place.locate((folder + "/link/notes.txt").c_str()));
    EXPECT_EQ(errno, ELOOP);
}

}  // namespace
