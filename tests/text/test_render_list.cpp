/*
 * Tests the ANSI display's render list, the linked list of coloured runs that the text store is
 * rebuilt from, along with log export as plain text and HTML and the file handling of
 * render_save_log_file. Server bytes enter through display_socket_data, which parses escape codes,
 * and client text enters through write. Runs collect until rerender_flush, and a resume or a wrap
 * change rebuilds the store from the list. Each save test runs the save in a child process,
 * sometimes as nobody or under a file size limit. It then checks the exit code, the reason printed
 * on standard error, the file's text and mode, and the folder's listing.
 */
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "foundation/config_dir.h"
#include "support/child_run.h"
#include "support/log_capture.h"
#include "support/process_environment.h"
#include "support/temp_dir.h"
#include "support/test_files.h"
#include "text/ansi_palette.h"
#include "text_fixture.h"

namespace {

void feed(recording_display& d, const std::string& bytes) { d.display_socket_data(bytes.data(), (int)bytes.size()); }

// Walks next from the head, so an empty list counts 0.
int node_count(const recording_display& d) {
    int n = 0;
    for (auto* node = d.render_list; node; node = node->next) n++;
    return n;
}

TEST(RenderList, RunsOfOneColourShareANode) {
    recording_display d;
    // No colour change between the two writes, so process_ansi_color must not start a new node:
    // "a" and "b" share one run.
    d.write("a");
    d.process_ansi_color();
    d.write("b");
    d.rerender_flush();
    ASSERT_EQ(node_count(d), 1);
    EXPECT_EQ(d.render_list->text.str(), "ab");

    recording_display e;
    // Traced: "a" is default white (red 0xA0, code 0x37), ESC[31m starts a run of red 0xAA with
    // code 0x31, and ESC[1m adds attribute 4, turning it bright (green 0x55, as in the bred
    // class's #ff5555).
    feed(e, "a\x1b[31mb\x1b[1mc");
    e.rerender_flush();
    ASSERT_EQ(node_count(e), 3);
    auto* n = e.render_list;
    EXPECT_EQ(n->text.str(), "a");
    EXPECT_EQ(n->red, 0xA0);
    EXPECT_EQ(n->color_code, 0x37);
    n = n->next;
    EXPECT_EQ(n->text.str(), "b");
    EXPECT_EQ(n->red, 0xAA);
    EXPECT_EQ(n->color_code, 0x31);
    n = n->next;
    EXPECT_EQ(n->text.str(), "c");
    EXPECT_EQ(n->attributes, 4);
    EXPECT_EQ(n->green, 0x55);
}

TEST(RenderList, EmptyFlushIsLogged) {
    log_capture log(2);
    recording_display d;
    // Nothing was written, so the flush leaves the list null and only logs.
    d.rerender_flush();
    EXPECT_EQ(d.render_list, nullptr);
    EXPECT_NE(log.text().find("vask_ansi_display - rerender_flush() - temp space was empty, WTF?\n"),
              std::string::npos);
}

TEST(RenderList, ClearScrollbackStartsOverInWhite) {
    recording_display d;
    feed(d, "\x1b[1m\x1b[34mblue\n");
    // The clear drops the list, the store's chunks and the bold attribute, so the text after it
    // starts in plain white 0xA0A0A0 rather than bright blue.
    d.clear_scrollback();
    EXPECT_EQ(d.render_list, nullptr);
    EXPECT_EQ(d.text.master().first(), nullptr);
    EXPECT_EQ(d.attributes, 0);
    feed(d, "next");
    d.rerender_flush();
    ASSERT_EQ(node_count(d), 1);
    EXPECT_EQ((d.render_list->red << 16) | (d.render_list->green << 8) | d.render_list->blue, 0xA0A0A0);
    EXPECT_EQ(rgb_of(d.text.master().first()->color), 0xA0A0A0);
}

TEST(RenderList, ResumingRebuildsTheStoreScrolledToTheBottom) {
    recording_display d(800, 30);
    feed(d, "before\n");
    d.suspend_updates();
    // While updates are suspended, text reaches only the render list; the store still shows just
    // "before\n".
    feed(d, "\x1b[31mred\n\x1b[32mgreen\n\x1b[33myellow\nmore\nlines\n");
    EXPECT_EQ(all_master_text(d.text), "before\n");
    // A resume returns 1 and rebuilds the store from the list. "yellow", "more" and "lines" share
    // one run because no colour changed after ESC[33m.
    EXPECT_EQ(d.resume_updates_core(), 1);
    auto runs = master_runs(d.text);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "before\n");
    EXPECT_EQ(runs[1].text, "red\n");
    EXPECT_EQ(runs[1].rgb, 0xAA0000);
    EXPECT_EQ(runs[2].rgb, 0x00AA00);
    EXPECT_EQ(runs[3].text, "yellow\nmore\nlines\n");
    EXPECT_EQ(runs[3].rgb, 0xAA8800);
    EXPECT_EQ(d.text.display_position, d.text.last_line);
    EXPECT_EQ(d.scroll_position, d.text.last_line);
    // Six lines were fed, one trigger each; the rebuild adds none.
    EXPECT_EQ(d.triggered.size(), 6u);  // the rebuild feeds no trigger

    log_capture log(2);
    // Resuming without a suspension returns 0 and logs the error instead.
    EXPECT_EQ(d.resume_updates_core(), 0);
    EXPECT_NE(log.text().find("Error in vask_ansi_display::resume_updates(), updates were not suspended?\n"),
              std::string::npos);
}

TEST(RenderList, TextAfterResumingTakesTheColourLastResolved) {
    recording_display d;
    d.suspend_updates();
    // The trailing ESC[32m carries no text of its own, yet the "green" written after the resume
    // must still take it, so the colour state survives the rebuild.
    feed(d, "\x1b[31mred\n\x1b[32m");
    d.resume_updates_core();
    feed(d, "green");
    auto runs = master_runs(d.text);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].rgb, 0xAA0000);
    EXPECT_EQ(runs[1].rgb, 0x00AA00);
}

TEST(RenderList, RebuildKeepsNodesLongerThanABuffer) {
    recording_display d(100000, 100);
    std::string piece(1000, 'k');
    piece[10] = '\t';
    // Twenty 1000-byte pieces plus the newline make one run of 20001 bytes, longer than the
    // rebuild's buffer; the tab in each piece is widened by the store.
    for (int i = 0; i < 20; i++) d.write(piece.c_str());
    d.write("\n");
    std::string before = all_master_text(d.text);
    // Turning wrap off rebuilds the store, which must come out with the same text.
    d.set_line_wrap_enable(0);
    d.rerender_flush();
    EXPECT_EQ(d.render_list->text.length, 20001);
    EXPECT_EQ(all_master_text(d.text), before);
    EXPECT_EQ(d.text.word_wrap, 0);
}

TEST(RenderList, RebuildShowsNonAsciiAsDots) {
    recording_display d;
    d.write("caf\xe9\n");
    // Written as client text, the byte 0xE9 shows as 'e' in the store, but a re-render from the
    // list shows it as '.'.
    EXPECT_EQ(all_master_text(d.text), "cafe\n");
    d.rerender();
    EXPECT_EQ(all_master_text(d.text), "caf.\n");
}

// open_memstream collects the export in a malloc'd buffer whose length is final only after fclose;
// the buffer is freed once copied.
std::string export_text(recording_display& d) {
    char* buffer = nullptr;
    size_t length = 0;
    FILE* f = open_memstream(&buffer, &length);
    EXPECT_EQ(d.render_text_to_file(f), 1);
    fclose(f);
    std::string out(buffer, length);
    free(buffer);
    return out;
}

// True when the range starts in one of the store's chunks, that is, when the node refers to the
// store's text and holds no copy of its own.
bool in_chain(vask_textctrl_chunk* chain, const render_text_range& text) {
    for (vask_textctrl_chunk* c = chain; c; c = c->next)
        if (c == text.start.chunk) return true;
    return false;
}

// The render list keeps no copy of text the store holds as it came: its
// nodes refer to the store's master text. A run the store changes (a tab it
// expands) keeps its own copy.
TEST(RenderList, NodesShareTheStoresTextWhereTheStoreHoldsItUnchanged) {
    recording_display d;
    feed(d, "plain line\n\x1b[31mred line\n\x1b[0mmore\n");
    d.rerender_flush();
    ASSERT_EQ(node_count(d), 3);
    for (vask_render_list* n = d.render_list; n; n = n->next) EXPECT_TRUE(in_chain(d.text.master().first(), n->text));
    // All three runs refer to the store, so no own copy exists yet.
    EXPECT_EQ(d.own_text.size(), 0);

    feed(d, "tab\there\n");
    d.rerender_flush();
    // "tab\there\n" is 9 bytes. The store widened its tab, so the node keeps its own copy, and the
    // export still writes the tab as it came.
    EXPECT_EQ(d.own_text.size(), 9);
    EXPECT_EQ(export_text(d), "plain line\nred line\nmore\ntab\there\n");

    // A rebuild puts the shared nodes on the new master text and keeps the
    // tab's node in a copy of its own.
    d.set_line_wrap_enable(1);
    int shared = 0;
    // After the rebuild, three of the four nodes must again point into the new master chain.
    for (vask_render_list* n = d.render_list; n; n = n->next) shared += in_chain(d.text.master().first(), n->text);
    EXPECT_EQ(shared, 3);
    EXPECT_EQ(d.own_text.size(), 9);
    EXPECT_EQ(export_text(d), "plain line\nred line\nmore\ntab\there\n");
}

// Suspension, text written around the render list, a clear of the store
// alone and rebuilds: the exports always hold exactly what the list was given.
TEST(RenderList, ExportsStayWholeAcrossSuspendingClearingAndRebuilding) {
    recording_display d(100, 100);
    std::string expected;
    // expected collects only text that reaches the render list; write_direct below goes to the
    // store alone and so is absent from every export.
    auto write = [&](const char* text) {
        d.write(text);
        expected += text;
    };
    write("first line\n");
    d.suspend_updates();
    write("while suspended\n");
    d.resume_updates_core();
    write("shared again ");
    d.write_direct("only in the store\n");
    write("after the direct text\n");
    // Clearing only the store leaves the list, and therefore the export, untouched.
    d.text.Clear();
    write("after a clear of the store\n");
    d.set_color(0x31, 0);
    write("red\ttab\n");
    EXPECT_EQ(export_text(d), expected);
    d.set_line_wrap_enable(1);
    EXPECT_EQ(export_text(d), expected);
    d.set_line_wrap_enable(0);
    EXPECT_EQ(export_text(d), expected);
    std::string stored = expected;
    // In the store the tab follows "red", three characters in, so it widens to five blanks to
    // reach column 8. The wrap rebuilds refilled the store from the list, which is why the direct
    // text is gone from it.
    stored.replace(stored.find('\t'), 1, "     ");
    EXPECT_EQ(all_master_text(d.text), stored);

    d.suspend_updates();
    // A clear while suspended empties the export at once, and the empty write adds nothing.
    d.clear_scrollback();
    EXPECT_EQ(export_text(d), "");
    write("");
    expected.clear();
    write("after the clear\n");
    d.resume_updates_core();
    // After the resume, the export and the store hold only the text written after the clear.
    EXPECT_EQ(export_text(d), expected);
    EXPECT_EQ(all_master_text(d.text), expected);
}

// The export goes to a real file so xmllint can validate it afterwards.
std::string export_html(recording_display& d, const temp_dir& dir) {
    std::string path = dir.file("log.html");
    FILE* f = fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(d.render_html_to_file(f), 1);
    fclose(f);
    return read_file(path);
}

// Everything expected between the closing title line and the first span: the page colour and one
// class per colour in dim, plain and bright.
const char* const html_head_after_title =
    "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n"
    "<style type=\"text/css\">\n"
    "body     {background-color:#000000}\n"
    ".dwhite  {color:#606060}\n"
    ".white   {color:#a0a0a0}\n"
    ".bwhite  {color:#ffffff}\n"
    ".dred    {color:#550000}\n"
    ".red     {color:#aa0000}\n"
    ".bred    {color:#ff5555}\n"
    ".dyellow {color:#774000}\n"
    ".yellow  {color:#aa8800}\n"
    ".byellow {color:#ffff55}\n"
    ".dgreen  {color:#005500}\n"
    ".green   {color:#00aa00}\n"
    ".bgreen  {color:#55ff55}\n"
    ".dcyan   {color:#008060}\n"
    ".cyan    {color:#0080aa}\n"
    ".bcyan   {color:#40ffff}\n"
    ".dblue   {color:#000088}\n"
    ".blue    {color:#0000cc}\n"
    ".bblue   {color:#5050ff}\n"
    ".dpurple {color:#550088}\n"
    ".purple  {color:#aa00cc}\n"
    ".bpurple {color:#ff40ff}\n"
    "</style>\n"
    "</head>\n"
    "<body><pre><tt>\n";

TEST(HtmlLog, KnownTextExportsExactlyAndValidates) {
    temp_dir dir;
    recording_display d;
    ansi_palette = ansi_color_zmud;  // the log keeps the default palette
    // Traced: "<b> &" is escaped, ESC[1m ESC[31m gives bred, ESC[0m returns to white, ESC[2m
    // ESC[36m gives dcyan, and after ESC[7m ESC[35m the class is purple, so reverse picks no class
    // of its own.
    feed(d, "You see <b> & \x1b[1m\x1b[31mdanger\x1b[0m\n\x1b[2m\x1b[36mquiet\x1b[7m\x1b[35m rev\n");
    ansi_palette = ansi_color_default;
    std::string html = export_html(d, dir);

    const std::string start = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
                              "<html>\n<head>\n<title>Quellmoor Logfile - ";
    ASSERT_EQ(html.compare(0, start.size(), start), 0) << html;
    // The title ends with ctime's line feed; skipping the 10 characters of "\n</title>\n" leaves
    // the head and body to compare.
    size_t title_end = html.find("\n</title>\n");
    ASSERT_NE(title_end, std::string::npos);  // ctime's own line feed
    std::string rest = html.substr(title_end + 10);
    EXPECT_EQ(rest,
              std::string(html_head_after_title) +
                  "<span class=\"white\">You see &lt;b&gt; &amp; </span>"
                  "<span class=\"bred\">danger</span>"
                  "<span class=\"white\">\n</span>"
                  "<span class=\"dcyan\">quiet</span>"
                  "<span class=\"purple\"> rev\n</span>"
                  "\n</tt></pre></body>\n</html>\n");

    // The page is valid only if xmllint exits 0 and writes nothing to standard error.
    std::string cmd = "xmllint --html --noout '" + dir.file("log.html") + "' 2>" + dir.file("lint.txt");
    EXPECT_EQ(system(cmd.c_str()), 0) << read_file(dir.file("lint.txt"));
    EXPECT_EQ(read_file(dir.file("lint.txt")), "");
}

TEST(HtmlLog, EmptyViewHasNoSpan) {
    temp_dir dir;
    recording_display d;
    std::string html = export_html(d, dir);
    EXPECT_EQ(html.find("<span"), std::string::npos);
    std::string tail = std::string("<body><pre><tt>\n") + "\n</tt></pre></body>\n</html>\n";
    EXPECT_EQ(html.substr(html.size() - tail.size()), tail);
}

TEST(HtmlLog, ClassNames) {
    // The second argument adds attribute flags to the colour code: 8 gives the dim class, 4 the
    // bright one, and 16 leaves the plain one.
    EXPECT_STREQ(render_get_html_color(0, 0), "white");
    EXPECT_STREQ(render_get_html_color(0x37, 8), "dwhite");
    EXPECT_STREQ(render_get_html_color(0x32, 4), "bgreen");
    EXPECT_STREQ(render_get_html_color(0x34, 16), "blue");
    log_capture log(2);
    // A code missing from the table gives "bogus" and logs the code in decimal, 0x30 as 48.
    EXPECT_STREQ(render_get_html_color(0x30, 0), "bogus");
    EXPECT_NE(log.text().find("error in render_get_html_color() - bad color '48'?\n"), std::string::npos);
}

TEST(TextLog, WritesOnlyTheText) {
    temp_dir dir;
    recording_display d;
    feed(d, "plain \x1b[32mgreen\n");
    d.write("client caf\xe9\n");
    std::string path = dir.file("log.txt");
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(d.render_text_to_file(f), 1);
    fclose(f);
    EXPECT_EQ(read_file(path), "plain green\nclient caf.\n");
}

TEST(LogExport, WriteErrorsAreReported) {
    // Writes to /dev/full fail. clearerr resets the stream's error flag so the HTML export is
    // judged by its own writes alone.
    FILE* f = fopen("/dev/full", "wb");
    if (!f) GTEST_SKIP() << "no /dev/full";
    recording_display d;
    d.write(std::string(10000, 'x').substr(0, 5000).c_str());
    EXPECT_EQ(d.render_text_to_file(f), 0);
    clearerr(f);
    EXPECT_EQ(d.render_html_to_file(f), 0);
    fclose(f);
}

// A save cut short (here by a file size limit, in a child) leaves the old
// file whole and no partial file, and says why in the system's words.
TEST(LogExport, SaveThatFailsKeepsTheOldFileWhole) {
    temp_dir dir;
    const std::string path = dir.file("session.txt");
    const std::string old_log(2400, 'o');
    // The old log is 2400 bytes, under the child's 4096-byte limit, while the new one is 400 lines
    // of 40 bytes, 16000 in all, which cannot fit.
    std::ofstream(path) << old_log;
    recording_display d;
    for (int i = 0; i < 400; i++) d.write("a line of the session that will not fit\n");
    auto save = [&](const std::string& to, std::string& why) {
        return render_save_log_file(to.c_str(), [&](FILE* f) { return d.render_text_to_file(f); }, why);
    };

    // The child says why on standard error, which the size limit leaves alone.
    std::string why;
    // The child exits 10 when the save returned 0 and 11 when it claimed success; its standard
    // error becomes why.
    const int result = run_in_child({.file_size_limit = 4096, .standard_error = &why}, [&] {
        std::string child_why;
        const int saved = save(path, child_why);
        fputs(child_why.c_str(), stderr);
        return saved ? 11 : 10;
    });
    EXPECT_EQ(result, 10);
    EXPECT_EQ(why, strerror(EFBIG));
    EXPECT_EQ(read_file(path), old_log);
    std::vector<std::string> left;
    // The folder must list only the old log, so no partial or temporary file is left.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{path});

    // Saved in full, the new log replaces the old one, whose permissions it
    // keeps; a link to the log stays a link.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(symlink(path.c_str(), dir.file("link.txt").c_str()), 0);
    // Saving through the link writes the link's target and leaves the link itself a symlink.
    EXPECT_EQ(save(dir.file("link.txt"), why), 1);
    EXPECT_EQ(read_file(path).size(), 400 * std::string("a line of the session that will not fit\n").size());
    struct stat st;
    ASSERT_EQ(lstat(dir.file("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A folder of the test that the player (nobody, when the test runs as root)
// may enter and write, and the file it owns there.
struct player_folder {
    temp_dir dir;
    std::string path;
    // The temp folder is opened to 0755 so nobody can reach "play". Mode is set by chmod after
    // mkdir because mkdir applies the umask.
    player_folder(mode_t mode = 0777) : path(dir.file("play")) {
        chmod(dir.path().c_str(), 0755);
        mkdir(path.c_str(), 0700);
        chmod(path.c_str(), mode);
    }
    std::string make_file(const std::string& name, const std::string& text, mode_t mode) const {
        std::string file = path + "/" + name;
        std::ofstream(file) << text;
        chmod(file.c_str(), mode);
        // As root the file is handed to nobody, so the child running as nobody owns it.
        if (geteuid() == 0 && chown(file.c_str(), child_run_nobody, child_run_nobody) != 0) ADD_FAILURE();
        return file;
    }
};

// Saves a one-line display as plain text and returns render_save_log_file's result, with the
// reason left in why.
int save_plain_log(const std::string& path, std::string& why, const char* text = "the session\n") {
    recording_display d;
    d.write(text);
    return render_save_log_file(path.c_str(), [&](FILE* f) { return d.render_text_to_file(f); }, why);
}

// In a folder others may write to, another user's link to the player's file
// is not followed; the player's own link is.
TEST(LogExport, FollowsOnlyThePlayersOwnLinks) {
    if (geteuid() != 0) GTEST_SKIP() << "a link owned by another user can only be made as root";
    // 01777 is a shared folder with the sticky bit. The root-made link "session.html" belongs to
    // another user, while "mine.html" is handed to nobody with lchown.
    player_folder shared(01777);
    const std::string notes = shared.make_file("notes.txt", "my notes\n", 0644);
    const std::string planted = shared.path + "/session.html";
    const std::string own = shared.path + "/mine.html";
    ASSERT_EQ(symlink("notes.txt", planted.c_str()), 0);
    ASSERT_EQ(symlink(notes.c_str(), own.c_str()), 0);
    ASSERT_EQ(lchown(own.c_str(), child_run_nobody, child_run_nobody), 0);

    std::string why;
    // Exit 10 means the save through the planted link failed without touching notes and the save
    // through the player's own link succeeded; 20 and 21 flag the other ways it can go wrong.
    const int result = run_in_child({.as_nobody = true, .standard_error = &why}, [&] {
        std::string child_why;
        int through_planted = save_plain_log(planted, child_why);
        fputs(child_why.c_str(), stderr);
        if (read_file(notes) != "my notes\n") return 20;
        if (!save_plain_log(own, child_why)) return 21;
        return through_planted ? 11 : 10;
    });
    EXPECT_EQ(result, 10);
    EXPECT_EQ(why, "it is another user's link");
    // The own link's save wrote through to notes.txt.
    EXPECT_EQ(read_file(notes), "the session\n");
    struct stat st;
    ASSERT_EQ(lstat(own.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(names_in(shared.path), (std::vector<std::string>{"mine.html", "notes.txt", "session.html"}));
}

// A new log gets the mode the umask gives, as any file the player makes.
TEST(LogExport, NewLogTakesTheModeOfTheUmask) {
    temp_dir dir;
    // Traced: mask 022 gives 0644, 077 gives 0600, and 002 gives 0664.
    for (mode_t mask : {022, 077, 002}) {
        const std::string path = dir.file("log-" + std::to_string(mask) + ".html");
        const int result = run_in_child({}, [&] {
            // Setting the umask inside the child leaves the test's own mask alone.
            umask(mask);
            std::string why;
            return save_plain_log(path, why) ? 0 : 1;
        });
        EXPECT_EQ(result, 0);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask) << "umask " << mask;
    }
}

// A save killed part-way leaves the old log whole and nothing beside it.
TEST(LogExport, KilledSaveLeavesNothingBehind) {
    temp_dir dir;
    const std::string path = dir.file("session.html");
    std::ofstream(path) << "old log\n";
    for (bool exists : {true, false}) {
        const std::string to = exists ? path : dir.file("new.html");
        const int result = run_in_child({}, [&] {
            std::string why;
            render_save_log_file(
                to.c_str(),
                [](FILE* f) {
                    // 100000 bytes are flushed, then the child kills itself mid-save; run_in_child
                    // reports that as -1.
                    fputs(std::string(100000, 'x').c_str(), f);
                    fflush(f);
                    raise(SIGKILL);
                    return 1;
                },
                why);
            return 0;
        });
        EXPECT_EQ(result, -1);
        // Whether or not the target existed, only the old session.html remains, unchanged: no
        // temporary file and no new.html.
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"session.html"});
        EXPECT_EQ(read_file(path), "old log\n");
    }
}

// A log the player may write, in a folder they may not, is written in place.
TEST(LogExport, FileInAFolderThePlayerMayNotWriteIsWrittenInPlace) {
    player_folder folder(0777);
    const std::string path = folder.make_file("session.txt", "old log\n", 0640);
    // With the folder at 0555 nobody cannot create a file beside the log, so the save must write
    // the existing file in place.
    ASSERT_EQ(chmod(folder.path.c_str(), 0555), 0);
    if (geteuid() != 0) {
        // Root can write regardless of mode, so the check runs only for other users.
        ASSERT_NE(access(folder.path.c_str(), W_OK), 0);
    }
    std::string why;
    const int result = run_in_child({.as_nobody = true, .standard_error = &why}, [&] {
        std::string child_why;
        int saved = save_plain_log(path, child_why);
        fputs(child_why.c_str(), stderr);
        return saved ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << why;
    EXPECT_EQ(read_file(path), "the session\n");
    EXPECT_EQ(names_in(folder.path), std::vector<std::string>{"session.txt"});
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Writing in place keeps the file's mode of 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A read-only log is refused and stays as it was. As root the save runs as
// nobody, whom the file's mode binds.
TEST(LogExport, ReadOnlyLogIsRefused) {
    player_folder folder(0777);
    // The file is 0444 and, as root, owned by nobody, so nobody cannot open it for writing.
    const std::string path = folder.make_file("session.txt", "old log\n", 0444);
    std::string why;
    const int result = run_in_child({.as_nobody = true, .standard_error = &why}, [&] {
        std::string child_why;
        int saved = save_plain_log(path, child_why);
        fputs(child_why.c_str(), stderr);
        return saved ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
    // The refusal reason is the system's text for EACCES, and nothing is left beside the file.
    EXPECT_EQ(why, strerror(EACCES));
    EXPECT_EQ(read_file(path), "old log\n");
    EXPECT_EQ(names_in(folder.path), std::vector<std::string>{"session.txt"});
}

// Written in place, the log is opened without waiting: a fifo that another
// user swaps in and out of its name meanwhile makes a save fail with a
// reason, never hold the program. The child gives up (and the test fails)
// if a save ever waits.
TEST(LogExport, FifoSwappedInDuringAnInPlaceSaveNeverHoldsIt) {
    if (geteuid() != 0) GTEST_SKIP() << "swapping names in a folder the player may not write needs root";
    player_folder folder(0777);
    const std::string path = folder.make_file("session.txt", "old log\n", 0644);
    const std::string fifo = folder.path + "/fifo";
    // The fifo belongs to nobody, and the 0555 folder forces every save to write in place.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(chown(fifo.c_str(), child_run_nobody, child_run_nobody), 0);
    ASSERT_EQ(chmod(folder.path.c_str(), 0555), 0);

    // Flushing before fork keeps buffered output from being written by both processes.
    fflush(nullptr);
    const pid_t swapper = fork();
    ASSERT_GE(swapper, 0);
    if (swapper == 0) {
        // The swapper dies with the test process, and alarm caps it at 300 seconds.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        alarm(300);
        // RENAME_EXCHANGE swaps the two names atomically, over and over; a failed swap ends the
        // loop with exit 1, which the WIFSIGNALED check catches.
        for (;;)
            if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE) != 0) _exit(1);
    }

    std::string reasons;
    const int result = run_in_child({.as_nobody = true, .standard_error = &reasons}, [&] {
        // If any save blocks on the fifo, the alarm kills the child and the result check fails.
        alarm(120);
        int saved = 0;
        for (int i = 0; i < 400; i++) {
            std::string why;
            if (save_plain_log(path, why))
                saved++;
            else
                fprintf(stderr, "%s\n", why.c_str());
        }
        // At least one of the 400 saves has to land on the plain file.
        return saved > 0 ? 0 : 1;
    });
    kill(swapper, SIGKILL);
    int status = 0;
    waitpid(swapper, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the swapper stopped by itself";

    EXPECT_EQ(result, 0) << "a save waited on the fifo";
    // Every failure must give one of these reasons: the path was found not to be a plain file, or
    // the fifo was opened without waiting and had no reader, which gives ENXIO.
    const std::set<std::string> expected = {"it is not a plain file", strerror(ENXIO)};
    for (size_t at = 0, end; (end = reasons.find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_TRUE(expected.count(reasons.substr(at, end - at))) << reasons.substr(at, end - at);
    EXPECT_EQ(names_in(folder.path), (std::vector<std::string>{"fifo", "session.txt"}));
}

// A log saved into the settings folder goes through the folder opened at
// set-up, as the settings do: that folder swapped for a link afterwards is
// not followed.
TEST(LogExport, SaveIntoTheSettingsFolderGoesThroughTheFolderHeldSinceSetUp) {
    temp_dir t;
    const std::string home = t.file("home");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    const std::string settings = home + "/Library/Quellmoor";
    const std::string moved = home + "/Library/Moved";
    const std::string other = t.file("other");
    ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((other + "/logs").c_str(), 0700), 0);
    std::string why;
    const int result = run_in_child({.standard_error = &why}, [&] {
        // HOME points at the temp home, and set-up opens the settings folder. The folder is then
        // renamed to Moved, and its old name becomes a link to "other".
        environment_home env(home.c_str());
        if (vask_client_set_up_config_directory("Quellmoor") != 1) return 20;
        if (settings != vask_client_get_config_directory_path()) return 21;
        if (mkdir((settings + "/logs").c_str(), 0700) != 0) return 22;
        if (rename(settings.c_str(), moved.c_str()) != 0 || symlink(other.c_str(), settings.c_str()) != 0) return 23;
        std::string child_why;
        const int saved = save_plain_log(settings + "/logs/session.txt", child_why);
        fputs(child_why.c_str(), stderr);
        return saved ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << why;
    // The log lands in the folder held since set-up, now called Moved, and the link's target stays
    // empty.
    EXPECT_EQ(read_file(moved + "/logs/session.txt"), "the session\n");
    EXPECT_EQ(names_in(other + "/logs"), std::vector<std::string>{});
}

}  // namespace
