/*
 * Checks that a compressed sound-pack manifest, served by a local HTTP server, is inflated and
 * parsed into a linked list of entries while it downloads. Each line holds a hash, a size and a
 * name. fetch returns the number of entries, or -1 after a failure, in which case the list is
 * emptied. The tests cover gzip and zlib input, line-ending quirks, syntax errors, duplicate
 * names, truncation, inflation and entry-count limits, progress reports and reset.
 */
#include "sound/remote_manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pack_fixtures.h"
#include "support/log_capture.h"

namespace {

// Follows next from the head, so the names come out in manifest order.
std::vector<std::string> names(const pell_file_manifest_entry* e) {
    std::vector<std::string> v;
    for (; e; e = e->next) v.push_back(e->name);
    return v;
}

class sound_remote_manifest : public testing::Test {
protected:
    // One server is shared by the whole suite; every test serves its bytes under a name of its
    // own.
    static inline pack_server* shared = nullptr;
    static void SetUpTestSuite() { shared = new pack_server; }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    // Fails each test early if the server got no port, instead of leaving every fetch to fail.
    void SetUp() override { ASSERT_GT(shared->server.port(), 0) << "the local HTTP server did not start"; }

    // Serves bytes under a name of its own and fetches them.
    int fetch(http_fetch_remote_manifest_data& f, const std::string& name, const std::string& bytes) {
        // The bytes are published before the request, so the fetch always sees this body.
        shared->put(name, bytes);
        return f.fetch("127.0.0.1", shared->server.port(), 0, ("/soundpack/" + name).c_str());
    }
};

// Sixteen characters that serve as the hash field of most test lines.
const std::string hex = "0123456789abcdef";

// result is the expected return of fetch: an entry count, or -1. logged is a fragment that must
// appear in the log, or null when nothing is checked.
struct fetch_row {
    const char* what;
    std::string body;
    int result;
    std::vector<std::string> names;
    const char* logged;
};

TEST_F(sound_remote_manifest, CompressedManifestsParseWhileTheyArrive) {
    std::string plain = "# header\n\n" + hex + " 10 door.ogg\n" + hex + " 20 weather/rain.ogg\n";
    std::string crlf = hex + " 10 door.ogg\r\n" + hex + " 20 bell.ogg\r\n";
    std::string no_final_lf = hex + " 10 door.ogg\n" + hex + " 20 last.ogg";
    std::string bad_middle = hex + " 10 door.ogg\n" + hex + " size bell.ogg\n" + hex + " 20 last.ogg\n";
    std::string twice = hex + " 10 door.ogg\n" + "fedcba9876543210 20 door.ogg\n" + hex + " 5 bell.ogg\n";
    std::string gz = compress_text(plain);
    // Uncompressed text is refused, so the body must be deflated. A bad line anywhere fails the
    // whole fetch, while a duplicate name only logs a warning and keeps its first entry.
    const std::vector<fetch_row> rows = {
        {"gzip", gz, 2, {"door.ogg", "weather/rain.ogg"}, nullptr},
        {"zlib", compress_text(plain, false), 2, {"door.ogg", "weather/rain.ogg"}, nullptr},
        {"uncompressed", plain, -1, {}, "ZLip inflate failed?"},
        {"carriage returns", compress_text(crlf), 2, {"door.ogg", "bell.ogg"}, nullptr},
        {"last line without LF", compress_text(no_final_lf), 2, {"door.ogg", "last.ogg"}, nullptr},
        {"syntax error in the middle", compress_text(bad_middle), -1, {}, "bad or missing file size"},
        {"no file lines", compress_text("# nothing yet\n"), 0, {}, nullptr},
        {"a name listed twice", compress_text(twice), 2, {"door.ogg", "bell.ogg"},
         "file 'door.ogg' listed more than once, the first entry holds."},
        {"truncated", gz.substr(0, gz.size() - 12), -1, {}, "compressed data ended early"},
    };
    for (const fetch_row& row : rows) {
        SCOPED_TRACE(row.what);
        log_capture log(1);
        http_fetch_remote_manifest_data f;
        EXPECT_EQ(row.result, fetch(f, "m.gz", row.body));
        EXPECT_EQ(row.names, names(f.head));
        // After a failure, count must read 0, not the number of lines parsed before the error.
        EXPECT_EQ(row.result < 0 ? 0 : row.result, f.count);
        // Only the first surviving entry's hash is checked; every row that keeps entries gives its
        // first line the hash in hex.
        if (f.head) {
            EXPECT_STREQ(hex.c_str(), f.head->hash) << "the first entry of a name holds";
        }
        if (row.logged) {
            EXPECT_NE(std::string::npos, log.text().find(row.logged)) << log.text();
        }
    }
}

TEST_F(sound_remote_manifest, BlocksThatInflateBeyondOnePieceArriveWhole) {
    // Highly repetitive lines: one 8192-byte network block inflates to far
    // more than 65536 bytes.
    std::string text;
    // Long names make each line about 120 bytes, so 20000 of them inflate to a few megabytes.
    const int lines = 20000;
    for (int i = 0; i < lines; i++)
        text += hex + hex + "          1 pack/" + std::string(60, 'x') + std::to_string(i) + ".ogg\n";
    std::string gz = compress_text(text);
    ASSERT_GT(text.size() / gz.size(), 8u) << "not compressed enough to exercise several pieces per block";

    std::vector<std::pair<int, int>> progress;
    http_fetch_remote_manifest_data f;
    f.user = &progress;
    // Records every progress report as the pair (received, expected) in the vector handed over
    // through user.
    f.progress_callback = [](void* user, int received, int expected) {
        static_cast<std::vector<std::pair<int, int>>*>(user)->emplace_back(received, expected);
    };
    ASSERT_EQ(lines, fetch(f, "big.gz", gz));
    std::vector<std::string> got = names(f.head);
    EXPECT_EQ("pack/" + std::string(60, 'x') + "0.ogg", got.front());
    EXPECT_EQ("pack/" + std::string(60, 'x') + std::to_string(lines - 1) + ".ogg", got.back());
    ASSERT_FALSE(progress.empty());
    // Progress starts at zero of the compressed size and ends with all of those bytes received.
    EXPECT_EQ(std::make_pair(0, static_cast<int>(gz.size())), progress.front());
    EXPECT_EQ(std::make_pair(static_cast<int>(gz.size()), static_cast<int>(gz.size())), progress.back());
}

TEST_F(sound_remote_manifest, BombsAndEndlessListsFailTheFetch) {
    log_capture log(1);
    http_fetch_remote_manifest_data bomb;
    // A megabyte of zeros beyond the limit compresses very small but has to fail while being
    // inflated.
    std::string zeros(http_fetch_remote_manifest_data::max_inflated_bytes + 1024 * 1024, '\0');
    EXPECT_EQ(-1, fetch(bomb, "bomb.gz", compress_text(zeros)));
    EXPECT_NE(std::string::npos, log.text().find("manifest too large once inflated"));

    std::string many;
    // The loop's <= makes max_entries + 1 lines, one more than allowed, all naming "a", so the
    // duplicate warnings come from this same body.
    for (int i = 0; i <= http_fetch_remote_manifest_data::max_entries; i++) many += "0123456789 1 a\n";
    http_fetch_remote_manifest_data endless;
    EXPECT_EQ(-1, fetch(endless, "many.gz", compress_text(many)));
    EXPECT_EQ(nullptr, endless.head);
    EXPECT_NE(std::string::npos, log.text().find("too many entries"));
    // Every line named the same file: a few are reported, then one note.
    std::string text = log.text();
    // Counts every occurrence of the phrase in the whole log captured since the start of this
    // test.
    int reported = 0;
    for (size_t at = text.find("listed more than once"); at != std::string::npos;
         at = text.find("listed more than once", at + 1))
        reported++;
    EXPECT_EQ(http_fetch_remote_manifest_data::max_duplicates_reported + 1, reported);
    EXPECT_NE(std::string::npos, text.find("not reported further."));
}

TEST_F(sound_remote_manifest, MissingManifestAndResetStartAgain) {
    http_fetch_remote_manifest_data f;
    // An absent file fails the fetch, and reset still returns 1 afterwards.
    EXPECT_EQ(-1, f.fetch("127.0.0.1", shared->server.port(), 0, "/soundpack/none.gz"));
    EXPECT_EQ(1, f.reset());
    const unsigned char line[] = "0123456789 3 x.ogg\n";
    // Uncompressed lines fed straight to this callback are parsed without inflating; the line's
    // trailing NUL is left out of the length.
    EXPECT_EQ(1, f.download_data_callback_uncompressed(line, sizeof line - 1));
    EXPECT_EQ(1, f.count);
    EXPECT_EQ(1, f.reset());
    EXPECT_EQ(0, f.count);
    EXPECT_EQ(nullptr, f.head);
    // Called after a reset on an object that never inflated anything in this part of the test.
    f.zlib_decompress_finish();
}

}  // namespace
