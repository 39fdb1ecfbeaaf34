// The real program of the test build on a display of its own, with and
// without a window manager, against a server that takes the connection and
// never answers: the connect holds the event loop for its 5 seconds, so what
// the player sees meanwhile is whatever was painted before it began. The
// program's view dump is written by its tick, which the connect holds too,
// so only the X server's picture can tell.

#include <gtest/gtest.h>

#include <map>

#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;

const own_display test_display("connect paint tests", "1024x768x24");

struct rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The bands of rows of the picture inside r (client coordinates) that hold
// something other than r's background, the colour most of it has: one for
// each line of text.
int text_bands(const rgb_image& shot, const rect& r) {
    auto pixel = [&](int x, int y) {
        const unsigned char* p = &shot.pixels[(static_cast<size_t>(y) * shot.width + x) * 3];
        return p[0] << 16 | p[1] << 8 | p[2];
    };
    const int x0 = std::max(0, r.x + client_dx), x1 = std::min(shot.width, r.x + r.w + client_dx);
    const int y0 = std::max(0, r.y + client_dy), y1 = std::min(shot.height, r.y + r.h + client_dy);
    std::map<int, int> counts;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) counts[pixel(x, y)]++;
    if (counts.empty()) return 0;
    int background = counts.begin()->first;
    for (const auto& [colour, count] : counts)
        if (count > counts[background]) background = colour;
    int bands = 0;
    bool in_band = false;
    for (int y = y0; y < y1; y++) {
        bool marked = false;
        for (int x = x0; x < x1 && !marked; x++) marked = pixel(x, y) != background;
        if (marked && !in_band) bands++;
        in_band = marked;
    }
    return bands;
}

using connect_paint_e2e = with_and_without_window_manager;

TEST_P(connect_paint_e2e, the_typed_connect_and_connecting_show_while_the_connect_waits) {
    test_servers::scripted_game_server server(certs, {.cert = "", .mode = "silent", .lifetime_s = 120});
    ASSERT_GT(server.port, 0);
    brindle_session client(certs);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    // The first tick's connect, to the built-in port where nothing listens.
    ASSERT_TRUE(client.shows("Unable to connect to server.")) << client.text();
    // The sound pack's update, on a thread of its own, fails against the
    // test build's web port and says so in the view: its lines must be in
    // the picture before the count starts, or they add to it.
    ASSERT_TRUE(client.shows("Could not update the sound pack")) << client.text();
    int w = 0, h = 0;
    client_area(client, &w, &h);
    const std::vector<std::string> row = panel_row(client, "MAINVIEW", "");
    ASSERT_EQ(row.size(), 5u);
    // The text inside the view's border, left of its scroll bar.
    const rect text{field(row, 1) + 4, field(row, 2) + 4, field(row, 3) - 40, field(row, 4) - 8};
    rgb_image before;
    ASSERT_TRUE(settled_picture(client.window, before, [](const rgb_image&) { return true; }));
    const int bands_before = text_bands(before, text);
    ASSERT_GT(bands_before, 0) << "the first connect's lines show";

    client.type_line("connect " + std::to_string(server.port));
    const auto typed = std::chrono::steady_clock::now();
    // The echo of the typed line, its separator and "Connecting to server..."
    // are three more lines of text, shown while the connect waits: the first
    // picture with three more shows no more than that, for the line saying
    // that the connect gave up comes in the same tick as its end. (A busy
    // machine may be slow to paint, so no time is asked of it.)
    rgb_image during;
    int bands_during = 0;
    const bool shown = eventually([&] {
        if (capture_window(client.window, during)) bands_during = text_bands(during, text);
        return bands_during >= bands_before + 3;
    }, 60s) && bands_during == bands_before + 3;
    const std::string png = std::string(BRINDLE_SCREENSHOT_DIR) + "/connect_waiting_" +
                            desktop(::testing::TestParamInfo<bool>(GetParam(), 0)) + ".png";
    EXPECT_TRUE(write_png(during, png)) << png;
    EXPECT_TRUE(shown) << "lines of text before " << bands_before << ", at the first picture with three more "
                       << bands_during << " (" << png << ")";

    // That was while the connect waited: it ends only when its time is up.
    ASSERT_TRUE(client.shows("did not answer within 5 seconds.", 30s)) << client.text();
    EXPECT_GT(std::chrono::steady_clock::now() - typed, 4s);
    const std::string view = client.text();
    const size_t echo = view.find(">connect " + std::to_string(server.port) + "<\n----");
    ASSERT_NE(echo, std::string::npos) << view;
    EXPECT_NE(view.find("Connecting to server...", echo), std::string::npos) << view;
}

INSTANTIATE_TEST_SUITE_P(desktop, connect_paint_e2e, ::testing::Values(false, true),
                         with_and_without_window_manager::desktop);

}  // namespace
