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
#include "foundation/threads.h"
#include "net/server_addresses.h"
#include "pack_fixtures.h"
#include "sound/file_manifest.h"
#include "sound/sound_cache.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A HOME of its own with the configuration directory in it.
class test_home {
public:
    test_home() {
        setenv("HOME", dir.path().c_str(), 1);
        // Choosing it again for every HOME is reported; quietly here.
        int level = vask_client_debug_log_level;
        vask_client_debug_log_level = 0;
        ok = vask_client_set_up_config_directory("Quellmoor") == 1;
        vask_client_debug_log_level = level;
    }
    std::string home() const { return dir.path(); }
    std::string pack() const { return dir.path() + "/Library/Quellmoor/soundpack"; }
    std::string pack_file(const std::string& name) const { return pack() + "/" + name; }

    // Every file, folder and link below HOME outside the sound pack, with
    // its content or target.
    std::map<std::string, std::string> outside_the_pack() const {
        std::map<std::string, std::string> seen;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(dir.path(), ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::string path = it->path().string();
            if (path == pack() || path.rfind(pack() + "/", 0) == 0) {
                if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
                continue;
            }
            if (it->is_symlink())
                seen[path] = "link to " + fs::read_symlink(it->path()).string();
            else if (it->is_directory())
                seen[path] = "folder";
            else
                seen[path] = "file " + read_file(path);
        }
        return seen;
    }

    bool ok = false;

private:
    temp_dir dir;
};

class sound_soundpack_updater : public testing::Test {
protected:
    static inline pack_server* shared = nullptr;
    static void SetUpTestSuite() { shared = new pack_server(brindle_web_port); }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    void SetUp() override {
        ASSERT_STREQ("127.0.0.1", brindle_web_host) << "the test build's web host";
        ASSERT_EQ(brindle_web_port, shared->server.port()) << "the web host's port is taken";
        ASSERT_TRUE(home.ok);
        fs::remove_all(shared->pack_dir());
        shared->clear_requests();
    }

    test_home home;
};

TEST_F(sound_soundpack_updater, RunsFetchOnlyWhatChangedAndKeepFailedFiles) {
    const std::string door = "door sound, first version";
    const std::string rain = std::string(20000, 'r');
    shared->put("door.ogg", door);
    shared->put("weather/rain.ogg", rain);
    shared->publish({row_for("door.ogg", door), row_for("weather/rain.ogg", rain)});

    log_capture log(3);
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    EXPECT_EQ(door, read_file(home.pack_file("door.ogg")));
    EXPECT_EQ(rain, read_file(home.pack_file("weather/rain.ogg")));
    EXPECT_NE(std::string::npos, log.text().find("2/2 files successfully updated.\n"));
    EXPECT_NE(std::string::npos, log.text().find("Soundpack update success, sleeping six hours.\n"));
    EXPECT_EQ(3u, shared->gets().size());

    // Nothing changed: only the manifest is fetched.
    shared->clear_requests();
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    EXPECT_EQ(std::vector<std::string>{"/soundpack/file_manifest_audio.txt.gz"}, shared->gets());

    // A new hash of the same size fetches that file again.
    const std::string door2 = "door sound, other version";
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
    shared->remove("weather/rain.ogg");
    shared->publish({row_for("door.ogg", door2), row_for("weather/rain.ogg", rain2)});
    log_capture failed(1);
    EXPECT_EQ(soundpack_retry_wait_ms, soundpack_update_once());
    EXPECT_NE(std::string::npos, failed.text().find("Soundpack update failed?  Trying again in ten minutes.\n"));
    EXPECT_EQ(rain, read_file(home.pack_file("weather/rain.ogg")));
    pell_file_manifest kept;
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
    shared->publish({row_for("door.ogg", door), row_for("door.ogg", "another door sound")});

    log_capture log(1);
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    EXPECT_EQ((std::vector<std::string>{"/soundpack/file_manifest_audio.txt.gz", "/soundpack/door.ogg"}),
              shared->gets());
    EXPECT_EQ(door, read_file(home.pack_file("door.ogg")));
    EXPECT_NE(std::string::npos, log.text().find("file 'door.ogg' listed more than once, the first entry holds."));

    shared->clear_requests();
    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once());
    EXPECT_EQ(std::vector<std::string>{"/soundpack/file_manifest_audio.txt.gz"}, shared->gets());
}

TEST_F(sound_soundpack_updater, LockHeldByAnotherProcessStopsTheRun) {
    shared->put("door.ogg", "x");
    shared->publish({row_for("door.ogg", "x")});
    fs::create_directories(home.pack());
    int locked[2];
    int release[2];
    ASSERT_EQ(0, pipe(locked));
    ASSERT_EQ(0, pipe(release));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = open(home.pack_file("download.lck").c_str(), O_RDWR | O_CREAT, 0600);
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
    EXPECT_EQ("Soundpack update already in progress, doing nothing.\n", log.text());
    EXPECT_EQ("", shared->requests()) << "no network work while another process updates";

    ASSERT_EQ(1, write(release[1], "r", 1));
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(0, WEXITSTATUS(status));
    for (int fd : {locked[0], locked[1], release[0], release[1]}) close(fd);

    EXPECT_EQ(soundpack_success_wait_ms, soundpack_update_once()) << "the lock is free again";
}

TEST_F(sound_soundpack_updater, NoUsableSoundPackFolderMeansNoNetworkWork) {
    shared->put("door.ogg", "x");
    shared->publish({row_for("door.ogg", "x")});
    fs::create_directories(home.home() + "/outside");
    for (bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link in place of the folder" : "a file in place of the folder");
        fs::remove_all(home.pack());
        if (link)
            fs::create_symlink(home.home() + "/outside", home.pack());
        else
            std::ofstream(home.pack()) << "not a folder";
        auto before = home.outside_the_pack();
        log_capture log(1);
        EXPECT_EQ(soundpack_retry_wait_ms, soundpack_update_once());
        EXPECT_EQ("Unable to create soundpack directory '" + home.pack() + "/'.\n", log.text());
        EXPECT_EQ("", shared->requests());
        EXPECT_EQ(before, home.outside_the_pack());
        EXPECT_TRUE(fs::is_empty(home.home() + "/outside"));
    }
}

TEST_F(sound_soundpack_updater, ThreadStartedAtStartUpFetchesThePack) {
    shared->put("bell.ogg", "ding");
    shared->publish({row_for("bell.ogg", "ding")});
    vask_soundpack::start_updater();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (read_file(home.pack_file("bell.ogg")) != "ding" && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ("ding", read_file(home.pack_file("bell.ogg")));
}

// Calls the progress callback with the last report at now + offset seconds
// and returns what it logged; again when the second turned meanwhile.
std::string progress_logged(int level, int offset, double done, double total) {
    for (int attempt = 0; attempt < 5; attempt++) {
        log_capture log(level);
        int now = static_cast<int>(vask_gettimeofday_seconds());
        last_progress_report_time = now + offset;
        update_progress_callback(nullptr, done, total);
        if (static_cast<int>(vask_gettimeofday_seconds()) != now) continue;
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
    auto serve = [](const std::vector<manifest_row>& rows) {
        shared->put("good.ogg", "good");
        std::vector<manifest_row> all = rows;
        all.push_back(row_for("good.ogg", "good"));
        shared->publish(all);
    };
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
             serve({escape("update_manifest.lst"), escape("update_exclude.lst"), escape("download.lck"),
                    escape("tmp/update.tmp"), escape("custom/door.ogg")});
         },
         soundpack_success_wait_ms,
         {"refusing file name 'update_manifest.lst' from the remote manifest, the updater's own file.",
          "refusing file name 'update_exclude.lst'", "refusing file name 'download.lck'",
          "refusing file name 'tmp/update.tmp'", "refusing file name 'custom/door.ogg'"}},
        {"negative size", [&](const test_home&) { serve({manifest_row{"neg.ogg", -5, content_hash("x")}}); },
         soundpack_success_wait_ms, {"refusing file name 'neg.ogg' from the remote manifest, negative size."}},
        {"link to a folder outside",
         [&](const test_home& h) {
             fs::create_directories(h.pack());
             fs::create_symlink(h.home() + "/outside", h.pack_file("linked"));
             shared->put("linked/rain.ogg", "rain");
             serve({row_for("linked/rain.ogg", "rain")});
         },
         soundpack_retry_wait_ms, {"Unable to update file 'linked/rain.ogg' - cannot create directory."}},
        {"link at the temporary file is replaced, not written through",
         [&](const test_home& h) {
             fs::create_directories(h.pack_file("tmp"));
             fs::create_symlink(h.home() + "/outside/victim.ogg", h.pack_file("tmp/update.tmp"));
             serve({});
         },
         soundpack_success_wait_ms, {}},
        {"link at the temporary folder",
         [&](const test_home& h) {
             fs::create_directories(h.pack());
             fs::create_symlink(h.home() + "/outside", h.pack_file("tmp"));
             serve({});
         },
         soundpack_retry_wait_ms, {"Unable to access temporary download file"}},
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
             shared->publish_raw(compress_text(std::string(80 * 1024 * 1024, '#')));
         },
         soundpack_retry_wait_ms, {"manifest too large once inflated"}},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.what);
        test_home h;
        ASSERT_TRUE(h.ok);
        fs::create_directories(h.home() + "/outside");
        std::ofstream(h.home() + "/outside/victim.ogg") << victim_text;
        fs::remove_all(shared->pack_dir());
        c.stage(h);
        auto before = h.outside_the_pack();

        shared->clear_requests();
        log_capture log(3);
        EXPECT_EQ(c.wait, soundpack_update_once());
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
        if (lstat(h.pack_file("door.ogg").c_str(), &st) == 0) {
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ("new door", read_file(h.pack_file("door.ogg")));
        }
    }
}

}  // namespace
