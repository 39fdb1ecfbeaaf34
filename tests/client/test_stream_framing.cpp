/*
 * Checks that the stream framing splits the game server's bytes into text runs, tagged data, bells
 * and echo changes the same way however the bytes are cut into calls. Each row of a table is fed
 * to a fresh framing in four ways: whole, one byte per call, in random blocks, and with a deadline
 * already passed. Every way must give the same ordered events. A recording sink enforces that each
 * process_socket_data call opens and closes exactly one repaint block, and that every delivery
 * happens inside it. A global test environment sends the debug log to a temporary file, and each
 * feed reads back only the lines written after it began, so warnings are compared case by case.
 * Further tests cover deadlines, the once-per-block dump after a stray semicolon, the debug-level
 * gate, empty blocks and the two resets.
 */
#include "client/stream_framing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/debug_log.h"
#include "support/game_stream_text.h"
#include "support/temp_dir.h"

namespace {

using namespace std::string_literals;

// One tag as the sink received it; the defaulted equality lets whole vectors of tags be compared
// in EXPECT_EQ.
struct tag {
    std::string name;
    std::string data;
    bool operator==(const tag&) const = default;
};

// Prints only the first 40 data bytes, since a tag's data can run to 14999 bytes and would flood a
// failure message.
std::ostream& operator<<(std::ostream& os, const tag& t) {
    return os << "{" << t.name << ", " << t.data.size() << " bytes: " << t.data.substr(0, 40) << "}";
}

// Records what the framing hands on. Text, tags and echo changes go into one
// ordered list (adjacent text merged), since their order must not depend on
// how the stream was split; the bell is only counted, as it rings before the
// run that holds the text in front of it is flushed.
class recording_sink : public vask_stream_sink {
public:
    // Consecutive text is merged into one entry, so how the framing cut the text into runs cannot
    // change this list; tags and echo changes keep their place between texts.
    std::vector<std::string> events;
    // Each run kept separate, so a case fed whole can check the run lengths.
    std::vector<std::string> runs;
    std::vector<tag> tags;
    std::string text;
    std::string echo;
    int bells = 0;
    int clears = 0;
    int updates = 0;

    // Each run must be non-empty, at most text_run_size bytes long and inside a block; for
    // example, 3000 bytes of text fed whole arrive as 2560 then 440.
    void display_socket_data(const char* data, int len) override {
        EXPECT_TRUE(in_block) << "text outside a block";
        EXPECT_GT(len, 0);
        EXPECT_LE(len, vask_stream_framing::text_run_size);
        std::string run(data, len);
        runs.push_back(run);
        text += run;
        // rfind from position 0 only tests whether the last event starts with "text:".
        if (!events.empty() && events.back().rfind("text:", 0) == 0)
            events.back() += run;
        else
            events.push_back("text:" + run);
    }
    // The framing must put a zero byte right after len bytes, but the data itself may hold NUL
    // (see the BEL and NUL row), so the copy is built from len and not from the terminator.
    void process_tagged_data(const char* name, const char* data, int len) override {
        EXPECT_TRUE(in_block) << "tag outside a block";
        EXPECT_EQ(data[len], 0) << "tag data not terminated at its length";
        tags.push_back({name, std::string(data, len)});
        events.push_back("tag:"s + name + "=" + std::string(data, len));
    }
    void ring_bell() override {
        EXPECT_TRUE(in_block);
        bells++;
    }
    void enable_local_echo() override { echo_change("on"); }
    void disable_local_echo() override { echo_change("off"); }
    // Opening a second block without closing the first fails here; counting opens lets
    // expect_result demand exactly one per call.
    void clear_all_displays_changed_flag() override {
        EXPECT_FALSE(in_block);
        in_block = true;
        clears++;
    }
    // Closing outside a block fails, so opens and closes must alternate.
    void update_all_displays_changed_flag() override {
        EXPECT_TRUE(in_block);
        in_block = false;
        updates++;
    }

private:
    // Changes join with commas in order: off then on gives "off,on", as the password-prompt row
    // expects.
    void echo_change(const char* what) {
        EXPECT_TRUE(in_block);
        echo += echo.empty() ? what : ","s + what;
        events.push_back("echo:"s + what);
    }
    bool in_block = false;
};

// Points the debug log at a file of its own, so that each feed can read back
// the lines it caused.
class framing_log : public ::testing::Environment {
public:
    // At level 2 the framing writes its warnings; at level 1 it writes none, as
    // warnings_only_from_debug_level_two checks.
    void SetUp() override {
        path = dir.file("debug.txt");
        vask_client_set_debug_logfile_name(path.c_str());
        vask_client_debug_log_level = 2;
    }
    static std::string path;

private:
    temp_dir dir;
};
std::string framing_log::path;
// Registered during static initialisation; gtest runs SetUp before any test, so path is set before
// the first log_so_far.
const auto* const log_environment = ::testing::AddGlobalTestEnvironment(new framing_log);

// Rereads the whole file each time; callers note its size before feeding and keep only what
// follows.
std::string log_so_far() { return read_file(framing_log::path); }

// Log lines without their newlines; the dump of the current block after a
// stray semicolon depends on the split, so only its presence is kept.
std::vector<std::string> warning_lines(const std::string& log) {
    static const std::string dump = "Current string data ->";
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < log.size()) {
        // A dump runs from its marker to the first "<-" followed by a newline and may hold
        // newlines itself, so it is skipped as a whole and replaced by one fixed line; with no end
        // marker, the rest of the log goes.
        if (log.compare(pos, dump.size(), dump) == 0) {
            size_t end = log.find("<-\n", pos);
            lines.push_back("Current string data");
            pos = end == std::string::npos ? log.size() : end + 3;
        } else {
            size_t end = log.find('\n', pos);
            if (end == std::string::npos) end = log.size();
            lines.push_back(log.substr(pos, end - pos));
            // After a final line without a newline, pos becomes size + 1, which still ends the
            // loop.
            pos = end + 1;
        }
    }
    return lines;
}

// Owning the sink here lets its records outlive the framing; calls counts process_socket_data
// calls for the bracket check.
struct feed_result {
    recording_sink sink;
    std::vector<std::string> warnings;
    int calls = 0;
};

// Feeds the stream to a fresh framing in blocks of the given sizes (the last
// block takes whatever is left).
void feed(feed_result& r, const std::string& stream, const std::vector<size_t>& blocks) {
    // A fresh framing per feed, so no half-read tag carries over between cases or feeding modes.
    vask_stream_framing framing(r.sink);
    size_t log_start = log_so_far().size();
    size_t pos = 0;
    for (size_t b : blocks) {
        // Random sizes can add up to more than the stream; blocks past the end are skipped, and
        // the last real one is cut to what is left.
        if (pos >= stream.size()) break;
        size_t n = std::min(b, stream.size() - pos);
        framing.process_socket_data(stream.data() + pos, static_cast<int>(n));
        r.calls++;
        pos += n;
    }
    // When the sizes add up to less than the stream, the remainder goes in one final call.
    if (pos < stream.size()) {
        framing.process_socket_data(stream.data() + pos, static_cast<int>(stream.size() - pos));
        r.calls++;
    }
    r.warnings = warning_lines(log_so_far().substr(log_start));
}

// Names of 63 bytes are accepted; at 64 the framing warns "too long" and the tag is dropped, as
// the rows below show.
const std::string name63(63, 'n');
const std::string name64(64, 'n');
const std::string end64(64, 'm');
// Telnet bytes as the row names call them: outside tag data they drive the echo changes, and
// inside data they are plain data.
const char iac = '\xff';
const char will_ = '\xfb';
const char wont = '\xfc';
const char do_ = '\xfd';
const char dont = '\xfe';

// Warning lines exactly as the framing writes them.
const char* const too_long_data =
    "Warning in vask_mw::process_socket_data(), tagged data was too long, discarding.";
const char* const semicolon_found = "Warning in vask_mw::process_socket_data(), semicolon found?";

// Bytes 0 to 255 twice over, without the two that the data never holds.
std::string every_data_byte() {
    // 254 byte values per round, 508 bytes in all, including NUL, BEL and 0xff, so the row using
    // it proves they pass through tag data unchanged.
    std::string out;
    for (int round = 0; round < 2; round++)
        for (int b = 0; b < 256; b++)
            if (b != ';' && b != '\r') out += static_cast<char>(b);
    return out;
}

// Fields after the stream default to empty or zero, so most rows give only tags, text and
// warnings.
struct framing_case {
    const char* what;
    std::string stream;
    std::vector<tag> tags = {};
    std::string text = {};
    std::vector<std::string> warnings = {};
    int bells = 0;
    std::string echo = {};
    std::vector<int> whole_runs = {};  // run lengths when fed whole; empty: not checked
};

// Each row is replayed under many splits, so an expectation must hold however the stream is cut.
// At 14999 data bytes a tag passes. At 15000 the data is discarded with one warning, what follows
// up to the end marker shows as text ("tail"), and the end marker closes without a second warning.
std::vector<framing_case> framing_cases() {
    return {
        {"double semicolon is a literal one", "abc;;def", {}, "abc;def", {}, 0, "", {3, 4}},
        {"tag with data", tagged("hp", "10 20 30 40 50 60"), {{"hp", "10 20 30 40 50 60"}}, "", {}},
        {"tag without data", ";tbclear;", {{"bclear", ""}}, "", {}},
        {"tags without data in a row, then one with data", ";tbclear;;tb1;" + tagged("hp", "1") + "x",
         {{"bclear", ""}, {"b1", ""}, {"hp", "1"}}, "x", {}},
        {"tags between text",
         "You see a lantern.\n" + tagged("hp", "1 2 3 4 5 6") + "It glows.\n;tbclear;>",
         {{"hp", "1 2 3 4 5 6"}, {"bclear", ""}},
         "You see a lantern.\nIt glows.\n>",
         {}},
        {"mismatched end name", ";shp;7;ehq;", {{"hp", "7"}}, "",
         {"Warning vask_mw::process_socket_data(), zqe tag 'hq' does not match zqs tag 'hp'."}},
        {"63-byte names", tagged(name63, "x") + ";t" + name63 + ";", {{name63, "x"}, {name63, ""}}, "", {}},
        {"64-byte start name drops the tag",
         ";s" + name64 + ";data;e" + name64 + ";",
         {},
         ";data",
         {"Warning in vask_mw::process_socket_data(), zqs tag '" + name64 + "' too long?", semicolon_found,
          "Current string data",
          "Warning in vask_mw::process_socket_data(), end tag '' without start tag.",
          "Warning in vask_mw::process_socket_data(), zqe tag '" + name64 + "' too long?"}},
        {"64-byte name of a tag without data", ";t" + name64 + "ok", {}, "ok",
         {"Warning in vask_mw::process_socket_data(), zqt tag '" + name64 + "' too long?"}},
        {"64-byte end name", ";shp;x;e" + end64 + "ok", {{"hp", "x"}}, "ok",
         {"Warning in vask_mw::process_socket_data(), zqe tag '" + end64 + "' too long?"}},
        {"14999 bytes of data", tagged("big", std::string(14999, 'd')), {{"big", std::string(14999, 'd')}}, "",
         {}},
        {"15000 bytes of data: the rest is text, the end marker closes quietly",
         ";sbig;" + std::string(15000, 'd') + "tail;ebig;;tnext;",
         {{"next", ""}},
         "tail",
         {too_long_data}},
        {"carriage return in data and in text", "line\r\n" + tagged("x", "a\r\nb\r"), {{"x", "a\nb"}},
         "line\r\n", {}},
        {"carriage returns do not count towards the 15000 bytes",
         tagged("big", std::string(7000, 'd') + "\r\r" + std::string(7999, 'd') + "\r"),
         {{"big", std::string(14999, 'd')}}, "", {}},
        {"the byte after carriage returns that fills the data goes; the rest is text",
         ";sbig;" + std::string(14999, 'd') + "\r\rxtail;ebig;", {}, "tail", {too_long_data}},
        {"stray semicolon", "ab;xcd", {}, "ab;xcd", {semicolon_found, "Current string data"}},
        {"stray semicolon before a control byte", "a;\x07" "b", {}, "a;\x07" "b",
         {semicolon_found, "Current string data"}},
        {"3000 bytes of text", std::string(3000, 't'), {}, std::string(3000, 't'), {}, 0, "", {2560, 440}},
        {"IAC DONT ECHO", "Password: "s + iac + dont + '\x01' + "x", {}, "Password: \nx", {}, 0, "off"},
        {"IAC DO ECHO", "a"s + iac + do_ + '\x01' + "b", {}, "ab", {}, 0, "on"},
        {"IAC WILL and WONT ECHO only flush", "a"s + iac + will_ + '\x01' + "b" + iac + wont + '\x01' + "c", {},
         "abc", {}, 0, "", {1, 1, 1}},
        {"IAC with another byte swallows both", "a"s + iac + iac + "b" + iac + "q" + "c", {}, "abc", {}},
        {"IAC DO with another option", "a"s + iac + do_ + '\x03' + "b" + iac + dont + '\x18' + "c", {}, "abc",
         {}},
        {"telnet bytes inside data are data", tagged("x", "\xff\xfe\x01"s), {{"x", "\xff\xfe\x01"}}, "", {}},
        {"BEL in text: one run goes on across it", "ding\adong\a", {}, "dingdong", {}, 2, "", {8}},
        {"runs end at a semicolon, at 2560 bytes and at the block's end",
         "ab;;cd" + std::string(2600, 'e') + "\a" + "f", {}, "ab;cd" + std::string(2600, 'e') + "f", {}, 1, "",
         {2, 2560, 44}},
        {"BEL and NUL in data", tagged("x", "a\ab\0c"s), {{"x", "a\ab\0c"s}}, "", {}},
        {"'<' inside a tag: in its name and its data, on both sides of a 16-byte stretch",
         tagged("a<b", "<b>10 < 20</b>" + std::string(15, 'd') + "<" + std::string(16, '<')) + "<text>",
         {{"a<b", "<b>10 < 20</b>" + std::string(15, 'd') + "<" + std::string(16, '<')}},
         "<text>",
         {}},
        {"every byte but the semicolon and the carriage return is data", tagged("all", every_data_byte()),
         {{"all", every_data_byte()}}, "", {}},
        {"double start tag", ";shp;1;;;shp;2;ehp;", {{"hp", "1"}, {"hp", "2"}}, ";",
         {"Warning in vask_mw::process_socket_data(), double start tags?  Previous was 'hp'."}},
        {"end marker without start", "x;ey;z", {}, "xz",
         {"Warning in vask_mw::process_socket_data(), end tag '' without start tag.",
          "Warning vask_mw::process_socket_data(), zqe tag 'y' does not match zqs tag ''."}},
        {"password prompt in a realistic block",
         "\x1b[1m\x1b[33mWelcome!\x1b[0m\nName: "s + iac + dont + '\x01' + tagged("login", "Aldo") +
             ";tbclear;" + iac + do_ + '\x01' + "Hi.\n",
         {{"login", "Aldo"}, {"bclear", ""}},
         "\x1b[1m\x1b[33mWelcome!\x1b[0m\nName: \nHi.\n",
         {},
         0,
         "off,on"},
    };
}

// Every call must open and close exactly one repaint block, even one that delivers nothing, so
// both counts equal the number of calls.
void expect_result(const framing_case& c, const feed_result& r, const std::string& mode) {
    SCOPED_TRACE(std::string(c.what) + ", fed " + mode);
    EXPECT_EQ(r.sink.tags, c.tags);
    EXPECT_EQ(r.sink.text, c.text);
    EXPECT_EQ(r.warnings, c.warnings);
    EXPECT_EQ(r.sink.bells, c.bells);
    EXPECT_EQ(r.sink.echo, c.echo);
    EXPECT_EQ(r.sink.clears, r.calls);
    EXPECT_EQ(r.sink.updates, r.calls);
}

TEST(stream_framing, table_fed_whole_bytewise_and_split) {
    for (const framing_case& c : framing_cases()) {
        feed_result whole;
        feed(whole, c.stream, {c.stream.size()});
        expect_result(c, whole, "whole");
        // Run lengths depend on where blocks end, so they are compared only for the whole feed.
        if (!c.whole_runs.empty()) {
            std::vector<int> lengths;
            for (const std::string& run : whole.sink.runs) lengths.push_back(static_cast<int>(run.size()));
            EXPECT_EQ(lengths, c.whole_runs) << c.what;
        }

        feed_result bytewise;
        feed(bytewise, c.stream, std::vector<size_t>(c.stream.size(), 1));
        expect_result(c, bytewise, "one byte per call");
        // Comparing events in order catches a tag moved across text, which the totals alone would
        // miss.
        EXPECT_EQ(bytewise.sink.events, whole.sink.events) << c.what;

        for (unsigned seed : {1u, 2u, 3u, 4u}) {
            std::mt19937 gen(seed);
            // Seeds 1 to 3 give blocks of at most 7, 14 and 21 bytes, short enough to cut names
            // and markers; seed 4 allows up to 5000 bytes, longer than a run.
            const size_t max_block = seed == 4 ? 5000 : size_t(seed) * 7;
            std::vector<size_t> blocks;
            // Sizes are drawn until they cover the stream, so the last may overshoot; feed trims
            // it.
            for (size_t total = 0; total < c.stream.size();) {
                blocks.push_back(1 + gen() % max_block);
                total += blocks.back();
            }
            feed_result split;
            feed(split, c.stream, blocks);
            expect_result(c, split, "split with seed " + std::to_string(seed));
            EXPECT_EQ(split.sink.events, whole.sink.events) << c.what << ", seed " << seed;
        }

        // Out of time from the start: each call reads up to the end of the
        // first tag it dispatches, and the rest handed in again loses nothing
        // and keeps the order.
        recording_sink stopped;
        vask_stream_framing framing(stopped);
        // A deadline one second in the past puts every call out of time from its start.
        const auto past = vask_stream_framing::clock::now() - std::chrono::seconds(1);
        size_t pos = 0;
        for (int calls = 0; pos < c.stream.size(); calls++) {
            // Each call must take at least one byte, so more calls than bytes means the framing is
            // stuck.
            ASSERT_LE(calls, static_cast<int>(c.stream.size())) << c.what << ": no progress";
            const size_t tags_before = stopped.tags.size();
            int n = static_cast<int>(c.stream.size() - pos);
            // The deadline form returns how many bytes it took; the rest is handed in again from
            // pos.
            int read = framing.process_socket_data(c.stream.data() + pos, n, past);
            ASSERT_GT(read, 0) << c.what;
            ASSERT_LE(read, n) << c.what;
            EXPECT_LE(stopped.tags.size(), tags_before + 1) << c.what;
            // A short read is allowed only right after a tag was dispatched.
            if (read < n) {
                EXPECT_EQ(stopped.tags.size(), tags_before + 1) << c.what << ": stopped without a tag";
            }
            pos += static_cast<size_t>(read);
        }
        // Stopping at each tag and resuming must give the same events as one whole feed.
        EXPECT_EQ(stopped.events, whole.sink.events) << c.what << ", stopped at every tag";
    }
}

// A block of tags whose time runs out in its middle stops soon after: within
// sixteen tags when they are cheap, at the first once the time has passed when
// each takes longer than the system's tick. The tick clock it reads for that
// is never ahead of the exact one.
TEST(stream_framing, time_running_out_in_a_block_stops_it_soon_after) {
    using clock = vask_stream_framing::clock;
    // Busy-waits rather than sleeping, so the time passes inside the tag callback, as slow tag
    // handling would.
    auto spin_until = [](clock::time_point t) {
        while (clock::now() < t) {
        }
    };
    // The tick clock is read first, so a tick reading later than the exact one that follows would
    // show the tick clock running ahead; sampled 1000 times.
    for (int i = 0; i < 1000; i++) {
        const auto tick = vask_stream_framing::tick_clock_now();
        ASSERT_LE(tick, clock::now());
    }
    // Calls on_tag with the count of tags so far, after recording each one, so a test can spend
    // time at chosen tags.
    struct timed_sink : recording_sink {
        std::function<void(int)> on_tag;
        void process_tagged_data(const char* name, const char* data, int len) override {
            recording_sink::process_tagged_data(name, data, len);
            on_tag(static_cast<int>(tags.size()));
        }
    };
    std::string stream;
    // 100 tags in a row (hp 0 to 99) with no text between them.
    for (int i = 0; i < 100; i++) stream += ";shp;" + std::to_string(i) + ";ehp;";

    // Cheap tags: the third lets the time pass.
    timed_sink cheap;
    const auto soon = clock::now() + std::chrono::milliseconds(20);
    cheap.on_tag = [&](int n) {
        // Only the third tag waits for the deadline; the bound of 1 + exact_clock_every tags is
        // the slack allowed when the tags themselves are cheap.
        if (n == 3) spin_until(soon);
    };
    vask_stream_framing cheap_framing(cheap);
    const int cheap_read = cheap_framing.process_socket_data(stream.data(), static_cast<int>(stream.size()), soon);
    EXPECT_LT(cheap_read, static_cast<int>(stream.size()));
    EXPECT_LE(cheap.tags.size(), 1u + vask_stream_framing::exact_clock_every);

    // Slow tags after the first: each takes longer than a tick (at most 10 ms
    // on any common system).
    timed_sink slow;
    // The deadline is 5 ms away and the first tag is quick, so it passes during the second tag's
    // 30 ms spin; at most two tags may be dispatched.
    const auto later = clock::now() + std::chrono::milliseconds(5);
    slow.on_tag = [&](int n) {
        if (n > 1) spin_until(clock::now() + std::chrono::milliseconds(30));
    };
    vask_stream_framing slow_framing(slow);
    const int slow_read = slow_framing.process_socket_data(stream.data(), static_cast<int>(stream.size()), later);
    EXPECT_LT(slow_read, static_cast<int>(stream.size()));
    EXPECT_LE(slow.tags.size(), 2u);
}

// The warning shows the start of the block, cut with a note of its length,
// once per block: the rest of a block's stray semicolons are only counted, so
// that the server cannot make the log grow faster than its own stream.
TEST(stream_framing, stray_semicolon_dumps_the_start_of_the_block_once) {
    // Each row gives the block, the expected text between the dump markers, and any count line
    // after them. The dump stops at a NUL byte or after 80 bytes and then notes the block's full
    // length; "%s" appears as written. "x;x;x;x" has three stray semicolons, so it gets one dump
    // and "2 more".
    struct {
        std::string block;
        std::string dumped;
        std::string more;
    } cases[] = {
        {"ab;xcd", "ab;xcd", ""},
        {"ab;x\0tail"s, "ab;x... (9 bytes)", ""},
        {std::string(7000, 'a') + ";x", std::string(80, 'a') + "... (7002 bytes)", ""},
        {"100%s;x", "100%s;x", ""},
        {"x;x;x;x", "x;x;x;x", "Warning in vask_mw::process_socket_data(), 2 more semicolons in this block.\n"},
    };
    for (const auto& c : cases) {
        recording_sink sink;
        vask_stream_framing framing(sink);
        size_t log_start = log_so_far().size();
        // One call, so the whole string is one block and gets at most one dump.
        framing.process_socket_data(c.block.data(), static_cast<int>(c.block.size()));
        EXPECT_EQ(log_so_far().substr(log_start), std::string(semicolon_found) + "\nCurrent string data ->" +
                                                      c.dumped + "<-\n" + c.more);
    }
}

// At level 1 nothing is logged, yet parsing is unchanged: the stray semicolon stays text, the
// mismatched end still closes hq, and the tag with a 64-byte name is still dropped.
TEST(stream_framing, warnings_only_from_debug_level_two) {
    recording_sink sink;
    vask_stream_framing framing(sink);
    size_t log_start = log_so_far().size();
    vask_client_debug_log_level = 1;
    std::string stream = "a;x" + tagged("hp", "1") + ";shq;2;ehp;;t" + name64;
    framing.process_socket_data(stream.data(), static_cast<int>(stream.size()));
    // Restored at once, since every later test relies on the environment's level 2.
    vask_client_debug_log_level = 2;
    EXPECT_EQ(log_so_far().size(), log_start);
    EXPECT_EQ(sink.text, "a;x");
    EXPECT_EQ(sink.tags, (std::vector<tag>{{"hp", "1"}, {"hq", "2"}}));
}

// An empty block and a negative length each still open and close one repaint block, and deliver
// nothing.
TEST(stream_framing, empty_block_still_brackets_the_repaint) {
    recording_sink sink;
    vask_stream_framing framing(sink);
    framing.process_socket_data("", 0);
    framing.process_socket_data(nullptr, -1);
    EXPECT_EQ(sink.clears, 2);
    EXPECT_EQ(sink.updates, 2);
    EXPECT_TRUE(sink.events.empty());
}

// A connect starts the stream afresh.
TEST(stream_framing, a_new_connection_drops_the_tag_being_read) {
    recording_sink sink;
    vask_stream_framing framing(sink);
    size_t log_start = log_so_far().size();
    std::string first = "ok;shp;10 2";
    framing.process_socket_data(first.data(), static_cast<int>(first.size()));
    // Drops the half-read hp tag and its name, so "0" in the next block is text and ";ehp;" finds
    // no start, giving both warnings.
    framing.reset_to_plain_text();
    std::string second = "0;ehp;abc";
    framing.process_socket_data(second.data(), static_cast<int>(second.size()));
    EXPECT_TRUE(sink.tags.empty());
    EXPECT_EQ(sink.text, "ok0abc");
    EXPECT_EQ(warning_lines(log_so_far().substr(log_start)),
              (std::vector<std::string>{
                  "Warning in vask_mw::process_socket_data(), end tag '' without start tag.",
                  "Warning vask_mw::process_socket_data(), zqe tag 'hp' does not match zqs tag ''."}));
}

TEST(stream_framing, connect_reset_keeps_the_pending_name) {
    recording_sink sink;
    vask_stream_framing framing(sink);
    size_t log_start = log_so_far().size();
    std::string first = ";shp;1;";
    framing.process_socket_data(first.data(), static_cast<int>(first.size()));
    // Only returns to text mode: the name hp and its data "1" stay pending, so the next start tag
    // dispatches hp with that data and warns of a double start.
    framing.set_plain_text_state();
    std::string second = "a;;b" + tagged("hq", "2");
    framing.process_socket_data(second.data(), static_cast<int>(second.size()));
    EXPECT_EQ(sink.tags, (std::vector<tag>{{"hp", "1"}, {"hq", "2"}}));
    EXPECT_EQ(sink.text, "a;b");
    EXPECT_EQ(warning_lines(log_so_far().substr(log_start)),
              (std::vector<std::string>{
                  "Warning in vask_mw::process_socket_data(), double start tags?  Previous was 'hp'."}));
}

}  // namespace
