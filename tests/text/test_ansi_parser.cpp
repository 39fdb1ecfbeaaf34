/*
 * Tests the ANSI display through recording_display. Bytes go in as a server would send them, and
 * the checks read back the runs of text and colour in the store, the log, the background and the
 * lines handed to the trigger hook. ColorCodes is a table of escape sequences fed block by block,
 * so a sequence can be split across calls. The other tests cover long lines, reset, reverse,
 * palette switching, trigger-line buffering and the direct entry points.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"
#include "text/ansi_palette.h"
#include "text_fixture.h"

namespace {

// Passes an explicit length, so embedded NUL bytes reach the display too.
void feed(recording_display& d, const std::string& bytes) { d.display_socket_data(bytes.data(), (int)bytes.size()); }

// The runs that reached the store after the display was set up.
std::vector<store_run> runs_after(recording_display& d, const std::vector<std::string>& blocks) {
    // Each block is a separate call, so a sequence cut between blocks must be resumed by the
    // parser.
    for (const auto& b : blocks) feed(d, b);
    return master_runs(d.text);
}

struct color_case {
    const char* name;
    std::vector<std::string> blocks;
    std::vector<store_run> runs;
    const char* log;  // expected in the log, or null
};

// Lets gtest print a failing case by its name rather than its bytes.
void PrintTo(const color_case& c, std::ostream* os) { *os << c.name; }

class ColorCodes : public ::testing::TestWithParam<color_case> {};

TEST_P(ColorCodes, RunsCarryTheResolvedColour) {
    const color_case& c = GetParam();
    log_capture log(2);
    recording_display d;
    auto runs = runs_after(d, c.blocks);
    ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
    for (size_t i = 0; i < runs.size(); i++) {
        EXPECT_EQ(runs[i].text, c.runs[i].text) << c.name << " run " << i;
        EXPECT_EQ(runs[i].rgb, c.runs[i].rgb) << std::hex << c.name << " run " << i;
    }
    if (c.log) {
        EXPECT_NE(log.text().find(c.log), std::string::npos) << c.name << ": " << log.text();
    }
}

// Log numbers are the code as read. ';' and '(' appear as their ASCII values 59 and 40, and ';'
// ends the sequence, so "31mHello" is printed as text. A parameter 30 is logged as 48 (0x30) and
// 40 as 64 (0x40), and one too long for an int stops at 2147483647. The control-byte text is given
// length 13 because it holds a NUL. The tab is expected to pad "ab" to column 8.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorCodes,
    ::testing::Values(
        color_case{"semicolon ends the sequence", {"\x1b[1;31mHello"}, {{"31mHello", 0xA0A0A0}},
                   "process_ansi_code(2) - ignoring unhandled code 59.\n"},
        color_case{"colour keeps across bold", {"\x1b[31mA\x1b[1mB"}, {{"A", 0xAA0000}, {"B", 0xFF5555}}, nullptr},
        color_case{"bold replaces dim", {"\x1b[2mx\x1b[1my"}, {{"x", 0x606060}, {"y", 0xFFFFFF}}, nullptr},
        color_case{"dim replaces bold", {"\x1b[32m\x1b[1mg\x1b[2mh"}, {{"g", 0x55FF55}, {"h", 0x005500}}, nullptr},
        color_case{"zero resets", {"\x1b[35m\x1b[1mp\x1b[0mq"}, {{"p", 0xFF40FF}, {"q", 0xA0A0A0}}, nullptr},
        color_case{"empty parameter acts as zero", {"\x1b[36m\x1b[2mc\x1b[md"}, {{"c", 0x008060}, {"d", 0xA0A0A0}},
                   nullptr},
        color_case{"22 drops the attribute only", {"\x1b[33m\x1b[1my\x1b[22mz"}, {{"y", 0xFFFF55}, {"z", 0xAA8800}},
                   nullptr},
        color_case{"blink draws normal", {"\x1b[34m\x1b[5mb"}, {{"b", 0x0000CC}}, nullptr},
        color_case{"30 is a bad value", {"\x1b[31m\x1b[30mr"}, {{"r", 0xAA0000}},
                   "error in vask_ansi_display::process_ansi_code() - bad value '48'.\n"},
        color_case{"40 is a bad value", {"\x1b[40mw"}, {{"w", 0xA0A0A0}},
                   "error in vask_ansi_display::process_ansi_code() - bad value '64'.\n"},
        color_case{"a huge parameter saturates", {"\x1b[99999999999999999999mw"}, {{"w", 0xA0A0A0}},
                   "bad value '2147483647'"},
        color_case{"escape split after ESC", {"x\x1b", "[32mG"}, {{"x", 0xA0A0A0}, {"G", 0x00AA00}}, nullptr},
        color_case{"escape split inside the number", {"\x1b[3", "2mG"}, {{"G", 0x00AA00}}, nullptr},
        color_case{"unknown escape", {"\x1b(ok"}, {{"ok", 0xA0A0A0}}, "process_ansi_code(1) - got unhandled code 40.\n"},
        color_case{"control bytes dropped",
                   {std::string("a\rb\x07" "c\0d\x1c\x1d\x1e\x1f\x7f" "e", 13)},
                   {{"abcde", 0xA0A0A0}},
                   nullptr},
        color_case{"high bytes become dots", {"caf\xe9"}, {{"caf.", 0xA0A0A0}}, nullptr},
        color_case{"tab reaches the store expanded", {"ab\tc"}, {{"ab      c", 0xA0A0A0}}, nullptr},
        // The store keeps one run per colour: the two appends share it.
        color_case{"line feed ends a run", {"one\ntwo"}, {{"one\ntwo", 0xA0A0A0}}, nullptr}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character of
        // the case name becomes '_'.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return n;
    });

TEST(AnsiParser, LongLineIsCutIntoRunsOf256) {
    recording_display d;
    feed(d, std::string(600, 'x') + "\n");
    // The store keeps the three runs of one colour as one; the last append
    // was the 88 bytes left after two runs of 256, with the line feed.
    auto runs = master_runs(d.text);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, std::string(600, 'x') + "\n");
    EXPECT_EQ(runs[0].rgb, 0xA0A0A0);
    EXPECT_EQ(d.text.master().last_append_length(), 89);
    // The 600 bytes come in one call, so the display is marked changed once.
    EXPECT_EQ(d.changed, 1);
}

TEST(AnsiParser, EmptyInputChangesNothing) {
    recording_display d;
    d.display_socket_data("x", 0);
    EXPECT_EQ(d.changed, 0);
    EXPECT_EQ(d.text.master().first(), nullptr);
}

TEST(AnsiParser, ReverseGreysTheWholeBackgroundUntilAColourWithoutIt) {
    recording_display d;
    feed(d, "\x1b[7mr");
    // A later colour code alone keeps the reverse grey; only 0 brings the background back to 0.
    EXPECT_EQ(rgb_of(d.text.background_color), 0x404040);
    feed(d, "\x1b[31ms");
    EXPECT_EQ(rgb_of(d.text.background_color), 0x404040);
    feed(d, "\x1b[0mt");
    EXPECT_EQ(rgb_of(d.text.background_color), 0);
}

TEST(AnsiParser, ResetEscapeWritesTwiceTheViewPlusOneLineFeedsInWhite) {
    recording_display d(800, 100);  // 10 lines of 10 pixels
    // "\x1b" and "c" are split into two literals, since \x1bc would be read as one hex escape.
    feed(d, "x\n\x1b[31m\x1b" "c");
    auto runs = master_runs(d.text);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "x\n" + std::string(21, '\n'));
    EXPECT_EQ(runs[0].rgb, 0xA0A0A0);
    EXPECT_EQ(d.text.master().last_append_length(), 1);
    EXPECT_EQ(d.text.last_line, 22);
    EXPECT_EQ(d.triggered.size(), 22u);
}

TEST(AnsiParser, PaletteSwitchAffectsOnlyLaterColours) {
    recording_display d;
    feed(d, "\x1b[32ma");
    // Only colours resolved after the switch change: "b" keeps the green chosen at 32, while the
    // bold colour after it comes from the new palette. The palette is then put back for the tests
    // that follow.
    ansi_palette = ansi_color_zmud;
    feed(d, "b\x1b[1mc");
    ansi_palette = ansi_color_default;
    auto runs = master_runs(d.text);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "ab");
    EXPECT_EQ(runs[0].rgb, 0x00AA00);
    EXPECT_EQ(runs[1].rgb, 0x00FF00);
}

TEST(AnsiPalette, GroupsAndLevels) {
    EXPECT_EQ(ansi_palette_index(0, 0), 22);
    EXPECT_EQ(ansi_palette_index(0x37, 4), 2);
    EXPECT_EQ(ansi_palette_index(0x31, 8), 3);
    EXPECT_EQ(ansi_palette_index(0x36, 16), 13);
    EXPECT_EQ(ansi_palette_index(0x30, 0), -1);
    EXPECT_EQ(ansi_color_gmud[1], 0xFFFFFF);
    EXPECT_EQ(ansi_color_gmud[2], 0x808080);
    EXPECT_EQ(ansi_color_bright[11], 0x80FF80);
    EXPECT_EQ(ansi_palette_for_setting(2), ansi_color_zmud);
}

TEST(AnsiParser, MainWindowColourCalls) {
    recording_display d;
    d.set_color(1, 0x33);
    d.write("warn");
    d.reset_colors();
    d.write("ok");
    auto runs = master_runs(d.text);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].rgb, 0xFFFF55);
    EXPECT_EQ(runs[1].rgb, 0xA0A0A0);
    // set_color(1, 0x33) gives the colour the table shows for 33 with bold. reset_colors leaves
    // code 0x37 with no attributes and the default grey.
    EXPECT_EQ(d.color_code, 0x37);
    EXPECT_EQ(d.attributes, 0);
}

TEST(TriggerLine, CompleteLinesReachTheHookAcrossCalls) {
    recording_display d;
    feed(d, "hel");
    feed(d, "lo\n\x1b[31mwor");
    feed(d, "ld\nprompt> ");
    ASSERT_EQ(d.triggered.size(), 2u);
    EXPECT_EQ(d.triggered[0], "hello");
    EXPECT_EQ(d.triggered[1], "world");
    // "prompt> " has no line feed, so it stays pending until force_trigger_line hands it over.
    EXPECT_EQ(d.trigger_pending(), 1);
    d.force_trigger_line();
    ASSERT_EQ(d.triggered.size(), 3u);
    EXPECT_EQ(d.triggered[2], "prompt> ");
    EXPECT_EQ(d.trigger_pending(), 0);
    EXPECT_FALSE(trigger_disable);
}

TEST(TriggerLine, TextWrittenByTheHookIsNotFedBack) {
    recording_display d;
    d.write_from_hook = true;
    feed(d, "a\n");
    EXPECT_EQ(d.triggered.size(), 1u);
    EXPECT_EQ(d.trigger_pending(), 0);
    // The hook's own write reaches the store but not the trigger line, so the hook ran once and
    // nothing is pending.
    EXPECT_EQ(all_master_text(d.text), "a\necho from hook\n");
}

TEST(TriggerLine, KeepsAtMost5999Bytes) {
    recording_display d;
    std::string big(7000, 'z');
    // Seven writes of 1000 bytes with no line feed. The trigger line stops growing at 5999, and
    // the line handed over at the feed has that length.
    for (size_t i = 0; i < big.size(); i += 1000) d.write(big.substr(i, 1000).c_str());
    EXPECT_EQ(d.trigger_line.len, 5999);
    d.write("\n");
    ASSERT_EQ(d.triggered.size(), 1u);
    EXPECT_EQ(d.triggered[0].size(), 5999u);
}

}  // namespace

namespace {

TEST(AnsiDisplayDirectCalls, ColourAndTextEntryPoints) {
    recording_display d;
    d.set_color(0x123456, 0x34, 16);
    EXPECT_EQ(rgb_of(d.text.text_color), 0x123456);
    EXPECT_EQ(rgb_of(d.text.background_color), 0x404040);
    d.write("x");
    // The render list is built only on flush, and its head holds the code and attributes passed to
    // set_color.
    d.rerender_flush();
    ASSERT_NE(d.render_list, nullptr);
    EXPECT_EQ(d.render_list->color_code, 0x34);
    EXPECT_EQ(d.render_list->attributes, 16);

    d.write_direct("direct\n");  // store only: no render list, no trigger
    EXPECT_EQ(d.render_list->next, nullptr);
    EXPECT_TRUE(d.pending_text.empty());
    EXPECT_TRUE(d.triggered.empty());

    d.process_ansi_code(0x31, 'm');
    EXPECT_EQ(rgb_of(d.text.text_color), 0xAA0000);
    d.set_color_direct(vask_color{1, 2, 3}, 0);
    // The text colour returns to the red of code 0x31, so resync_colors works from the code and
    // overrides the direct colour.
    d.resync_colors();  // forced through although nothing changed
    EXPECT_EQ(rgb_of(d.text.text_color), 0xAA0000);

    log_capture log(2);
    d.process_ansi_code(5, 'K');
    EXPECT_NE(log.text().find("process_ansi_code(2) - ignoring unhandled code 75.\n"), std::string::npos);
    // Only the part up to the line feed completes a line. The "x" still pending from the earlier
    // write is joined in front of "tail", and 0 comes back.
    EXPECT_EQ(d.try_trigger_line("tail\nrest"), 0);
    ASSERT_EQ(d.triggered.size(), 1u);
    EXPECT_EQ(d.triggered[0], "xtail");  // "x" was written earlier
}

}  // namespace
