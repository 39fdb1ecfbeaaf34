/*
 * Checks the main window's background cache three ways: against the pattern painter, against what
 * the X screen shows, and against how the cache is sized as the window grows and shrinks. It also
 * writes PNG screenshots of each pattern, tests clicks in the web-link corner, and tests the
 * server's configuration words. Every test runs on the main_window_test fixture's window. TearDown
 * puts the background style and colour back to 0 before the fixture's own TearDown. Screen reads
 * go through screen_of, which copies the client area off the screen, so they come after
 * pump_events has let painting run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>

#include "client/background_patterns.h"
#include "client/main_tick.h"
#include "main_window_fixture.h"
#include "net/server_addresses.h"
#include "text/input_window.h"

namespace {

// Yields to the toolkit twenty times with 10 ms sleeps, about 200 ms in all, so queued paint and
// resize events run before the screen or cache is read; Yield(true) returns quietly instead of
// failing when a yield is already in progress.
void pump_events() {
    for (int i = 0; i < 20; i++) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

// Only red, green and blue are read, so any alpha in the image plays no part in the comparisons.
vask_color pixel_of(const wxImage& image, int x, int y) {
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

bool same(const vask_color& a, const vask_color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// What the screen shows of the frame's client area.
wxImage screen_of(vask_mw* mw) {
    // The client origin is converted to screen coordinates because the screen DC is addressed from
    // the screen's top-left corner, not the frame's.
    wxSize size = mw->GetClientSize();
    wxPoint origin = mw->ClientToScreen(wxPoint(0, 0));
    wxBitmap shot(size.GetWidth(), size.GetHeight(), 24);
    wxMemoryDC memory(shot);
    wxScreenDC screen;
    memory.Blit(0, 0, size.GetWidth(), size.GetHeight(), &screen, origin.x, origin.y);
    // The bitmap is deselected from the memory DC before ConvertToImage, as wx expects of a bitmap
    // that was drawn into through a DC.
    memory.SelectObject(wxNullBitmap);
    return shot.ConvertToImage();
}

class main_window_background_test : public main_window_test {
protected:
    void TearDown() override {
        // Style and colour are reset before the base TearDown, so the next test starts from
        // background 0 whatever this one chose.
        BrindleConfig::SetBackgroundStyle(0);
        BrindleConfig::SetBackgroundColor(0);
        main_window_test::TearDown();
    }
};

TEST_F(main_window_background_test, cache_holds_the_pattern_and_the_screen_shows_it) {
    BrindleConfig::SetBackgroundColor(70);
    BrindleConfig::SetBackgroundStyle(background_style_maze2);
    // current_background_theme is checked after the colour is set, since paint_background_pattern
    // below takes it as its palette.
    ASSERT_NE(current_background_theme, nullptr);
    int old_layout = BrindleConfig::GetLayout();
    BrindleConfig::SetLayout(0);
    // With the panels out of the way the whole frame shows its background;
    // the hint column off, so that the offline buttons it shows after a
    // failed connect stay away too.
    int old_hints = BrindleConfig::GetHintButton();
    BrindleConfig::SetHintButton(0);
    // Top-level children such as popups are separate windows and are left as they are; hiding the
    // rest leaves only the frame's own paint in the client area.
    for (wxWindow* child : mw->GetChildren())
        if (!child->IsTopLevel()) child->Hide();
    mw->Refresh(true);
    mw->Update();
    pump_events();

    ASSERT_NE(mw->background_image, nullptr);
    wxSize client = mw->GetClientSize();
    int w = mw->background_image->GetWidth(), h = mw->background_image->GetHeight();
    // The cache is strictly larger than the client area and a whole multiple of 256 each way; a
    // 1000x700 client gives 1024x768, as the next test shows.
    EXPECT_GT(w, client.GetWidth());
    EXPECT_GT(h, client.GetHeight());
    EXPECT_EQ(w % 256, 0);
    EXPECT_EQ(h % 256, 0);

    // The cache holds exactly what the pattern painter draws.
    std::vector<uint8_t> bytes(size_t(w) * h * 4);
    // The expected buffer has 4 bytes per pixel and a row stride of w*4; of each pixel's bytes the
    // first three are compared as red, green and blue.
    pixel_view expected{bytes.data(), w, h, w * 4};
    paint_background_pattern(expected, background_style_maze2, w, h, current_background_theme);
    wxImage cache = mw->background_image->ConvertToImage();
    // Every mismatch is counted instead of stopping at the first, so a failure reports how much of
    // the cache differs.
    int differing = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint8_t* p = expected.pixel(x, y);
            if (!same(pixel_of(cache, x, y), {p[0], p[1], p[2]})) differing++;
        }
    EXPECT_EQ(differing, 0);

    // The screen shows the cache away from the frame's edge lines and the
    // web-link corner, which the paint draws over it.
    wxImage screen = screen_of(mw);
    const web_link_corner_geometry& corner = mw->web_link_corner;
    int W = client.GetWidth(), H = client.GetHeight();
    int shown = 0, checked = 0;
    // Sampling every second pixel and skipping two columns at each side and the last two rows
    // keeps the left, right and bottom edge lines out; the top has none, so row 0 is sampled.
    for (int y = 0; y < H - 2; y += 2)
        for (int x = 2; x < W - 2; x += 2) {
            // The skipped box is the corner widened by 2 pixels left, right and below and by 12
            // above.
            if (x >= corner.x - 2 && x < corner.x + corner.width + 2 && y >= corner.y - 12 &&
                y < corner.y + corner.height + 2)
                continue;
            checked++;
            shown += same(pixel_of(screen, x, y), pixel_of(cache, x, y));
        }
    // A step of 2 each way samples at most about a quarter of the client area, so requiring more
    // than an eighth means the corner box removed under half of the samples.
    EXPECT_GT(checked, W * H / 8);
    EXPECT_EQ(shown, checked);

    // The edge lines in the button theme: outer colour 0, inner colour 3;
    // the top edge has none.
    auto theme = [](int i) {
        // Masking with 255 keeps each channel's low byte, the 0 to 255 range the screen pixels are
        // read in.
        const vask_color& c = current_button_theme[i];
        return vask_color{c.red & 255, c.green & 255, c.blue & 255};
    };
    // Outer colour at column 0, column W-1 and row H-1 and inner colour at column 1 and row H-2
    // make each edge line one pixel wide.
    EXPECT_TRUE(same(pixel_of(screen, 0, H / 2), theme(0)));
    EXPECT_TRUE(same(pixel_of(screen, W - 1, H / 2), theme(0)));
    EXPECT_TRUE(same(pixel_of(screen, W / 3, H - 1), theme(0)));
    EXPECT_TRUE(same(pixel_of(screen, 1, H / 2), theme(3)));
    EXPECT_TRUE(same(pixel_of(screen, W / 3, H - 2), theme(3)));

    // Layout 0 puts the corner at the bottom right, and the logo is drawn in it.
    EXPECT_EQ(corner.x + corner.width, W);
    EXPECT_EQ(corner.y + corner.height, H);
    int bright = 0;
    // Counting near-white pixels in the corner, stopping short of the two edge rows and columns,
    // tells a drawn logo from plain background; more than 50 are required.
    for (int y = corner.y; y < H - 2; y++)
        for (int x = corner.x; x < W - 2; x++) {
            vask_color c = pixel_of(screen, x, y);
            bright += c.red > 200 && c.green > 200 && c.blue > 200;
        }
    EXPECT_GT(bright, 50);
    // These two settings are put back here because TearDown restores only the background style and
    // colour.
    BrindleConfig::SetLayout(old_layout);
    BrindleConfig::SetHintButton(old_hints);
}

TEST_F(main_window_background_test, cache_grows_with_the_window_and_never_shrinks) {
    mw->SetClientSize(1000, 700);
    pump_events();
    // resize() runs after the events are pumped so it reads the new client size; 1000 and 700
    // round up to 1024 and 768, the next multiples of 256.
    mw->resize();
    EXPECT_EQ(mw->background_state.width, 1024);
    EXPECT_EQ(mw->background_state.height, 768);
    vask_bitmap* first = mw->background_image.get();
    // At 800x600 the same bitmap object is kept, since the 1024x768 cache already covers the
    // smaller window.
    mw->SetClientSize(800, 600);
    pump_events();
    mw->resize();
    EXPECT_EQ(mw->background_image.get(), first);
    // Only a new background colour or style rebuilds; a button theme does not.
    BrindleConfig::SetButtonTheme(70);
    EXPECT_EQ(mw->background_image.get(), first);
    BrindleConfig::SetButtonTheme(0);
    BrindleConfig::SetBackgroundStyle(background_style_bubbles);
    // The rebuild keeps the 1024x768 size already held, not the current 800x600 client.
    EXPECT_NE(mw->background_image.get(), first);
    EXPECT_EQ(mw->background_state.width, 1024);
    EXPECT_EQ(mw->background_state.height, 768);
}

// Every pattern in two colour themes, for a person to look at.
TEST_F(main_window_background_test, pattern_screenshots_are_written_as_png) {
    // Each shot pairs a style with a colour index and a file name; only the top-left 320x200 of
    // the cache is saved.
    struct shot {
        int style, color;
        const char* name;
    };
    const shot shots[] = {
        {background_style_maze1, 70, "background_maze1_cyan.png"},
        {background_style_maze2, 0, "background_maze2_yellow.png"},
        {background_style_maze3, 80, "background_maze3_purple.png"},
        {background_style_bubbles, 50, "background_bubbles_ygreen.png"},
        {background_style_bubbles, 2, "background_bubbles_red.png"},
        {background_style_solid, 30, "background_solid_blue.png"},
    };
    for (const shot& s : shots) {
        BrindleConfig::SetBackgroundColor(s.color);
        BrindleConfig::SetBackgroundStyle(s.style);
        // redraw_background is called directly so the cache reflects the new style and colour
        // before it is read, without waiting for a paint.
        mw->redraw_background(1);
        ASSERT_NE(mw->background_image, nullptr);
        wxImage part = mw->background_image->ConvertToImage().GetSubImage(wxRect(0, 0, 320, 200));
        std::string path = std::string(BRINDLE_CLIENT_SCREENSHOT_DIR) + "/" + s.name;
        ASSERT_TRUE(part.SaveFile(path, wxBITMAP_TYPE_PNG)) << path;
    }
    // The whole frame with its panels hidden: background, edge and corner.
    BrindleConfig::SetBackgroundColor(70);
    BrindleConfig::SetBackgroundStyle(background_style_maze1);
    for (wxWindow* child : mw->GetChildren())
        if (!child->IsTopLevel()) child->Hide();
    mw->Refresh(true);
    mw->Update();
    pump_events();
    std::string path = std::string(BRINDLE_CLIENT_SCREENSHOT_DIR) + "/main_window_background_corner.png";
    ASSERT_TRUE(screen_of(mw).SaveFile(path, wxBITMAP_TYPE_PNG));
}

TEST_F(main_window_background_test, a_left_press_in_the_web_link_corner_opens_the_page_on_the_next_tick) {
    // A lambda without captures can reach this vector only because it is static; it is cleared so
    // a repeated run starts empty.
    static std::vector<std::string> opened;
    opened.clear();
    mw->core->url_opener = [](const char* url) {
        opened.push_back(url);
        return 1;
    };
    // The window is painted before web_link_corner is read, and the corner must be non-empty for
    // its middle to be a useful click point.
    mw->Refresh(true);
    mw->Update();
    pump_events();
    const web_link_corner_geometry corner = mw->web_link_corner;
    ASSERT_GT(corner.width, 0);
    ASSERT_GT(corner.height, 0);

    // Events are built and processed directly, m_leftDown saying whether the left button counts as
    // held, so no real pointer is involved.
    auto mouse = [&](wxEventType type, int x, int y, bool left_down) {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        event.m_leftDown = left_down;
        mw->GetEventHandler()->ProcessEvent(event);
    };
    int cx = corner.x + corner.width / 2, cy = corner.y + corner.height / 2;
    // Moving with the button held, pressing on the corner's edge, a right
    // press: none of them opens anything.
    mouse(wxEVT_MOTION, cx, cy, true);
    mouse(wxEVT_LEFT_DOWN, corner.x, cy, true);
    mouse(wxEVT_RIGHT_DOWN, cx, cy, false);
    // Called by hand in place of a tick; after the three events above nothing is pending, so
    // nothing opens.
    mw->open_pending_web_link();
    EXPECT_TRUE(opened.empty());

    mouse(wxEVT_LEFT_DOWN, cx, cy, true);
    // Nothing happens inside the handler itself.
    EXPECT_TRUE(opened.empty());
    // What the next tick does first (the tick itself would also connect).
    mw->open_pending_web_link();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::string("http://") + brindle_web_host + ":" + std::to_string(brindle_web_port) + "/?zq");
    EXPECT_NE(view_text().find("Opening the main Quellmoor web page in your browser..."), std::string::npos);
    // A second call finds nothing left pending, so one press opens the page exactly once.
    mw->open_pending_web_link();
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(main_window_background_test, configuration_words_from_the_server_switch_settings_and_flash) {
    // Each tag passes its text's byte count, 15 for "EXP_BAR Disable"; that upper-case word and
    // the later "exp_bar enable" reach the same setting.
    BrindleConfig::SetExpDisplay(1);
    BrindleConfig::SetHintButton(0);
    mw->process_tagged_data("config", "EXP_BAR Disable", 15);
    EXPECT_EQ(BrindleConfig::GetExpDisplay(), 0);
    // "flash" on hint_buttons turns the setting on, from 0 to 1, while on the main and input
    // windows it starts their flash.
    mw->process_tagged_data("config", "hint_buttons flash", 18);
    EXPECT_EQ(BrindleConfig::GetHintButton(), 1);
    mw->process_tagged_data("config", "main_window flash", 17);
    EXPECT_TRUE(mw->main_view->flash.active());
    mw->process_tagged_data("config", "input_window flash", 18);
    EXPECT_TRUE(mw->input_window->flash.active());
    // The same word reaches the setting through config_cmd_process with its name, and through
    // parse_cmd_exp_bar with the argument alone.
    mw->config_cmd_process("exp_bar enable");
    EXPECT_EQ(BrindleConfig::GetExpDisplay(), 1);
    mw->parse_cmd_exp_bar("disable");
    EXPECT_EQ(BrindleConfig::GetExpDisplay(), 0);
}

}  // namespace
