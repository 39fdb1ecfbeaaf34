/*
 * Drives a real automap display and reads its pixels back. A fake host records the commands and
 * enable switches the display sends. Each test writes a hand-made generated_map, parses its text
 * through the renderer, and reads pixels from the map bitmap or from a painted view. The fixture
 * creates themes and the global fonts once per suite. For each test it installs the host, then
 * builds a frame and a display at cell size 11, so cell k centres at 11 * k + 6 pixels: 127 for
 * 11, 138 for 12, 116 for 10. The grid's odd indices are rooms. Even indices hold passages and
 * corners, whose slot 4 takes link codes: 1 open, 2 green door, 3 red door, 4 wall.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/app.h>

#include "automap/automap_display.h"
#include "automap/automap_frame.h"
#include "automap/automap_host.h"
#include "automap/automap_rules.h"
#include "automap/map_text_generator.h"
#include "config/brindle_config.h"
#include "config/character_config.h"
#include "draw/font.h"
#include "draw/frame.h"
#include "draw/pixels.h"
#include "draw/themes.h"

namespace {

using M = vask_automap_model;

// state is returned as the login state. The tests use 0 for a blank view, 1 for ignored clicks and
// 2 for the default case. Each command is stored as "line|echo", so one string checks both
// arguments.
struct fake_host : vask_automap_host {
    int state = 2;
    std::vector<std::string> commands;
    std::vector<int> enables;
    int login_state() override { return state; }
    void handle_async_control_command(const char* line, int echo) override {
        commands.push_back(std::string(line) + "|" + std::to_string(echo));
    }
    int transfer_focus_main(wxWindow*) override { return 1; }
    void set_automap_display_enable(int on) override { enables.push_back(on); }
};

class automap_windows : public ::testing::Test {
protected:
    // The themes and the two global fonts are set up before any display is built, since titles and
    // labels are drawn with them.
    static void SetUpTestSuite() {
        initialize_themes();
        reset_theme();
        global_font = new vask_font(10, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                    wxEmptyString, wxFONTENCODING_DEFAULT);
        global_button_large_font = new vask_font(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL,
                                                 wxFONTWEIGHT_NORMAL, false, wxEmptyString, wxFONTENCODING_DEFAULT);
    }
    // The cell size is fixed at 11 so that every pixel coordinate in the tests holds.
    void SetUp() override {
        set_automap_host(&host);
        frame = new vask_frame(nullptr, -1, "Automap test", wxPoint(0, 0), wxSize(400, 400), wxDEFAULT_FRAME_STYLE);
        display = new vask_automap_display(frame, -1, "test automap");
        display->set_size(11);
        renderer = display->renderer;
    }
    void TearDown() override {
        // Deleting the frame also destroys the display, its child window. The host is then cleared
        // so no later code reaches this fixture's member.
        delete frame;
        set_automap_host(nullptr);
    }

    // Parses a hand-made grid at rest (no slide).
    void show(const generated_map& g) {
        const std::string text = g.text();
        renderer->parse_socket_data(text.c_str());
    }
    rgba map_pixel(int x, int y) { return pixel_at(renderer->get_map_bitmap(), x, y); }
    vask_bitmap paint() {
        // The view is a square of view_size, 201 at cell size 11. Pixels outside it are never
        // checked.
        vask_bitmap bmp(renderer->view_size(), renderer->view_size());
        renderer->repaint_dc(bmp);
        return bmp;
    }

    fake_host host;
    vask_frame* frame = nullptr;
    vask_automap_display* display = nullptr;
    vask_automap_renderer* renderer = nullptr;
};

// Bitmap pixels carry alpha, so colours gain 255 before they are compared.
rgba opaque(const vask_color& c) { return {c.red, c.green, c.blue, 255}; }

const rgba black = {0, 0, 0, 255};
const rgba white = {255, 255, 255, 255};

// Slots 0, 1 and 2 hold terrain, flags and value. Passage and corner cells use slot 4 instead.
void room(generated_map& g, int x, int y, int terrain, int flags = 0, int value = 1) {
    g.grid[x][y][0] = terrain;
    g.grid[x][y][1] = flags;
    g.grid[x][y][2] = value;
}

// Every corner closed, as the server sends where no diagonal leads.
generated_map closed_corners() {
    generated_map g;
    for (int y = 0; y < 23; y += 2)
        for (int x = 0; x < 23; x += 2) g.grid[x][y][4] = 4 | (4 << 16);
    return g;
}

TEST_F(automap_windows, ARoomCoversTwoCellsWithSpecklesOfItsOwnColours) {
    generated_map g = closed_corners();
    room(g, 11, 11, 5);
    show(g);
    vask_color shadow, base, hilite;
    automap_terrain_color(shadow, base, hilite, 5);
    // The outer rows and columns blend into the black around the room.
    int counts[3] = {};
    // The 19 by 19 square from 118 to 136 is centred on cell (11, 11) at 127 and reaches 9 pixels
    // each way.
    for (int y = 118; y <= 136; y++) {
        for (int x = 118; x <= 136; x++) {
            const rgba p = map_pixel(x, y);
            if (p == opaque(base)) counts[0]++;
            else if (p == opaque(hilite)) counts[1]++;
            else if (p == opaque(shadow)) counts[2]++;
        }
    }
    EXPECT_EQ(19 * 19, counts[0] + counts[1] + counts[2]);
    EXPECT_GE(counts[1], 1);
    // At cell size 11 the rules test expects 11 speckles, and speckles may land on one another, so
    // the highlight count is between 1 and 11.
    EXPECT_LE(counts[1], 11);
    EXPECT_GE(counts[2], 1);
    // These points lie 13 pixels from the centre, outside the room's square.
    for (auto [x, y] : {std::pair{114, 127}, {140, 127}, {127, 114}, {127, 140}}) EXPECT_EQ(black, map_pixel(x, y));
}

TEST_F(automap_windows, DoorsAndWallsOnPassages) {
    struct row {
        int value;
        rgba colour;
    };
    // Values 2 and 3 draw green and red doors, and 4 draws a white wall.
    const row rows[] = {{2, opaque(automap_door_green)}, {3, opaque(automap_door_red)}, {4, white}};
    for (const row& r : rows) {
        generated_map g = closed_corners();
        room(g, 11, 11, 0);
        room(g, 11, 13, 0);
        room(g, 11, 9, 0);
        room(g, 13, 11, 0);
        g.grid[11][12][4] = r.value;  // north-south passage: a line along y = 138
        g.grid[12][11][4] = r.value;  // east-west passage: a line along x = 138
        show(g);
        EXPECT_EQ(r.colour, map_pixel(127, 138)) << r.value;
        EXPECT_EQ(r.colour, map_pixel(138, 127)) << r.value;
        const rgba beside = map_pixel(127, 137);
        // A wall is three pixels thick, 137 to 139. A door is thinner, so the pixel beside its
        // line keeps another colour.
        if (r.value == 4) {
            EXPECT_EQ(white, beside);
            EXPECT_EQ(white, map_pixel(127, 139));
            EXPECT_EQ(white, map_pixel(137, 127));
            EXPECT_EQ(white, map_pixel(139, 127));
        } else {
            EXPECT_NE(white, beside) << r.value;
        }
    }
}

// The corner (12, 10) between the rooms (11, 9), (13, 9), (11, 11) and (13, 11).
TEST_F(automap_windows, DiagonalRoadsRunBetweenTheRoomsTheyJoinAndStopAtTheirWall) {
    struct row {
        int nwse;
        int nesw;
        bool ne_sw_road;
        bool nw_se_road;
    };
    const row rows[] = {{4, 1, true, false}, {1, 4, false, true}, {1, 1, true, true}, {4, 4, false, false}};
    for (const row& r : rows) {
        generated_map g = closed_corners();
        // Flag 2 marks the rooms for roads, as the straight-road test needs.
        for (auto [x, y] : {std::pair{11, 9}, {13, 9}, {11, 11}, {13, 11}}) room(g, x, y, 0, 2, 5);
        g.grid[12][10][4] = r.nwse | (r.nesw << 16);
        // Walls between the four rooms keep the straight roads away.
        for (auto [x, y] : {std::pair{12, 9}, {12, 11}, {11, 10}, {13, 10}}) g.grid[x][y][4] = 4;
        show(g);
        // Corner (12, 10) centres at 12 * 11 + 6 = 138 and 10 * 11 + 6 = 116. The checks step C -
        // 3 = 8 pixels out along each diagonal.
        const int cx = 138, cy = 116, C = 11;
        const rgba dark = opaque(automap_road_dark);
        // Points on each road three steps in from both of its ends.
        EXPECT_EQ(r.ne_sw_road, map_pixel(cx - C + 3, cy + C - 3) == dark) << r.nwse << r.nesw;
        EXPECT_EQ(r.ne_sw_road, map_pixel(cx + C - 3, cy - C + 3) == dark) << r.nwse << r.nesw;
        EXPECT_EQ(r.nw_se_road, map_pixel(cx + C - 3, cy + C - 3) == dark) << r.nwse << r.nesw;
        EXPECT_EQ(r.nw_se_road, map_pixel(cx - C + 3, cy - C + 3) == dark) << r.nwse << r.nesw;
    }
}

// The corner (12, 10) again, with C = 11: X0 = 137, Y0 = 115, T = 110.
TEST_F(automap_windows, CornersDrawOpenDiagonalsTheirDoorsOrTheWallJoints) {
    const rgba red = opaque(automap_door_red), green = opaque(automap_door_green);
    vask_color shadow, base, hilite;
    automap_terrain_color(shadow, base, hilite, 3);
    struct row {
        const char* what;
        std::vector<std::pair<int, int>> rooms;
        int corner;
        std::vector<std::pair<int, int>> links;
        std::vector<std::pair<int, int>> at;
        std::vector<rgba> colours;
    };
    const std::pair<int, int> nw{11, 9}, ne{13, 9}, sw{11, 11}, se{13, 11};
    const row rows[] = {
        // Edge lines on both sides of the passage, the rooms' colour between.
        {"open nw-se", {nw, se}, 1 | 4 << 16, {}, {{140, 113}, {135, 118}, {139, 113}}, {white, white, opaque(base)}},
        {"closed nw-se", {nw, se}, 4 | 4 << 16, {}, {{140, 113}, {135, 118}}, {black, black}},
        {"red door nw-se", {nw, se}, 3 | 4 << 16, {}, {{138, 116}}, {red}},
        {"green door nw-se", {nw, se}, 2 | 4 << 16, {}, {{138, 116}}, {green}},
        {"open ne-sw", {ne, sw}, 4 | 1 << 16, {}, {{135, 114}, {140, 119}}, {white, white}},
        {"closed ne-sw", {ne, sw}, 4 | 4 << 16, {}, {{135, 114}, {140, 119}}, {black, black}},
        {"red door ne-sw", {ne, sw}, 4 | 3 << 16, {}, {{138, 116}}, {red}},
        {"green door ne-sw", {ne, sw}, 4 | 2 << 16, {}, {{138, 116}}, {green}},
        // No rooms: open links meeting here are joined by wall pieces.
        {"joint up", {}, 4 | 4 << 16, {{12, 9}}, {{137, 113}, {137, 119}, {134, 115}, {142, 115}},
         {white, black, black, black}},
        {"joint down", {}, 4 | 4 << 16, {{12, 11}}, {{137, 113}, {137, 119}, {134, 115}, {142, 115}},
         {black, white, black, black}},
        {"joint left", {}, 4 | 4 << 16, {{11, 10}}, {{137, 113}, {137, 119}, {134, 115}, {142, 115}},
         {black, black, white, black}},
        {"joint right", {}, 4 | 4 << 16, {{13, 10}}, {{137, 113}, {137, 119}, {134, 115}, {142, 115}},
         {black, black, black, white}},
    };
    for (const row& r : rows) {
        generated_map g = closed_corners();
        for (auto [x, y] : r.rooms) room(g, x, y, 3);
        g.grid[12][10][4] = r.corner;
        // Open links at the straight passages around the empty corner are what bring out the wall
        // joint toward each one.
        for (auto [x, y] : r.links) g.grid[x][y][4] = 1;
        show(g);
        for (size_t i = 0; i < r.at.size(); i++)
            EXPECT_EQ(r.colours[i], map_pixel(r.at[i].first, r.at[i].second))
                << r.what << " at " << r.at[i].first << "," << r.at[i].second;
    }
}

// The room (11, 11) with C = 11: centre (127, 127), marks reach 9 pixels out.
TEST_F(automap_windows, RoomMarksStarUpAndDown) {
    // Star points lie 6 pixels out on the diagonals and 9 pixels out on the row. The up and down
    // marks sit 6 pixels above and below the centre at 127.
    const std::vector<std::pair<int, int>> star = {{121, 121}, {133, 133}, {118, 127}, {136, 127}};
    const std::vector<std::pair<int, int>> up = {{124, 121}, {130, 121}};
    const std::vector<std::pair<int, int>> down = {{124, 133}, {130, 133}};
    struct row {
        int flags;
        bool star, up, down;
    };
    // The star leaves no room for the other two.
    const row rows[] = {{1, true, false, false},   {8, false, true, false},  {16, false, false, true},
                        {24, false, true, true},   {25, true, false, false}, {0, false, false, false}};
    for (const row& r : rows) {
        generated_map g = closed_corners();
        room(g, 11, 11, 3, r.flags);
        show(g);
        for (auto [x, y] : star) EXPECT_EQ(r.star, map_pixel(x, y) == black) << r.flags << " star " << x << "," << y;
        for (auto [x, y] : up) EXPECT_EQ(r.up, map_pixel(x, y) == black) << r.flags << " up " << x << "," << y;
        for (auto [x, y] : down) EXPECT_EQ(r.down, map_pixel(x, y) == black) << r.flags << " down " << x << "," << y;
    }
}

TEST_F(automap_windows, StraightRoadsNeedRoadFlagsOnBothRoomsAndNoWall) {
    struct row {
        int west_flags;
        int east_flags;
        int link;
        bool thick;
        bool any;
    };
    // Road flag 2 on both rooms with an open link gives a thick road. Flag 4 on one room gives a
    // thin road. No flags, or a wall link, gives none.
    const row rows[] = {{2, 2, 1, true, true}, {2, 4, 1, false, true}, {0, 0, 1, false, false}, {2, 2, 4, false, false}};
    for (const row& r : rows) {
        generated_map g = closed_corners();
        room(g, 11, 11, 0, r.west_flags, 3);
        room(g, 13, 11, 0, r.east_flags, 6);
        g.grid[12][11][4] = r.link;
        show(g);
        // The road runs along y = T + 1 + h (127) from x = X - C (127) on.
        int dark = 0, light = 0;
        // The scan covers 22 columns, from the west room's centre at 127 up to the east room's
        // centre at 149, and 3 rows on each side of the road.
        for (int x = 127; x <= 148; x++) {
            for (int y = 124; y <= 130; y++) {
                if (map_pixel(x, y) == opaque(automap_road_dark)) dark++;
                if (map_pixel(x, y) == opaque(automap_road_light)) light++;
            }
        }
        EXPECT_EQ(r.any, dark > 0) << r.west_flags << r.east_flags << r.link;
        // A thick road needs at least two full rows of light pixels across those 22 columns.
        EXPECT_EQ(r.thick, light >= 2 * 22) << r.west_flags << r.east_flags << r.link;
    }
}

TEST_F(automap_windows, TheSameMapDrawsTheSamePixelsEveryTime) {
    Random r;
    r.seed(2024);
    const generated_map g = random_map(r);
    show(g);
    const vask_bitmap first = renderer->get_map_bitmap();
    // Parsing another map in between must leave nothing behind that alters how the random map is
    // drawn again.
    show(closed_corners());
    show(g);
    EXPECT_TRUE(same_pixels(first, renderer->get_map_bitmap()));
}

TEST_F(automap_windows, ViewPaintsTheMapAtRestWithThePlayersDiamond) {
    struct row {
        int terrain;
        bool present;
        rgba marker;
    };
    // The marker rows match automap_marker_color. Terrain 31 with a white base gives black,
    // terrain 0 gives white, and terrain 19 gives red. With no room present the flag is false,
    // which gives white.
    const row rows[] = {{31, true, black}, {0, true, white}, {19, true, {255, 0, 0, 255}}, {0, false, white}};
    for (const row& r : rows) {
        generated_map g = closed_corners();
        if (r.present) room(g, 11, 11, r.terrain);
        // A second room elsewhere keeps the map from being empty when the player's room is absent.
        room(g, 3, 3, 7);
        show(g);
        const vask_bitmap view = paint();
        // At rest with C = 11 the map bitmap sits at (-27, -27).
        EXPECT_EQ(map_pixel(27 + 30, 27 + 40), pixel_at(view, 30, 40));
        // The player's cell centre at 127 lands at 127 - 27 = 100, the view centre. The diamond's
        // points are checked above it and to its right.
        EXPECT_EQ(r.marker, pixel_at(view, 100, 95)) << r.terrain;
        EXPECT_EQ(r.marker, pixel_at(view, 105, 100)) << r.terrain;
        EXPECT_EQ(r.marker, pixel_at(view, 100, 96)) << r.terrain;
    }
}

TEST_F(automap_windows, ExitArrowsShowUnderThePointerOnly) {
    show(closed_corners());
    renderer->set_exit_mask(M::exit_north | M::exit_east);
    bool repaint = false;
    // The point (100, 40), north of centre, must fall in sector 7.
    renderer->model.mouse_event(M::mouse_enter, 100, 40, 2, &repaint);
    ASSERT_EQ(7, renderer->model.hovered_sector);
    const vask_bitmap view = paint();
    automap_exit_arrow a[10];
    automap_exit_arrows(201, a);
    // A point in the shaft of each arrow, away from its label and its edges:
    // 1.5 steps across and 2.5 along the shaft, in the arrow's own axes.
    auto shaft = [&](const automap_exit_arrow& arrow) {
        vask_point p[7];
        automap_arrow_points(arrow.direction, arrow.size, p);
        const vask_point u = {p[1].x / 4, p[1].y / 4};
        const vask_point v = {-p[0].x / 4, -p[0].y / 4};
        // For the north arrow, p[1] = (16, 0) gives u = (4, 0), and p[0] = (0, -16) gives v = (0,
        // 4). The sample is then (18 - 6 - 0 + 100 - 100 + 94 - 94, ...) reduced: offset (-6, 10)
        // from (100, 18), that is (94, 28), inside the shaft 2 pixels from its side.
        return pixel_at(view, arrow.x + (-3 * u.x + 5 * v.x) / 2, arrow.y + (-3 * u.y + 5 * v.y) / 2);
    };
    EXPECT_EQ(opaque({64, 160, 64}), shaft(a[0]));  // north: an exit, hovered
    EXPECT_EQ(opaque({32, 32, 32}), shaft(a[1]));   // south: neither
    EXPECT_EQ(opaque({32, 64, 32}), shaft(a[2]));   // east: an exit
    EXPECT_EQ(opaque({32, 32, 32}), shaft(a[9]));   // south-east

    renderer->model.mouse_event(M::mouse_leave, 300, 300, 2, &repaint);
    const vask_bitmap away = paint();
    // With the pointer gone the arrows are not drawn, so the view shows the shifted map pixel at
    // the south arrow's spot.
    EXPECT_EQ(pixel_at(away, a[1].x, a[1].y + 8), map_pixel(27 + a[1].x, 27 + a[1].y + 8));
}

TEST_F(automap_windows, SquaresAndTheLoggedOutViewPaintNothingElse) {
    generated_map g = closed_corners();
    room(g, 11, 11, 3);
    g.square = 'B';
    show(g);
    bool repaint = false;
    renderer->model.mouse_event(M::mouse_enter, 100, 40, 2, &repaint);
    vask_bitmap view = paint();
    // Square step 9 at cell size 11: k = 99, the outline from 1 to 199; inside it stays black.
    EXPECT_EQ(white, pixel_at(view, 1, 50));
    EXPECT_EQ(white, pixel_at(view, 3, 50));
    EXPECT_EQ(black, pixel_at(view, 4, 50));
    EXPECT_EQ(black, pixel_at(view, 100, 18));
    EXPECT_EQ(black, pixel_at(view, 100, 100));

    // Login state 0 blanks the whole view. It is sampled every 10 pixels.
    host.state = 0;
    view = paint();
    for (int y = 0; y < 201; y += 10)
        for (int x = 0; x < 201; x += 10) ASSERT_EQ(black, pixel_at(view, x, y)) << x << "," << y;
}

TEST_F(automap_windows, DisplaySizesFollowTheCellSize) {
    display->set_size(10);
    // An even size rounds up to the next odd one.
    EXPECT_EQ(11, renderer->cell_size());
    // The display is the 201 view plus a 1-pixel border on each side and a 22-pixel title strip at
    // the top, which is why the renderer starts at (1, 22).
    EXPECT_EQ(wxSize(203, 224), display->GetSize());
    EXPECT_EQ(wxRect(1, 22, 201, 201), renderer->GetRect());
    display->incr_size();
    // incr_size steps by 2. Below, 5 is the floor both from 5 and from 6.
    EXPECT_EQ(13, renderer->cell_size());
    for (int start : {5, 6}) {
        display->set_size(start);
        display->decr_size();
        EXPECT_EQ(5, renderer->cell_size()) << start;
    }
    display->set_size(999);
    EXPECT_EQ(M::max_cell_size, renderer->cell_size());
    // The bitmap spans 23 cells plus one pixel.
    EXPECT_EQ(M::max_cell_size * 23 + 1, renderer->get_map_bitmap().GetWidth());
    EXPECT_EQ("test automap renderer", renderer->GetName());
}

TEST_F(automap_windows, ANewDisplayKeepsItsRoundedCellSizeInTheSettings) {
    character_config record;
    BrindleConfig::Instance()->current_char_cfg = &record;
    // Each pair is the stored size and the size expected after rounding: even sizes go up, sizes
    // below 5 become 5, and large ones are capped.
    const int rows[][2] = {{6, 7}, {10, 11}, {11, 11}, {2, 5}, {400, M::max_cell_size}};
    for (const auto& r : rows) {
        record.automap_size = r[0];
        auto* made = new vask_automap_display(frame, -1, "sized automap");
        EXPECT_EQ(r[1], made->renderer->cell_size()) << r[0];
        EXPECT_EQ(r[1], record.automap_size) << r[0];
        delete made;
    }
    // The pointer to the local record is cleared before the record goes out of scope.
    BrindleConfig::Instance()->current_char_cfg = nullptr;
}

TEST_F(automap_windows, TitleShowsMapCombatOrTheAreaName) {
    // Glyph blending stops a shade short of the text colour.
    auto title_has = [&](bool (*colour)(const rgba&), int x0, int x1) {
        vask_bitmap bmp(display->get_x_size(), display->get_y_size());
        display->repaint_dc(bmp);
        for (int y = 1; y <= 20; y++)
            for (int x = x0; x <= x1; x++)
                if (colour(pixel_at(bmp, x, y))) return true;
        return false;
    };
    // Combat red is a near-full red with equal green and blue between 120 and 128.
    auto combat_red = [](const rgba& p) { return p.red >= 250 && p.green >= 120 && p.green <= 128 && p.blue == p.green; };
    auto white = [](const rgba& p) { return p.red >= 250 && p.green >= 250 && p.blue >= 250; };
    display->set_area_name("Old Road");
    display->set_combat_mode(nullptr);
    host.state = 0;
    // When logged out, a combat mode draws no red and the area name shows mid-strip.
    EXPECT_FALSE(title_has(combat_red, 1, 201));
    EXPECT_TRUE(title_has(white, 60, 140));
    host.state = 2;
    EXPECT_TRUE(title_has(combat_red, 1, 201));
    display->clear_combat_mode(nullptr);
    EXPECT_FALSE(title_has(combat_red, 1, 201));
    // With combat cleared, the name's white reaches as far left as x 4 to 10.
    EXPECT_TRUE(title_has(white, 4, 10));
    display->set_area_name("");
    EXPECT_FALSE(title_has(white, 1, 201));
    display->set_combat_mode(nullptr);
    // full_clear drops both the combat mode and the area name.
    display->full_clear();
    EXPECT_EQ(0, display->combat);
    EXPECT_STREQ("", display->area_name.text());
}

TEST_F(automap_windows, FrameFlashesForThreeSecondsThenShowsTheTheme) {
    auto frame_colour = [&] {
        vask_bitmap bmp(display->get_x_size(), display->get_y_size());
        display->repaint_dc(bmp);
        return pixel_at(bmp, 5, 0);
    };
    const rgba theme = opaque(current_button_theme[0]);
    EXPECT_EQ(theme, frame_colour());
    display->start_newbie_demo_mode_flashing();
    std::vector<rgba> seen;
    int ticks = 0;
    // Each tick passes 20 to the animation callback. The 1000-tick cap keeps the loop finite if
    // the phases never run out.
    while (display->flash.phases_left > 0 && ticks < 1000) {
        display->animation_callback(20);
        seen.push_back(frame_colour());
        ticks++;
    }
    // 160 ticks of 20 each cover 3200 units. White must appear at some point, and the theme colour
    // comes back at the end.
    EXPECT_EQ(160, ticks);
    EXPECT_NE(std::find(seen.begin(), seen.end(), white), seen.end());
    EXPECT_EQ(theme, frame_colour());
}

TEST_F(automap_windows, ClosingTheFloatingFrameSwitchesTheMapOffAndKeepsTheFrame) {
    auto* floating = new vask_automap_frame(frame, -1, "Quellmoor Map");
    EXPECT_EQ("vask frame Quellmoor Map", floating->GetName());
    EXPECT_TRUE(floating->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EXPECT_FALSE(floating->HasFlag(wxRESIZE_BORDER));
    floating->Show();
    // Close is refused, and the host is told to switch the map display off once. The frame is not
    // scheduled for deletion, so the test deletes it itself.
    EXPECT_FALSE(floating->Close());
    EXPECT_EQ(std::vector<int>{0}, host.enables);
    EXPECT_FALSE(floating->IsBeingDeleted());
    delete floating;
}

TEST_F(automap_windows, ClicksOnThePanelWalk) {
    // The display is given its own size so the renderer gets a real rectangle to receive the
    // clicks.
    display->SetSize(0, 0, display->get_x_size(), display->get_y_size());
    auto send = [&](wxEventType type, int x, int y) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetEventObject(renderer);
        renderer->GetEventHandler()->ProcessEvent(event);
    };
    send(wxEVT_ENTER_WINDOW, 100, 100);
    send(wxEVT_LEFT_DOWN, 100, 40);
    // A click at (100, 40) hits the north arrow and one at (195, 5) hits the up arrow near (184,
    // 16). The click near the centre sends nothing.
    send(wxEVT_LEFT_DOWN, 195, 5);
    send(wxEVT_LEFT_DOWN, 102, 98);
    host.state = 1;
    // At login state 1 a click on the south arrow sends nothing, so only two commands are
    // recorded, each with echo 1.
    send(wxEVT_LEFT_DOWN, 100, 160);
    EXPECT_EQ((std::vector<std::string>{"north|1", "up|1"}), host.commands);
    EXPECT_EQ(1, renderer->model.mouse_inside);
}

}  // namespace
