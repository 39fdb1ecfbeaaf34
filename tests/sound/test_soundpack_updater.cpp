/*
 * Tests the sound pack updater end to end against a local web host. Each test gets a HOME of its
 * own through test_home, puts files and a manifest on the shared pack_server, calls
 * soundpack_update_once, and then checks several things: the wait it returns, what the pack holds,
 * which requests the host saw, the log, and the lines meant for the player. The fixture's SetUp
 * clears the host's files and requests, the limits and the notices, so no test sees another's
 * state. Cases that chown to another user run only as root and are skipped otherwise. A few tests
 * run one update again in a child under strace, through the probe test, so that a chosen system
 * call fails.
 */
#include "sound/soundpack_updater.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "foundation/buffer.h"
#include "foundation/config_dir.h"
#include "foundation/player_notices.h"
#include "foundation/threads.h"
#include "net/server_addresses.h"
#include "pack_fixtures.h"
#include "sound/file_manifest.h"
#include "sound/sound_cache.h"
#include "support/child_run.h"
#include "support/log_capture.h"
#include "support/strace_probe.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A HOME of its own with the configuration directory in it.
class test_home {
public:
    test_home() {
        // Overwriting HOME comes first, so the configuration directory is set up below this
        // temporary folder. A later test_home in the same test takes HOME over for the rest of
        // that test.
        setenv("HOME", dir.path().c_str(), 1);
        // Choosing it again for every HOME is reported; quietly here.
        int level = vask_client_debug_log_level;
        vask_client_debug_log_level = 0;
        ok = vask_client_set_up_config_directory("Quellmoor") == 1;
        // The saved level is put back, so the quiet spell covers only the set-up call.
        vask_client_debug_log_level = level;
    }
    std::string home() const { return dir.path(); }
    // The path is built from HOME by hand instead of being asked of the configuration code. It
    // therefore names the place on disk, whatever stands there: a folder, a file or a link.
    std::string pack() const { return dir.path() + "/Library/Quellmoor/soundpack"; }
    std::string pack_file(const std::string& name) const { return pack() + "/" + name; }

    // Every file, folder and link below HOME outside the sound pack, with
    // its content or target.
    std::map<std::string, std::string> outside_the_pack() const {
        // The error_code forms are used so that an entry vanishing during the walk ends it instead
        // of throwing.
        std::map<std::string, std::string> seen;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir.path(), ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::string path = it->path().string();
            // The pack and everything below it are skipped. Stopping recursion on a real folder
            // keeps the walk out of it. A link at the pack is not followed by the iterator anyway.
            // Set-aside items such as soundpack.not-yours-... sit beside the pack, so they are
            // recorded here.
            if (path == pack() || path.rfind(pack() + "/", 0) == 0) {
                if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
                continue;
            }
            // Links are tested first because is_directory follows a link: a link to a folder would
            // otherwise be recorded as a plain folder, and a retargeted link would go unseen.
            if (it->is_symlink())
                seen[path] = "link to " + fs::read_symlink(it->path()).string();
            else if (it->is_directory())
                seen[path] = "folder";
            else
                seen[path] = "file " + read_file(path);
        }
        return seen;
    }

    // Set from the result of setting up the configuration directory; a test asserts it before
    // relying on the paths.
    bool ok = false;

private:
    temp_dir dir;
};

// What was set aside beside path: path + ".not-yours-..." or ".unreadable-...".
std::vector<std::string> set_aside_beside(const std::string& path) {
    // Only names that start with the base name followed by .not-yours- or .unreadable- count. The
    // error_code form returns an empty list when the parent folder is missing.
    std::vector<std::string> out;
    fs::path p(path);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(p.parent_path(), ec)) {
        std::string name = entry.path().filename().string();
        std::string base = p.filename().string();
        if (name.rfind(base + ".not-yours-", 0) == 0 || name.rfind(base + ".unreadable-", 0) == 0)
            out.push_back(entry.path().string());
    }
    return out;
}

// The lines for the main view so far, which the main window would show.
std::vector<std::string> notices_seen;

// True when a line for the main view so far holds text.
bool said(const std::string& text) {
    // New lines are drained into notices_seen first, then every line seen so far is searched for
    // text as a substring.
    for (std::string& line : take_player_notices()) notices_seen.push_back(line);
    for (const std::string& line : notices_seen)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

std::string all_said() {
    // Called only for its draining, so that the text below holds every line up to now, one per
    // line.
    said("");
    std::string out;
    for (const std::string& line : notices_seen) out += line + "\n";
    return out;
}

class sound_soundpack_updater : public testing::Test {
protected:
    // One server serves the whole suite on brindle_web_port, because the updater fetches from the
    // build's fixed web host and port.
    static inline pack_server* shared = nullptr;
    static void SetUpTestSuite() { shared = new pack_server(brindle_web_port); }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    // A taken port or a different host fails here with a clear message instead of as failed
    // downloads later. Then the state earlier tests left is cleared: the host's pack, its request
    // log, any limits a test set, and any queued notices.
    void SetUp() override {
        ASSERT_STREQ("127.0.0.1", brindle_web_host) << "the test build's web host";
        ASSERT_EQ(brindle_web_port, shared->server.port()) << "the web host's port is taken";
        ASSERT_TRUE(home.ok);
        fs::remove_all(shared->pack_dir());
        shared->clear_requests();
        soundpack_set_limits(vask_pack_limits{});
        take_player_notices();
        notices_seen.clear();
    }

    // The fixture member is built before SetUp runs, so HOME and the configuration directory are
    // ready when SetUp checks ok.
    test_home home;
};

TEST_F(sound_soundpack_updater, RunsFetchOnlyWhatChangedAndKeepFailedFiles) {
    const std::string door = "door sound, first version";
    const std::string rain = std::string(20000, 'r');
    shared->put("door.ogg", door);
    shared->put("weather/rain.ogg", rain);
    shared->publish({row_for("door.ogg", door), row_for("weather/rain.ogg", rain)});

    log_capture log(3);
    // The first run fetches the manifest and both files: three requests.
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    EXPECT_EQ(door, read_file(home.pack_file("door.ogg")));
    EXPECT_EQ(rain, read_file(home.pack_file("weather/rain.ogg")));
    EXPECT_NE(std::string::npos, log.text().find("2/2 files successfully updated.\n"));
    EXPECT_NE(std::string::npos, log.text().find("Soundpack update success, sleeping six hours.\n"));
    EXPECT_EQ(3u, shared->gets().size());

    // Nothing changed: only the manifest is fetched.
    shared->clear_requests();
    // Both hashes match the local list, so only the manifest is asked for.
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    EXPECT_EQ(std::vector<std::string>{"/soundpack/file_manifest_audio.txt.gz"}, shared->gets());

    // A new hash of the same size fetches that file again.
    const std::string door2 = "door sound, other version";
    // The sizes are equal, so the second fetch can come only from the hash.
    ASSERT_EQ(door.size(), door2.size());
    shared->put("door.ogg", door2);
    shared->publish({row_for("door.ogg", door2), row_for("weather/rain.ogg", rain)});
    shared->clear_requests();
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    EXPECT_EQ((std::vector<std::string>{"/soundpack/file_manifest_audio.txt.gz", "/soundpack/door.ogg"}),
              shared->gets());
    EXPECT_EQ(door2, read_file(home.pack_file("door.ogg")));

    // A file that cannot be fetched keeps its content and its entry, and
    // the run counts as failed.
    const std::string rain2 = std::string(20000, 'R');
    // The manifest names new rain content that the host no longer has, so that download fails.
    shared->remove("weather/rain.ogg");
    shared->publish({row_for("door.ogg", door2), row_for("weather/rain.ogg", rain2)});
    log_capture failed(1);
    EXPECT_EQ(soundpack_retry_wait_ms, soundpack_update_once());
    EXPECT_NE(std::string::npos, failed.text().find("Soundpack update failed?  Trying again in ten minutes.\n"));
    EXPECT_EQ(rain, read_file(home.pack_file("weather/rain.ogg")));
    pell_file_manifest kept;
    // The local list still has two entries, and rain keeps its old hash, so the next run sees the
    // file as changed and fetches it again.
    ASSERT_EQ(2, kept.load_file(home.pack_file("update_manifest.lst").c_str()));
    pell_file_manifest_entry key;
    key.name = vask_string_dup("weather/rain.ogg");
    ASSERT_NE(nullptr, kept.get(&key));
    EXPECT_EQ(content_hash(rain), kept.get(&key)->hash);

    // Once the server has it, the next run fetches it.
    shared->put("weather/rain.ogg", rain2);
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    EXPECT_EQ(rain2, read_file(home.pack_file("weather/rain.ogg")));
    // The finished download was moved into place, not copied: nothing is
    // left in the download area.
    EXPECT_TRUE(fs::is_directory(home.pack_file("tmp")));
    EXPECT_TRUE(fs::is_empty(home.pack_file("tmp")));
}

TEST_F(sound_soundpack_updater, NameListedTwiceIsFetchedOnceAndNotAgain) {
    const std::string door = "door sound";
    shared->put("door.ogg", door);
    // The second row names the same file with a different hash. Only the first row decides what is
    // fetched and recorded.
    shared->publish({row_for("door.ogg", door), row_for("door.ogg", "another door sound")});

    log_capture log(1);
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    EXPECT_EQ((std::vector<std::string>{"/soundpack/file_manifest_audio.txt.gz", "/soundpack/door.ogg"}),
              shared->gets());
    EXPECT_EQ(door, read_file(home.pack_file("door.ogg")));
    EXPECT_NE(std::string::npos, log.text().find("file 'door.ogg' listed more than once, the first entry holds."));

    shared->clear_requests();
    // The kept list recorded the first row's hash, which matches the file, so nothing is fetched
    // again.
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    EXPECT_EQ(std::vector<std::string>{"/soundpack/file_manifest_audio.txt.gz"}, shared->gets());
}

TEST_F(sound_soundpack_updater, LockHeldByAnotherProcessStopsTheRun) {
    shared->put("door.ogg", "x");
    shared->publish({row_for("door.ogg", "x")});
    fs::create_directories(home.pack());
    // Two pipes make a handshake. locked tells the parent that the child holds the lock, and
    // release keeps the child, and its lock, alive until the parent has run its update.
    int locked[2];
    int release[2];
    ASSERT_EQ(0, pipe(locked));
    ASSERT_EQ(0, pipe(release));
    // The lock is taken in another process because lockf record locks belong to a process: the
    // test's own process could take the same lock again, and the updater would not be stopped.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open(home.pack_file("download.lck").c_str(), O_RDWR | O_CREAT, 0600);
        // Each way the child can fail exits with its own code; the parent expects 0.
        if (fd < 0 || lockf(fd, F_TLOCK, 0) != 0) _exit(1);
        char c = 'l';
        if (write(locked[1], &c, 1) != 1) _exit(2);
        if (read(release[0], &c, 1) < 0) _exit(3);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(1, read(locked[0], &c, 1)) << "the other process did not take the lock";

    log_capture log(2);
    EXPECT_EQ(soundpack_retry_wait_ms, soundpack_update_once());
    // Equality with the whole log shows the run did nothing else worth a line at this level.
    EXPECT_EQ("Soundpack update already in progress, doing nothing.\n", log.text());
    // No request at all: the lock is checked before the manifest is fetched.
    EXPECT_EQ("", shared->requests()) << "no network work while another process updates";

    ASSERT_EQ(1, write(release[1], "r", 1));
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(0, WEXITSTATUS(status));
    for (int fd : {locked[0], locked[1], release[0], release[1]}) close(fd);

    // The child has exited, so its lock is gone and the run goes ahead normally.
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once()) << "the lock is free again";
}

// A link or a file in place of the pack is moved aside and said, and the
// pack made in a folder of the player's own; nothing is written through the
// link.
TEST_F(sound_soundpack_updater, LinkOrFileInPlaceOfThePackIsMovedAside) {
    shared->put("door.ogg", "x");
    shared->publish({row_for("door.ogg", "x")});
    fs::create_directories(home.home() + "/outside");
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link in place of the folder" : "a file in place of the folder");
        fs::remove_all(home.pack());
        // Items set aside by the previous round are removed, so exactly one is found after each
        // run.
        for (const std::string& kept : set_aside_beside(home.pack())) fs::remove(kept);
        if (link)
            fs::create_symlink(home.home() + "/outside", home.pack());
        else
            std::ofstream(home.pack()) << "not a folder";
        // Notices from earlier runs are thrown away; said() below then matches only this run's
        // lines.
        take_player_notices();
        EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
        // symlink_status is used so that a link to a folder does not pass as the pack folder.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(home.pack())));
        EXPECT_EQ("x", read_file(home.pack_file("door.ogg")));
        // The link pointed at this folder; if it is still empty, nothing was written through the
        // link.
        EXPECT_TRUE(fs::is_empty(home.home() + "/outside"));
        std::vector<std::string> kept = set_aside_beside(home.pack());
        ASSERT_EQ(1u, kept.size());
        if (link)
            EXPECT_EQ(home.home() + "/outside", fs::read_symlink(kept[0]).string());
        else
            EXPECT_EQ("not a folder", read_file(kept[0]));
        EXPECT_TRUE(said(link ? "did not use the sound pack folder " + home.pack() + ": it is a symbolic link"
                              : "could not read the sound pack folder " + home.pack() + ": it is not a folder"));
    }

    // The player's own pack that others may write to is made private.
    fs::permissions(home.pack(), fs::perms::all);
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    EXPECT_EQ(fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write),
              fs::status(home.pack()).permissions());
}

// The settings folder swapped for a link to another folder of the player's
// after start-up: the pack, its lock and its downloads still go into the
// folder that start-up chose, and nothing into the other. What the other
// folder holds at the pack's name (nothing, a file, a link) is not even
// looked at: the pack's folder is checked in the folder start-up chose.
TEST_F(sound_soundpack_updater, SettingsFolderSwappedAfterStartUpIsNeverFollowed) {
    const std::string door = "door sound";
    shared->put("door.ogg", door);
    shared->publish({row_for("door.ogg", door)});
    // settings is renamed to moved, and a link to other is put in its place. Start-up, in the
    // fixture's test_home, chose the folder before the swap.
    const std::string settings = home.home() + "/Library/Quellmoor";
    const std::string moved = home.home() + "/Library/Quellmoor-moved";
    const std::string other = home.home() + "/other";
    fs::create_directories(other);
    fs::rename(settings, moved);
    fs::create_directory_symlink(other, settings);

    for (const char* at_pack : {"nothing", "a file", "a link"}) {
        SCOPED_TRACE(std::string("the other folder holds ") + at_pack + " at the pack's name");
        // Each round starts with no pack in either folder, then plants what the round names in
        // other.
        fs::remove_all(other + "/soundpack");
        fs::remove_all(moved + "/soundpack");
        if (std::string(at_pack) == "a file") std::ofstream(other + "/soundpack") << "not a folder";
        if (std::string(at_pack) == "a link") fs::create_symlink(other + "/nowhere", other + "/soundpack");

        // On failure, the notices are printed with it to explain the wait returned.
        EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once()) << all_said();
        EXPECT_EQ(door, read_file(moved + "/soundpack/door.ogg"));
        // The lock file is made in the folder start-up chose, like the pack and its downloads.
        EXPECT_TRUE(fs::exists(moved + "/soundpack/download.lck"));
        std::vector<std::string> in_other;
        // Only what the round planted itself may stand in other.
        for (const auto& entry : fs::directory_iterator(other)) in_other.push_back(entry.path().filename());
        EXPECT_EQ(std::string(at_pack) == "nothing" ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"soundpack"},
                  in_other)
            << "something was written through the link";
        if (std::string(at_pack) == "a file") {
            EXPECT_EQ("not a folder", read_file(other + "/soundpack"));
        }
    }

    // Removing the link and renaming moved back puts the settings folder where it was before the
    // test ends.
    fs::remove(settings);
    fs::rename(moved, settings);
}

TEST_F(sound_soundpack_updater, ThreadStartedAtStartUpFetchesThePack) {
    shared->put("bell.ogg", "ding");
    shared->publish({row_for("bell.ogg", "ding")});
    // The thread is started and not stopped; the loop below polls for its first fetch for up to
    // thirty seconds.
    vask_soundpack::start_updater();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (read_file(home.pack_file("bell.ogg")) != "ding" && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ("ding", read_file(home.pack_file("bell.ogg")));
}

// Calls the progress callback with the last report at now + offset seconds
// and returns what it logged; again when the second turned meanwhile.
std::string progress_logged(int level, int offset, double done, double total) {
    // Each attempt sets the last report to a fixed offset from this second. If the clock turned
    // during the call, the outcome could belong to the next second, so that attempt is thrown away
    // and tried again, up to five times.
    for (int attempt = 0; attempt < 5; attempt++) {
        log_capture log(level);
        int now = static_cast<int>(vask_gettimeofday_seconds());
        last_progress_report_time = now + offset;
        update_progress_callback(nullptr, done, total);
        if (static_cast<int>(vask_gettimeofday_seconds()) != now) continue;
        // After the call, the callback has stored the time of the call as the last report.
        EXPECT_EQ(now, last_progress_report_time) << "the time of this call is kept";
        return log.text();
    }
    ADD_FAILURE() << "the clock kept turning";
    return "";
}

TEST(sound_soundpack_progress, OneLineASecondAtTheVerboseLevel) {
    struct row {
        const char* what;
        int level;
        int offset;
        double done;
        double total;
        std::string logged;
    };
    // Worked cases: 1 of 2 gives 50.0 percent; 2 of 3 gives 66.7; a total of 0 counts as 1, so
    // 0.25 gives 25.0. The percent is padded to five characters, so 50.0 gets two spaces before it
    // and 100.0 one. Offset 0 falls in the same second and logs nothing, and so does level 2,
    // below the verbose level 3.
    const std::vector<row> rows = {
        {"a second after the last line", 3, -1, 1, 2, "Soundpack  50.0% complete.\n"},
        {"long after", 3, -3600, 2, 3, "Soundpack  66.7% complete.\n"},
        {"all done", 3, -1, 40, 40, "Soundpack 100.0% complete.\n"},
        {"no total counts as one", 3, -1, 0.25, 0, "Soundpack  25.0% complete.\n"},
        {"within the same second", 3, 0, 1, 2, ""},
        {"below the verbose level", 2, -1, 1, 2, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.logged, progress_logged(r.level, r.offset, r.done, r.total));
    }
}

struct hostile_case {
    const char* what;
    // Sets the stage: the server's files and manifest, and what is planted
    // in the sound pack.
    std::function<void(const test_home&)> stage;
    int wait;
    std::vector<std::string> logged;
};

TEST_F(sound_soundpack_updater, HostileManifestsWriteNothingOutsideThePack) {
    // Every staged list also names good.ogg, so each case checks that the good file still arrives
    // despite the bad rows around it.
    auto serve = [](const std::vector<manifest_row>& rows) {
        shared->put("good.ogg", "good");
        std::vector<manifest_row> all = rows;
        all.push_back(row_for("good.ogg", "good"));
        shared->publish(all);
    };
    // A row whose size, 6, and hash are those of the text "escape", for names that must never be
    // fetched.
    auto escape = [](const std::string& name) { return manifest_row{name, 6, content_hash("escape")}; };
    const std::string victim_text = "the player's own file";

    const std::vector<hostile_case> cases = {
        {"parent parts", [&](const test_home&) { serve({escape("../escape.ogg"), escape("a/../../escape.ogg")}); },
         soundpack_success_wait_ms,
         {"refusing file name '../escape.ogg' from the remote manifest, not a plain relative name.",
          "refusing file name 'a/../../escape.ogg' from the remote manifest, not a plain relative name.",
          "Skipping file '../escape.ogg'."}},
        {"absolute name", [&](const test_home& h) { serve({escape(h.home() + "/outside/abs.ogg")}); },
         soundpack_success_wait_ms, {"outside/abs.ogg' from the remote manifest, not a plain relative name."}},
        {"backslash and control characters",
         [&](const test_home&) { serve({escape("weather\\..\\..\\x.ogg"), escape("bell\x07\x1b[2J.ogg")}); },
         soundpack_success_wait_ms,
         {"refusing file name 'weather\\x5c..\\x5c..\\x5cx.ogg'", "refusing file name 'bell\\x07\\x1b[2J.ogg'"}},
        {"the updater's own files",
         [&](const test_home&) {
             // The updater's own lists, its lock, its download area and the player's custom folder
             // are all refused by name.
             serve({escape("update_manifest.lst"), escape("update_exclude.lst"), escape("download.lck"),
                    escape("tmp/update.tmp"), escape("custom/door.ogg")});
         },
         soundpack_success_wait_ms,
         {"refusing file name 'update_manifest.lst' from the remote manifest, the updater's own file.",
          "refusing file name 'update_exclude.lst'", "refusing file name 'download.lck'",
          "refusing file name 'tmp/update.tmp'", "refusing file name 'custom/door.ogg'"}},
        {"negative size", [&](const test_home&) { serve({manifest_row{"neg.ogg", -5, content_hash("x")}}); },
         soundpack_success_wait_ms, {"refusing file name 'neg.ogg' from the remote manifest, negative size."}},
        {"link to a folder outside is moved aside",
         [&](const test_home& h) {
             // A link inside the pack to a folder outside: the file listed below it must not land
             // outside.
             fs::create_directories(h.pack());
             fs::create_symlink(h.home() + "/outside", h.pack_file("linked"));
             shared->put("linked/rain.ogg", "rain");
             serve({row_for("linked/rain.ogg", "rain")});
         },
         soundpack_success_wait_ms, {}},
        {"link at the temporary file is replaced, not written through",
         [&](const test_home& h) {
             // The download area's temporary file is a link to the victim file; the victim must
             // keep its text.
             fs::create_directories(h.pack_file("tmp"));
             fs::create_symlink(h.home() + "/outside/victim.ogg", h.pack_file("tmp/update.tmp"));
             serve({});
         },
         soundpack_success_wait_ms, {}},
        {"link at the temporary folder is moved aside",
         [&](const test_home& h) {
             fs::create_directories(h.pack());
             fs::create_symlink(h.home() + "/outside", h.pack_file("tmp"));
             serve({});
         },
         soundpack_success_wait_ms, {}},
        {"link at a sound file is replaced, not written through",
         [&](const test_home& h) {
             fs::create_directories(h.pack());
             fs::create_symlink(h.home() + "/outside/victim.ogg", h.pack_file("door.ogg"));
             shared->put("door.ogg", "new door");
             serve({row_for("door.ogg", "new door")});
         },
         soundpack_success_wait_ms, {}},
        {"body longer than its entry",
         [&](const test_home&) {
             // The body is 100 bytes for an entry of 10, so the download is cut off as too large
             // and the run counts as failed.
             shared->put("long.ogg", std::string(100, 'l'));
             serve({manifest_row{"long.ogg", 10, content_hash("x")}});
         },
         soundpack_retry_wait_ms, {"download too large.", "Unable to update file 'long.ogg' - download failed."}},
        {"body shorter than its entry",
         [&](const test_home&) {
             shared->put("short.ogg", std::string(10, 's'));
             serve({manifest_row{"short.ogg", 100, content_hash("x")}});
         },
         soundpack_retry_wait_ms, {"file 'short.ogg' is shorter than its manifest entry."}},
        {"manifest without the end of its compressed stream",
         [&](const test_home&) {
             // Every line inflates; only the gzip trailer is missing.
             std::string gz = compress_text(manifest_text({row_for("good.ogg", "good")}));
             shared->put("good.ogg", "good");
             shared->publish_raw(gz.substr(0, gz.size() - 8));
         },
         soundpack_retry_wait_ms, {"compressed data ended early"}},
        {"decompression bomb",
         [&](const test_home&) {
             // 80 MiB of one character compresses to very little; it must be refused by its size
             // once inflated.
             shared->publish_raw(compress_text(std::string(80 * 1024 * 1024, '#')));
         },
         soundpack_retry_wait_ms, {"manifest too large once inflated"}},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh home, which also becomes HOME, so planted items never carry over
        // to the next case.
        test_home h;
        ASSERT_TRUE(h.ok);
        fs::create_directories(h.home() + "/outside");
        // The victim file is written before staging, so links planted at it have a real target
        // whose text can be checked.
        std::ofstream(h.home() + "/outside/victim.ogg") << victim_text;
        fs::remove_all(shared->pack_dir());
        c.stage(h);
        // The snapshot is taken after staging, so the planted links and the victim are part of
        // what must not change.
        auto before = h.outside_the_pack();

        shared->clear_requests();
        log_capture log(3);
        EXPECT_EQ(c.wait, soundpack_update_once());
        // Equal maps mean nothing was created, changed or removed outside the pack: no file,
        // folder or link target.
        EXPECT_EQ(before, h.outside_the_pack());
        for (const std::string& line : c.logged) EXPECT_NE(std::string::npos, log.text().find(line)) << log.text();
        if (c.wait == soundpack_success_wait_ms) {
            EXPECT_EQ("good", read_file(h.pack_file("good.ogg")));
        }
        // Refused names never reach the network.
        const std::vector<std::string> known = {"file_manifest_audio.txt.gz", "good.ogg", "door.ogg", "long.ogg",
                                                "short.ogg", "linked/rain.ogg"};
        for (const std::string& get : shared->gets())
            EXPECT_NE(known.end(), std::find(known.begin(), known.end(), get.substr(strlen("/soundpack/")))) << get;
        struct stat st;
        // Where door.ogg exists, it must be a regular file with the host's content. A link planted
        // there was replaced instead of written through.
        if (lstat(h.pack_file("door.ogg").c_str(), &st) == 0) {
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ("new door", read_file(h.pack_file("door.ogg")));
        }
    }
}

// A list naming thousands of refused files once added a line for each to
// the log at every update (99,000 names: 31.6 MB a start). These lines are
// limited like every other line the web host causes: ten a minute, then one
// line with the count.
TEST_F(sound_soundpack_updater, ManyRefusedNamesLogABoundedNumberOfLines) {
    // 5,000 names are refused. The expected log has debug_log_outside_per_minute refusal lines,
    // then one line counting the other 5,000 minus that number.
    const int refused = 5000;
    std::vector<manifest_row> rows;
    for (int i = 0; i < refused; i++) rows.push_back({"../escape" + std::to_string(i) + ".ogg", 6, content_hash("x")});
    shared->put("good.ogg", "good");
    rows.push_back(row_for("good.ogg", "good"));
    shared->publish(rows);

    std::string text;
    {
        log_capture log(1);
        EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
        EXPECT_EQ("good", read_file(home.pack_file("good.ogg")));
        // The log file is closed so everything written is on disk before it is read back whole.
        vask_client_debug_logfile_close();
        text = read_file(log.path());
    }
    size_t lines = 0;
    for (size_t at = 0; (at = text.find("refusing file name '", at)) != std::string::npos; at++) lines++;
    EXPECT_EQ(static_cast<size_t>(debug_log_outside_per_minute), lines);
    EXPECT_NE(std::string::npos, text.find("(" + std::to_string(refused - debug_log_outside_per_minute) +
                                           " more lines like these about sound-pack files from outside were left "
                                           "out of the log.)\n"))
        << text;
    // The whole log stays under 4,000 bytes, however many names were refused.
    EXPECT_LT(text.size(), 4000u) << text;
}

// Another user, whose files a root test run makes by chown.
constexpr uid_t other_user = 4242;

// lstat describes a link itself, not its target. A failed lstat returns -1, which never equals the
// test's own uid, so a missing item fails the owner check.
uid_t owner_of(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

// lchown changes a link itself and needs root. A failed ASSERT in this helper ends only the
// helper; the calling test goes on with the failure recorded.
void give_away(const std::string& path) { ASSERT_EQ(0, lchown(path.c_str(), other_user, other_user)) << path; }

struct foreign_case {
    const char* what;
    bool needs_root;
    // Plants what another user left in the pack.
    std::function<void(const test_home&)> plant;
    // The item moved aside, below the configuration folder's soundpack.
    std::string moved;
    std::string why;
};

// Another user's folders and lists in the sound pack, and links there, are
// never believed: they are moved aside and said, the pack is the player's
// own afterwards, and the file they vouched for is fetched from the host.
TEST_F(sound_soundpack_updater, AnotherUsersPackFoldersAndListsAreMovedAside) {
    const std::string door = "the web host's door";
    const std::string planted = "planted door sound!";
    // With equal sizes, the planted door matches the vouching list in size. Only refusing to
    // believe the list can make the updater fetch the door again.
    ASSERT_EQ(door.size(), planted.size());
    const manifest_row door_row = row_for("door.ogg", door);
    // A list that vouches for the planted file as the web host's door.
    const std::string vouching = manifest_text({door_row});

    // Plants a list vouching for the planted door, the door itself, and a custom sound. With
    // foreign_folder, every item and the pack pass to the other user, and the pack is opened to
    // everyone.
    auto plant_pack = [&](const test_home& h, bool foreign_folder) {
        fs::create_directories(h.pack_file("custom"));
        std::ofstream(h.pack_file("update_manifest.lst")) << vouching;
        std::ofstream(h.pack_file("door.ogg")) << planted;
        std::ofstream(h.pack_file("custom/bell.ogg")) << "their bell";
        if (foreign_folder) {
            for (const auto& entry : fs::recursive_directory_iterator(h.pack())) give_away(entry.path().string());
            give_away(h.pack());
            // Run as root, so it can change the mode of a folder it no longer owns.
            chmod(h.pack().c_str(), 0777);
        }
    };
    const std::string outside_list = "outside/list.lst";
    const std::vector<foreign_case> cases = {
        {"another user's soundpack/ of mode 0777", true, [&](const test_home& h) { plant_pack(h, true); }, "",
         "did not use the sound pack folder %s: it belongs to another user; it was moved to %s.not-yours-"},
        {"another user's update_manifest.lst in the player's pack", true,
         [&](const test_home& h) {
             plant_pack(h, false);
             fs::remove_all(h.pack_file("custom"));
             give_away(h.pack_file("update_manifest.lst"));
         },
         "/update_manifest.lst", "did not use the sound pack list %s: it belongs to another user"},
        {"a link at update_manifest.lst", false,
         [&](const test_home& h) {
             plant_pack(h, false);
             fs::remove_all(h.pack_file("custom"));
             fs::remove(h.pack_file("update_manifest.lst"));
             std::ofstream(h.home() + "/" + outside_list) << vouching;
             fs::create_symlink(h.home() + "/" + outside_list, h.pack_file("update_manifest.lst"));
         },
         "/update_manifest.lst", "did not use the sound pack list %s: it is a symbolic link"},
        {"another user's update_exclude.lst keeping the door out", true,
         [&](const test_home& h) {
             fs::create_directories(h.pack());
             std::ofstream(h.pack_file("update_exclude.lst")) << "door.ogg\n";
             give_away(h.pack_file("update_exclude.lst"));
         },
         "/update_exclude.lst", "did not use the sound pack list %s: it belongs to another user"},
        {"another user's custom/ in the player's pack", true,
         [&](const test_home& h) {
             fs::create_directories(h.pack_file("custom"));
             std::ofstream(h.pack_file("custom/bell.ogg")) << "their bell";
             give_away(h.pack_file("custom/bell.ogg"));
             give_away(h.pack_file("custom"));
         },
         "/custom", "did not use the sound pack folder %s: it belongs to another user"},
        {"a link at custom/", false,
         [&](const test_home& h) {
             fs::create_directories(h.pack());
             fs::create_symlink(h.home() + "/outside", h.pack_file("custom"));
         },
         "/custom", "did not use the sound pack folder %s: it is a symbolic link"},
        {"another user's tmp/", true,
         [&](const test_home& h) {
             fs::create_directories(h.pack_file("tmp"));
             give_away(h.pack_file("tmp"));
             chmod(h.pack_file("tmp").c_str(), 0777);
         },
         "/tmp", "did not use the sound pack folder %s: it belongs to another user"},
        {"another user's sound folder in the player's pack", true,
         [&](const test_home& h) {
             fs::create_directories(h.pack_file("weather"));
             give_away(h.pack_file("weather"));
             chmod(h.pack_file("weather").c_str(), 0777);
         },
         "/weather", "did not use the sound pack folder %s: it belongs to another user"},
    };
    // The host's files and list are set once and shared by every case; only the pack differs.
    shared->put("door.ogg", door);
    shared->put("weather/rain.ogg", "rain");
    shared->publish({door_row, row_for("weather/rain.ogg", "rain")});
    for (const foreign_case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && geteuid() != 0) {
            std::cerr << "skipped without root (chown to another user): " << c.what << "\n";
            continue;
        }
        // A fresh home for each case, so each starts from only what its plant put there.
        test_home h;
        ASSERT_TRUE(h.ok);
        fs::create_directories(h.home() + "/outside");
        c.plant(h);
        auto outside_before = h.outside_the_pack();
        shared->clear_requests();
        take_player_notices();
        notices_seen.clear();

        EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
        EXPECT_EQ(door, read_file(h.pack_file("door.ogg")));
        EXPECT_EQ("rain", read_file(h.pack_file("weather/rain.ogg")));
        auto gets = shared->gets();
        // The door is fetched from the host; a foreign list that vouched for it is not believed.
        EXPECT_NE(gets.end(), std::find(gets.begin(), gets.end(), "/soundpack/door.ogg")) << "the door is fetched";

        const std::string moved = h.pack() + c.moved;
        std::vector<std::string> kept = set_aside_beside(moved);
        ASSERT_EQ(1u, kept.size()) << moved;
        // The first %s is the moved path. The second, present only for the whole pack, is the name
        // it was moved to, which starts with the same path.
        std::string line = c.why;
        line.replace(line.find("%s"), 2, moved);
        if (line.find("%s") != std::string::npos) line.replace(line.find("%s"), 2, moved);
        EXPECT_TRUE(said(line)) << all_said();

        // Everything the pack holds now is the player's own, and no link.
        for (const std::string& item : {h.pack(), h.pack_file("door.ogg"), h.pack_file("tmp"),
                                        h.pack_file("weather"), h.pack_file("update_manifest.lst")}) {
            EXPECT_EQ(geteuid(), owner_of(item)) << item;
            EXPECT_FALSE(fs::is_symlink(item)) << item;
        }
        EXPECT_FALSE(fs::exists(h.pack_file("custom/bell.ogg"))) << "their custom sound stays with their folder";
        // What was moved is kept whole for the player to look at; nothing
        // outside the pack was written.
        auto outside_after = h.outside_the_pack();
        // The item set aside beside the pack, and anything below it, is new outside the pack.
        // Dropping it leaves the other items, which must not have changed.
        std::erase_if(outside_after, [&](const auto& item) { return item.first.rfind(kept[0], 0) == 0; });
        EXPECT_EQ(outside_before, outside_after);
        if (c.moved.empty()) {
            // A whole pack moved aside keeps the planted door as it was, for the player to look
            // at.
            EXPECT_EQ(planted, read_file(kept[0] + "/door.ogg"));
        }
    }
}

// A web host's list beyond the budget is refused whole, with one line to
// the player, and the pack stays as it was; within it, files are fetched.
TEST_F(sound_soundpack_updater, ManifestBeyondTheBudgetIsRefused) {
    // A 64 KiB budget. Every size is rounded up to 4 KiB blocks, so twenty 1-byte files count 80
    // KiB and are refused.
    vask_pack_limits small;
    small.budget_bytes = 64 * 1024;
    soundpack_set_limits(small);
    // Each file counts at least one 4 KiB block: twenty empty-ish files are
    // 80 KiB however small their sizes say they are.
    std::vector<manifest_row> many;
    for (int i = 0; i < 20; i++) {
        std::string name = "flood" + std::to_string(i) + ".ogg";
        shared->put(name, "x");
        many.push_back(row_for(name, "x"));
    }
    const std::string big(48 * 1024, 'b');
    shared->put("big.ogg", big);
    shared->put("door.ogg", "door");
    struct budget_case {
        const char* what;
        std::vector<manifest_row> rows;
        bool refused;
        std::string needs;
    };
    // big.ogg is 48 KiB, 12 blocks, and door.ogg is one block: 52 KiB fits. huge.ogg rounds up to
    // 2147483648 bytes, which with the rest prints as 2.0 GiB.
    std::vector<manifest_row> over = {row_for("big.ogg", big), row_for("door.ogg", "door")};
    over.push_back(manifest_row{"huge.ogg", 2147483647, content_hash("huge")});
    const std::vector<budget_case> cases = {
        {"many small files", many, true, "needs 80.0 KiB, more than the sound pack's budget of 64.0 KiB"},
        {"within the budget", {row_for("big.ogg", big), row_for("door.ogg", "door")}, false, ""},
        // Said again: an update succeeded since the last line.
        {"one entry of 2 GiB", over, true, "needs 2.0 GiB, more than the sound pack's budget of 64.0 KiB"},
    };
    for (const budget_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The pack is removed each round, so a refused case cannot find a door from the case
        // before it.
        fs::remove_all(home.pack());
        shared->publish(c.rows);
        shared->clear_requests();
        notices_seen.clear();
        EXPECT_EQ(c.refused ? soundpack_retry_wait_ms : soundpack_success_wait_ms, soundpack_update_once());
        if (c.refused) {
            // A refused list stops the run after the manifest: no file is requested.
            EXPECT_EQ(std::vector<std::string>{"/soundpack/file_manifest_audio.txt.gz"}, shared->gets());
            EXPECT_FALSE(fs::exists(home.pack_file("door.ogg")));
            EXPECT_TRUE(said("could not update the sound pack: the web host's list of sounds " + c.needs +
                             "; nothing was fetched; trying again in ten minutes"))
                << all_said();
        } else {
            EXPECT_EQ(big, read_file(home.pack_file("big.ogg")));
            // A list within the budget fetches its files and says nothing to the player.
            EXPECT_EQ("", all_said());
        }
    }
}

// Files that the web host's list no longer names are removed, with the
// folders they leave empty; the player's custom/ sounds, excluded files and
// files the list never named stay.
TEST_F(sound_soundpack_updater, FilesNoLongerListedAreRemoved) {
    // d.ogg is on the host from the start, but the list names it only in the second round.
    for (const char* name : {"a.ogg", "b.ogg", "sub/deep/c.ogg", "mine.ogg", "d.ogg"}) shared->put(name, name);
    shared->publish({row_for("a.ogg", "a.ogg"), row_for("b.ogg", "b.ogg"), row_for("sub/deep/c.ogg", "sub/deep/c.ogg"),
                     row_for("mine.ogg", "mine.ogg")});
    ASSERT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    ASSERT_EQ("sub/deep/c.ogg", read_file(home.pack_file("sub/deep/c.ogg")));

    // The player's own additions, none of which the next list names: a custom sound, an unlisted
    // file, an exclude list keeping mine.ogg, a changed mine.ogg, and a folder with a file in it
    // below sub.
    fs::create_directories(home.pack_file("custom"));
    std::ofstream(home.pack_file("custom/a.ogg")) << "my a";
    std::ofstream(home.pack_file("never-listed.ogg")) << "the player put it here";
    std::ofstream(home.pack_file("update_exclude.lst")) << "mine.ogg\n";
    std::ofstream(home.pack_file("mine.ogg")) << "my own version";
    fs::create_directories(home.pack_file("sub/keep"));
    std::ofstream(home.pack_file("sub/keep/x")) << "x";

    // The list now names only d.ogg, so the host's files that were listed before are removed,
    // along with sub/deep, which they leave empty.
    shared->publish({row_for("d.ogg", "d.ogg")});
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    EXPECT_EQ("d.ogg", read_file(home.pack_file("d.ogg")));
    for (const char* gone : {"a.ogg", "b.ogg", "sub/deep/c.ogg", "sub/deep"})
        EXPECT_FALSE(fs::exists(home.pack_file(gone))) << gone;
    EXPECT_TRUE(fs::exists(home.pack_file("sub/keep/x"))) << "a folder that still holds something stays";
    EXPECT_EQ("my a", read_file(home.pack_file("custom/a.ogg")));
    EXPECT_EQ("the player put it here", read_file(home.pack_file("never-listed.ogg")));
    EXPECT_EQ("my own version", read_file(home.pack_file("mine.ogg")));

    // The local list holds what is in the pack from the web host now: the
    // player's changed mine.ogg is theirs.
    pell_file_manifest kept;
    EXPECT_EQ(1, kept.load_file(home.pack_file("update_manifest.lst").c_str()));
    EXPECT_STREQ("d.ogg", kept.head->name);

    // A list that names nothing removes what it fetched, and only that.
    shared->publish({});
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    EXPECT_FALSE(fs::exists(home.pack_file("d.ogg")));
    EXPECT_EQ("my own version", read_file(home.pack_file("mine.ogg")));
}

// The disk the seam reports: so much free of so much in all.
int64_t fake_free_bytes = 0;
// Read by fake_disk_space on every call, so each case sets the disk it reports.
int64_t fake_total_bytes = 0;
// Always succeeds and reports the same numbers, whatever the updater has written meanwhile.
bool fake_disk_space(int, int64_t* free_bytes, int64_t* total_bytes) {
    *free_bytes = fake_free_bytes;
    *total_bytes = fake_total_bytes;
    return true;
}
// Reports failure, so the free space on the disk cannot be known.
bool unknown_disk_space(int, int64_t*, int64_t*) { return false; }

// A file is fetched only when the floor stays free after it: a tenth of the
// file system, or 1 GiB when that is less.
TEST_F(sound_soundpack_updater, FileIsFetchedOnlyWhenTheFloorStaysFree) {
    constexpr int64_t KiB = 1024;
    constexpr int64_t MiB = 1024 * KiB;
    constexpr int64_t GiB = 1024 * MiB;
    const std::string small(8 * KiB, 's');
    const std::string large(64 * KiB, 'l');
    shared->put("small.ogg", small);
    shared->put("large.ogg", large);
    shared->publish({row_for("small.ogg", small), row_for("large.ogg", large)});
    struct floor_case {
        const char* what;
        int64_t total;
        int64_t free;
        bool small_fetched;
        bool large_fetched;
        std::string reason;
    };
    // Worked cases. A 100 MiB disk keeps a tenth, 10 MiB, free; with 32 KiB above that, the 8 KiB
    // file fits but the 64 KiB one does not. A 100 GiB disk keeps 1 GiB, the lesser of a tenth and
    // 1 GiB. With 8 KiB above that, the small file fits exactly, so landing on the floor counts as
    // room. With exactly 10 MiB free on the small disk, neither fits.
    const std::vector<floor_case> cases = {
        {"a tenth of a small disk stays free", 100 * MiB, 10 * MiB + 32 * KiB, true, false,
         "large.ogg was not fetched: its disk is too full (10.0 MiB free, and 10.0 MiB are to stay free after its "
         "64.0 KiB)"},
        {"1 GiB of a large disk stays free", 100 * GiB, GiB + 8 * KiB, true, false,
         "its disk is too full (1.0 GiB free, and 1.0 GiB are to stay free after its 64.0 KiB)"},
        {"the floor exactly", 100 * GiB, GiB + 8 * KiB + 64 * KiB, true, true, ""},
        {"no room for either", 100 * MiB, 10 * MiB, false, false, "small.ogg was not fetched: its disk is too full"},
    };
    for (const floor_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Default limits, the host's empty list and a successful run come first, so the failure
        // below is said anew instead of held back as already said.
        fs::remove_all(home.pack());
        // A success first, so that a failure is said anew.
        soundpack_set_limits(vask_pack_limits{});
        shared->publish({});
        ASSERT_EQ(soundpack_success_wait_ms, soundpack_update_once());
        shared->publish({row_for("small.ogg", small), row_for("large.ogg", large)});

        vask_pack_limits limits;
        limits.disk_space = fake_disk_space;
        soundpack_set_limits(limits);
        fake_total_bytes = c.total;
        fake_free_bytes = c.free;
        bool all = c.small_fetched && c.large_fetched;
        notices_seen.clear();
        int wait = soundpack_update_once();
        EXPECT_EQ(all ? soundpack_success_wait_ms : soundpack_retry_wait_ms, wait);
        EXPECT_EQ(c.small_fetched, fs::exists(home.pack_file("small.ogg")));
        EXPECT_EQ(c.large_fetched, fs::exists(home.pack_file("large.ogg")));
        // Nothing was downloaded that did not fit.
        EXPECT_TRUE(!fs::exists(home.pack_file("tmp/update.tmp")) || fs::is_empty(home.pack_file("tmp/update.tmp")));
        if (!all) {
            EXPECT_TRUE(said(c.reason)) << all_said();
            // Said once until an update succeeds again.
            notices_seen.clear();
            // The same failure on the next run adds no line: it is said once until an update
            // succeeds.
            EXPECT_EQ(soundpack_retry_wait_ms, soundpack_update_once());
            EXPECT_EQ("", all_said());
        }
    }

    // A disk whose free space cannot be known is not written to.
    fs::remove_all(home.pack());
    vask_pack_limits unknown;
    unknown.disk_space = unknown_disk_space;
    soundpack_set_limits(unknown);
    // With free space unknown, no file is fetched and the run waits to try again.
    EXPECT_EQ(soundpack_retry_wait_ms, soundpack_update_once());
    EXPECT_FALSE(fs::exists(home.pack_file("small.ogg")));
}

// top/d1/d2/.../file: a name of depth folders.
std::string deep_name(const std::string& top, int depth, const std::string& file) {
    // The name has depth folders: top and then d1 up to d(depth - 1). For example, depth 3 gives
    // top/d1/d2/file.
    std::string name = top;
    for (int i = 1; i < depth; i++) name += "/d" + std::to_string(i);
    return name + "/" + file;
}

// Folders take room as files do: each counts one 4 KiB block in the budget
// (once, however many files it holds) and in the free-space floor, none is
// made for a file that does not fit, and a file that does not arrive takes
// the folders made for it away again.
TEST_F(sound_soundpack_updater, DeepNamesPayForTheirFoldersAndLeaveNoneBehind) {
    constexpr int64_t KiB = 1024;
    constexpr int64_t MiB = 1024 * KiB;
    // A success first, so that a failure is said anew.
    auto succeed_once = [&] {
        soundpack_set_limits(vask_pack_limits{});
        shared->publish({});
        ASSERT_EQ(soundpack_success_wait_ms, soundpack_update_once());
        notices_seen.clear();
    };

    struct budget_case {
        const char* what;
        std::vector<std::string> names;
        bool refused;
    };
    // Ten folders count 40 KiB, once, and two files 4 KiB each: 48 KiB, within 64. Twenty folders
    // count 80 KiB, plus 8 KiB: 88 KiB, refused.
    const std::vector<budget_case> budget_cases = {
        {"two files in the same ten folders take 48 KiB",
         {deep_name("deep", 10, "a.ogg"), deep_name("deep", 10, "b.ogg")}, false},
        {"two files in twenty folders take 88 KiB",
         {deep_name("deep", 20, "a.ogg"), deep_name("deep", 20, "b.ogg")}, true},
    };
    for (const budget_case& c : budget_cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home.pack());
        succeed_once();
        std::vector<manifest_row> rows;
        for (const std::string& name : c.names) {
            shared->put(name, "x");
            rows.push_back(row_for(name, "x"));
        }
        shared->publish(rows);
        vask_pack_limits small;
        small.budget_bytes = 64 * KiB;
        soundpack_set_limits(small);
        shared->clear_requests();
        EXPECT_EQ(c.refused ? soundpack_retry_wait_ms : soundpack_success_wait_ms, soundpack_update_once());
        if (c.refused) {
            EXPECT_EQ(std::vector<std::string>{"/soundpack/file_manifest_audio.txt.gz"}, shared->gets());
            // Refused before any fetch, so no folder of the deep name was made.
            EXPECT_FALSE(fs::exists(home.pack_file("deep")));
            EXPECT_TRUE(said("the web host's list of sounds needs 88.0 KiB, more than the sound pack's budget of "
                             "64.0 KiB; nothing was fetched"))
                << all_said();
        } else {
            for (const std::string& name : c.names) EXPECT_EQ("x", read_file(home.pack_file(name))) << name;
        }
    }

    // Ten folders and a file of one block: 44 KiB to write.
    const std::string deep = deep_name("deep", 10, "x.ogg");
    shared->put(deep, "x");
    shared->put("good.ogg", "good");
    struct floor_case {
        const char* what;
        int64_t free;
        bool fetched;
    };
    // Ten folders and one file need 44 KiB above the 10 MiB floor of a 100 MiB disk. 4 KiB covers
    // only the file; 44 KiB covers both.
    const std::vector<floor_case> floor_cases = {
        {"no room at all", 10 * MiB, false},
        {"room for the file but not its folders", 10 * MiB + 4 * KiB, false},
        {"room for both", 10 * MiB + 44 * KiB, true},
    };
    for (const floor_case& c : floor_cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(home.pack());
        succeed_once();
        shared->publish({row_for(deep, "x")});
        vask_pack_limits limits;
        limits.disk_space = fake_disk_space;
        soundpack_set_limits(limits);
        fake_total_bytes = 100 * MiB;
        fake_free_bytes = c.free;
        EXPECT_EQ(c.fetched ? soundpack_success_wait_ms : soundpack_retry_wait_ms, soundpack_update_once());
        EXPECT_EQ(c.fetched, fs::exists(home.pack_file(deep)));
        // A folder exists only if its file arrived; none is left by a check that failed.
        EXPECT_EQ(c.fetched, fs::exists(home.pack_file("deep"))) << "a folder was made for a file that did not fit";
        if (!c.fetched) {
            EXPECT_TRUE(said(deep + " was not fetched: its disk is too full (" + vask_size_text(c.free) +
                             " free, and 10.0 MiB are to stay free after its 44.0 KiB)"))
                << all_said();
        }
    }

    // The web host lists names it does not have: the folders made for them
    // go again, those that hold a file stay.
    fs::remove_all(home.pack());
    soundpack_set_limits(vask_pack_limits{});
    shared->put("kept/here.ogg", "here");
    // The names are deleted on the host but still listed. gone has thirty folders, and kept/new
    // adds five below kept, which keeps here.ogg.
    const std::vector<std::string> missing = {deep_name("gone", 30, "x.ogg"), deep_name("kept/new", 5, "y.ogg")};
    for (const std::string& name : missing) shared->remove(name);
    shared->publish({row_for(missing[0], "x"), row_for("kept/here.ogg", "here"), row_for(missing[1], "y"),
                     row_for("good.ogg", "good")});
    // The missing downloads make the run count as failed, but the good files still arrive.
    EXPECT_EQ(soundpack_retry_wait_ms, soundpack_update_once());
    EXPECT_EQ("good", read_file(home.pack_file("good.ogg")));
    EXPECT_EQ("here", read_file(home.pack_file("kept/here.ogg")));
    // Folders made for files that never arrived are removed again, while kept stays because it
    // holds here.ogg.
    EXPECT_FALSE(fs::exists(home.pack_file("gone")));
    EXPECT_FALSE(fs::exists(home.pack_file("kept/new")));
}

TEST(sound_pack_limits, FloorAndDiskSpaceAsTheSystemGivesThem) {
    constexpr int64_t MiB = 1024 * 1024;
    vask_pack_limits limits;
    // The default budget is 2 GiB. The floor is a tenth of the total, at most 1 GiB: 100 MiB gives
    // 10 MiB, 10240 MiB gives exactly 1 GiB, and larger disks stay at 1 GiB.
    EXPECT_EQ(2048 * MiB, limits.budget_bytes);
    EXPECT_EQ(10 * MiB, limits.free_floor(100 * MiB));
    EXPECT_EQ(1024 * MiB, limits.free_floor(10240 * MiB));
    EXPECT_EQ(1024 * MiB, limits.free_floor(1000000 * MiB));
    // Sizes round up to whole 4 KiB blocks with one block at least: 0 counts 4096 bytes, 4097
    // counts 8192, and 2147483647 counts 2147483648.
    EXPECT_EQ(4096, vask_pack_disk_bytes(0));
    EXPECT_EQ(8192, vask_pack_disk_bytes(4097));
    EXPECT_EQ(2147483648LL, vask_pack_disk_bytes(2147483647));

    temp_dir dir;
    int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    int64_t free_bytes = -1;
    int64_t total_bytes = -1;
    // The default disk_space asks the real file system of an open folder; only loose bounds are
    // checked.
    ASSERT_TRUE(limits.disk_space(fd, &free_bytes, &total_bytes));
    close(fd);
    EXPECT_GT(total_bytes, 0);
    EXPECT_GE(free_bytes, 0);
    EXPECT_LE(free_bytes, total_bytes);
}

// A failed update says why, in the main view and on standard error, once
// until an update succeeds again.
TEST_F(sound_soundpack_updater, FailedUpdateIsSaidOnceWithItsReason) {
    shared->put("door.ogg", "door");
    shared->publish({row_for("door.ogg", "door")});
    ASSERT_EQ(soundpack_success_wait_ms, soundpack_update_once());

    // The web host does not have its list.
    fs::remove_all(shared->pack_dir());
    notices_seen.clear();
    log_capture log(1);
    EXPECT_EQ(soundpack_retry_wait_ms, soundpack_update_once());
    const std::string no_list = "could not update the sound pack: the web host 127.0.0.1:" +
                                std::to_string(brindle_web_port) +
                                " did not send its list of sounds /soundpack/file_manifest_audio.txt.gz; trying again "
                                "in ten minutes";
    // Exactly one line for the player, naming the host, its port and the manifest's path.
    EXPECT_EQ(no_list + "\n", all_said());
    EXPECT_NE(std::string::npos, log.text().find("Soundpack update failed?  Trying again in ten minutes.\n"));
    EXPECT_NE(std::string::npos,
              log.text().find("Soundpack update failed: the web host 127.0.0.1:" + std::to_string(brindle_web_port)));
    notices_seen.clear();
    EXPECT_EQ(soundpack_retry_wait_ms, soundpack_update_once());
    EXPECT_EQ("", all_said()) << "said once";

    // A success clears it; a refused file is said anew.
    shared->put("door.ogg", "door");
    shared->put("bell.ogg", std::string(100, 'b'));
    shared->publish({row_for("door.ogg", "door")});
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    // bell.ogg is listed at 10 bytes, but the host sends 100, so the download is larger than the
    // list says.
    shared->publish({row_for("door.ogg", "door"), manifest_row{"bell.ogg", 10, content_hash("bell")}});
    notices_seen.clear();
    EXPECT_EQ(soundpack_retry_wait_ms, soundpack_update_once());
    EXPECT_EQ("could not update the sound pack: bell.ogg could not be fetched from 127.0.0.1: it is larger than the "
              "web host's list says; trying again in ten minutes\n",
              all_said());
}

// Names the variable through which a strace run passes its HOME to the probe test.
const char* const pack_probe_home = "BRINDLE_PACK_PROBE_HOME";

// One update in the home that a_passing_error_on_a_pack_folder_leaves_it_in_place
// gives it.
TEST(sound_pack_folder_probe, one_update) {
    // In a normal test run the variable is unset and the probe is skipped; only a run under strace
    // sets it and gets one update.
    const char* home = getenv(pack_probe_home);
    if (!home) GTEST_SKIP() << "run under strace by a_passing_error_on_a_pack_folder_leaves_it_in_place";
    setenv("HOME", home, 1);
    vask_client_debug_log_level = 0;
    ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
    soundpack_update_once();
}

// A call that fails for a passing reason on the check of the pack's
// folders (the pack, the player's own sounds in custom/, the download area,
// there or not) says nothing of the folder: it stays where it is, with the
// player's sounds in it, and the next update uses it. An interrupted call is
// tried again.
TEST_F(sound_soundpack_updater, a_passing_error_on_a_pack_folder_leaves_it_in_place) {
    if (!strace_is_installed()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
    shared->put("door.ogg", "door");
    shared->publish({row_for("door.ogg", "door")});
    // A first successful update fills the pack, then the player's own custom sound is added.
    ASSERT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    const std::string mine = home.pack_file("custom/door.ogg");
    fs::create_directories(home.pack_file("custom"));
    std::ofstream(mine) << "my door";
    const std::string settings = home.home() + "/Library/Quellmoor";
    const struct {
        std::string folder;
        std::string name;
        bool there;
    } folders[] = {{settings, "soundpack", true},
                   {home.pack(), "custom", true},
                   {home.pack(), "tmp", true},
                   {home.pack(), "tmp", false}};
    // For each folder, a plain traced run first finds which newfstatat calls name it. An error is
    // then injected at the first of them, and the run is watched.
    for (const auto& f : folders) {
        const std::string path = f.folder + "/" + f.name;
        // A folder meant to be absent is removed before the traced run, and again before each
        // injected run, because a run may make it.
        if (!f.there) fs::remove_all(path);
        const std::string trace_file = home.home() + "/trace";
        std::string errors;
        ASSERT_EQ(0, run_strace_probe("sound_pack_folder_probe.*", pack_probe_home, home.home(),
                                      {"-o", trace_file, "-e", "trace=newfstatat"}, errors))
            << errors;
        if (errors.find("ptrace") != std::string::npos) GTEST_SKIP() << "strace cannot trace here: " << errors;
        const std::vector<int> checks =
            strace_calls_naming(read_file(trace_file), "newfstatat", f.folder + ">, \"" + f.name + "\"");
        ASSERT_FALSE(checks.empty()) << path;
        // EIO and ENOMEM must be reported, with the folder left as it is. EINTR must be retried
        // quietly, and then the check succeeds.
        for (const int error : {EIO, ENOMEM, EINTR}) {
            SCOPED_TRACE(path + (f.there ? "" : " (not there)") + ", " + strerrorname_np(error));
            if (!f.there) fs::remove_all(path);
            std::string told;
            ASSERT_EQ(0, run_strace_probe("sound_pack_folder_probe.*", pack_probe_home, home.home(),
                                          {"-o", "/dev/null", "-e", "trace=newfstatat", "-e",
                                           std::string("inject=newfstatat:error=") + strerrorname_np(error) +
                                               ":when=" + std::to_string(checks[0])},
                                          told))
                << told;
            const std::string line = "brindle: could not check the sound pack folder " + path +
                                     ": it cannot be examined (" + strerror(error) + "); it is left as it is\n";
            if (error == EINTR)
                EXPECT_EQ(std::string::npos, told.find("sound pack folder")) << told;
            else
                EXPECT_NE(std::string::npos, told.find(line)) << told;
            EXPECT_EQ(std::string::npos, told.find("could not read the sound pack folder")) << told;
            EXPECT_TRUE(set_aside_beside(path).empty());
            EXPECT_EQ("my door", read_file(mine));
            // An absent folder is made only when the check is retried, as with EINTR. After EIO or
            // ENOMEM it stays absent, and a present one always stays.
            EXPECT_EQ(f.there || error == EINTR, fs::is_directory(path));
        }
        // The next update uses the folders as they are.
        EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
        EXPECT_EQ("door", read_file(home.pack_file("door.ogg")));
        EXPECT_EQ("my door", read_file(mine));
    }
}

// The player's list of files to leave alone that stands there but cannot be
// read holds the update back: the file it names is not replaced by the web
// host's, and the player is told why. Once it reads again, it is kept.
TEST_F(sound_soundpack_updater, an_exclude_list_that_cannot_be_read_holds_the_update) {
    if (!strace_is_installed()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
    shared->put("door.ogg", "door");
    shared->publish({row_for("door.ogg", "door")});
    ASSERT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    // The player's exclude list keeps door.ogg, which the player changed, while the host now lists
    // other content for it.
    const std::string exclude = home.pack_file("update_exclude.lst");
    std::ofstream(exclude) << "door.ogg\n";
    std::ofstream(home.pack_file("door.ogg")) << "my door";
    shared->put("door.ogg", "door2");
    shared->publish({row_for("door.ogg", "door2")});

    const std::string trace_file = home.home() + "/trace";
    std::string errors;
    ASSERT_EQ(0, run_strace_probe("sound_pack_folder_probe.*", pack_probe_home, home.home(),
                                  {"-o", trace_file, "-e", "trace=openat"}, errors))
        << errors;
    if (errors.find("ptrace") != std::string::npos) GTEST_SKIP() << "strace cannot trace here: " << errors;
    EXPECT_EQ("my door", read_file(home.pack_file("door.ogg"))) << "the list read kept the door";
    // The list is checked, then opened again and read: the open fails, or
    // each read of its lines does.
    const std::vector<int> opens = strace_calls_naming(read_file(trace_file), "openat", "update_exclude.lst\"");
    ASSERT_GE(opens.size(), 2u);
    // The first fault fails the second open, the one that reads, with EIO. The second traces only
    // calls on the list's path, through -P, and fails every read of it.
    const std::vector<std::vector<std::string>> faults = {
        {"-e", "trace=openat", "-e", "inject=openat:error=EIO:when=" + std::to_string(opens[1])},
        {"-P", exclude, "-e", "trace=read", "-e", "inject=read:error=EIO"}};
    for (const std::vector<std::string>& fault : faults) {
        SCOPED_TRACE(fault.back());
        std::string told;
        std::vector<std::string> options = {"-o", "/dev/null"};
        options.insert(options.end(), fault.begin(), fault.end());
        ASSERT_EQ(0, run_strace_probe("sound_pack_folder_probe.*", pack_probe_home, home.home(), options, told))
            << told;
        EXPECT_EQ("my door", read_file(home.pack_file("door.ogg")));
        EXPECT_NE(std::string::npos,
                  told.find("brindle: could not update the sound pack: its list of files to leave alone " + exclude +
                            " could not be read; trying again in ten minutes\n"))
            << told;
    }
    // An unreadable list is not set aside; it stays for the next update.
    EXPECT_TRUE(set_aside_beside(exclude).empty());

    // Once the list reads again, the door stays the player's own.
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    EXPECT_EQ("my door", read_file(home.pack_file("door.ogg")));
}

// A full disk, in a child whose files cannot grow: the line reaches
// standard error with the system's reason.
TEST_F(sound_soundpack_updater, FullDiskIsSaidOnStandardError) {
    const std::string big(64 * 1024, 'b');
    shared->put("big.ogg", big);
    shared->publish({row_for("big.ogg", big)});
    std::string errors;
    shared->publish({});
    // A successful run with an empty list first, so the failure below is said anew on standard
    // error.
    ASSERT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    shared->publish({row_for("big.ogg", big)});
    // The child may not write files past 16 KiB, so the 64 KiB download fails with EFBIG, reported
    // as "File too large". The child exits 0 only if its run returned the retry wait.
    int wait = run_in_child({.file_size_limit = 16 * 1024, .standard_error = &errors},
                            [] { return soundpack_update_once() == soundpack_retry_wait_ms ? 0 : 1; });
    EXPECT_EQ(0, wait);
    EXPECT_NE(std::string::npos,
              errors.find("brindle: could not update the sound pack: big.ogg could not be fetched from 127.0.0.1: it "
                          "could not be written (File too large); trying again in ten minutes\n"))
        << errors;
    // Neither the file nor a partial download is left behind after the failed write.
    EXPECT_FALSE(fs::exists(home.pack_file("big.ogg")));
    EXPECT_FALSE(fs::exists(home.pack_file("tmp/update.tmp")));
}

}  // namespace
