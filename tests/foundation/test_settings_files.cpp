#include "foundation/settings_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/player_notices.h"
#include "support/child_run.h"
#include "support/temp_dir.h"

namespace {

constexpr uid_t nobody = child_run_nobody;

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool exists(const std::string& path) { return std::filesystem::exists(std::filesystem::symlink_status(path)); }

// Sets a file's modification time seconds_ago into the past.
void age(const std::string& path, int seconds_ago) {
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds_ago;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct item_case {
    const char* name;
    std::function<void(const std::string& path, const std::string& dir)> make;
    settings_item file;
    settings_item folder;
    const char* why;  // for the file
    bool needs_root;
};

// What a file or folder in the settings folder is taken for, checked on
// what is there rather than on its name.
TEST(settings_files, only_the_players_own_regular_files_and_folders_are_used) {
    temp_dir dir;
    write_file(dir.file("target"), "target");
    std::filesystem::create_directory(dir.file("target-folder"));
    const item_case cases[] = {
        {"own file", [](const std::string& p, const std::string&) { write_file(p, "mine"); }, settings_item::usable,
         settings_item::unreadable, nullptr, false},
        {"own folder", [](const std::string& p, const std::string&) { std::filesystem::create_directory(p); },
         settings_item::unreadable, settings_item::usable, "it is not a plain file", false},
        {"missing", [](const std::string&, const std::string&) {}, settings_item::missing, settings_item::missing,
         nullptr, false},
        {"link to a file",
         [](const std::string& p, const std::string& d) { ASSERT_EQ(symlink((d + "/target").c_str(), p.c_str()), 0); },
         settings_item::not_yours, settings_item::not_yours, "it is a symbolic link", false},
        {"link to a folder",
         [](const std::string& p, const std::string& d) {
             ASSERT_EQ(symlink((d + "/target-folder").c_str(), p.c_str()), 0);
         },
         settings_item::not_yours, settings_item::not_yours, "it is a symbolic link", false},
        {"dangling link",
         [](const std::string& p, const std::string&) { ASSERT_EQ(symlink("/nowhere", p.c_str()), 0); },
         settings_item::not_yours, settings_item::not_yours, "it is a symbolic link", false},
        // A fifo must not hold the open.
        {"fifo", [](const std::string& p, const std::string&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         settings_item::unreadable, settings_item::unreadable, "it is not a plain file", false},
        {"another user's file",
         [](const std::string& p, const std::string&) {
             write_file(p, "theirs");
             ASSERT_EQ(chown(p.c_str(), nobody, nobody), 0);
         },
         settings_item::not_yours, settings_item::not_yours, "it belongs to another user", true},
        {"another user's folder",
         [](const std::string& p, const std::string&) {
             std::filesystem::create_directory(p);
             ASSERT_EQ(chown(p.c_str(), nobody, nobody), 0);
         },
         settings_item::not_yours, settings_item::not_yours, "it belongs to another user", true},
    };
    int i = 0;
    for (const item_case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && geteuid() != 0) continue;
        const std::string path = dir.file("item" + std::to_string(i++));
        c.make(path, dir.path());
        FILE* f = nullptr;
        std::string why;
        EXPECT_EQ(open_settings_file(path.c_str(), &f, &why), c.file);
        if (c.why) {
            EXPECT_EQ(why, c.why);
        }
        EXPECT_EQ(f != nullptr, c.file == settings_item::usable);
        if (f) {
            char text[8] = "";
            EXPECT_EQ(fread(text, 1, sizeof text - 1, f), 4u);
            EXPECT_STREQ(text, "mine");
            fclose(f);
        }
        EXPECT_EQ(check_settings_folder(path.c_str(), &why), c.folder);
    }
    EXPECT_EQ(read_file(dir.file("target")), "target");
}

// Root opens any file whatever its mode, so the player is played by nobody
// there, in a folder of theirs.
TEST(settings_files, a_file_the_player_may_not_open_is_unreadable_with_the_reason) {
    temp_dir dir;
    const std::string path = dir.file("quellmoor.cfg");
    write_file(path, "<x>");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir.path().c_str(), nobody, nobody), 0);
        ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
    }
    const int result = run_in_child({.as_nobody = true}, [&] {
        FILE* f = nullptr;
        std::string why;
        if (open_settings_file(path.c_str(), &f, &why) != settings_item::unreadable) return 1;
        if (f) return 2;
        return why == std::string("it cannot be opened (") + strerror(EACCES) + ")" ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
}

// A copy set aside never replaces another, however many are made in the
// same second; a folder and a link move as themselves.
TEST(settings_files, set_aside_takes_a_name_of_its_own) {
    temp_dir dir;
    const std::string path = dir.file("quellmoor.cfg");
    char stamp[32];
    const time_t now = time(nullptr);
    std::vector<std::string> planted;
    for (time_t t = now; t <= now + 2; t++) {
        struct tm local;
        localtime_r(&t, &local);
        strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        planted.push_back(path + ".unreadable-" + stamp);
        write_file(planted.back(), "older copy");
    }
    std::vector<std::string> kept;
    for (int i = 0; i < 3; i++) {
        write_file(path, "copy " + std::to_string(i));
        std::string kept_as, why;
        ASSERT_TRUE(set_settings_item_aside(path.c_str(), "unreadable", &kept_as, &why)) << why;
        EXPECT_FALSE(exists(path));
        EXPECT_EQ(kept_as.rfind(path + ".unreadable-", 0), 0u) << kept_as;
        EXPECT_EQ(read_file(kept_as), "copy " + std::to_string(i));
        kept.push_back(kept_as);
    }
    for (const std::string& p : planted) EXPECT_EQ(read_file(p), "older copy");

    const std::string folder = dir.file("char_configs");
    std::filesystem::create_directory(folder);
    write_file(folder + "/Ann.cfg", "Ann");
    std::string kept_as, why;
    ASSERT_TRUE(set_settings_item_aside(folder.c_str(), "not-yours", &kept_as, &why)) << why;
    EXPECT_EQ(read_file(kept_as + "/Ann.cfg"), "Ann");
    ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), folder.c_str()), 0);
    ASSERT_TRUE(set_settings_item_aside(folder.c_str(), "not-yours", &kept_as, &why)) << why;
    EXPECT_TRUE(std::filesystem::is_symlink(kept_as));
    EXPECT_FALSE(exists(dir.file("elsewhere")));

    EXPECT_FALSE(set_settings_item_aside(dir.file("gone").c_str(), "unreadable", &kept_as, &why));
    EXPECT_EQ(why, strerror(ENOENT));
}

// The player reads which file, why and where its copy is, on standard error
// and in the main view.
TEST(settings_files, the_player_is_told_what_was_set_aside) {
    temp_dir dir;
    take_player_notices();
    const std::string path = dir.file("Ann.cfg");
    write_file(path, "<single_config>");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(set_aside_and_tell(path.c_str(), "settings file", settings_item::unreadable, "it ends early"));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::vector<std::string> shown = take_player_notices();
    ASSERT_EQ(shown.size(), 1u);
    const std::string start = "could not read the settings file " + path + ": it ends early; it is kept as ";
    EXPECT_EQ(shown[0].rfind(start, 0), 0u) << shown[0];
    const std::string copy = shown[0].substr(start.size());
    EXPECT_EQ(read_file(copy), "<single_config>");
    EXPECT_EQ(err, "brindle: " + shown[0] + "\n");

    write_file(path, "theirs");
    set_aside_and_tell(path.c_str(), "settings file", settings_item::not_yours, "it belongs to another user");
    EXPECT_EQ(take_player_notices().at(0).rfind(
                  "did not use the settings file " + path + ": it belongs to another user; it was moved to ", 0),
              0u);
}

// Only the temporaries of saves cut short go: one a save is writing now, a
// link, another user's file and every other name stay.
TEST(settings_files, stale_save_temporaries_are_removed) {
    temp_dir dir;
    struct entry {
        std::string name;
        int seconds_ago;
        bool removed;
    };
    const entry entries[] = {
        {"quellmoor.cfg.tmp-Ab12Cd", 61, true}, {"Ann.cfg.tmp-zzzzzz", 3600, true},
        {"Ann.cfg.tmp-a1b2c3", 5, false},       {"Ann.cfg", 3600, false},
        {"Ann.cfg.tmp-abc", 3600, false},       {"Ann.cfg.tmp-abc.de", 3600, false},
        {"notes.txt.tmp-abcdef", 3600, false},  {".cfg.tmp-abcdef", 3600, false},
    };
    for (const entry& e : entries) {
        write_file(dir.file(e.name), "x");
        age(dir.file(e.name), e.seconds_ago);
    }
    write_file(dir.file("target"), "x");
    ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file("link.cfg.tmp-abcdef").c_str()), 0);
    age(dir.file("link.cfg.tmp-abcdef"), 3600);
    std::filesystem::create_directory(dir.file("folder.cfg.tmp-abcdef"));
    age(dir.file("folder.cfg.tmp-abcdef"), 3600);
    if (geteuid() == 0) {
        write_file(dir.file("theirs.cfg.tmp-abcdef"), "x");
        ASSERT_EQ(chown(dir.file("theirs.cfg.tmp-abcdef").c_str(), nobody, nobody), 0);
        age(dir.file("theirs.cfg.tmp-abcdef"), 3600);
    }

    EXPECT_EQ(remove_stale_save_temporaries(dir.path().c_str(), 60), 2);
    for (const entry& e : entries) EXPECT_EQ(exists(dir.file(e.name)), !e.removed) << e.name;
    EXPECT_TRUE(exists(dir.file("link.cfg.tmp-abcdef")));
    EXPECT_TRUE(exists(dir.file("target")));
    EXPECT_TRUE(exists(dir.file("folder.cfg.tmp-abcdef")));
    if (geteuid() == 0) {
        EXPECT_TRUE(exists(dir.file("theirs.cfg.tmp-abcdef")));
    }
    EXPECT_EQ(remove_stale_save_temporaries(dir.file("missing").c_str(), 60), 0);
}

// A failed save is said once per file and reason, again after a save of
// that file succeeded, and once more at the end of the program when it
// still stands and was not just said.
TEST(settings_files, failed_saves_are_told_once_per_file_and_reason) {
    take_player_notices();
    testing::internal::CaptureStderr();
    note_settings_save_failed("/s/quellmoor.cfg", "No space left on device");
    note_settings_save_failed("/s/quellmoor.cfg", "No space left on device");
    note_settings_save_failed("/s/char_configs/Ann.cfg", "No space left on device");
    note_settings_save_failed("/s/quellmoor.cfg", "Permission denied");
    note_settings_saved("/s/quellmoor.cfg");
    note_settings_save_failed("/s/quellmoor.cfg", "Permission denied");
    note_settings_saved("/s/quellmoor.cfg");
    note_settings_saved("/s/char_configs/Ann.cfg");
    const std::string err = testing::internal::GetCapturedStderr();
    const std::vector<std::string> expected = {
        "could not save the settings file /s/quellmoor.cfg: No space left on device",
        "could not save the settings file /s/char_configs/Ann.cfg: No space left on device",
        "could not save the settings file /s/quellmoor.cfg: Permission denied",
        "could not save the settings file /s/quellmoor.cfg: Permission denied",
    };
    EXPECT_EQ(take_player_notices(), expected);
    std::string expected_err;
    for (const std::string& line : expected) expected_err += "brindle: " + line + "\n";
    EXPECT_EQ(err, expected_err);
    EXPECT_EQ(settings_save_reason(ENOSPC), strerror(ENOSPC));

    struct ending {
        int failures;
        int lines_at_exit;
    };
    // A failure said by the last save is not said twice; one said long
    // before the end is said again then.
    for (const ending& e : {ending{1, 0}, ending{3, 1}}) {
        std::string text;
        run_in_child({.standard_error = &text, .run_exit_handlers = true}, [&] {
            for (int i = 0; i < e.failures; i++) note_settings_save_failed("/s/quellmoor.cfg", "Disk quota exceeded");
            note_settings_save_failed("/s/saved.cfg", "Disk quota exceeded");
            note_settings_saved("/s/saved.cfg");
            return 0;
        });
        EXPECT_EQ(text, "brindle: could not save the settings file /s/quellmoor.cfg: Disk quota exceeded\n"
                        "brindle: could not save the settings file /s/saved.cfg: Disk quota exceeded\n" +
                            std::string(e.lines_at_exit ? "brindle: the settings file /s/quellmoor.cfg was not "
                                                          "saved: Disk quota exceeded\n"
                                                        : ""))
            << e.failures << " failures";
    }
}

}  // namespace
