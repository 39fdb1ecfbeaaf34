#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include "automap/automap_display.h"
#include "automap/automap_frame.h"
#include "automap/automap_rules.h"
#include "automap/map_text_generator.h"
#include "draw/animation.h"
#include "fixtures/test_servers.h"
#include "main_window_fixture.h"
#include "sound/audio_output.h"
#include "sound/sound_test_support.h"
#include "support/game_stream_text.h"
#include "support/private_display.h"
#include "support/window_testing.h"
#include "text/input_window.h"
#include "text/textctrl.h"

namespace {

// The pointer moves and clicks of this binary go to a display of its own,
// large enough for the whole main window, started before the toolkit opens it.
const own_display test_display("automap window tests", "1280x1024x24");

// The whole client inside this process, against the scripted TLS game
// server, with ALSA's default device recording into a file.
class automap_link_test : public main_window_test {
protected:
    static void SetUpTestSuite() {
        // The TLS context reads the trust store when it starts.
        certs = new test_servers::test_certificates;
        ASSERT_TRUE(certs->ok);
        certs->trust_only_test_ca();
        setenv("JACK_NO_START_SERVER", "1", 1);
        start_application([](temp_dir& fresh) {
            capture = fresh.file("capture.raw");
            const std::string command = std::string("sh '") + BRINDLE_FIXTURES_DIR + "/alsa_capture_home.sh' '" +
                                        fresh.path() + "' '" + capture + "'";
            ASSERT_EQ(0, system(command.c_str()));
        });
    }

    // The certificates' folder holds the test authority's private key: it
    // goes with the suite, not left in the temporary folder.
    static void TearDownTestSuite() {
        delete certs;
        certs = nullptr;
    }

    void SetUp() override {
        main_window_test::SetUp();
        pump_for(100);
    }
    void TearDown() override {
        if (vask_audio_object::global_audio_enabled) stop_audio();
        main_window_test::TearDown();
    }

    // Connects to a server that logs a character in and shows a map.
    void connect_and_log_in(test_servers::scripted_game_server& server) {
        ASSERT_GT(server.port, 0);
        mw->socket_connect(server.port);
        ASSERT_TRUE(pump_until([&] { return mw->core->login_state == 2; })) << "no login";
    }

    vask_automap_renderer* renderer() { return mw->automap_display->renderer; }
    bool map_at_rest() { return !renderer()->model.animating && renderer()->model.queued_count() == 0; }

    void use_layout(int layout, int docked) {
        BrindleConfig::SetAutomapEnable(1);
        BrindleConfig::SetLayout(layout);
        BrindleConfig::SetAutomapDocked(docked);
        mw->menu_view_change_layout_helper();
        pump_for(100);
    }

    static std::string login_and_map(const generated_map& map, int exits) {
        const std::string dirs = std::string("on ") + static_cast<char>('A' + (exits >> 5)) +
                                 static_cast<char>('A' + (exits & 31));
        return tagged("login", "Walker") + tagged("areaname", "Old Road") + tagged("map", map.text()) +
               tagged("dirs", dirs);
    }

    static std::string capture;
    static test_servers::test_certificates* certs;
};

test_servers::test_certificates* automap_link_test::certs = nullptr;
std::string automap_link_test::capture;

TEST_F(automap_link_test, CreatedWithItsFrameAndDockedOrFloatingByTheSettingsInEveryLayout) {
    EXPECT_EQ(global_automap_display, mw->automap_display);
    EXPECT_EQ(global_automap_frame, mw->automap_frame);
    EXPECT_EQ(mw->main_view->docked_automap, mw->automap_display);
    EXPECT_EQ("main automap", mw->automap_display->GetName());
    EXPECT_EQ("vask frame Quellmoor Map", mw->automap_frame->GetName());
    mw->core->login_state = 2;
    const int aw = mw->automap_display->get_x_size();
    const int ah = mw->automap_display->get_y_size();
    const int C = renderer()->cell_size();

    use_layout(0, 1);
    EXPECT_EQ(mw->automap_display->GetParent(), mw->main_view->textctrl);
    EXPECT_TRUE(mw->automap_display->IsShown());
    EXPECT_FALSE(mw->automap_frame->IsShown());
    const int text_width = mw->main_view->textctrl->GetSize().GetWidth();
    EXPECT_EQ(wxRect(text_width - aw - 2 * C, 2 * C, aw, ah), mw->automap_display->GetRect());
    EXPECT_EQ(0, mw->main_view->GetPosition().x);

    use_layout(1, 1);
    EXPECT_EQ(mw->automap_display->GetParent(), mw);
    EXPECT_EQ(wxRect(2, 2, aw, ah), mw->automap_display->GetRect());
    EXPECT_EQ(aw + 4, mw->main_view->GetPosition().x);
    EXPECT_FALSE(mw->automap_frame->IsShown());

    use_layout(2, 1);
    const int H = mw->GetClientSize().GetHeight();
    EXPECT_EQ(wxRect(2, H - 2 - ah, aw, ah), mw->automap_display->GetRect());
    EXPECT_EQ(aw + 4, mw->input_window->GetPosition().x);

    for (int layout : {0, 1, 2}) {
        use_layout(layout, 0);
        EXPECT_EQ(mw->automap_display->GetParent(), mw->automap_frame) << layout;
        EXPECT_TRUE(mw->automap_frame->IsShown()) << layout;
        EXPECT_EQ(wxSize(aw, ah), mw->automap_frame->GetClientSize()) << layout;
        EXPECT_EQ(wxRect(0, 0, aw, ah), mw->automap_display->GetRect()) << layout;
        // Without the docked map the left column is the group panel's, when it is on.
        const int left = layout != 0 && BrindleConfig::GetGroupStatus() ? 164 : 0;
        EXPECT_EQ(left, mw->main_view->GetPosition().x) << layout;
    }

    // Closing the floating frame switches the map off; the menu brings the same frame back.
    vask_automap_frame* frame = mw->automap_frame;
    EXPECT_FALSE(frame->Close());
    EXPECT_EQ(0, BrindleConfig::GetAutomapEnable());
    EXPECT_FALSE(frame->IsShown());
    EXPECT_FALSE(mw->automap_display->IsShown());
    mw->toggle_automap_display();
    EXPECT_EQ(1, BrindleConfig::GetAutomapEnable());
    EXPECT_EQ(frame, mw->automap_frame);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(mw->automap_display->IsShown());

    // Sizes: the settings keep the cell size, the layout follows it.
    use_layout(1, 1);
    mw->incr_automap_size();
    EXPECT_EQ(C + 2, BrindleConfig::GetAutomapSize());
    EXPECT_EQ(mw->automap_display->get_x_size() + 4, mw->main_view->GetPosition().x);
    mw->decr_automap_size();
    EXPECT_EQ(C, BrindleConfig::GetAutomapSize());
    mw->core->login_state = 0;
}

TEST_F(automap_link_test, ClickingEachSectorAndBothCornersWalksOnTheServer) {
    Random r;
    r.seed(7);
    const generated_map map = random_map(r);
    test_servers::scripted_game_server server(
        *certs, {.cert = "server",
                .script = answer_hello(login_and_map(map, 1 | 4 | 16 | 256))});
    connect_and_log_in(server);
    use_layout(1, 1);
    ASSERT_TRUE(pump_until([&] { return renderer()->model.room_present(11, 11) && map_at_rest(); }));
    EXPECT_EQ(1 | 4 | 16 | 256, renderer()->model.exit_mask);
    EXPECT_STREQ("Old Road", mw->automap_display->area_name.text());

    struct click {
        int x, y;
        const char* word;
    };
    const click clicks[] = {
        {150, 100, "east"},      {150, 150, "southeast"}, {100, 150, "south"}, {50, 150, "southwest"},
        {50, 100, "west"},       {50, 50, "northwest"},   {100, 50, "north"},  {150, 50, "northeast"},
        {100, 100, nullptr},     {190, 190, "down"},      {190, 10, "up"},
    };
    wxUIActionSimulator sim;
    std::vector<std::string> expected;
    for (const click& c : clicks) {
        sim.MouseMove(renderer()->ClientToScreen(wxPoint(c.x, c.y)));
        ASSERT_TRUE(pump_until([&] { return renderer()->model.mouse_inside == 1; }, 5000)) << c.x << "," << c.y;
        pump_for(30);
        sim.MouseClick();
        if (c.word) expected.push_back(c.word);
        pump_for(60);
    }
    auto walked = [&] {
        std::vector<std::string> words;
        for (const std::string& line : server.lines())
            for (const click& c : clicks)
                if (c.word && line == c.word) words.push_back(line);
        return words;
    };
    EXPECT_TRUE(pump_until([&] { return walked().size() >= expected.size(); }));
    EXPECT_EQ(expected, walked());
}

TEST_F(automap_link_test, WalkFailBumpsTheMapAndPlaysTheBump) {
    unlink(capture.c_str());
    ASSERT_EQ(1, start_audio());
    generated_map map;
    map.grid[11][11][2] = 1;
    test_servers::scripted_game_server server(
        *certs, {.cert = "server",
                .script = "[{\"expect\": 1}, {\"send\": " +
                          json_text(login_and_map(map, 1) + tagged("walkfail", "0")) + "}]"});
    // Looks at the map on every tick: a slow machine may run several ticks
    // in one turn of the event loop.
    struct slide_watch : vask_animated {
        vask_automap_renderer* renderer = nullptr;
        int lowest_y = 0;
        int animation_callback(int) override {
            lowest_y = std::min(lowest_y, renderer->model.slide_y);
            return 1;
        }
    } watch;
    watch.renderer = renderer();
    watch.start_animation();
    connect_and_log_in(server);
    ASSERT_TRUE(pump_until([&] { return watch.lowest_y < 0 && map_at_rest(); }));
    EXPECT_LE(watch.lowest_y, -4);
    EXPECT_EQ(0, renderer()->model.slide_y);
    // The mixer has played the bump out once it left the play list.
    ASSERT_TRUE(pump_until([] { return play_list_length() == 0; }, 10000));
    pump_for(200);
    stop_audio();

    const std::string raw = read_file(capture);
    ASSERT_EQ(0u, raw.size() % 4);
    std::vector<int16_t> samples(raw.size() / 2);
    memcpy(samples.data(), raw.data(), raw.size());
    const size_t frames = samples.size() / 2;
    size_t first = 0;
    while (first < frames && samples[2 * first] == 0) first++;
    ASSERT_LT(first + 661, frames) << "no bump in " << frames << " frames";
    // The bump's triangle starts at 74 and rises by 74 a sample, in both channels.
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(74 * static_cast<int>(i + 1), samples[2 * (first + i)]);
        EXPECT_EQ(samples[2 * (first + i)], samples[2 * (first + i) + 1]);
    }
    int peak = 0;
    for (size_t i = first; i < first + 661; i++) peak = std::max(peak, std::abs(static_cast<int>(samples[2 * i])));
    EXPECT_GE(peak, 8000);
}

// A short walk through a generated area, then pictures of the docked map and
// of the floating frame for a person to look at.
TEST_F(automap_link_test, ScreenshotsAfterAShortWalk) {
    // This area's walk passes open passages only and ends in a room of
    // terrain 20, whose diamond is yellow.
    Random r;
    r.seed(86);
    const generated_world world = random_world(r, 21);
    struct step {
        int dx, dy, letter;
    };
    const step walk[] = {{0, -1, 'A'}, {0, -1, 'A'}, {1, 0, 'B'}, {1, -1, 'E'}, {0, 1, 'C'}};
    int x = 10, y = 10;
    std::string text = login_and_map(world.view(x, y), 1 | 4) + "You set out along the old road.\n";
    for (const step& s : walk) {
        x += s.dx;
        y += s.dy;
        text += tagged("map", world.view(x, y, s.letter).text());
    }
    text += tagged("dirs", "on AV") + "You stop to look around.\n";
    test_servers::scripted_game_server server(
        *certs, {.cert = "server", .script = answer_hello(text)});
    connect_and_log_in(server);
    use_layout(0, 1);
    ASSERT_TRUE(pump_until([&] {
        const generated_map last = world.view(x, y);
        return map_at_rest() && memcmp(renderer()->model.grid, last.grid, sizeof last.grid) == 0;
    }));
    wxUIActionSimulator sim;
    sim.MouseMove(renderer()->ClientToScreen(wxPoint(100, 40)));
    ASSERT_TRUE(pump_until([&] { return renderer()->model.hovered_sector == 7; }, 5000));
    pump_for(300);

    wxImage docked;
    const wxRect window(mw->ClientToScreen(wxPoint(0, 0)), mw->GetClientSize());
    ASSERT_TRUE(save_screen_png(window, BRINDLE_AUTOMAP_DOCKED_PNG, &docked));
    const wxPoint at = mw->automap_display->GetScreenPosition() - window.GetTopLeft();
    auto colour_at = [&](const wxPoint& p) {
        return vask_color{docked.GetRed(p.x, p.y), docked.GetGreen(p.x, p.y), docked.GetBlue(p.x, p.y)};
    };
    auto same = [](const vask_color& a, const vask_color& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    };
    // The title's frame line and the line under the title in the theme colour.
    const int w = mw->automap_display->get_x_size();
    EXPECT_TRUE(same(current_button_theme[0], colour_at(at + wxPoint(w / 2, 0))));
    EXPECT_TRUE(same(current_button_theme[0], colour_at(at + wxPoint(w / 2, 21))));
    // The top corner of the player's diamond: white without a room, else each
    // channel of the room's terrain colour turned to its far end.
    const generated_map last = world.view(x, y);
    vask_color expected{255, 255, 255};
    if (last.grid[11][11][2] != 0) {
        vask_color shadow, base, hilite;
        automap_terrain_color(shadow, base, hilite, last.grid[11][11][0]);
        auto far_end = [](int c) { return c < 176 ? 255 : 0; };
        expected = {far_end(base.red), far_end(base.green), far_end(base.blue)};
    }
    const int c = renderer()->view_size() / 2;
    EXPECT_TRUE(same(expected, colour_at(at + wxPoint(1 + c, 22 + c - renderer()->cell_size() / 2))));

    use_layout(0, 0);
    sim.MouseMove(renderer()->ClientToScreen(wxPoint(150, 150)));
    pump_until([&] { return renderer()->model.hovered_sector == 2; }, 5000);
    pump_for(300);
    wxImage floating;
    const wxRect frame(mw->automap_frame->ClientToScreen(wxPoint(0, 0)), mw->automap_frame->GetClientSize());
    ASSERT_TRUE(save_screen_png(frame, BRINDLE_AUTOMAP_FLOATING_PNG, &floating));
    EXPECT_EQ(mw->automap_display->get_x_size(), floating.GetWidth());
    EXPECT_EQ(mw->automap_display->get_y_size(), floating.GetHeight());
}

}  // namespace
