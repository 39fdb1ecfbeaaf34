#include "foundation/settings_files.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/file_utils.h"
#include "foundation/player_notices.h"
#include "support/child_run.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace {

constexpr uid_t nobody = child_run_nobody;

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
         settings_item::damaged, nullptr, false},
        {"own folder", [](const std::string& p, const std::string&) { std::filesystem::create_directory(p); },
         settings_item::damaged, settings_item::usable, "it is not a plain file", false},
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
         settings_item::damaged, settings_item::damaged, "it is not a plain file", false},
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
TEST(settings_files, a_file_the_player_may_not_open_is_a_failed_read_with_the_reason) {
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
        // No damage: the file is left as it is.
        if (open_settings_file(path.c_str(), &f, &why) != settings_item::read_failed) return 1;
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
    ASSERT_TRUE(set_aside_and_tell(path.c_str(), "settings file", settings_item::damaged, "it ends early"));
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
// link, another user's file and every other name stay, a player's own
// "Notes.cfg.tmp-backup" and the older clients' "<name>.cfg.tmp-XXXXXX"
// among them.
TEST(settings_files, stale_save_temporaries_are_removed) {
    temp_dir dir;
    struct entry {
        std::string name;
        int seconds_ago;
        bool removed;
    };
    const entry entries[] = {
        {".brindle-quellmoor.cfg.tmp-Ab12Cd", 61, true},
        {".brindle-Ann.cfg.tmp-zzzzzz", 3600, true},
        {".brindle-Ann.cfg.tmp-a1b2c3", 5, false},
        {"Ann.cfg", 3600, false},
        {".brindle-Ann.cfg.tmp-abc", 3600, false},
        {".brindle-Ann.cfg.tmp-abc.de", 3600, false},
        {".brindle-.tmp-abcdef", 3600, false},
        {"brindle-Ann.cfg.tmp-abcdef", 3600, false},
        {"Notes.cfg.tmp-backup", 3600, false},
        {"Ann.cfg.tmp-zzzzzz", 3600, false},
        {"notes.txt.tmp-abcdef", 3600, false},
    };
    for (const entry& e : entries) {
        write_file(dir.file(e.name), "x");
        age(dir.file(e.name), e.seconds_ago);
    }
    write_file(dir.file("target"), "x");
    ASSERT_EQ(symlink(dir.file("target").c_str(), dir.file(".brindle-link.cfg.tmp-abcdef").c_str()), 0);
    age(dir.file(".brindle-link.cfg.tmp-abcdef"), 3600);
    std::filesystem::create_directory(dir.file(".brindle-folder.cfg.tmp-abcdef"));
    age(dir.file(".brindle-folder.cfg.tmp-abcdef"), 3600);
    if (geteuid() == 0) {
        write_file(dir.file(".brindle-theirs.cfg.tmp-abcdef"), "x");
        ASSERT_EQ(chown(dir.file(".brindle-theirs.cfg.tmp-abcdef").c_str(), nobody, nobody), 0);
        age(dir.file(".brindle-theirs.cfg.tmp-abcdef"), 3600);
    }

    EXPECT_EQ(remove_stale_save_temporaries(dir.path().c_str(), 60), 2);
    for (const entry& e : entries) EXPECT_EQ(exists(dir.file(e.name)), !e.removed) << e.name;
    EXPECT_TRUE(exists(dir.file(".brindle-link.cfg.tmp-abcdef")));
    EXPECT_TRUE(exists(dir.file("target")));
    EXPECT_TRUE(exists(dir.file(".brindle-folder.cfg.tmp-abcdef")));
    if (geteuid() == 0) {
        EXPECT_TRUE(exists(dir.file(".brindle-theirs.cfg.tmp-abcdef")));
    }
    EXPECT_EQ(remove_stale_save_temporaries(dir.file("missing").c_str(), 60), 0);
}

// What fsync sees, for the tests of what a save flushes and of a temporary
// that another client removes in the middle of a save.
std::function<void(int fd)> fsync_hook;
// When not 0, the error that every flush of a folder fails with, as on a
// disk that fails.
int folder_fsync_error = 0;

}  // namespace

extern "C" int fsync(int fd) {
    if (fsync_hook) fsync_hook(fd);
    struct stat st;
    if (folder_fsync_error && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = folder_fsync_error;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

std::vector<std::string> temporaries_in(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (vask_atomic_file_is_temporary_name(entry.path().filename().c_str())) found.push_back(entry.path());
    return found;
}

// A save is a temporary named as no player names a file, flushed, renamed
// over the file, and then the folder flushed, so that a power cut after the
// save cannot bring the old file back.
TEST(settings_files, a_save_flushes_the_file_then_the_folder_after_the_rename) {
    temp_dir dir;
    const std::string path = dir.file("quellmoor.cfg");
    write_file(path, "old");
    std::vector<std::string> flushed;
    std::string temporary;
    fsync_hook = [&](int fd) {
        struct stat st;
        ASSERT_EQ(fstat(fd, &st), 0);
        if (S_ISDIR(st.st_mode)) {
            flushed.push_back("folder holding " + read_file(path));
        } else {
            flushed.push_back("file");
            const auto found = temporaries_in(dir.path());
            ASSERT_EQ(found.size(), 1u);
            temporary = std::filesystem::path(found[0]).filename();
        }
    };
    EXPECT_EQ(write_settings_file(path.c_str(), "new"), settings_write::saved);
    fsync_hook = nullptr;
    EXPECT_EQ(flushed, (std::vector<std::string>{"file", "folder holding new"}));
    EXPECT_EQ(temporary.rfind(".brindle-quellmoor.cfg.tmp-", 0), 0u) << temporary;
    EXPECT_EQ(temporary.size(), std::string(".brindle-quellmoor.cfg.tmp-").size() + 6);
    EXPECT_TRUE(temporaries_in(dir.path()).empty());
}

// A folder that cannot be flushed after the rename leaves the new file in
// place but not sure to outlast a power cut: the save is said to have
// failed, with the system's reason, and the next save that flushes it says
// nothing more. The sound pack's lists are saved the same way.
TEST(settings_files, a_folder_that_cannot_be_flushed_fails_the_save) {
    temp_dir dir;
    const std::string path = dir.file("quellmoor.cfg");
    write_file(path, "old");
    take_player_notices();
    folder_fsync_error = EIO;
    testing::internal::CaptureStderr();
    const settings_write outcome = write_settings_file(path.c_str(), "new");
    vask_atomic_file list;
    FILE* f = list.open(dir.file("manifest.txt").c_str());
    ASSERT_NE(f, nullptr);
    fputs("list", f);
    const int list_committed = list.commit();
    const std::string err = testing::internal::GetCapturedStderr();
    folder_fsync_error = 0;
    EXPECT_EQ(outcome, settings_write::not_written);
    EXPECT_EQ(err, "brindle: could not save the settings file " + path + ": " + strerror(EIO) + "\n");
    EXPECT_EQ(take_player_notices().size(), 1u);
    EXPECT_EQ(list_committed, 0);
    EXPECT_EQ(list.error(), EIO);
    EXPECT_TRUE(temporaries_in(dir.path()).empty());

    testing::internal::CaptureStderr();
    EXPECT_EQ(write_settings_file(path.c_str(), "newer"), settings_write::saved);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(read_file(path), "newer");
}

// A client stopped in the middle of a save for over a minute finds its
// temporary removed by another client's clean-up: the save is made again,
// and the player is told nothing.
TEST(settings_files, a_save_whose_temporary_was_removed_is_tried_once_more) {
    temp_dir dir;
    const std::string path = dir.file("quellmoor.cfg");
    write_file(path, "old");
    int removed = 0;
    fsync_hook = [&](int fd) {
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || removed) return;
        for (const std::string& temporary : temporaries_in(dir.path()))
            if (unlink(temporary.c_str()) == 0) removed++;
    };
    take_player_notices();
    testing::internal::CaptureStderr();
    const settings_write outcome = write_settings_file(path.c_str(), "new");
    const std::string err = testing::internal::GetCapturedStderr();
    fsync_hook = nullptr;
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(outcome, settings_write::saved);
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(err, "");
    EXPECT_TRUE(take_player_notices().empty());
    EXPECT_TRUE(temporaries_in(dir.path()).empty());
}

// A file damaged at every start is kept once: a copy whose bytes equal one
// kept already is not made again, and the player is told that copy's name.
TEST(settings_files, a_copy_equal_to_one_kept_is_not_made_again) {
    temp_dir dir;
    const std::string path = dir.file("Ann.cfg");
    const auto copies = [&] {
        std::vector<std::string> found;
        for (const std::string& name : names_in(dir.path()))
            if (name.rfind("Ann.cfg.unreadable-", 0) == 0) found.push_back(dir.file(name));
        return found;
    };
    take_player_notices();
    testing::internal::CaptureStderr();
    write_file(path, "<single_config><na");
    ASSERT_TRUE(set_aside_and_tell(path.c_str(), "settings file", settings_item::damaged, "it ends early"));
    ASSERT_EQ(copies().size(), 1u);
    const std::string first = copies()[0];
    // The salvage is written back, damaged again, and read at the next start.
    for (int start = 0; start < 3; start++) {
        write_file(path, "<single_config><na");
        ASSERT_TRUE(set_aside_and_tell(path.c_str(), "settings file", settings_item::damaged, "it ends early"));
        EXPECT_TRUE(exists(path)) << "left for the save to replace";
    }
    EXPECT_EQ(copies(), std::vector<std::string>{first});
    // Other bytes, of the same length too, are another copy.
    write_file(path, "<single_config><nb");
    ASSERT_TRUE(set_aside_and_tell(path.c_str(), "settings file", settings_item::damaged, "it ends early"));
    EXPECT_FALSE(exists(path));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(copies().size(), 2u);
    const std::vector<std::string> shown = take_player_notices();
    ASSERT_EQ(shown.size(), 5u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(shown[i], "could not read the settings file " + path + ": it ends early; it is kept as " + first);
    EXPECT_NE(shown[4], shown[0]);
    // A folder or a file of another kind is moved as before.
    std::filesystem::create_directory(path);
    ASSERT_TRUE(set_aside_and_tell(path.c_str(), "settings file", settings_item::damaged, "it is not a plain file"));
    EXPECT_FALSE(exists(path));
    take_player_notices();
}

// The saves of a folder made read-only fail, and each failure after a
// success is said again: fail, make it writable, save, fail again make two
// lines. Root writes anywhere, so the player is played by nobody there.
TEST(settings_files, a_failure_after_a_successful_save_is_said_again) {
    temp_dir dir;
    const std::string folder = dir.file("settings");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/quellmoor.cfg";
    write_file(path, "old");
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir.path().c_str(), nobody, nobody), 0);
        ASSERT_EQ(chown(folder.c_str(), nobody, nobody), 0);
        ASSERT_EQ(chown(path.c_str(), nobody, nobody), 0);
    }
    std::string err;
    const int result = run_in_child({.as_nobody = true, .standard_error = &err}, [&] {
        if (chmod(folder.c_str(), 0500) != 0) return 10;
        if (write_settings_file(path.c_str(), "first") != settings_write::not_opened) return 1;
        if (chmod(folder.c_str(), 0700) != 0) return 11;
        if (write_settings_file(path.c_str(), "second") != settings_write::saved) return 2;
        if (chmod(folder.c_str(), 0500) != 0) return 12;
        if (write_settings_file(path.c_str(), "third") != settings_write::not_opened) return 3;
        return 0;
    });
    EXPECT_EQ(result, 0);
    const std::string line = "brindle: could not save the settings file " + path + ": " + strerror(EACCES) + "\n";
    EXPECT_EQ(err, line + line);
    EXPECT_EQ(read_file(path), "second");
}

// A write that fails in fwrite itself (a text larger than the stream's
// buffer, on a disk that fills up) names the system's reason and leaves the
// old file whole.
TEST(settings_files, a_write_that_fails_in_fwrite_names_the_reason) {
    temp_dir dir;
    const std::string path = dir.file("quellmoor.cfg");
    write_file(path, "old");
    const std::string text(64 * 1024, 'x');
    ASSERT_GT(text.size(), static_cast<size_t>(BUFSIZ));
    std::string err;
    const int result = run_in_child({.file_size_limit = 1000, .standard_error = &err}, [&] {
        return write_settings_file(path.c_str(), text) == settings_write::not_written ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, "brindle: could not save the settings file " + path + ": " + strerror(EFBIG) + "\n");
    EXPECT_EQ(read_file(path), "old");
    EXPECT_TRUE(temporaries_in(dir.path()).empty());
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

// A line-set merge for the tests below: other's lines, then each line that
// put added to expected.
bool merge_lines(const std::string* expected, const std::string& put, const std::string& other, std::string* text) {
    auto lines = [](const std::string& t) {
        std::vector<std::string> out;
        for (size_t at = 0; at < t.size();) {
            const size_t end = t.find('\n', at);
            out.push_back(t.substr(at, end == std::string::npos ? std::string::npos : end - at));
            at = end == std::string::npos ? t.size() : end + 1;
        }
        return out;
    };
    const std::vector<std::string> before = expected ? lines(*expected) : std::vector<std::string>{};
    const std::vector<std::string> found = lines(other);
    *text = other;
    for (const std::string& line : lines(put))
        if (std::find(before.begin(), before.end(), line) == before.end() &&
            std::find(found.begin(), found.end(), line) == found.end())
            *text += line + "\n";
    return true;
}

// A save replaces only the file it merged onto: another copy's save that
// landed after its read, a file made where none was read, and a copy that
// saves again while this one merges all get this save's changes merged onto
// what they wrote, and nothing of theirs is lost. A file that is still the
// one read is replaced without a merge. A round of saves flushes the folder
// once, after the last rename.
TEST(settings_files, a_save_that_finds_another_file_at_its_rename_merges_onto_it) {
    struct replace_case {
        const char* what;
        std::optional<std::string> on_disk;
        std::optional<std::string> read;
        // Saved by another copy at each of the first flushes of this save's
        // temporaries.
        std::vector<std::string> saved_meanwhile;
        std::string expected;
        int merges;
    };
    const replace_case cases[] = {
        {"the file read, unchanged", "a\n", "a\n", {}, "a\nc\n", 0},
        {"another save since the read", "a\nb\n", "a\n", {}, "a\nb\nc\n", 1},
        {"a file made where none was read", "b\n", std::nullopt, {}, "b\nc\n", 1},
        {"another save between read and rename", "a\n", "a\n", {"a\nb\n"}, "a\nb\nc\n", 1},
        {"another save during the merge", "a\nb\n", "a\n", {"", "a\nc\nd\n"}, "a\nc\nd\nb\n", 2},
    };
    for (const replace_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        const std::string path = dir.file("Ann.cfg");
        if (c.on_disk) write_file(path, *c.on_disk);
        int merges = 0;
        settings_replace replace;
        replace.read = c.read;
        replace.merge_onto = [&](int round, const std::string* expected, const std::string& put,
                                 const std::string& other, std::string* text, std::string*) {
            EXPECT_EQ(round, merges);
            merges++;
            return merge_lines(expected, put, other, text);
        };
        size_t flushes = 0;
        int folder_flushes = 0;
        fsync_hook = [&](int fd) {
            struct stat st;
            if (fstat(fd, &st) != 0) return;
            if (S_ISDIR(st.st_mode)) {
                folder_flushes++;
            } else if (flushes < c.saved_meanwhile.size() && !c.saved_meanwhile[flushes++].empty()) {
                // Another copy's whole save, rename included.
                write_file(path + ".theirs", c.saved_meanwhile[flushes - 1]);
                ASSERT_EQ(rename((path + ".theirs").c_str(), path.c_str()), 0);
            }
        };
        std::string text = c.read ? *c.read + "c\n" : "c\n";
        settings_save_round round;
        const settings_write outcome = write_settings_file(path.c_str(), text, &replace, &round);
        EXPECT_EQ(folder_flushes, 0);
        EXPECT_TRUE(round.finish().empty());
        fsync_hook = nullptr;
        EXPECT_EQ(outcome, settings_write::saved);
        EXPECT_EQ(read_file(path), c.expected);
        EXPECT_EQ(merges, c.merges);
        EXPECT_EQ(folder_flushes, 1);
        EXPECT_TRUE(temporaries_in(dir.path()).empty());
    }
}

// What stands at the name at the rename and is no settings file of the
// player's (damaged, a link, a folder) is kept aside under a name of its
// own and said, as at start-up, and the save's file takes its place.
TEST(settings_files, what_a_save_displaces_and_cannot_merge_is_kept_aside) {
    struct displaced_case {
        const char* what;
        std::function<void(const std::string& path, const std::string& dir)> put;
        const char* tag;
        const char* said;
    };
    const displaced_case cases[] = {
        {"damaged", [](const std::string& p, const std::string&) { write_file(p, "<garbage"); }, "unreadable",
         "could not read the settings file %s: it does not read; it is kept as %s"},
        {"a link",
         [](const std::string& p, const std::string& d) { ASSERT_EQ(symlink((d + "/x").c_str(), p.c_str()), 0); },
         "not-yours", "did not use the settings file %s: it is a symbolic link; it was moved to %s"},
        {"a folder", [](const std::string& p, const std::string&) { std::filesystem::create_directory(p); },
         "unreadable", "could not read the settings file %s: it is not a plain file; it is kept as %s"},
    };
    for (const displaced_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        const std::string path = dir.file("Ann.cfg");
        write_file(path, "a\n");
        settings_replace replace;
        replace.read = "a\n";
        replace.merge_onto = [](int, const std::string*, const std::string&, const std::string& other,
                                std::string* text, std::string* why) {
            if (other.rfind("<garbage", 0) == 0) {
                *why = "it does not read";
                return false;
            }
            *text = other;
            return true;
        };
        bool planted = false;
        fsync_hook = [&](int fd) {
            struct stat st;
            if (planted || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
            planted = true;
            std::filesystem::remove(path);
            c.put(path, dir.path());
        };
        take_player_notices();
        testing::internal::CaptureStderr();
        const settings_write outcome = write_settings_file(path.c_str(), "a\nc\n", &replace);
        testing::internal::GetCapturedStderr();
        fsync_hook = nullptr;
        EXPECT_EQ(outcome, settings_write::saved);
        EXPECT_EQ(read_file(path), "a\nc\n");
        std::string kept;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename().string().rfind(std::string("Ann.cfg.") + c.tag + "-", 0) == 0)
                kept = entry.path();
        ASSERT_FALSE(kept.empty());
        char said[512];
        snprintf(said, sizeof said, c.said, path.c_str(), kept.c_str());
        EXPECT_EQ(take_player_notices(), std::vector<std::string>{said});
        EXPECT_TRUE(temporaries_in(dir.path()).empty());
    }
}

}  // namespace
