/*
 * Tests the manifest code used by the sound updater. A table drives parse_manifest_entry one line
 * at a time. The other tests load, change, save and reload whole pell_file_manifest lists, prune
 * entries for files gone from disk, match names against a pell_exclude_manifest and check the
 * vask_pack_name_* helpers. Entries form a singly linked list reached from head through next, and
 * the helpers below read that list in order. Log output is captured per case, so each expected
 * report is compared exactly.
 */
#include "sound/file_manifest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/buffer.h"
#include "sound/pack_names.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_files.h"

namespace {

// Collects entry names by following next from the given entry, so the vector keeps list order; a
// null start gives an empty vector.
std::vector<std::string> names(const pell_file_manifest_entry* e) {
    std::vector<std::string> v;
    for (; e; e = e->next) v.push_back(e->name);
    return v;
}

// Renders an entry as "hash size [name]". The brackets make blanks at either end of a name
// visible: the name "name with blanks " shows as "[name with blanks ]".
std::string line_of(const pell_file_manifest_entry* e) {
    return std::string(e->hash) + " " + std::to_string(e->size) + " [" + e->name + "]";
}

// One table row. result is the expected return of parse_manifest_entry. entry is the expected
// line_of rendering, and an empty one means the out pointer must come back null. error is the
// reason expected in the logged report.
struct parse_row {
    std::string line;
    int result;
    std::string entry;  // "hash size [name]", empty for no entry
    std::string error;  // the first report line, for syntax errors
};

// The rows show several rules. Blank and comment lines give 1 with no entry, and leading blanks
// and tabs are skipped. The size is read as a leading signed integer, so "+7" gives 7 and "42abc"
// gives 42, while 99999999999 is refused. The hash must start with ten characters from 0-9 and
// a-f, so nine of them, uppercase letters or a blank inside fail.
TEST(sound_file_manifest, LinesParseByTheTable) {
    const std::string hex = "0123456789";
    // The long rows worked out: a saved line is 10 hash characters, a blank, the size in ten
    // columns, a blank and the name. That gives 10 + 1 + 10 + 1 + 1001 = 1023 characters, and a
    // 1002-character name makes 1024.
    const std::vector<parse_row> rows = {
        {"", 1, "", ""},
        {" \t  ", 1, "", ""},
        {"# comment", 1, "", ""},
        {"   \t# indented comment", 1, "", ""},
        {hex + " 10 door.ogg", 1, hex + " 10 [door.ogg]", ""},
        {"  \t" + hex + "abcdef99   7\tweather/rain.ogg", 1, hex + "abcdef99 7 [weather/rain.ogg]", ""},
        // Ten hash characters start the word; the whole word is the hash.
        {hex + "XYZ 5 a", 1, hex + "XYZ 5 [a]", ""},
        {hex + " 5 name with blanks ", 1, hex + " 5 [name with blanks ]", ""},
        {hex + " -3 a", 1, hex + " -3 [a]", ""},
        {hex + " +7 a", 1, hex + " 7 [a]", ""},
        {hex + " 42abc a", 1, hex + " 42 [a]", ""},
        {"012345678 10 a", 0, "", "bad or missing hash field"},
        {"ABCDEF0123 10 a", 0, "", "bad or missing hash field"},
        {"01234 6789 10 a", 0, "", "bad or missing hash field"},
        {hex, 0, "", "bad or missing file size"},
        {hex + " x10 a", 0, "", "bad or missing file size"},
        {hex + " + a", 0, "", "bad or missing file size"},
        {hex + " 99999999999 a", 0, "", "bad or missing file size"},
        {hex + " 10", 0, "", "missing file name"},
        {hex + " 10  \t ", 0, "", "missing file name"},
        // Saved as hash, size in ten columns and name: 1023 characters fit
        // the local file's reader, 1024 do not.
        {hex + " 1 " + std::string(1001, 'n'), 1, hex + " 1 [" + std::string(1001, 'n') + "]", ""},
        {hex + " 1 " + std::string(1002, 'n'), 0, "", "line too long"},
    };
    for (const parse_row& row : rows) {
        SCOPED_TRACE(row.line.substr(0, 60));
        log_capture log(1);
        // Seeded with a non-null value, so the null check below proves the parser itself writes
        // nullptr for a line with no entry rather than leaving the pointer as it was.
        pell_file_manifest_entry* entry = reinterpret_cast<pell_file_manifest_entry*>(1);
        // The first argument names the source in the report, as the expected text "Syntax error in
        // downloaded data" shows.
        EXPECT_EQ(row.result, parse_manifest_entry("downloaded data", row.line.c_str(), &entry));
        if (row.entry.empty()) {
            EXPECT_EQ(nullptr, entry);
        } else {
            ASSERT_NE(nullptr, entry);
            EXPECT_EQ(row.entry, line_of(entry));
            // The parsed entry belongs to the caller and is freed here.
            delete entry;
        }
        if (row.error.empty()) {
            EXPECT_EQ("", log.text());
        } else {
            Buffer shown;
            // The report quotes the line as vask_pack_name_visible renders it, so the expected
            // text is built the same way rather than from the raw line.
            vask_pack_name_visible(row.line.c_str(), shown);
            EXPECT_EQ("Syntax error in downloaded data - " + row.error + " for line:\n" + shown.text() + "\n",
                      log.text());
        }
    }
}

// The input mixes CRLF and LF endings with a comment, an empty line and a line of only blanks and
// a tab; only the three entry lines count.
TEST(sound_file_manifest, SavedManifestStartsWithTheHeaderAndReloads) {
    temp_dir dir;
    const std::string hash = "0123456789abcdef0123456789abcdef";
    write_file(dir.file("in.lst"), "# made by hand\r\n\n" + hash + " 100 door.ogg\r\n" + hash +
                                       " 2000000 weather/rain.ogg\n  \t\n" + hash + " 5 name with blanks\n");
    pell_file_manifest m;
    // load_file returns the number of entries read. "door.ogg" coming back without a carriage
    // return shows the CR of a CRLF ending is dropped.
    ASSERT_EQ(3, m.load_file(dir.file("in.lst").c_str()));
    EXPECT_EQ((std::vector<std::string>{"door.ogg", "weather/rain.ogg", "name with blanks"}), names(m.head));

    // A new name goes to the head; a known one changes in place.
    pell_file_manifest_entry fresh;
    fresh.name = vask_string_dup("new.ogg");
    fresh.hash = vask_string_dup("fedcba9876543210fedcba");
    fresh.size = 7;
    m.update_entry(&fresh);
    pell_file_manifest_entry changed;
    changed.name = vask_string_dup("door.ogg");
    changed.hash = vask_string_dup("abcdef0123");
    changed.size = 101;
    m.update_entry(&changed);

    log_capture log(1);
    // save_file still returns 1 when an entry's hash is short: door.ogg is written with its
    // ten-character hash and only the log reports it. Each line is the hash, a blank, the size
    // right-aligned in ten columns, a blank and the name, after a five-line header. new.ogg comes
    // first because it was added at the head.
    ASSERT_EQ(1, m.save_file(dir.file("out.lst").c_str()));
    EXPECT_EQ("# This is an automatically generated file - do not modify\n"
              "# It contains a list of the files currently managed by the\n"
              "# updater.  Changing or deleting it may cause your next\n"
              "# update to download far more things than it needs.\n"
              "\n"
              "fedcba9876543210fedcba          7 new.ogg\n"
              "abcdef0123        101 door.ogg\n" +
                  hash + "    2000000 weather/rain.ogg\n" + hash + "          5 name with blanks\n",
              read_file(dir.file("out.lst")));
    EXPECT_EQ("Error in pell_file_manifest::save_file(), file 'door.ogg' had short hash len of 10.\n\n", log.text());

    pell_file_manifest again;
    // The header lines start with '#', so the reload reads back only the four entries, in the same
    // order.
    ASSERT_EQ(4, again.load_file(dir.file("out.lst").c_str()));
    EXPECT_EQ(names(m.head), names(again.head));
    for (const pell_file_manifest_entry* e = m.head; e; e = e->next) {
        // get looks up the name of e in the reloaded list, and every field of the found entry must
        // render the same.
        const pell_file_manifest_entry* r = again.get(e);
        ASSERT_NE(nullptr, r) << e->name;
        EXPECT_EQ(line_of(e), line_of(r));
    }
    // Only the name is set. "door" finds nothing although "door.ogg" is listed, so lookup uses the
    // whole name, not a prefix.
    pell_file_manifest_entry unknown;
    unknown.name = vask_string_dup("door");
    EXPECT_EQ(nullptr, again.get(&unknown));
}

// m.lst starts as a link to a file holding "keep me". After the save that file is unchanged and
// m.lst is a regular file of mode 0600, so the save replaces the name instead of writing through
// the link.
TEST(sound_file_manifest, SaveReplacesTheFileAndNeverWritesThroughALink) {
    temp_dir dir;
    pell_file_manifest m;
    pell_file_manifest_entry e;
    e.name = vask_string_dup("a.ogg");
    e.hash = vask_string_dup("0123456789abcdef0123");
    e.size = 1;
    m.update_entry(&e);

    write_file(dir.file("victim"), "keep me");
    ASSERT_EQ(0, symlink(dir.file("victim").c_str(), dir.file("m.lst").c_str()));
    ASSERT_EQ(1, m.save_file(dir.file("m.lst").c_str()));
    EXPECT_EQ("keep me", read_file(dir.file("victim")));
    struct stat st;
    ASSERT_EQ(0, lstat(dir.file("m.lst").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 0777);

    log_capture log(1);
    // A folder on the path that does not exist makes save_file return 0 and log the path it could
    // not save.
    EXPECT_EQ(0, m.save_file(dir.file("missing/m.lst").c_str()));
    EXPECT_NE(std::string::npos,
              log.text().find("Error in pell_file_manifest::save_file() - unable to save file '" +
                              dir.file("missing/m.lst") + "'."));
}

// The fourth line has size "x". The two entries before it stay loaded, the comment between them is
// skipped and "four" after the error is never read. load_file returns -1 both for this and for a
// file that does not exist.
TEST(sound_file_manifest, LoadStopsAtTheFirstSyntaxErrorKeepingEarlierEntries) {
    temp_dir dir;
    write_file(dir.file("bad.lst"),
               "0123456789 1 one\n# note\n0123456789 2 two\n0123456789 x three\n0123456789 4 four\n");
    pell_file_manifest m;
    log_capture log(1);
    EXPECT_EQ(-1, m.load_file(dir.file("bad.lst").c_str()));
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), names(m.head));
    EXPECT_NE(std::string::npos, log.text().find("Syntax error in file manifest - bad or missing file size"));
    EXPECT_EQ(-1, m.load_file(dir.file("none.lst").c_str()));
}

TEST(sound_file_manifest, PruningDropsEntriesWhoseFilesAreGone) {
    temp_dir dir;
    mkdir(dir.file("weather").c_str(), 0700);
    write_file(dir.file("door.ogg"), "x");
    write_file(dir.file("weather/rain.ogg"), "x");
    write_file(dir.file("m.lst"), "0123456789 1 door.ogg\n0123456789 1 gone.ogg\n0123456789 1 weather/rain.ogg\n");
    pell_file_manifest m;
    ASSERT_EQ(3, m.load_file(dir.file("m.lst").c_str()));
    // Names are checked relative to the directory given. door.ogg and weather/rain.ogg exist and
    // gone.ogg does not, so 2 entries remain, the return is that count and the survivors keep
    // their order.
    EXPECT_EQ(2, m.remove_entries_for_deleted_files(dir.path().c_str()));
    EXPECT_EQ((std::vector<std::string>{"door.ogg", "weather/rain.ogg"}), names(m.head));
    pell_file_manifest_entry gone;
    gone.name = vask_string_dup("gone.ogg");
    EXPECT_EQ(nullptr, m.get(&gone));

    pell_file_manifest empty;
    // An empty list gives 0.
    EXPECT_EQ(0, empty.remove_entries_for_deleted_files(dir.path().c_str()));
}

// An exclude list holds one name per line. The rows below show that leading blanks are dropped,
// trailing blanks kept, and comments and empty lines skipped. Matching is exact and
// case-sensitive: "weather/rain.ogg " with its blank matches, the name without it does not, and
// "wind.ogg" misses "Wind.ogg".
TEST(sound_file_manifest, ExcludeListMatchesNamesExactly) {
    temp_dir dir;
    write_file(dir.file("ex.lst"), "# keep my own\n\n   door.ogg\nweather/rain.ogg \n\t# also a comment\nWind.ogg\n");
    pell_exclude_manifest ex;
    ASSERT_EQ(3, ex.load_file(dir.file("ex.lst").c_str()));
    const std::vector<std::pair<const char*, int>> rows = {
        {"door.ogg", 1},         {"weather/rain.ogg ", 1}, {"weather/rain.ogg", 0},
        {"wind.ogg", 0},         {"Wind.ogg", 1},          {"door", 0},
    };
    for (const auto& row : rows) {
        pell_file_manifest_entry e;
        e.name = vask_string_dup(row.first);
        EXPECT_EQ(row.second, ex.contains(&e)) << row.first;
    }
    pell_exclude_manifest none;
    // A missing exclude file gives -1, as a missing entry manifest does.
    EXPECT_EQ(-1, none.load_file(dir.file("missing.lst").c_str()));
}

// A plain name must be 1 to 255 bytes and relative. It may hold no empty, "." or ".." segment, no
// trailing slash, backslash, blank or control byte, and no byte above 0x7f; null gives 0. "a..b"
// passes, since ".." is refused only as a whole segment.
TEST(sound_pack_names, PlainReservedAndVisibleForms) {
    const std::vector<std::pair<std::string, int>> plain = {
        {"door.ogg", 1},
        {"weather/rain-2_b.ogg", 1},
        {".hidden", 1},
        {"a..b", 1},
        {std::string(255, 'a'), 1},
        {std::string(256, 'a'), 0},
        {"", 0},
        {"/etc/passwd", 0},
        {"../up.ogg", 0},
        {"a/../../up.ogg", 0},
        {"a/./b", 0},
        {"a//b", 0},
        {"a/", 0},
        {"a\\b.ogg", 0},
        {"with blank.ogg", 0},
        {"tab\t.ogg", 0},
        {"cr.ogg\r", 0},
        {"bell\x07.ogg", 0},
        {"caf\xc3\xa9.ogg", 0},
    };
    for (const auto& row : plain) EXPECT_EQ(row.second, vask_pack_name_is_plain(row.first.c_str())) << row.first;
    EXPECT_EQ(0, vask_pack_name_is_plain(nullptr));

    // Reserved names are fixed names such as update_manifest.lst, plus anything at or below the
    // top-level tmp and custom folders. The second loop shows the match takes the whole first
    // segment only, so "tmpfile.ogg", "customs/x.ogg" and "weather/tmp/x.ogg" stay ordinary.
    for (const char* own : {"update_manifest.lst", "update_exclude.lst", "download.lck", "xx-rw-test.qqq", "tmp",
                            "tmp/update.tmp", "custom/door.ogg", "custom"})
        EXPECT_EQ(1, vask_pack_name_is_reserved(own)) << own;
    for (const char* sound : {"door.ogg", "tmpfile.ogg", "customs/x.ogg", "weather/tmp/x.ogg"})
        EXPECT_EQ(0, vask_pack_name_is_reserved(sound)) << sound;

    Buffer shown;
    // Control bytes, 0x7f, bytes above it and the backslash itself come out as \x and two
    // lowercase hex digits, so a literal backslash cannot be mistaken for an escape.
    vask_pack_name_visible("a\x01\\b\x7f\xff", shown);
    EXPECT_STREQ("a\\x01\\x5cb\\x7f\\xff", shown.text());
    Buffer cut;
    vask_pack_name_visible(std::string(300, 'z').c_str(), cut);
    // Past 200 characters the text is cut and the full length is added: 300 'z's show as 200 of
    // them, "..." and "(300 characters)".
    EXPECT_EQ(std::string(200, 'z') + "... (300 characters)", cut.text());
}

}  // namespace
