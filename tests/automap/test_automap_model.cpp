/*
 * Tests vask_automap_model against map text made by generated_map. It checks the parse's round
 * trip, the slide and square letters, and overlong, short, out-of-alphabet and truncated input. It
 * also covers the queue that holds maps back while a slide runs, the tick counts of slides,
 * squares and wall bumps, the mapping of mouse positions to sectors and walk words, and the
 * clamping of cell sizes. counting_sink records the callbacks the model makes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "automap/automap_model.h"
#include "automap/map_text_generator.h"
#include "foundation/random.h"
#include "support/log_capture.h"

namespace {

using M = vask_automap_model;

// Counts each callback, so a test can check how many redraws or bumps one call caused.
struct counting_sink : vask_automap_model_sink {
    int redraws = 0;
    int repaints = 0;
    int bumps = 0;
    void redraw() override { redraws++; }
    void repaint() override { repaints++; }
    void play_wall_bump() override { bumps++; }
};

// An empty map: the slide letter and every line of every section, all '@'.
std::string empty_map(char slide = '@') {
    generated_map m;
    m.slide = slide;
    return m.text();
}

// Compares bytes over the generator's grid, so it holds only while the model's grid has the same
// dimensions and field order.
bool same_grid(const M& m, const generated_map& g) {
    return memcmp(m.grid, g.grid, sizeof g.grid) == 0;
}

// parse_socket_data applies the text at once; the queue tests use display_socket_data, which may
// hold a map back while a slide runs.
void parse(M& m, const std::string& text) { m.parse_socket_data(text.data(), static_cast<int>(text.size())); }

TEST(AutomapMapText, SlideLetterAloneClearsAndStartsASlide) {
    counting_sink sink;
    M m(&sink, 11);
    // A room is placed first, so the test can see that the bare slide letter clears the grid.
    m.grid[11][11][2] = 5;
    parse(m, "A");
    EXPECT_EQ(0, m.grid[11][11][2]);
    EXPECT_EQ(0, m.slide_x);
    EXPECT_EQ(22, m.slide_y);
    EXPECT_EQ(1, sink.redraws);
    EXPECT_EQ(1, m.animating);
}

TEST(AutomapMapText, SlideLettersGiveTheStartingOffsets) {
    struct row {
        char letter;
        int x, y;
    };
    // Letters A to H give the eight starting offsets, each axis ±22 at cell size 11; '@' and 'I'
    // both leave the view unmoved.
    const row rows[] = {{'A', 0, 22},   {'B', -22, 0},   {'C', 0, -22}, {'D', 22, 0}, {'E', -22, 22},
                        {'F', -22, -22}, {'G', 22, -22}, {'H', 22, 22}, {'@', 0, 0},  {'I', 0, 0}};
    for (const row& r : rows) {
        M m(nullptr, 11);
        parse(m, empty_map(r.letter));
        EXPECT_EQ(r.x, m.slide_x) << r.letter;
        EXPECT_EQ(r.y, m.slide_y) << r.letter;
    }
}

// The maps vary as the server's do: rooms missing, stray terrain, open and
// closed diagonals, every mark and every kind of passage.
TEST(AutomapMapText, GeneratedMapsSurviveTheRoundTrip) {
    Random r;
    // A fixed seed makes the 50 maps repeat exactly, so the coverage sets checked at the end are
    // the same on every run.
    r.seed(4711);
    std::set<int> terrains, flags, links, diagonals;
    bool room_missing = false;
    for (int i = 0; i < 50; i++) {
        generated_map g = random_map(r);
        M m(nullptr, 11);
        const std::string log = logged_by(2, [&] { parse(m, g.text()); });
        ASSERT_TRUE(same_grid(m, g)) << "map " << i;
        EXPECT_EQ("", log);
        for (int y = 0; y < M::grid_size; y++) {
            for (int x = 0; x < M::grid_size; x++) {
                const int* c = g.grid[x][y];
                // Cells at odd, odd positions are rooms. Cells of mixed parity are passages in
                // field 4. Even, even cells are corners that hold two diagonals: one in bits 0 to
                // 5, one from bit 16.
                if ((x & 1) && (y & 1)) {
                    if (c[2] == 0) room_missing = true;
                    else terrains.insert(c[0]), flags.insert(c[1]);
                } else if ((x & 1) != (y & 1)) {
                    links.insert(c[4]);
                } else {
                    diagonals.insert(c[4] & 63);
                    diagonals.insert(c[4] >> 16);
                }
            }
        }
    }
    EXPECT_TRUE(room_missing);
    // More than the seven regions of one map: strays too.
    EXPECT_GT(terrains.size(), 10u);
    // These follow the generator's flag roll of 0 to 9: 0–2 give 2, 3–4 give 4, 5 gives 1, 6 gives
    // 8, 7 gives 16, and 8–9 give 0.
    EXPECT_EQ((std::set<int>{0, 1, 2, 4, 8, 16}), flags);
    // A passage is 0 when either neighbouring room is missing; otherwise link() gives 1 to 4.
    EXPECT_EQ((std::set<int>{0, 1, 2, 3, 4}), links);
    // A diagonal half is never 0, because a closed corner holds 4.
    EXPECT_EQ((std::set<int>{1, 2, 3, 4}), diagonals);
}

TEST(AutomapMapText, OverlongLineKeepsItsCellsAndLogsTheFirstExtraCharacter) {
    std::string text = empty_map();
    // The first line of section 1 becomes 13 characters long.
    text.replace(1, 11, "BBBBBBBBBBBXY");
    M m(nullptr, 11);
    const std::string log = logged_by(2, [&] { parse(m, text); });
    for (int x = 1; x < 23; x += 2) EXPECT_EQ(2, m.grid[x][0][4]) << x;
    EXPECT_NE(std::string::npos,
              log.find("Error in vask_automap_renderer::display_socket_data() - bogus char '88' found in section 1.\n"))
        << log;
    // The rest of the map still lands where it belongs.
    EXPECT_EQ(0, m.grid[1][2][4]);
}

TEST(AutomapMapText, LineFeedsBetweenSectionsAndShortLines) {
    generated_map g;
    g.grid[1][1][0] = 3;
    g.grid[1][1][2] = 7;
    g.grid[3][0][4] = 4;
    std::string text = g.text();
    // An empty line before section 2 is no line at all.
    const size_t section_2 = 1 + 12 * 12;
    text.insert(section_2, "\n");
    M m(nullptr, 11);
    parse(m, text);
    EXPECT_TRUE(same_grid(m, g));

    // A room line of six characters keeps its first room only, quietly.
    const size_t rooms = 1 + 12 * 12 + 11 * 13 + 2 * 12 * 13;
    std::string short_line = g.text();
    // "CAGA" fills all four fields of the first room. "HA" begins a second room but stops short of
    // four fields, so room [3][1] keeps field 2 at 0.
    short_line.replace(rooms, 44, "CAGAHA");
    M n(nullptr, 11);
    const std::string log = logged_by(2, [&] { parse(n, short_line); });
    EXPECT_EQ(3, n.grid[1][1][0]);
    EXPECT_EQ(7, n.grid[1][1][2]);
    EXPECT_EQ(0, n.grid[3][1][2]);
    EXPECT_EQ("", log);
}

TEST(AutomapMapText, SquareLetterAfterTheLastLine) {
    struct row {
        int letter;
        int direction;
        int step;
    };
    // Each row gives a square letter and the direction and step it should leave; with letter 0,
    // text() appends no square letter.
    const row rows[] = {{'B', 2, 9}, {'A', 1, 1}, {'C', 3, 0}, {0, 0, 0}};
    for (const row& r : rows) {
        generated_map g;
        g.square = r.letter;
        M m(nullptr, 11);
        parse(m, g.text());
        EXPECT_EQ(r.direction, m.square_direction) << r.letter;
        EXPECT_EQ(r.step, m.square_step) << r.letter;
    }
}

TEST(AutomapMapText, BytesOutsideTheAlphabetReadAsEmpty) {
    generated_map g;
    g.grid[11][11][0] = 5;
    g.grid[11][11][2] = 9;
    std::string text = g.text();
    // Room [11][11] is the sixth room (index 5) on the sixth room line: 5 lines of 45 characters,
    // then 5 rooms of 4.
    const size_t centre_room = 1 + 12 * 12 + 11 * 13 + 2 * 12 * 13 + 5 * 45 + 5 * 4;
    ASSERT_EQ('E', text[centre_room]);
    // A byte above the map alphabet reads as 0 in its field, while the room's other fields stay as
    // they were.
    text[centre_room] = static_cast<char>(0xC5);
    // Character 2 is section 1's second cell, [3][0]; a space there is logged as char '32'.
    text[2] = ' ';
    M m(nullptr, 11);
    const std::string log = logged_by(2, [&] { parse(m, text); });
    EXPECT_EQ(0, m.grid[11][11][0]);
    EXPECT_EQ(9, m.grid[11][11][2]);
    EXPECT_EQ(0, m.grid[3][0][4]);
    EXPECT_NE(std::string::npos, log.find("char '32' outside the map alphabet in section 1")) << log;
}

TEST(AutomapMapText, EveryPrefixOfAMapParsesWithinItsLength) {
    Random r;
    r.seed(99);
    const std::string text = random_map(r, 'B').text();
    // Every seventh prefix length is tried, from the empty text up to the whole map.
    for (size_t n = 0; n <= text.size(); n += 7) {
        // A copy without terminator room: the sanitizer sees any read past n.
        std::vector<char> copy(text.begin(), text.begin() + static_cast<long>(n));
        M m(nullptr, 11);
        logged_by(0, [&] { m.parse_socket_data(copy.data(), static_cast<int>(n)); });
    }
    M m(nullptr, 11);
    // 30 characters end inside section 1's third line, and the end of the text is logged as char
    // '0'.
    std::string log = logged_by(2, [&] { parse(m, text.substr(0, 30)); });
    EXPECT_NE(std::string::npos, log.find("bogus char '0' found in section 1.")) << log;
}

TEST(AutomapQueue, MapsWaitForTheRunningSlideAndComeInOrder) {
    counting_sink sink;
    M m(&sink, 11);
    xrand_test_reset();
    // The first map starts a slide, so the second waits in the queue and leaves the grid and the
    // redraw count unchanged.
    m.display_socket_data("A", 1);
    generated_map second;
    second.slide = 'B';
    second.grid[11][11][2] = 1;
    const std::string second_text = second.text();
    m.display_socket_data(second_text.data(), static_cast<int>(second_text.size()));
    EXPECT_EQ(1, m.queued_count());
    EXPECT_EQ(1, sink.redraws);
    EXPECT_EQ(0, m.grid[11][11][2]);
    int ticks = 0;
    while (m.queued_count() && ticks < 100) {
        m.periodic_update();
        ticks++;
    }
    // A slide of 22 in steps of 2 or 3 needs at least 8 ticks before the queued map can be shown.
    EXPECT_GE(ticks, 8);
    EXPECT_EQ(1, m.grid[11][11][2]);
    // The queued 'B' map, now applied, starts its own slide from −22.
    EXPECT_EQ(-22, m.slide_x);
    EXPECT_EQ(2, sink.redraws);
}

TEST(AutomapQueue, SpeedUpRisesWhileMapsPileUpAndFallsWhenTheQueueRunsDry) {
    for (int waiting : {3, 5}) {
        M m(nullptr, 11);
        xrand_test_reset();
        m.display_socket_data("A", 1);
        for (int i = 0; i < waiting; i++) m.display_socket_data("A", 1);
        std::vector<int> speed_after_dequeue;
        for (int t = 0; t < 200 && m.animating; t++) {
            const int before = m.queued_count();
            m.periodic_update();
            // speed_up is recorded each time a tick takes a map from the queue.
            if (m.queued_count() != before) speed_after_dequeue.push_back(m.speed_up);
        }
        const std::vector<int> expected = waiting == 3 ? std::vector<int>{1, 1, 1} : std::vector<int>{1, 2, 3, 2, 2};
        EXPECT_EQ(expected, speed_after_dequeue);
        // One step down when the queue has run dry.
        EXPECT_EQ(waiting == 3 ? 0 : 1, m.speed_up);
        EXPECT_EQ(0, m.animating);
    }
}

TEST(AutomapQueue, LongMapsAreCutAndTheQueueIsBounded) {
    M m(nullptr, 11);
    m.display_socket_data("A", 1);
    const std::string big(5000, '@');
    std::string log = logged_by(2, [&] { m.display_socket_data(big.data(), 5000); });
    ASSERT_EQ(1, m.queued_count());
    // A 5000-byte map is kept cut to 4079 bytes, and the cut is logged.
    EXPECT_EQ(4079u, m.queued_text(0).size());
    EXPECT_NE(std::string::npos, log.find("queue_socket_data() - automap too big, got len 5000.\n")) << log;

    // The first slide is still running, so all of these queue. Only the newest queue_cap are kept:
    // A0 to A(queue_cap−1) and the big map are dropped, and the oldest kept is "A" followed by
    // queue_cap.
    for (int i = 0; i < 2 * M::queue_cap; i++) {
        const std::string text = "A" + std::to_string(i);
        logged_by(0, [&] { m.display_socket_data(text.data(), static_cast<int>(text.size())); });
    }
    EXPECT_EQ(M::queue_cap, m.queued_count());
    EXPECT_EQ("A" + std::to_string(M::queue_cap), m.queued_text(0));

    m.full_clear();
    EXPECT_EQ(0, m.queued_count());
    EXPECT_EQ(0, m.map_in_transition());
}

TEST(AutomapQueue, AFloodOfMapsKeepsTheNewestInOrderInTheSameSlots) {
    M m(nullptr, 11);
    m.display_socket_data("A", 1);
    // Records the buffer address of each queued text, to show that later maps reuse these same
    // slots.
    std::set<const char*> slots;
    int sent = 0;
    auto send = [&](int count) {
        for (int i = 0; i < count; i++, sent++) {
            const std::string text = "C" + std::to_string(sent);
            logged_by(0, [&] { m.display_socket_data(text.data(), static_cast<int>(text.size())); });
        }
    };
    auto newest_in_order = [&] {
        for (int i = 0; i < m.queued_count(); i++)
            if (m.queued_text(i) != "C" + std::to_string(sent - m.queued_count() + i)) return false;
        return true;
    };
    send(M::queue_cap);
    for (int i = 0; i < m.queued_count(); i++) slots.insert(m.queued_text(i).data());
    ASSERT_EQ(static_cast<size_t>(M::queue_cap), slots.size());

    // Maps arrive faster than they are shown, round after round; some are
    // shown between the rounds.
    for (int round = 0; round < 5; round++) {
        // Each round sends more maps than the queue holds (queue_cap + 3 in round 0), so the
        // oldest must be dropped.
        send(M::queue_cap + 3 + round);
        EXPECT_EQ(M::queue_cap, m.queued_count());
        EXPECT_TRUE(newest_in_order()) << round;
        // Round r shows r + 1 maps, leaving queue_cap − r − 1 waiting.
        for (int i = 0; i <= round; i++) m.dequeue_socket_data();
        EXPECT_EQ(M::queue_cap - round - 1, m.queued_count());
        EXPECT_TRUE(newest_in_order()) << round;
        for (int i = 0; i < m.queued_count(); i++) EXPECT_EQ(1u, slots.count(m.queued_text(i).data()));
    }
}

TEST(AutomapAnimation, SlideStepsAreAQuarterCellAndNeverOvershoot) {
    xrand_test_reset();
    for (int run = 0; run < 20; run++) {
        M m(nullptr, 11);
        m.parse_socket_data("A");
        int ticks = 0;
        int last = m.slide_y;
        while (m.slide_y && ticks < 50) {
            m.periodic_update();
            const int step = last - m.slide_y;
            EXPECT_GE(m.slide_y, 0);
            if (m.slide_y) {
                // Only the steps before the last are checked; the last step may be smaller, so
                // that slide_y never goes below 0.
                EXPECT_TRUE(step == 2 || step == 3) << step;
            }
            last = m.slide_y;
            ticks++;
        }
        // From 22, steps of 3 need at least 8 ticks and steps of 2 need 11.
        EXPECT_GE(ticks, 8);
        EXPECT_LE(ticks, 11);
        // One more tick after the offset reaches 0 clears animating.
        m.periodic_update();
        EXPECT_EQ(0, m.animating);
    }
}

TEST(AutomapAnimation, SquaresRunNineTicks) {
    for (char letter : {'A', 'B'}) {
        generated_map g;
        g.square = letter;
        M m(nullptr, 11);
        parse(m, g.text());
        int ticks = 0;
        while (m.square_step && ticks < 20) {
            m.periodic_update();
            ticks++;
        }
        EXPECT_EQ(9, ticks) << letter;
    }
}

TEST(AutomapAnimation, WalkFailBumpsTowardsTheWall) {
    struct row {
        const char* data;
        int x, y;
        bool bump;
    };
    // Digits 0 to 7 are the eight directions, each giving an offset of 7. "8", "-1", words and
    // empty data give neither a bump nor an offset.
    const row rows[] = {{"0", 0, -7, true},  {"1", 7, 0, true},   {"2", 0, 7, true},  {"3", -7, 0, true},
                        {"4", 7, -7, true},  {"5", 7, 7, true},   {"6", -7, 7, true}, {"7", -7, -7, true},
                        {"8", 0, 0, false},  {"-1", 0, 0, false}, {"up", 0, 0, false}, {"", 0, 0, false}};
    for (const row& r : rows) {
        counting_sink sink;
        M m(&sink, 11);
        EXPECT_EQ(r.bump ? 1 : 0, m.walk_fail(r.data, static_cast<int>(strlen(r.data)))) << r.data;
        EXPECT_EQ(r.x, m.slide_x) << r.data;
        EXPECT_EQ(r.y, m.slide_y) << r.data;
        EXPECT_EQ(r.bump ? 1 : 0, sink.bumps) << r.data;
        EXPECT_EQ(r.bump ? 1 : 0, m.animating) << r.data;
    }
    counting_sink sink;
    M m(&sink, 11);
    // Null data does nothing. Once the slide started by "A" runs, a bump is refused: it returns 0
    // and plays no sound.
    m.walk_fail(nullptr, 0);
    m.parse_socket_data("A");
    EXPECT_EQ(0, m.walk_fail("0", 1));
    EXPECT_EQ(0, sink.bumps);

    M rest(nullptr, 11);
    rest.walk_fail("0", 1);
    int ticks = 0;
    while (rest.map_in_transition() && ticks < 10) {
        rest.periodic_update();
        ticks++;
    }
    // A bump settles in 3 ticks.
    EXPECT_EQ(3, ticks);
}

TEST(AutomapSectors, PositionsMapToSectorsAndWords) {
    M m(nullptr, 11);
    ASSERT_EQ(201, m.view_size);
    struct row {
        int x, y;
        int sector;
        const char* word;
    };
    // The middle area, sector 0, has no word. Sector 9 "down" and sector 10 "up" take the
    // lower-right and upper-right corners: (168, 32) is up, but (167, 32) is still northeast.
    const row rows[] = {
        {105, 100, 0, nullptr},       {100, 100, 0, nullptr},       {112, 112, 0, nullptr},
        {100, 80, 7, "north"},        {100, 140, 3, "south"},       {150, 100, 1, "east"},
        {40, 100, 5, "west"},         {150, 50, 8, "northeast"},    {50, 50, 6, "northwest"},
        {150, 150, 2, "southeast"},   {50, 150, 4, "southwest"},    {190, 190, 9, "down"},
        {190, 10, 10, "up"},          {168, 168, 9, "down"},        {168, 32, 10, "up"},
        {167, 32, 8, "northeast"},
    };
    for (const row& r : rows) {
        const int s = m.calc_mouseover_sector(r.x, r.y);
        EXPECT_EQ(r.sector, s) << r.x << "," << r.y;
        const char* word = M::sector_word(s);
        if (r.word)
            EXPECT_STREQ(r.word, word);
        else
            EXPECT_EQ(nullptr, word);
    }
}

TEST(AutomapSectors, MouseEventsTrackHoverAndWalkOnlyWhilePlaying) {
    M m(nullptr, 11);
    bool repaint = false;
    EXPECT_EQ(nullptr, m.mouse_event(M::mouse_enter, 150, 100, 0, &repaint));
    EXPECT_EQ(1, m.mouse_inside);
    EXPECT_TRUE(repaint);
    EXPECT_EQ(1, m.hovered_sector);
    // With the fourth argument 0 a click walks nowhere; with 2, below, it returns the sector's
    // word.
    EXPECT_EQ(nullptr, m.mouse_event(M::mouse_left_down, 150, 100, 0, &repaint));

    // A move within the same sector needs no repaint.
    m.mouse_event(M::mouse_other, 155, 100, 2, &repaint);
    EXPECT_FALSE(repaint);
    m.mouse_event(M::mouse_other, 150, 150, 2, &repaint);
    EXPECT_TRUE(repaint);
    EXPECT_EQ(2, m.hovered_sector);

    EXPECT_STREQ("southeast", m.mouse_event(M::mouse_left_down, 150, 150, 2, &repaint));
    EXPECT_FALSE(repaint);
    EXPECT_STREQ("down", m.mouse_event(M::mouse_left_down, 195, 195, 2, &repaint));
    // A click in the middle sector gives no word.
    EXPECT_EQ(nullptr, m.mouse_event(M::mouse_left_down, 104, 96, 2, &repaint));

    m.mouse_event(M::mouse_leave, 250, 100, 0, &repaint);
    EXPECT_EQ(0, m.mouse_inside);
    EXPECT_TRUE(repaint);
}

TEST(AutomapSizing, CellSizeStaysInRangeAndOdd) {
    // The size given is raised to an odd value and clamped: 6 becomes 7, 1 becomes 5, and 400
    // becomes max_cell_size.
    EXPECT_EQ(11, M(nullptr, 11).cell_size);
    EXPECT_EQ(7, M(nullptr, 6).cell_size);
    EXPECT_EQ(5, M(nullptr, 1).cell_size);
    EXPECT_EQ(M::max_cell_size, M(nullptr, 400).cell_size);
    M m(nullptr, 11);
    m.set_cell_size(11);
    EXPECT_EQ(201, m.view_size);
    // 253 equals 23 × 11, the grid's 23 cells at this size.
    EXPECT_EQ(253, m.map_size);
    m.set_cell_size(3);
    EXPECT_EQ(5, m.cell_size);
    m.set_cell_size(1000);
    EXPECT_EQ(M::max_cell_size, m.cell_size);
}

}  // namespace
