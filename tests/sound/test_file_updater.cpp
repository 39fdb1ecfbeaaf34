/*
 * Drives vask_file_updater end to end against one local HTTP pack_server shared by the suite; the
 * last test calls the folder-removal helper directly. Each test puts files on the server,
 * publishes a remote manifest and lays out a local pack folder. It then sets the target folder,
 * temporary download name and local manifest and exclude lists before calling update with host,
 * path and list name. Status texts reach the test through status_callback and are compared in
 * order, and the server records every request. A few cases run the updater in a child process, as
 * nobody or under a file-size limit, and read back its return code.
 */
#include "sound/file_updater.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/buffer.h"
#include "foundation/threads.h"
#include "chained_ogg.h"
#include "pack_fixtures.h"
#include "sound/ogg_decoder.h"
#include "sound/remote_manifest.h"
#include "support/child_run.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

// Formats two doubles with the updater's progress format, so an expected "Received ... / ...
// bytes." line matches digit for digit.
std::string format_line(const char* format, double a, double b) {
    char text[128];
    snprintf(text, sizeof text, format, a, b);
    return text;
}

// Formats one int with a printf head and appends the rest: "Expected %8d, " with 11 gives
// "Expected       11, " followed by the hash.
std::string size_line(const char* head, int size, const std::string& rest) {
    char text[32];
    snprintf(text, sizeof text, head, size);
    return text + rest;
}

constexpr uid_t nobody = child_run_nobody;

// One pack_server serves the whole suite, so each SetUp clears its recorded requests. Every test
// gets a fresh temp_dir whose pack folder is created with mode 0700.
class sound_file_updater : public testing::Test {
protected:
    static inline pack_server* shared = nullptr;
    static void SetUpTestSuite() { shared = new pack_server; }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    void SetUp() override {
        // A server that failed to start shows as port 0, and every test stops here instead of
        // failing on the network.
        ASSERT_GT(shared->server.port(), 0) << "the local HTTP server did not start";
        shared->clear_requests();
        mkdir(target().c_str(), 0700);
    }

    std::string target() const { return dir.file("pack"); }
    std::string local(const std::string& name) const { return target() + "/" + name; }

    // The status vector travels as the user pointer, so the callback needs no capture and appends
    // each text in the order the updater emits it.
    void configure(vask_file_updater& u) {
        u.port = shared->server.port();
        u.user = &status;
        u.status_callback = [](void* user, const char* text) {
            static_cast<std::vector<std::string>*>(user)->push_back(text);
        };
    }

    temp_dir dir;
    std::vector<std::string> status;
};

// Each update call stops at the first thing not set, in a fixed order: manifest name, temporary
// name, then target folder. None of them sends a request.
TEST_F(sound_file_updater, MissingNamesAndUnwritablePlacesEndTheUpdate) {
    vask_file_updater u;
    configure(u);
    EXPECT_EQ(vask_update_no_manifest_file, u.update("127.0.0.1", "/soundpack", "m.gz"));
    // Returns 0 because the file does not exist yet, but the name is kept: the next update gets
    // past the manifest check.
    EXPECT_EQ(0, u.use_local_manifest(local("update_manifest.lst").c_str())) << "no such file yet";
    EXPECT_EQ(vask_update_no_tmp_file, u.update("127.0.0.1", "/soundpack", "m.gz"));
    EXPECT_EQ(0, u.check_download_tmp_filename());
    // A temporary name below a plain file cannot be made.
    std::ofstream(dir.file("plain")) << "x";
    // Also returns 0, yet the name stays set: the next update passes the temporary-name check and
    // stops at the missing target.
    EXPECT_EQ(0, u.set_download_tmp_filename(dir.file("plain/update.tmp").c_str()));
    EXPECT_EQ(vask_update_no_target, u.update("127.0.0.1", "/soundpack", "m.gz"));
    PointerArray<const pell_file_manifest_entry> none;
    // The overload taking a list of entries fetches no remote list; with an empty list it still
    // finds the temporary file unwritable.
    EXPECT_EQ(vask_update_unwritable, u.update("127.0.0.1", "/soundpack", none));

    EXPECT_EQ(1, u.set_download_tmp_filename(local("tmp/update.tmp").c_str()));
    EXPECT_EQ(0, u.check_download_path_base());
    // A plain file as target returns 0 but is still recorded, since the next update reports the
    // base path unwritable rather than no target.
    EXPECT_EQ(0, u.set_download_target_directory(dir.file("plain").c_str()));
    EXPECT_EQ(vask_update_unwritable, u.update("127.0.0.1", "/soundpack", none));
    // A link in place of the target is refused before anything is made
    // through it.
    ASSERT_EQ(0, symlink(target().c_str(), dir.file("link").c_str()));
    // Even with a trailing slash the linked path is refused, while the real folder is accepted and
    // an empty update completes.
    EXPECT_EQ(0, u.set_download_target_directory((dir.file("link") + "/").c_str()));
    EXPECT_EQ(1, u.set_download_target_directory(target().c_str()));
    EXPECT_EQ(vask_update_done, u.update("127.0.0.1", "/soundpack", none));

    // One status line for each failed update, and none for the setter and check calls that
    // returned 0.
    EXPECT_EQ((std::vector<std::string>{"No manifest filename set.", "No temporary download filename set.",
                                        "No destination path set to store downloaded files.",
                                        "Temporary file unwriteable.",
                                        "Download base path appears to be unwriteable."}),
              status);
    EXPECT_EQ("", shared->requests()) << "nothing reached the network";
}

// Local state: same.ogg matches, changed.ogg is an older version and mine.ogg is excluded.
// stale.ogg is listed but missing on disk, and filtered.ogg is rejected by filter_callback. The
// server list has six files.
TEST_F(sound_file_updater, VerboseRunFetchesWhatDiffersAndRecordsIt) {
    const std::string door = std::string(3000, 'd');
    const std::string rain = "rain sound";
    const std::string changed_old = "old-version";
    const std::string changed_new = "new-version";
    const std::string same = "unchanged";
    for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
             {"door.ogg", door}, {"weather/rain.ogg", rain}, {"changed.ogg", changed_new}, {"same.ogg", same},
             {"mine.ogg", "server copy"}, {"filtered.ogg", "x"}})
        shared->put(name, content);
    shared->publish({row_for("door.ogg", door), row_for("weather/rain.ogg", rain), row_for("mine.ogg", "server copy"),
                     row_for("same.ogg", same), row_for("changed.ogg", changed_new), row_for("filtered.ogg", "x")});

    std::ofstream(local("same.ogg")) << same;
    std::ofstream(local("changed.ogg")) << changed_old;
    std::ofstream(local("mine.ogg")) << "my own copy";
    manifest_row old_row = row_for("changed.ogg", changed_old);
    std::ofstream(local("update_manifest.lst"))
        << manifest_text({row_for("same.ogg", same), old_row, row_for("stale.ogg", "gone")});
    std::ofstream(local("update_exclude.lst")) << "# mine\nmine.ogg\n";

    vask_file_updater u;
    configure(u);
    u.verbose = 1;
    // Returns 0 only for filtered.ogg. The status lines show it is still reported missing but not
    // counted among the files to update.
    u.filter_callback = [](const char* name) { return std::string(name) != "filtered.ogg" ? 1 : 0; };
    ASSERT_EQ(1, u.set_download_target_directory(target().c_str()));
    ASSERT_EQ(1, u.set_download_tmp_filename(local("tmp/update.tmp").c_str()));
    ASSERT_EQ(1, u.use_local_manifest(local("update_manifest.lst").c_str()));
    ASSERT_EQ(1, u.use_local_exclude_manifest(local("update_exclude.lst").c_str()));
    ASSERT_EQ(vask_update_done, u.update("127.0.0.1", "/soundpack", "file_manifest_audio.txt.gz"));

    // Only the three fetched files count: 3000 + 10 + 11 = 3021 bytes, and each "Received" line
    // shows the running sum against that total.
    double total = door.size() + rain.size() + changed_new.size();
    // Order of the lines: load and prune the local list (stale.ogg is gone, so 3 entries become
    // 2), load the exclude list, compare each remote record in list order, fetch in that order and
    // save at the end. The "Expected" and "Previous" lines give size in eight columns and hash for
    // changed.ogg, both versions being 11 bytes.
    std::vector<std::string> expected = {
        "Loaded 3 entries from current manifest file '" + local("update_manifest.lst") + "'.",
        "Some files were deleted.  Only 2 entries remain.",
        "Loaded 1 entries from current exclude manifest file '" + local("update_exclude.lst") + "'.",
        "Retrieved 6 records from remote server.",
        "File 'door.ogg' missing, should update.",
        "File 'weather/rain.ogg' missing, should update.",
        "Skipping file 'mine.ogg'.",
        size_line("Expected %8d, ", 11, row_for("changed.ogg", changed_new).hash),
        size_line("Previous %8d, ", 11, old_row.hash + " - file 'changed.ogg'"),
        "File 'filtered.ogg' missing, should update.",
        "3 files to update.",
        "Updating file 'door.ogg'.",
        "Starting download of file '/soundpack/door.ogg'.",
        format_line("Received %10.0f / %10.0f bytes.", door.size(), total),
        "Updating file 'weather/rain.ogg'.",
        "Starting download of file '/soundpack/weather/rain.ogg'.",
        format_line("Received %10.0f / %10.0f bytes.", door.size() + rain.size(), total),
        "Updating file 'changed.ogg'.",
        "Starting download of file '/soundpack/changed.ogg'.",
        format_line("Received %10.0f / %10.0f bytes.", total, total),
        "Saving file manifest due to completion.",
    };
    EXPECT_EQ(expected, status);
    EXPECT_EQ(3, u.files_to_update);
    EXPECT_EQ(3, u.files_updated);
    EXPECT_EQ(1, u.files_excluded);
    EXPECT_EQ(total, u.bytes_updated);

    EXPECT_EQ(door, read_file(local("door.ogg")));
    EXPECT_EQ(rain, read_file(local("weather/rain.ogg")));
    EXPECT_EQ(changed_new, read_file(local("changed.ogg")));
    EXPECT_EQ("my own copy", read_file(local("mine.ogg")));
    EXPECT_FALSE(std::filesystem::exists(local("filtered.ogg")));
    // Only the remote list and the three differing files are requested; same.ogg, mine.ogg and
    // filtered.ogg never are.
    EXPECT_EQ((std::vector<std::string>{"/soundpack/file_manifest_audio.txt.gz", "/soundpack/door.ogg",
                                        "/soundpack/weather/rain.ogg", "/soundpack/changed.ogg"}),
              shared->gets());

    // The saved manifest has the fetched files first and matches the server.
    pell_file_manifest saved;
    // Four entries: same.ogg plus the three fetched. rain heads the list because new names go to
    // the head, rain on top of door, while changed.ogg kept its place.
    ASSERT_EQ(4, saved.load_file(local("update_manifest.lst").c_str()));
    EXPECT_STREQ("weather/rain.ogg", saved.head->name);
    for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
             {"door.ogg", door}, {"weather/rain.ogg", rain}, {"changed.ogg", changed_new}, {"same.ogg", same}}) {
        pell_file_manifest_entry key;
        key.name = vask_string_dup(name.c_str());
        const pell_file_manifest_entry* e = saved.get(&key);
        ASSERT_NE(nullptr, e) << name;
        EXPECT_EQ(content_hash(content), e->hash);
        EXPECT_EQ(static_cast<int>(content.size()), e->size);
    }
    struct stat st;
    ASSERT_EQ(0, stat(local("weather").c_str(), &st));
    // The weather folder made for rain.ogg gets mode 0700.
    EXPECT_EQ(0700u, st.st_mode & 0777);
}

// A manifest with a syntax error keeps no entry of a file deleted since: the
// update fetches every file that is missing.
TEST_F(sound_file_updater, DamagedManifestKeepsNoEntryOfADeletedFile) {
    for (const char* name : {"same.ogg", "gone.ogg", "after.ogg"}) shared->put(name, name);
    shared->publish({row_for("same.ogg", "same.ogg"), row_for("gone.ogg", "gone.ogg"),
                     row_for("after.ogg", "after.ogg")});
    std::ofstream(local("same.ogg")) << "same.ogg";
    std::ofstream(local("after.ogg")) << "after.ogg";
    // The local list holds same and gone, then a line that is no entry, then after, so loading
    // stops at that line.
    std::string text = manifest_text({row_for("same.ogg", "same.ogg"), row_for("gone.ogg", "gone.ogg")}) +
                       "not a manifest line\n" + manifest_text({row_for("after.ogg", "after.ogg")});
    std::ofstream(local("update_manifest.lst")) << text;

    vask_file_updater u;
    configure(u);
    ASSERT_EQ(1, u.set_download_target_directory(target().c_str()));
    ASSERT_EQ(1, u.set_download_tmp_filename(local("tmp/update.tmp").c_str()));
    // Returns 0 because loading stopped at the bad line; the update still goes ahead.
    EXPECT_EQ(0, u.use_local_manifest(local("update_manifest.lst").c_str()));
    EXPECT_EQ(vask_update_done, u.update("127.0.0.1", "/soundpack", "file_manifest_audio.txt.gz"));
    // gone.ogg is fetched because it is missing on disk, and after.ogg because its entry lay
    // beyond the bad line. same.ogg matches its kept entry and is not requested.
    EXPECT_EQ((std::vector<std::string>{"/soundpack/file_manifest_audio.txt.gz", "/soundpack/gone.ogg",
                                        "/soundpack/after.ogg"}),
              shared->gets());
    EXPECT_EQ("gone.ogg", read_file(local("gone.ogg")));

    // The manifest saved after the pass is whole again.
    pell_file_manifest saved;
    // Three entries: the whole list is written again after the pass.
    EXPECT_EQ(3, saved.load_file(local("update_manifest.lst").c_str()));
}

// A file that cannot be put in place keeps what stands there and no entry,
// and the update does not count as done. It is the last of the pass, so
// nothing after it moves the download away: the pass itself removes it.
TEST_F(sound_file_updater, FolderInPlaceOfAFileIsAnOldVersionThatCannotGo) {
    shared->put("door.ogg", "door");
    shared->put("bell.ogg", "bell");
    shared->publish({row_for("bell.ogg", "bell"), row_for("door.ogg", "door")});
    // A folder named door.ogg, with a file inside, stands where the download must go.
    mkdir(local("door.ogg").c_str(), 0700);
    std::ofstream(local("door.ogg/mine")) << "kept";

    vask_file_updater u;
    configure(u);
    ASSERT_EQ(1, u.set_download_target_directory(target().c_str()));
    ASSERT_EQ(1, u.set_download_tmp_filename(local("tmp/update.tmp").c_str()));
    u.use_local_manifest(local("update_manifest.lst").c_str());
    // bell.ogg is placed first in list order. door.ogg cannot be, so the result is
    // vask_update_files_failed with one of two files unplaced.
    EXPECT_EQ(vask_update_files_failed, u.update("127.0.0.1", "/soundpack", "file_manifest_audio.txt.gz"));
    // Without verbose only the count, the failure and the summary appear.
    EXPECT_EQ((std::vector<std::string>{"2 files to update.",
                                        "Unable to update file 'door.ogg' - cannot remove old version.",
                                        "1 of 2 files could not be updated."}),
              status);
    EXPECT_EQ("kept", read_file(local("door.ogg/mine")));
    EXPECT_EQ("bell", read_file(local("bell.ogg")));
    EXPECT_EQ(1, u.files_not_placed);
    EXPECT_FALSE(std::filesystem::exists(local("tmp/update.tmp"))) << "the download that could not go in place";
    EXPECT_TRUE(std::filesystem::is_empty(local("tmp")));

    pell_file_manifest saved;
    // Only bell.ogg gets an entry; door.ogg has none, as nothing of it was placed.
    ASSERT_EQ(1, saved.load_file(local("update_manifest.lst").c_str()));
    EXPECT_STREQ("bell.ogg", saved.head->name);
}

// A sound the decoder would refuse never takes a sound's place: one listed
// larger than a sound file may be is not fetched, and one of more than one
// logical stream, a few or many, is not put in place (an old version stays,
// and so does its entry). A file that is no sound is not looked into.
TEST_F(sound_file_updater, SoundsTheDecoderRefusesAreNotPlaced) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(make_tiny_ogg(dir.path(), "tiny.ogg"));
    const std::string one = read_file(dir.file("tiny.ogg"));
    const std::string two = chained_ogg(dir.file("tiny.ogg"), 2);
    const std::string many = chained_ogg(dir.file("tiny.ogg"), 300);
    shared->put("one.ogg", one);
    shared->put("two.ogg", two);
    shared->put("weather/many.ogg", many);
    // notes.txt carries the two-stream data but is not a sound name, so it is placed without being
    // examined.
    shared->put("notes.txt", two);
    shared->put("huge.ogg", "huge");
    // Built by hand so its listed size is one byte over vask_ogg_max_file_bytes while the body is
    // four bytes. The updater judges by the listed size and never requests the file.
    const manifest_row huge{"huge.ogg", static_cast<int>(vask_ogg_max_file_bytes) + 1, content_hash("huge")};
    shared->publish({row_for("one.ogg", one), row_for("two.ogg", two), row_for("weather/many.ogg", many),
                     row_for("notes.txt", two), huge});
    // The local two.ogg is the one-stream version with a matching entry, so the refused download
    // must leave both the file and its entry.
    std::ofstream(local("two.ogg"), std::ios::binary) << one;
    std::ofstream(local("update_manifest.lst")) << manifest_text({row_for("two.ogg", one)});

    vask_file_updater u;
    configure(u);
    ASSERT_EQ(1, u.set_download_target_directory(target().c_str()));
    ASSERT_EQ(1, u.set_download_tmp_filename(local("tmp/update.tmp").c_str()));
    ASSERT_EQ(1, u.use_local_manifest(local("update_manifest.lst").c_str()));
    EXPECT_EQ(vask_update_files_failed, u.update("127.0.0.1", "/soundpack", "file_manifest_audio.txt.gz"));
    EXPECT_TRUE(one == read_file(local("one.ogg")));
    EXPECT_TRUE(one == read_file(local("two.ogg"))) << "the old version went";
    EXPECT_FALSE(fs::exists(local("weather"))) << "the chained file or its folder was placed";
    EXPECT_FALSE(fs::exists(local("huge.ogg")));
    EXPECT_TRUE(two == read_file(local("notes.txt")));
    EXPECT_FALSE(fs::exists(local("tmp/update.tmp")));
    // Three unplaced: two.ogg, weather/many.ogg and huge.ogg.
    EXPECT_EQ(3, u.files_not_placed);
    for (const char* line : {"Unable to update file 'two.ogg' - refused as a sound.",
                             "Unable to update file 'weather/many.ogg' - refused as a sound.",
                             "Unable to update file 'huge.ogg' - too large for a sound."})
        EXPECT_NE(status.end(), std::find(status.begin(), status.end(), line)) << line;
    // failure_reason names the first refused file and counts refusals out of all files to update:
    // 3 of 5, the five being one, two, many, notes and huge.
    EXPECT_EQ("two.ogg was refused: it holds more than one sound stream (3 of 5 files in all)", u.failure_reason);
    const std::vector<std::string> asked = shared->gets();
    EXPECT_EQ(asked.end(), std::find(asked.begin(), asked.end(), "/soundpack/huge.ogg")) << "the too large was fetched";

    pell_file_manifest saved;
    // Three entries: one.ogg, notes.txt, and two.ogg whose hash is still that of the old content.
    ASSERT_EQ(3, saved.load_file(local("update_manifest.lst").c_str()));
    pell_file_manifest_entry key;
    key.name = vask_string_dup("two.ogg");
    ASSERT_NE(nullptr, saved.get(&key));
    EXPECT_STREQ(content_hash(one).c_str(), saved.get(&key)->hash);
}

// A list that the client refuses is said as refused, with its reason, not as
// one the web host did not send.
TEST_F(sound_file_updater, RefusedListSaysWhy) {
    std::string many;
    // i runs to max_entries inclusive, so the list has one entry more than allowed.
    for (int i = 0; i <= http_fetch_remote_manifest_data::max_entries; i++) many += "0123456789 1 a.ogg\n";
    // Whole but for the gzip trailer.
    const std::string gzip_line = compress_text("0123456789 1 a.ogg\n");
    const std::string where = "127.0.0.1:" + std::to_string(shared->server.port());
    const std::string refused =
        "the list of sounds /soundpack/file_manifest_audio.txt.gz from the web host " + where + " was refused: ";
    struct list_case {
        const char* what;
        std::string bytes;
        std::string reason;
    };
    const std::vector<list_case> cases = {
        {"too many files", compress_text(many), refused + "it lists more than 100000 files"},
        {"a line that is no entry", compress_text("0123456789 size a.ogg\n"),
         refused + "a line of it is not a file entry"},
        {"not compressed", "0123456789 1 a.ogg\n", refused + "it is not gzip or zlib data, or that data is damaged"},
        {"cut short", gzip_line.substr(0, gzip_line.size() - 8), refused + "its compressed data ended early"},
        {"not there", "",
         "the web host " + where + " did not send its list of sounds /soundpack/file_manifest_audio.txt.gz"},
    };
    log_capture quiet(0);
    for (const list_case& c : cases) {
        SCOPED_TRACE(c.what);
        // For the case with no bytes the published file is removed, so the server sends no list
        // and the reason becomes "did not send".
        if (c.bytes.empty())
            std::filesystem::remove(shared->pack_dir() + "/file_manifest_audio.txt.gz");
        else
            shared->publish_raw(c.bytes);
        // A fresh updater for each case, so a failure_reason left by one case cannot pass for the
        // next.
        vask_file_updater u;
        configure(u);
        ASSERT_EQ(1, u.set_download_target_directory(target().c_str()));
        ASSERT_EQ(1, u.set_download_tmp_filename(local("tmp/update.tmp").c_str()));
        u.use_local_manifest(local("update_manifest.lst").c_str());
        EXPECT_EQ(vask_update_fetch_failed, u.update("127.0.0.1", "/soundpack", "file_manifest_audio.txt.gz"));
        EXPECT_EQ(c.reason, u.failure_reason);
    }
}

TEST_F(sound_file_updater, ManifestIsSavedTenSecondsAfterTheLastSave) {
    vask_file_updater u;
    configure(u);
    u.use_local_manifest(local("m.lst").c_str());
    pell_file_manifest_entry e;
    e.name = vask_string_dup("a.ogg");
    e.hash = vask_string_dup("0123456789abcdef0123");
    e.size = 1;
    u.file_manifest.update_entry(&e);

    // try_file_save writes a changed manifest only once save_time_mark is old enough: with the
    // mark at now it waits, 11 seconds back it saves.
    int64_t now = vask_gettimeofday_seconds();
    u.manifest_changed = 1;
    u.save_time_mark = now;
    EXPECT_EQ(1, u.try_file_save());
    EXPECT_FALSE(std::filesystem::exists(local("m.lst"))) << "within ten seconds of the last save";
    // Eleven seconds back is past the ten-second wait, so this call writes m.lst, clears
    // manifest_changed and moves the mark to the time of the save.
    u.save_time_mark = now - 11;
    EXPECT_EQ(1, u.try_file_save());
    EXPECT_TRUE(std::filesystem::exists(local("m.lst")));
    EXPECT_EQ(0, u.manifest_changed);
    EXPECT_GE(u.save_time_mark, now);

    // With nothing changed the call returns 1 without saving, and only save_time_mark moves
    // forward.
    u.save_time_mark = 0;
    EXPECT_EQ(1, u.try_file_save());
    EXPECT_GE(u.save_time_mark, now) << "unchanged: only the mark moves";

    // A save that fails ends the update as failed.
    u.manifest_changed = 1;
    // manifest_filename belongs to the updater and is freed before the new name is set.
    sfree(&u.manifest_filename);
    u.manifest_filename = vask_string_dup(dir.file("missing/m.lst").c_str());
    // finish_file_save saves at once and returns 0 when the file cannot be written, leaving the
    // status line below.
    EXPECT_EQ(0, u.finish_file_save());
    EXPECT_EQ("Error - unable to save manifest file.  Bailing out.", status.back());

    shared->put("a.ogg", "a");
    shared->publish({row_for("a.ogg", "a")});
    ASSERT_EQ(1, u.set_download_target_directory(target().c_str()));
    ASSERT_EQ(1, u.set_download_tmp_filename(local("tmp/update.tmp").c_str()));
    // With that unwritable path still set, a full update ends in vask_update_save_failed.
    EXPECT_EQ(vask_update_save_failed, u.update("127.0.0.1", "/soundpack", "file_manifest_audio.txt.gz"));
}

// Whatever an earlier run left at the temporary name is replaced, so that
// it cannot make every later run fail; a link is removed, never followed.
TEST_F(sound_file_updater, StaleTemporaryFileOrLinkIsReplaced) {
    namespace fs = std::filesystem;
    // Each case plants something at the temporary name and runs a whole update in a child. It then
    // checks that the download still lands and that the victim file and any link target stay
    // untouched.
    const std::string victim_text = "the player's own file";
    struct stale_case {
        const char* what;
        std::function<void(const std::string& at, const std::string& victim)> plant;
    };
    const std::vector<stale_case> cases = {
        {"a file this user may not write (left by a run as root, or read-only)",
         [](const std::string& at, const std::string&) {
             std::ofstream(at) << "stale";
             // As root the child runs as nobody and the file stays root's.
             chmod(at.c_str(), geteuid() == 0 ? 0600 : 0400);
         }},
        {"a link to a file outside", [](const std::string& at, const std::string& victim) {
             ASSERT_EQ(0, symlink(victim.c_str(), at.c_str()));
         }},
        {"a dangling link", [&](const std::string& at, const std::string&) {
             ASSERT_EQ(0, symlink(local("made-through-link").c_str(), at.c_str()));
         }},
    };
    shared->put("door.ogg", "door");
    shared->publish({row_for("door.ogg", "door")});
    for (const stale_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(target());
        fs::create_directories(local("tmp"));
        std::string victim = dir.file("victim.ogg");
        std::ofstream(victim) << victim_text;
        c.plant(local("tmp/update.tmp"), victim);
        if (geteuid() == 0) {
            // The child as nobody reaches the test folder and owns the pack.
            chmod(dir.path().c_str(), 0711);
            for (const std::string& p : {target(), local("tmp")}) ASSERT_EQ(0, chown(p.c_str(), nobody, nobody));
        }
        shared->clear_requests();

        // The child returns 10 or 11 when setup fails, so a setup failure shows as its own code.
        int result = run_in_child({.as_nobody = true}, [&] {
            vask_file_updater u;
            u.port = shared->server.port();
            if (!u.set_download_target_directory(target().c_str())) return 10;
            if (!u.set_download_tmp_filename(local("tmp/update.tmp").c_str())) return 11;
            u.use_local_manifest(local("update_manifest.lst").c_str());
            return u.update("127.0.0.1", "/soundpack", "file_manifest_audio.txt.gz");
        });
        EXPECT_EQ(vask_update_done, result);
        EXPECT_EQ("door", read_file(local("door.ogg")));
        EXPECT_EQ(victim_text, read_file(victim));
        // The dangling link's target must not have been created.
        EXPECT_FALSE(fs::exists(local("made-through-link")));
        EXPECT_EQ((std::vector<std::string>{"/soundpack/file_manifest_audio.txt.gz", "/soundpack/door.ogg"}),
                  shared->gets());
    }
}

// A pack file cut short or changed on disk is fetched again, though the
// local manifest lists it as current; a whole one is not. The exclude list
// still keeps its file as the player has it.
TEST_F(sound_file_updater, FileOfTheWrongSizeOnDiskIsFetchedAgain) {
    const std::string door = std::string(3000, 'd');
    const std::string bell = "bell sound";
    const std::string rain = "rain sound";
    const std::string mine = "server copy";
    for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
             {"door.ogg", door}, {"bell.ogg", bell}, {"rain.ogg", rain}, {"mine.ogg", mine}})
        shared->put(name, content);
    const std::vector<manifest_row> rows = {row_for("door.ogg", door), row_for("bell.ogg", bell),
                                            row_for("rain.ogg", rain), row_for("mine.ogg", mine)};
    shared->publish(rows);
    std::ofstream(local("update_manifest.lst")) << manifest_text(rows);
    // door.ogg is 1200 of its listed 3000 bytes, rain.ogg 19 of 10 and mine.ogg 19 of 11, while
    // bell.ogg is whole.
    std::ofstream(local("door.ogg")) << door.substr(0, 1200);
    std::ofstream(local("bell.ogg")) << bell;
    std::ofstream(local("rain.ogg")) << rain + " and more";
    std::ofstream(local("mine.ogg")) << "my own, longer copy";
    std::ofstream(local("update_exclude.lst")) << "mine.ogg\n";

    vask_file_updater u;
    configure(u);
    ASSERT_EQ(1, u.set_download_target_directory(target().c_str()));
    ASSERT_EQ(1, u.set_download_tmp_filename(local("tmp/update.tmp").c_str()));
    ASSERT_EQ(1, u.use_local_manifest(local("update_manifest.lst").c_str()));
    ASSERT_EQ(1, u.use_local_exclude_manifest(local("update_exclude.lst").c_str()));
    // Only bell.ogg's entry survives the size check against the disk, so one entry is kept.
    EXPECT_EQ(1, u.local_entries_kept);
    EXPECT_EQ(vask_update_done, u.update("127.0.0.1", "/soundpack", "file_manifest_audio.txt.gz"));
    // door and rain are fetched again. mine.ogg differs too, but the exclude list keeps the
    // player's copy.
    EXPECT_EQ((std::vector<std::string>{"/soundpack/file_manifest_audio.txt.gz", "/soundpack/door.ogg",
                                        "/soundpack/rain.ogg"}),
              shared->gets());
    EXPECT_EQ(door, read_file(local("door.ogg")));
    EXPECT_EQ(rain, read_file(local("rain.ogg")));
    EXPECT_EQ("my own, longer copy", read_file(local("mine.ogg")));
}

// The web host's list drops every file the local list names: what is the
// web host's goes, but not the player's custom/ sounds nor the updater's own
// lists, whatever the local list says, nor a file the exclude list names,
// though it is still as fetched.
TEST_F(sound_file_updater, PruningLeavesReservedAndExcludedFiles) {
    const std::string exclude = "# mine\nkept.ogg\n";
    const std::vector<std::pair<std::string, std::string>> files = {{"custom/x.ogg", "my x"},
                                                                    {"update_exclude.lst", exclude},
                                                                    {"kept.ogg", "as fetched"},
                                                                    {"gone.ogg", "the web host's"}};
    std::vector<manifest_row> rows;
    std::filesystem::create_directories(local("custom"));
    for (const auto& [name, content] : files) {
        std::ofstream(local(name)) << content;
        rows.push_back(row_for(name, content));
    }
    std::ofstream(local("update_manifest.lst")) << manifest_text(rows);
    // An empty remote list: every local entry names a file the web host no longer has.
    shared->publish({});

    vask_file_updater u;
    configure(u);
    ASSERT_EQ(1, u.set_download_target_directory(target().c_str()));
    ASSERT_EQ(1, u.set_download_tmp_filename(local("tmp/update.tmp").c_str()));
    ASSERT_EQ(1, u.use_local_manifest(local("update_manifest.lst").c_str()));
    ASSERT_EQ(1, u.use_local_exclude_manifest(local("update_exclude.lst").c_str()));
    ASSERT_EQ(4, u.local_entries_kept) << "every file is as its entry lists it";
    EXPECT_EQ(vask_update_done, u.update("127.0.0.1", "/soundpack", "file_manifest_audio.txt.gz"));

    // Only gone.ogg is deleted: custom/x.ogg and update_exclude.lst are reserved names, and
    // kept.ogg is excluded.
    EXPECT_FALSE(std::filesystem::exists(local("gone.ogg")));
    for (const auto& [name, content] : files) {
        if (name == "gone.ogg") continue;
        EXPECT_EQ(content, read_file(local(name))) << name;
    }
}

// A download that fails leaves no temporary file behind to fill the disk
// until the next try; the old file and its entry stay.
TEST_F(sound_file_updater, FailedDownloadLeavesNoTemporaryFile) {
    const std::string big(20000, 'b');
    shared->put("big.ogg", big);
    shared->put("short.ogg", "short");
    // First case: a file-size limit of 8192 bytes in the child makes writing the 20000-byte body
    // fail. Second case: the entry lists 500 bytes but the body is the five bytes of "short".
    struct {
        const char* what;
        manifest_row row;
        rlim_t max_bytes;
    } cases[] = {
        {"a write that fails on a full disk", row_for("big.ogg", big), 8192},
        {"a body shorter than its entry", {"short.ogg", 500, content_hash("short")}, RLIM_INFINITY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shared->publish({c.row});
        std::ofstream(local(c.row.name)) << "old";
        const int result = run_in_child({.file_size_limit = c.max_bytes}, [&] {
            vask_file_updater u;
            configure(u);
            if (!u.set_download_target_directory(target().c_str())) return 10;
            if (!u.set_download_tmp_filename(local("tmp/update.tmp").c_str())) return 11;
            u.use_local_manifest(local("update_manifest.lst").c_str());
            int code = u.update("127.0.0.1", "/soundpack", "file_manifest_audio.txt.gz");
            // Returns 0 only for the expected outcome, vask_update_files_failed with exactly one
            // failed file. Otherwise it returns 20 plus the code, so the code can be read off the
            // mismatch.
            return code == vask_update_files_failed && u.files_failed == 1 ? 0 : 20 + code;
        });
        EXPECT_EQ(0, result);
        // No temporary file stays behind, and the old content "old" is untouched.
        EXPECT_FALSE(std::filesystem::exists(local("tmp/update.tmp")));
        EXPECT_EQ("old", read_file(local(c.row.name)));
    }
}

// Everything below root, links not followed: "path/" for a folder, "path ->
// target" for a link, "path" for anything else.
std::vector<std::string> tree_below(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> seen;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        // Cuts root and the slash after it: root /t and entry /t/pack/a give pack/a.
        std::string path = it->path().string().substr(root.size() + 1);
        // The link test comes first because is_directory follows a link to a folder. The iterator,
        // built without options, does not descend into linked folders.
        if (it->is_symlink())
            seen.push_back(path + " -> " + fs::read_symlink(it->path()).string());
        else if (it->is_directory())
            seen.push_back(path + "/");
        else
            seen.push_back(path);
    }
    // Sorted, so the comparison does not depend on directory order.
    std::sort(seen.begin(), seen.end());
    return seen;
}

// The folders of a name go upward while empty, from the folder that holds
// each: a link on the way is never followed, so a folder elsewhere that has
// the same name below the link's target stays.
TEST(sound_pack_folders, EmptyFoldersGoUpwardWithoutFollowingALink) {
    namespace fs = std::filesystem;
    // from and end pick by position which folders of name to try. In "a/b/c/f.ogg", 0 to 3 covers
    // a, a/b and a/b/c, and starting at 1 leaves a in place.
    struct folder_case {
        const char* what;
        std::function<void(const std::string& pack, const std::string& outside)> stage;
        const char* name;
        int from;
        int end;
        std::vector<std::string> left;
    };
    const std::vector<folder_case> cases = {
        {"all empty", [](const std::string& pack, const std::string&) { fs::create_directories(pack + "/a/b/c"); },
         "a/b/c/f.ogg", 0, 3, {"outside/", "pack/"}},
        {"from the second folder",
         [](const std::string& pack, const std::string&) { fs::create_directories(pack + "/a/b/c"); }, "a/b/c/f.ogg",
         1, 3, {"outside/", "pack/", "pack/a/"}},
        {"a folder that holds something stops it",
         [](const std::string& pack, const std::string&) {
             fs::create_directories(pack + "/a/b/c");
             std::ofstream(pack + "/a/keep.ogg") << "k";
         },
         "a/b/c/f.ogg", 0, 3, {"outside/", "pack/", "pack/a/", "pack/a/keep.ogg"}},
        {"a link in place of a folder on the way",
         [](const std::string& pack, const std::string& outside) {
             // sub links to outside/other, which holds deep. Removal along sub/deep must stop at
             // the link, leaving outside/other/deep and the link itself.
             fs::create_directories(pack);
             fs::create_directories(outside + "/other/deep");
             fs::create_directory_symlink(outside + "/other", pack + "/sub");
         },
         "sub/deep/c.ogg", 0, 2,
         {"outside/", "outside/other/", "outside/other/deep/", "pack/", "pack/sub -> OUT/other"}},
        {"a link in place of the deepest folder",
         [](const std::string& pack, const std::string& outside) {
             // a/b links to an empty folder outside. Neither that folder nor the link goes, and a
             // stays because it still holds the link.
             fs::create_directories(pack + "/a");
             fs::create_directories(outside + "/empty");
             fs::create_directory_symlink(outside + "/empty", pack + "/a/b");
         },
         "a/b/c.ogg", 0, 2, {"outside/", "outside/empty/", "pack/", "pack/a/", "pack/a/b -> OUT/empty"}},
    };
    for (const folder_case& c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        const std::string pack = dir.file("pack");
        const std::string outside = dir.file("outside");
        fs::create_directories(outside);
        c.stage(pack, outside);
        // The pack folder is opened once, and names are resolved against that descriptor.
        // O_DIRECTORY makes the open fail if pack is not a folder.
        int fd = open(pack.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        vask_pack_remove_empty_folders(fd, c.name, c.from, c.end);
        close(fd);
        std::vector<std::string> left;
        for (std::string item : c.left) {
            // OUT in an expected line becomes the outside folder's path, because the links were
            // made with absolute targets.
            if (size_t at = item.find("OUT"); at != std::string::npos) item.replace(at, 3, outside);
            left.push_back(item);
        }
        EXPECT_EQ(left, tree_below(dir.path()));
    }
}

}  // namespace
