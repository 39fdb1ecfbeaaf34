/*
 * Tests vask_recursive_mkdir, the probe-file write check, file locks, the atomic replace done by
 * vask_atomic_file, and vask_client_set_up_config_directory. Set-up picks the first usable folder
 * from its candidates and keeps both the chosen path and a list of the candidates it passed over,
 * with reasons. The set-up tests point HOME at a temporary home and change the working directory,
 * because the later candidates depend on both. Checks that root would bypass run in a child as
 * nobody, and cases that need root to give away or mount folders are skipped without it.
 */
#include "foundation/config_dir.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/file_utils.h"
#include "support/child_run.h"
#include "support/log_capture.h"
#include "support/process_environment.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace {

// The uid that run_in_child switches to for as_nobody runs; also the owner given to folders meant
// to belong to another user.
constexpr uid_t nobody = child_run_nobody;

// lstat does not follow links, so a symbolic link to a directory is not counted as a directory.
bool is_dir(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Keeps the setuid, setgid and sticky bits, so a value such as 02755 compares whole; a missing
// path gives -1.
int mode_of(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

}  // namespace

TEST(RecursiveMkdir, MakesTheDirectoriesBeforeTheLastSeparator) {
    temp_dir t;
    // Only the part before the last separator is made: "a/b/c" makes a and b and treats c as a
    // file name, while a trailing slash makes c as well. Doubled slashes and backslashes both
    // count as separators, so "x//y\z/file" gives x/y/z.
    EXPECT_EQ(vask_recursive_mkdir((t.file("a/b/c")).c_str(), 0700, nullptr), 1);
    EXPECT_TRUE(is_dir(t.file("a/b")));
    EXPECT_FALSE(exists(t.file("a/b/c")));
    EXPECT_EQ(vask_recursive_mkdir((t.file("a/b/c/")).c_str(), 0700, nullptr), 1);
    EXPECT_TRUE(is_dir(t.file("a/b/c")));
    EXPECT_EQ(vask_recursive_mkdir((t.file("x//y\\z/file")).c_str(), 0700, nullptr), 1);
    EXPECT_TRUE(is_dir(t.file("x/y/z")));
    EXPECT_EQ(mode_of(t.file("x/y")), 0700);

    {
        working_directory here(t.path());
        EXPECT_EQ(vask_recursive_mkdir("rel/dir/", 0700, nullptr), 1);
        EXPECT_TRUE(is_dir(t.file("rel/dir")));
    }

    std::ofstream(t.file("plain")) << "x";
    // On failure the first directory that could not be made is appended after the buffer's
    // existing text. Here the file plain blocks plain/sub.
    Buffer failed("failed: ");
    EXPECT_EQ(vask_recursive_mkdir((t.file("plain/sub/deeper/")).c_str(), 0700, &failed), 0);
    EXPECT_EQ(std::string(failed.text()), "failed: " + t.file("plain/sub"));

    std::string log = logged_by(1, [] { EXPECT_EQ(vask_recursive_mkdir(nullptr, 0700, nullptr), 0); });
    EXPECT_EQ(log, "Error in vask_recursive_mkdir(), NULL path.\n");
}

TEST(RecursiveMkdir, PathLongerThanABufferIsRefusedWhole) {
    temp_dir t;
    // The path is over 6100 characters, more than a Buffer's 5999, so nothing may be created, not
    // even the first d.
    std::string path = t.path() + "/";
    while (path.size() < 6100) path += "d/";
    Buffer failed;
    EXPECT_EQ(vask_recursive_mkdir(path.c_str(), 0700, &failed), 0);
    EXPECT_FALSE(exists(t.file("d")));
    EXPECT_EQ(vask_create_and_check_writeable_directory(path.c_str(), 0700, nullptr), 0);
    EXPECT_FALSE(exists(t.file("d")));
}

TEST(WriteableDirectory, CreatesAndProvesWithoutLeavingTheProbe) {
    temp_dir t;
    std::string dir = t.file("p/q");
    EXPECT_EQ(vask_create_and_check_writeable_directory(dir.c_str(), 0700, nullptr), 1);
    EXPECT_TRUE(is_dir(dir));
    // The probe file xx-rw-test.qqq written to prove write access is removed again.
    EXPECT_FALSE(exists(dir + "/xx-rw-test.qqq"));

    // A probe left behind, or a link planted in its place, is replaced; the
    // file the link points at is never opened.
    std::ofstream(dir + "/xx-rw-test.qqq") << "stale";
    EXPECT_EQ(vask_create_and_check_writeable_directory(dir.c_str(), 0700, nullptr), 1);
    EXPECT_FALSE(exists(dir + "/xx-rw-test.qqq"));
    // The link points at a missing victim file. If writing the probe followed the link, victim
    // would be created.
    ASSERT_EQ(symlink((t.file("victim")).c_str(), (dir + "/xx-rw-test.qqq").c_str()), 0);
    EXPECT_EQ(vask_create_and_check_writeable_directory(dir.c_str(), 0700, nullptr), 1);
    EXPECT_FALSE(exists(t.file("victim")));
    EXPECT_FALSE(exists(dir + "/xx-rw-test.qqq"));

    std::string log = logged_by(1, [] {
        EXPECT_EQ(vask_create_and_check_writeable_directory(nullptr, 0700, nullptr), 0);
    });
    EXPECT_EQ(log, "Error in vask_create_and_check_writeable_directory(), NULL path.\n");
}

TEST(WriteableDirectory, ReadOnlyDirectoryFailsWithTheProbePath) {
    // Root writes into read-only directories, so the check runs as nobody.
    temp_dir t;
    std::string dir = t.file("ro");
    ASSERT_EQ(mkdir(dir.c_str(), 0500), 0);
    // The folder and its parent are given to nobody, so the child running as nobody is the owner
    // that the 0500 bits govern.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(t.path().c_str(), nobody, nobody), 0);
        ASSERT_EQ(chown(dir.c_str(), nobody, nobody), 0);
    }
    int result = run_in_child({.as_nobody = true}, [&] {
        Buffer failed;
        int ok = vask_create_and_check_writeable_directory(dir.c_str(), 0500, &failed);
        // The child's exit code carries the result: 0 only when the check fails and failed names
        // the probe path.
        return ok == 0 && std::string(failed.text()) == dir + "/xx-rw-test.qqq" ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
}

TEST(FileLock, AnotherProcessCannotTakeAHeldLock) {
    temp_dir t;
    std::string path = t.file("download.lck");
    // The lock is tested from a forked child, since exclusion shows between processes.
    auto other_process_can_lock = [&] {
        return run_in_child({}, [&] { return vask_try_get_file_lock(path.c_str()) >= 0 ? 1 : 0; });
    };
    int fd = vask_try_get_file_lock(path.c_str());
    ASSERT_GE(fd, 0);
    // The lock file is created with mode 0600.
    EXPECT_EQ(mode_of(path), 0600);
    EXPECT_EQ(other_process_can_lock(), 0);
    EXPECT_EQ(vask_release_file_lock(fd), 1);
    EXPECT_EQ(other_process_can_lock(), 1);
    // Releasing -1, the failure value of vask_try_get_file_lock, is refused with 0.
    EXPECT_EQ(vask_release_file_lock(-1), 0);

    // A second get while the lock is held also reports 1, and one release frees the lock.
    // Releasing again with none held is harmless.
    EXPECT_EQ(vask_get_program_run_lock(path.c_str()), 1);
    EXPECT_EQ(vask_get_program_run_lock(path.c_str()), 1);
    EXPECT_EQ(other_process_can_lock(), 0);
    vask_release_program_run_lock();
    EXPECT_EQ(other_process_can_lock(), 1);
    vask_release_program_run_lock();

    // A lock whose folder is missing, or whose path is a symbolic link, gives -1, and the link's
    // target is not created.
    EXPECT_EQ(vask_try_get_file_lock((t.file("missing/dir/lock")).c_str()), -1);
    ASSERT_EQ(symlink((t.file("elsewhere")).c_str(), (t.file("link.lck")).c_str()), 0);
    EXPECT_EQ(vask_try_get_file_lock((t.file("link.lck")).c_str()), -1);
    EXPECT_FALSE(exists(t.file("elsewhere")));
}

TEST(FileSystemWrappers, PassTheCallsThrough) {
    temp_dir t;
    working_directory here("/");
    EXPECT_EQ(vask_chdir(t.path().c_str()), 0);
    char buf[PATH_MAX];
    ASSERT_NE(vask_getcwd(buf, sizeof buf), nullptr);
    char real[PATH_MAX];
    // Compared with realpath because getcwd returns the resolved path, and the temporary path may
    // pass through links.
    ASSERT_NE(realpath(t.path().c_str(), real), nullptr);
    EXPECT_STREQ(buf, real);
    // A 2-byte buffer cannot hold the path, so vask_getcwd returns null.
    EXPECT_EQ(vask_getcwd(buf, 2), nullptr);
    std::ofstream("gone") << "x";
    EXPECT_EQ(vask_file_unlink("gone"), 0);
    EXPECT_FALSE(exists(t.file("gone")));
    // Unlink and chdir failures come back as -1.
    EXPECT_EQ(vask_file_unlink("gone"), -1);
    EXPECT_EQ(vask_chdir("no-such-dir"), -1);
}

TEST(AtomicFile, ReplacesOnlyOnASuccessfulCommit) {
    temp_dir t;
    std::string path = t.file("quellmoor.cfg");
    std::ofstream(path) << "old";
    auto contents = [&] {
        std::string s;
        std::ifstream(path) >> s;
        return s;
    };
    // Counts the entries in the temporary folder with ls -A. Exactly one means no temporary file
    // from an atomic write remains.
    auto only_target_left = [&] {
        int entries = 0;
        std::string cmd = "ls -A '" + t.path() + "' | wc -l";
        FILE* p = popen(cmd.c_str(), "r");
        if (fscanf(p, "%d", &entries) != 1) entries = -1;
        pclose(p);
        return entries == 1;
    };
    {
        // Destroyed without commit: the written text is dropped, the target keeps "old" and the
        // temporary is removed.
        vask_atomic_file file;
        FILE* f = file.open(path.c_str());
        ASSERT_NE(f, nullptr);
        fputs("abandoned", f);
    }
    EXPECT_EQ(contents(), "old");
    EXPECT_TRUE(only_target_left());
    {
        vask_atomic_file file;
        FILE* f = file.open(path.c_str());
        ASSERT_NE(f, nullptr);
        fputs("new", f);
        // commit succeeds once; a second commit on the same object returns 0.
        EXPECT_EQ(file.commit(), 1);
        EXPECT_EQ(file.commit(), 0);
    }
    EXPECT_EQ(contents(), "new");
    // The committed file has mode 0600.
    EXPECT_EQ(mode_of(path), 0600);
    EXPECT_TRUE(only_target_left());

    // A target that cannot be replaced keeps the old state and leaves no temporary.
    std::string dir_target = t.file("adir");
    ASSERT_EQ(mkdir(dir_target.c_str(), 0700), 0);
    {
        vask_atomic_file file;
        FILE* f = file.open(dir_target.c_str());
        ASSERT_NE(f, nullptr);
        fputs("x", f);
        // A directory at the target name cannot be replaced by the file, so commit returns 0 and
        // logs the target.
        std::string log = logged_by(1, [&] { EXPECT_EQ(file.commit(), 0); });
        EXPECT_EQ(log, "Error in vask_atomic_file::commit(), unable to save '" + dir_target + "'.\n");
    }
    EXPECT_TRUE(is_dir(dir_target));
    ASSERT_EQ(rmdir(dir_target.c_str()), 0);
    EXPECT_TRUE(only_target_left());

    vask_atomic_file file;
    // A 5995-character name is refused: open returns null. Its log output is not checked.
    std::string too_long(5995, 'n');
    logged_by(0, [&] { EXPECT_EQ(file.open(too_long.c_str()), nullptr); });
}

TEST(ConfigDirectory, SetUpInAFreshHome) {
    temp_dir t;
    working_directory here(t.path());
    std::string home = t.file("home");
    {
        // HOME points at a folder that does not yet exist. Set-up makes home, Library and
        // Quellmoor, each with mode 0700.
        environment_home env(home.c_str());
        std::string log = logged_by(3, [] { EXPECT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1); });
        std::string dir = home + "/Library/Quellmoor";
        ASSERT_NE(vask_client_get_config_directory_path(), nullptr);
        EXPECT_EQ(std::string(vask_client_get_config_directory_path()), dir);
        for (const std::string& d : {home, home + "/Library", dir}) EXPECT_EQ(mode_of(d), 0700) << d;
        EXPECT_FALSE(exists(dir + "/xx-rw-test.qqq"));
        EXPECT_NE(log.find("Checking config directory: " + dir + "\n"), std::string::npos);
        EXPECT_NE(log.find("vask_client_set_up_config_directory() - got final config directory '" + dir + "'\n"),
                  std::string::npos);

        // A path inside the chosen folder passes verification.
        EXPECT_EQ(vask_client_verify_config_directory_path((dir + "/char_configs").c_str()), 1);
        EXPECT_EQ(vask_client_cd_to_config_directory(), 1);
        char buf[PATH_MAX];
        char real[PATH_MAX];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        ASSERT_NE(realpath(dir.c_str(), real), nullptr);
        EXPECT_STREQ(buf, real);
        ASSERT_EQ(chdir(t.path().c_str()), 0);

        // A second set-up is reported and then replaces the stored path.
        std::string again = logged_by(3, [] { EXPECT_EQ(vask_client_set_up_config_directory("Other"), 1); });
        EXPECT_NE(again.find("Error in vask_client_set_up_config_directory(), attempt to change config directory "
                             "path after initial configuration.\n"
                             "Old path '" +
                             dir + "', new base name 'Other'\n"),
                  std::string::npos);
        EXPECT_EQ(std::string(vask_client_get_config_directory_path()), home + "/Library/Other");

        ASSERT_EQ(rmdir((home + "/Library/Other").c_str()), 0);
        // With the stored folder removed, the cd fails and says so.
        std::string gone = logged_by(1, [] { EXPECT_EQ(vask_client_cd_to_config_directory(), 0); });
        EXPECT_EQ(gone, "Error in vask_client_cd_to_config_directory(), target path does not exist.\n");
        // The folder set-up opened is what counts, not what stands at its name now.
        std::ofstream(home + "/Library/Other") << "file";
        std::string notdir = logged_by(1, [] { EXPECT_EQ(vask_client_cd_to_config_directory(), 0); });
        EXPECT_EQ(notdir, "Error in vask_client_cd_to_config_directory(), target path does not exist.\n");
    }
    {
        // With HOME unset, set-up fails, and no fallback .Fresh or Fresh is made in the working
        // directory.
        environment_home env(nullptr);
        std::string log = logged_by(1, [] { EXPECT_EQ(vask_client_set_up_config_directory("Fresh"), 0); });
        EXPECT_NE(log.find("Error in vask_client_set_up_config_directory(), unable to fetch home directory - please "
                           "set HOME environment variable and restart.\n"),
                  std::string::npos);
        EXPECT_FALSE(exists(t.file(".Fresh")));
        EXPECT_FALSE(exists(t.file("Fresh")));
    }
    // A null base name is refused with 0.
    EXPECT_EQ(vask_client_set_up_config_directory(nullptr), 0);
}

// The player's own folder that group or others may write to keeps the
// player's settings: it is used, and made private, which the log says.
TEST(ConfigDirectory, OwnFolderOpenToOthersIsMadePrivateAndUsed) {
    // mode & ~022 removes only the write bits of group and others: 0777 becomes 0755, 0770 becomes
    // 0750, 0722 becomes 0700, and 02775 becomes 02755 with its setgid bit kept.
    for (int mode : {0777, 0770, 0722, 02775}) {
        SCOPED_TRACE(mode);
        temp_dir t;
        working_directory here(t.path());
        const std::string home = t.file("home");
        const std::string dir = home + "/Library/Quellmoor";
        ASSERT_EQ(vask_recursive_mkdir((dir + "/").c_str(), 0700, nullptr), 1);
        ASSERT_EQ(chmod(dir.c_str(), static_cast<mode_t>(mode)), 0);
        std::ofstream(dir + "/quellmoor.cfg") << "kept";
        environment_home env(home.c_str());
        std::string log = logged_by(1, [] { EXPECT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1); });
        EXPECT_EQ(std::string(vask_client_get_config_directory_path()), dir);
        EXPECT_EQ(mode_of(dir), mode & ~022);
        EXPECT_TRUE(exists(dir + "/quellmoor.cfg"));
        // Using the folder means no fallback is made in the working directory and nothing is added
        // to the passed-over list.
        EXPECT_FALSE(exists(t.file(".Quellmoor")));
        EXPECT_TRUE(vask_client_config_directories_passed_over().empty());
        EXPECT_NE(log.find("vask_client_verify_config_directory_path() - took the write access of group and others "
                           "away from '" + dir + "'\n"),
                  std::string::npos)
            << log;
    }
}

// A candidate another user could swap or fill is passed over, and the log
// and the program's own list say which and why; nothing is written into it
// and its mode stays.
TEST(ConfigDirectory, UnsafeCandidatesArePassedOverWithTheirReason) {
    // Each case plants something at home/Library/Quellmoor and gives the reason the log should
    // state. plant returns false when a step fails, which without root happens in the cases that
    // give a folder to another user.
    struct {
        const char* what;
        std::function<bool(const std::string& dir, const temp_dir& t)> plant;
        const char* reason;
    } cases[] = {
        {"a link to the player's own folder",
         [](const std::string& dir, const temp_dir& t) {
             return mkdir((t.file("target")).c_str(), 0700) == 0 && chmod(t.file("target").c_str(), 0777) == 0 &&
                    symlink((t.file("target")).c_str(), dir.c_str()) == 0;
         },
         "it is a symbolic link; remove the link to have the folder made there"},
        {"another user's folder open to all",
         [](const std::string& dir, const temp_dir&) {
             // The other owner must differ from whoever runs the test, so nobody - 1 is used when
             // the test itself runs as nobody.
             uid_t other = geteuid() == nobody ? nobody - 1 : nobody;
             return mkdir(dir.c_str(), 0700) == 0 && chmod(dir.c_str(), 0777) == 0 &&
                    chown(dir.c_str(), other, other) == 0;
         },
         "it belongs to another user; make the folder your own to have it used"},
        {"another user's private folder",
         [](const std::string& dir, const temp_dir&) {
             uid_t other = geteuid() == nobody ? nobody - 1 : nobody;
             return mkdir(dir.c_str(), 0700) == 0 && chown(dir.c_str(), other, other) == 0;
         },
         "it belongs to another user; make the folder your own to have it used"},
        {"a file", [](const std::string& dir, const temp_dir&) { return bool(std::ofstream(dir) << "x"); },
         "it is not a folder; move that file away to have the folder made there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir t;
        working_directory here(t.path());
        std::string home = t.file("home");
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((home + "/Library").c_str(), 0700), 0);
        std::string planted = home + "/Library/Quellmoor";
        // Without root the chown cases fail and are skipped with a printed note; as root every
        // plant must succeed.
        if (!c.plant(planted, t)) {
            ASSERT_NE(geteuid(), 0u);
            std::printf("skipped the case of %s: giving a directory to another user needs root\n", c.what);
            continue;
        }
        struct stat before;
        ASSERT_EQ(stat(planted.c_str(), &before), 0);
        environment_home env(home.c_str());
        std::string log = logged_by(1, [] { EXPECT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1); });
        // Stored whole, as the About block shows it.
        EXPECT_EQ(std::string(vask_client_get_config_directory_path()),
                  std::filesystem::canonical(t.path()).string() + "/.Quellmoor");
        // The fallback chosen is .Quellmoor in the working directory, made fresh.
        EXPECT_TRUE(is_dir(t.file(".Quellmoor")));
        const std::string said = "passed over the settings folder " + planted + ": " + c.reason;
        // Exactly one candidate is passed over, and the list holds the same sentence the log
        // shows.
        EXPECT_EQ(vask_client_config_directories_passed_over(), std::vector<std::string>{said});
        EXPECT_NE(log.find("vask_client_set_up_config_directory() - " + said + "\n"), std::string::npos) << log;
        struct stat after;
        ASSERT_EQ(stat(planted.c_str(), &after), 0);
        // The unchanged mode shows nothing was chmodded, not even through the link. The probe was
        // written neither in the planted path nor in the link's target.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_FALSE(exists(planted + "/xx-rw-test.qqq"));
        EXPECT_FALSE(exists(t.file("target/xx-rw-test.qqq")));

        // The next set-up, which passes over nothing, forgets them.
        ASSERT_TRUE(unlink(planted.c_str()) == 0 || rmdir(planted.c_str()) == 0);
        logged_by(0, [] { EXPECT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1); });
        EXPECT_TRUE(vask_client_config_directories_passed_over().empty());
    }
}

// A folder the player may not write to says what would make it usable. As
// root the check runs as nobody, for whom the folder's mode applies.
TEST(ConfigDirectory, AFolderThatCannotBeMadeForWantOfWriteAccessSaysSo) {
    temp_dir t;
    const std::string here = std::filesystem::canonical(t.path()).string();
    // The name comes from the temporary folder's own name, so the /tmp candidates do not collide
    // with other runs.
    const std::string name = here.substr(here.rfind('/') + 1) + "-access";
    const std::string home = here + "/home";
    // home at 0500 leaves its owner unable to make Library. As root both folders are given to
    // nobody, whom the child runs as.
    ASSERT_EQ(mkdir(home.c_str(), 0500), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(here.c_str(), nobody, nobody), 0);
        ASSERT_EQ(chown(home.c_str(), nobody, nobody), 0);
    }
    const std::string expected = "passed over the settings folder " + home + "/Library/" + name +
                                 ": it cannot be made (Permission denied); give yourself write access to it or to "
                                 "the folder it is in";
    int result = run_in_child({.as_nobody = true}, [&] {
        working_directory cd(here);
        environment_home env(home.c_str());
        vask_client_set_up_config_directory(name.c_str());
        const auto& passed = vask_client_config_directories_passed_over();
        // The home candidate is tried first, so its reason must head the list.
        return !passed.empty() && passed.front() == expected ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << expected;
    // Removes /tmp/<name> in case set-up made it there; a failing rmdir is ignored.
    rmdir(("/tmp/" + name).c_str());
}

// A folder on a file system mounted read-only, or on a full one, says what
// would make it usable, as a folder without write access does. Each home is
// a small file system of its own.
TEST(ConfigDirectory, AFolderOnAReadOnlyOrFullFileSystemSaysWhatToDo) {
    struct file_system_case {
        const char* what;
        const char* options;
        // The folder is there before the file system turns read-only.
        bool folder_made;
        const char* reason;
    };
    // In the read-only case the folder is made and then the mount turns read-only, so the write
    // check fails with EROFS. In the no-inode case the single inode is taken by the mount's root
    // folder, so Library cannot be made and mkdir fails with ENOSPC.
    const file_system_case cases[] = {
        {"read-only", "size=64k,mode=0755", true,
         "it cannot be written to (Read-only file system); have its file system mounted for writing"},
        {"no inode left", "size=64k,nr_inodes=1,mode=0755", false,
         "it cannot be made (No space left on device); make room on its disk"},
    };
    temp_dir t;
    const std::string here = std::filesystem::canonical(t.path()).string();
    const std::string name = here.substr(here.rfind('/') + 1) + "-disk";
    const std::string home = here + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    for (const file_system_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case mounts at home. unmount_at_end detaches the mount when the iteration ends,
        // even after a failed ASSERT, so the next case mounts on a plain folder.
        if (mount("tmpfs", home.c_str(), "tmpfs", 0, c.options) != 0)
            GTEST_SKIP() << "mounting a small file system needs root: " << strerror(errno);
        struct unmount_at_end {
            std::string at;
            ~unmount_at_end() { umount2(at.c_str(), MNT_DETACH); }
        } unmount{home};
        const std::string folder = home + "/Library/" + name;
        if (c.folder_made) {
            ASSERT_EQ(vask_recursive_mkdir((folder + "/").c_str(), 0700, nullptr), 1);
            ASSERT_EQ(mount(nullptr, home.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << strerror(errno);
        }
        {
            working_directory cd(here);
            environment_home env(home.c_str());
            // Set-up still succeeds through a later candidate; only the passed-over list is
            // checked.
            logged_by(0, [&] { EXPECT_EQ(vask_client_set_up_config_directory(name.c_str()), 1); });
        }
        const auto& passed = vask_client_config_directories_passed_over();
        ASSERT_FALSE(passed.empty());
        EXPECT_EQ(passed.front(), "passed over the settings folder " + folder + ": " + c.reason);
        // Removes the .<name> fallback from the working folder so the next case does not find it
        // already made.
        rmdir((here + "/." + name).c_str());
    }
}

// What the player reads when no directory could be made: each candidate
// passed over with its reason, and the candidates in set-up's order, those
// in the working directory where they are, each once. Plain files stand in
// each candidate's way, which stops root as well.
TEST(ConfigDirectory, AFailureNamesWhereItLookedAndWhy) {
    // The candidates, in order, are home/Library/<name>, <cwd>/.<name>, /tmp/<name> and
    // <cwd>/<name>, with a repeat dropped. Here each one is blocked: home is a file, so the first
    // fails with ENOTDIR, and files sit at the other three.
    temp_dir t;
    const std::string here = std::filesystem::canonical(t.path()).string();
    const std::string name = here.substr(here.rfind('/') + 1) + "-settings";
    // Creates its file on construction and unlinks it on destruction, so the /tmp files go however
    // the test ends; the hidden one is needed only in the /tmp block.
    struct planted_file {
        std::string path;
        explicit planted_file(std::string p) : path(std::move(p)) { std::ofstream(path) << "in the way"; }
        ~planted_file() { unlink(path.c_str()); }
    } in_tmp("/tmp/" + name), hidden_in_tmp("/tmp/." + name);
    const std::string home = here + "/home";
    std::ofstream(home) << "not a directory";
    const std::string not_a_folder = "; move that file away to have the folder made there";
    const std::string at_home = "passed over the settings folder " + home + "/Library/" + name +
                                ": it cannot be made (Not a directory); a file stands where a folder of its path "
                                "should be";
    {
        working_directory cd(here);
        std::ofstream("." + name) << "in the way";
        std::ofstream(name) << "in the way";
        environment_home env(home.c_str());
        logged_by(0, [&] { EXPECT_EQ(vask_client_set_up_config_directory(name.c_str()), 0); });
        EXPECT_EQ(vask_client_config_directories_passed_over(),
                  (std::vector<std::string>{at_home,
                                            "passed over the settings folder " + here + "/." + name +
                                                ": it is not a folder" + not_a_folder,
                                            "passed over the settings folder /tmp/" + name +
                                                ": it is not a folder" + not_a_folder,
                                            "passed over the settings folder " + here + "/" + name +
                                                ": it is not a folder" + not_a_folder}));
        Buffer why;
        // The failure text lists the candidates in the passed-over order, joined by commas and a
        // final "and".
        vask_client_describe_config_directory_failure(name.c_str(), why);
        EXPECT_EQ(std::string(why.text()), "no settings folder could be made: none of " + home + "/Library/" + name +
                                               ", " + here + "/." + name + ", /tmp/" + name + " and " + here + "/" +
                                               name + " can be used");
    }
    {
        // Started in /tmp, the last candidate is the third again.
        working_directory cd("/tmp");
        // With /tmp as the working folder, <cwd>/.<name> is /tmp/.<name> and <cwd>/<name> repeats
        // /tmp/<name>, so only three candidates remain.
        environment_home env(home.c_str());
        logged_by(0, [&] { EXPECT_EQ(vask_client_set_up_config_directory(name.c_str()), 0); });
        EXPECT_EQ(vask_client_config_directories_passed_over(),
                  (std::vector<std::string>{at_home,
                                            "passed over the settings folder /tmp/." + name +
                                                ": it is not a folder" + not_a_folder,
                                            "passed over the settings folder /tmp/" + name +
                                                ": it is not a folder" + not_a_folder}));
        Buffer why;
        vask_client_describe_config_directory_failure(name.c_str(), why);
        EXPECT_EQ(std::string(why.text()), "no settings folder could be made: none of " + home + "/Library/" + name +
                                               ", /tmp/." + name + " and /tmp/" + name + " can be used");
    }
    // Without HOME no folder is tried, and none is named; an empty HOME is
    // none either (not the root of the file system).
    working_directory cd(here);
    // An unset and an empty HOME both try nothing, leave the list empty and make no /Library
    // folder; the failure text says which of the two applied.
    for (const char* home : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(home ? "HOME empty" : "HOME unset");
        environment_home env(home);
        logged_by(0, [&] { EXPECT_EQ(vask_client_set_up_config_directory(name.c_str()), 0); });
        EXPECT_TRUE(vask_client_config_directories_passed_over().empty());
        EXPECT_FALSE(exists("/Library/" + name));
        Buffer why;
        vask_client_describe_config_directory_failure("Quellmoor", why);
        EXPECT_EQ(std::string(why.text()), std::string("no settings folder could be made: HOME is ") +
                                               (home ? "empty" : "not set") +
                                               "; set HOME to your home folder and start again");
    }
}
