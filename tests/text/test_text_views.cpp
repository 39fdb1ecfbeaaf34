/*
 * Tests the ANSI text view and the main window by feeding them terminal data, painting the text
 * store and border into their back buffers and reading pixels back through pixel() and
 * count_in_band(). Each TextViews test gets a fresh 600x300 view from SetUp with the shared bold
 * teletype font, followed by one 20 ms animation tick, the same kind of tick that
 * ResizesReWrapOncePerTick shows carrying out a queued re-wrap. Other tests cover resizing, scroll
 * bar state, the scroll lock border, log saving and the docking of panels through a fake
 * text_view_host. The clipboard test exchanges text with xclip and is skipped when xclip is
 * absent.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <wx/frame.h>

#include "config/brindle_config.h"
#include "draw/bitmap.h"
#include "draw/font.h"
#include "support/temp_dir.h"
#include "text/ansi_display.h"
#include "text/clipboard.h"
#include "text/main_text_view.h"
#include "text/text_view_host.h"
#include "x_clipboard.h"

namespace {

// The defaulted == lets EXPECT_EQ compare colours directly.
struct rgb {
    int r, g, b;
    bool operator==(const rgb&) const = default;
};

// Pixel access is opened on each call. If it fails, the result {-1,-1,-1} is within one of no real
// colour, so count_in_band counts nothing and equality checks fail. Channel offsets come from the
// view because byte order depends on the bitmap format.
rgb pixel(const vask_bitmap& bmp, int x, int y) {
    vask_bitmap_pixels px(bmp);
    if (!px.ok()) return {-1, -1, -1};
    const pixel_view& v = px.view();
    const uint8_t* p = v.pixel(x, y);
    return {p[v.red_offset], p[v.green_offset], p[v.blue_offset]};
}

// Pixels of colour c in rows y0 to y1 - 1; a fully covered glyph pixel may
// come out one step darker than the text colour.
int count_in_band(const vask_bitmap& bmp, int y0, int y1, rgb c) {
    int n = 0;
    // The band is clamped to the bitmap, so a negative y0 such as H - 1 - 2 * h on a short view
    // starts at row 0.
    for (int y = std::max(y0, 0); y < std::min(y1, bmp.GetHeight()); y++)
        for (int x = 0; x < bmp.GetWidth(); x++) {
            rgb p = pixel(bmp, x, y);
            // Each channel may differ by one, so 0xA9 still counts as the red 0xAA.
            if (std::abs(p.r - c.r) <= 1 && std::abs(p.g - c.g) <= 1 && std::abs(p.b - c.b) <= 1) n++;
        }
    return n;
}

vask_font* test_font() {
    // Built once and never freed, so every view in the binary gets the same glyph metrics.
    static vask_font* font = new vask_font(12, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false,
                                           wxEmptyString, wxFONTENCODING_DEFAULT);
    return font;
}

class TextViews : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "text views", wxDefaultPosition, wxSize(700, 400));
        view = new vask_ansi_display(frame, wxID_ANY, "view");
        view->set_initial_font(test_font());
        view->SetSize(0, 0, 600, 300);
        vask_animated::animation_update(20);
    }
    // Destroying the frame takes the view with it as its child.
    void TearDown() override { frame->Destroy(); }

    void feed(const std::string& s) { view->display_socket_data(s.data(), (int)s.size()); }

    // The same back buffer object is returned on every call, so a reference taken earlier shows
    // later repaints.
    vask_bitmap& paint_text() {
        view->textctrl->repaint_dc(*view->textctrl->back_buffer);
        return *view->textctrl->back_buffer;
    }
    vask_bitmap& paint_border() {
        view->repaint_dc(*view->back_buffer);
        return *view->back_buffer;
    }

    wxFrame* frame = nullptr;
    vask_ansi_display* view = nullptr;
};

TEST_F(TextViews, ColouredLinesAtTheirPlaces) {
    feed("\x1b[31mMMMMMMMM\n\x1b[32mMMMMMMMM");
    vask_bitmap& bmp = paint_text();
    int H = bmp.GetHeight(), h = view->textctrl->line_height;
    ASSERT_GT(h, 4);
    // The text area is the view's height less a 2-pixel border at top and bottom: 300 - 4 = 296.
    ASSERT_EQ(H, 300 - 4);
    // 0xAA is the shade these tests expect for SGR 31 and 32.
    rgb red{0xAA, 0, 0}, green{0, 0xAA, 0};
    // The newest line sits on the bottom edge, the one before it above.
    EXPECT_GT(count_in_band(bmp, H - 1 - h, H - 1, green), 10);
    // With H = 296 and h = 14, the newest line fills rows 281 to 294 and the red line sits in rows
    // 267 to 280.
    EXPECT_EQ(count_in_band(bmp, H - 1 - h, H - 1, red), 0);
    EXPECT_GT(count_in_band(bmp, H - 1 - 2 * h, H - 1 - h, red), 10);
    // Nothing may be drawn above the two fed lines.
    EXPECT_EQ(count_in_band(bmp, 0, H - 1 - 2 * h, red) + count_in_band(bmp, 0, H - 1 - 2 * h, green), 0);
    // Text starts one pixel in.
    for (int y = 0; y < H; y++) EXPECT_EQ(pixel(bmp, 0, y), (rgb{0, 0, 0}));
}

TEST_F(TextViews, ReverseGreysTheWholeBackground) {
    feed("\x1b[7mreverse");
    vask_bitmap& bmp = paint_text();
    // This column lies far to the right of the word "reverse", so grey here shows the reverse
    // background fills the whole width.
    EXPECT_EQ(pixel(bmp, bmp.GetWidth() - 2, 3), (rgb{64, 64, 64}));
    feed("\x1b[0m");
    // SGR 0 on its own, with no new text, brings back the black background.
    EXPECT_EQ(pixel(paint_text(), bmp.GetWidth() - 2, 3), (rgb{0, 0, 0}));
}

TEST_F(TextViews, ScrollLockTurnsTheBorderRed) {
    // A hundred lines are more than the view holds, so there is something to scroll.
    for (int i = 0; i < 100; i++) feed("line of text\n");
    vask_bitmap& bmp = paint_border();
    // While following, the outer border column is white and the inner one grey.
    EXPECT_EQ(pixel(bmp, 0, 50), (rgb{255, 255, 255}));
    EXPECT_EQ(pixel(bmp, 1, 50), (rgb{128, 128, 128}));
    view->disable_scrolling();
    EXPECT_EQ(view->following, 0);
    paint_border();
    // Under scroll lock the outer border is red on the left, top and bottom edges.
    EXPECT_EQ(pixel(bmp, 0, 50), (rgb{255, 0, 0}));
    EXPECT_EQ(pixel(bmp, 1, 50), (rgb{192, 0, 0}));
    EXPECT_EQ(pixel(bmp, 50, 0), (rgb{255, 0, 0}));
    EXPECT_EQ(pixel(bmp, 50, 299), (rgb{255, 0, 0}));
    view->enable_scrolling();
    paint_border();
    EXPECT_EQ(pixel(bmp, 0, 50), (rgb{255, 255, 255}));
}

TEST_F(TextViews, NeverPausingViewKeepsItsBorder) {
    // With never_pause set, an upward wheel turn leaves following at 1 and keeps the normal
    // border.
    view->never_pause = 1;
    for (int i = 0; i < 100; i++) feed("line\n");
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = 120;
    view->mouseWheelEvent(wheel);
    EXPECT_EQ(view->following, 1);
    EXPECT_EQ(pixel(paint_border(), 0, 50), (rgb{255, 255, 255}));
}

TEST_F(TextViews, BorderFlashAlternatesBlackAndWhite) {
    view->start_newbie_demo_mode_flashing();
    // Flashing starts on the black phase.
    EXPECT_EQ(pixel(paint_border(), 0, 50), (rgb{0, 0, 0}));
    vask_animated::animation_update(200);
    // Each 200 ms tick uses up one phase; after the first, 15 remain and the border is white.
    EXPECT_EQ(view->flash.phases_left, 15);
    EXPECT_EQ(pixel(paint_border(), 0, 50), (rgb{255, 255, 255}));
    for (int i = 0; i < 15; i++) vask_animated::animation_update(200);
    EXPECT_FALSE(view->is_animating());
    // Once the phases are used up, the grey inner border of a following view comes back.
    EXPECT_EQ(pixel(paint_border(), 1, 50), (rgb{128, 128, 128}));
}

TEST_F(TextViews, ResizesReWrapOncePerTick) {
    std::string words;
    for (int i = 0; i < 40; i++) words += "word ";
    feed(words + "\n");
    int lines_wide = view->textctrl->last_line;
    view->SetSize(0, 0, 400, 300);
    view->SetSize(0, 0, 300, 300);
    view->SetSize(0, 0, 250, 300);
    // Three resizes in a row only mark a re-wrap as pending; the store keeps its 600-pixel wrap
    // until the next tick.
    EXPECT_EQ(view->textctrl->rewrap_pending, 1);
    EXPECT_EQ(view->textctrl->last_line, lines_wide);  // not re-wrapped yet
    vask_animated::animation_update(20);
    EXPECT_EQ(view->textctrl->rewrap_pending, 0);
    // After the tick the wrap width matches the view, the narrower view holds more wrapped lines
    // and the view still shows the newest line.
    EXPECT_EQ(view->textctrl->last_width, view->textctrl->view_width());
    EXPECT_GT(view->textctrl->last_line, lines_wide);
    EXPECT_EQ(view->textctrl->display_position, view->textctrl->last_line);
}

TEST_F(TextViews, ResizeEndsScrollLockAndScrollBarCanBeHidden) {
    for (int i = 0; i < 100; i++) feed("line\n");
    view->disable_scrolling();
    view->SetSize(0, 0, 500, 300);
    // A resize turns following back on.
    EXPECT_EQ(view->following, 1);
    int with_bar = view->textctrl->GetSize().GetWidth();
    EXPECT_GT(view->get_scrollbar_width(), 0);
    // The text width is the view less 4 pixels of border and the scroll bar's width.
    EXPECT_EQ(with_bar, 500 - 4 - view->get_scrollbar_width());
    view->set_scrollbar_enable(0);
    EXPECT_EQ(view->get_scrollbar_width(), 0);
    // With the bar hidden, the text takes its room.
    EXPECT_EQ(view->textctrl->GetSize().GetWidth(), 500 - 4);
}

TEST_F(TextViews, ScrollBarFollowsTheStore) {
    for (int i = 0; i < 100; i++) {
        feed("line\n");
        view->refresh_text();
    }
    int visible = view->textctrl->get_visible_line_count();
    // The toolkit's bar is set once the event loop comes round...
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(view->scrollbar->GetRange(), view->textctrl->last_line);
    EXPECT_EQ(view->scrollbar->GetThumbSize(), visible);
    // The thumb sits at last_line - visible, so the last line is on the bottom row.
    EXPECT_EQ(view->scrollbar->GetThumbPosition(), view->textctrl->last_line - visible);
    // ...or at once when the view reads it.
    for (int i = 0; i < 5; i++) feed("more\n");
    view->refresh_text();
    EXPECT_EQ(view->get_scroll_position(), view->textctrl->last_line - visible);
    EXPECT_EQ(view->scrollbar->GetRange(), view->textctrl->last_line);
    view->disable_and_set_scroll_position_i(10);
    EXPECT_EQ(view->following, 0);
    // display_position marks the bottom of the view, so a top row of 10 with 20 visible rows gives
    // 30.
    EXPECT_EQ(view->textctrl->display_position, 10 + visible);

    // The player drags the bar while a newer setting waits: the bar keeps
    // the newest range and takes the player's place.
    view->enable_scrolling();
    // Lets the bar update queued by enable_scrolling run before new lines arrive.
    wxTheApp->ProcessPendingEvents();
    for (int i = 0; i < 50; i++) feed("later\n");
    view->refresh_text();
    view->scrollbar->SetThumbPosition(20);
    wxScrollEvent drag(wxEVT_SCROLL_THUMBTRACK, view->GetId(), 20, wxVERTICAL);
    // The thumb-track event is sent by hand, the way the toolkit would send it for a real drag.
    view->GetEventHandler()->ProcessEvent(drag);
    EXPECT_EQ(view->scrollbar->GetRange(), view->textctrl->last_line);
    EXPECT_EQ(view->scrollbar->GetThumbPosition(), 20);
    EXPECT_EQ(view->following, 0);
    EXPECT_EQ(view->textctrl->display_position, 20 + visible);
    wxTheApp->ProcessPendingEvents();
    // Processing the queued update afterwards does not pull the thumb back from the player's
    // position.
    EXPECT_EQ(view->scrollbar->GetThumbPosition(), 20);
}

TEST(Clipboard, CopyReachesOtherProgramsIn7BitAndPasteReadsThem) {
    if (access("/usr/bin/xclip", X_OK) != 0) GTEST_SKIP() << "xclip is not installed";
    temp_dir dir;
    // The é is non-ASCII; the reads below expect it as '.', the 7-bit form other programs receive.
    wxString text = wxString::FromUTF8("Caf\xc3\xa9 list\n  ok");
    set_clipboard_data(text);
    const char* clip[] = {"xclip", "-o", "-selection", "clipboard", nullptr};
    // run_pumping keeps this process answering the X server while xclip asks it for the selection.
    ASSERT_EQ(run_pumping(clip, dir.file("clip.txt")), 0);
    EXPECT_EQ(read_file(dir.file("clip.txt")), "Caf. list\n  ok");
    const char* primary[] = {"xclip", "-o", "-selection", "primary", nullptr};
    ASSERT_EQ(run_pumping(primary, dir.file("primary.txt")), 0);
    EXPECT_EQ(read_file(dir.file("primary.txt")), "Caf. list\n  ok");
    // A later copy replaces what another program has read already.
    wxString second = "second copy";
    set_clipboard_data(second);
    // Lets the toolkit handle the events from the new ownership before xclip asks again.
    pump_toolkit_events(100);
    ASSERT_EQ(run_pumping(clip, dir.file("clip2.txt")), 0);
    EXPECT_EQ(read_file(dir.file("clip2.txt")), "second copy");
    ASSERT_EQ(run_pumping(primary, dir.file("primary2.txt")), 0);
    EXPECT_EQ(read_file(dir.file("primary2.txt")), "second copy");
    // Giving up both selections lets the paste below read xclip's data rather than this process's
    // own.
    take_selections_away();

    // And back: a paste reads what another program copied. One test for both
    // directions, since the clipboard is shared by everything on the display.
    {
        FILE* f = fopen(dir.file("in.txt").c_str(), "w");
        fputs("from xclip\tto us", f);
        fclose(f);
    }
    x_selection_owner owner("clipboard", dir.file("in.txt"));
    ASSERT_TRUE(owner.started());
    // Wait until xclip serves the clipboard.
    const char* check[] = {"xclip", "-o", "-selection", "clipboard", nullptr};
    // Polls up to 100 times until xclip serves the file's text.
    for (int i = 0; i < 100 && read_file(dir.file("check.txt")) != "from xclip\tto us"; i++) {
        run_pumping(check, dir.file("check.txt"));
        pump_toolkit_events(50);
    }
    wxString got;
    // get_clipboard_data returns 1 when it reads text; the tab survives the round trip.
    ASSERT_EQ(get_clipboard_data(got), 1);
    EXPECT_EQ(got, "from xclip\tto us");
}

TEST_F(TextViews, SaveLogKeepsTheFileNameAndReportsFailures) {
    temp_dir dir;
    feed("\x1b[32msaved\n");
    std::string why;
    // The accented file name checks that non-ASCII names are kept as given.
    wxString name = wxString::FromUTF8((dir.path() + "/journ\xc3\xa9" "e.txt").c_str());
    EXPECT_EQ(view->save_log(name, 0, why), 1);
    EXPECT_EQ(read_file(dir.path() + "/journ\xc3\xa9" "e.txt"), "saved\n");
    // A second argument of 1 writes HTML, with colours as span classes.
    EXPECT_EQ(view->save_log(name + ".html", 1, why), 1);
    EXPECT_NE(read_file(dir.path() + "/journ\xc3\xa9" "e.txt.html").find("<span class=\"green\">saved\n</span>"),
              std::string::npos);
    // A missing directory fails with 0, and why holds the system's error text.
    EXPECT_EQ(view->save_log(wxString::FromUTF8((dir.path() + "/missing/x.txt").c_str()), 0, why), 0);
    EXPECT_EQ(why, "No such file or directory");
    // A device is no log to replace: nothing is made beside it.
    struct stat st;
    if (stat("/dev/full", &st) == 0) {
        EXPECT_EQ(view->save_log("/dev/full", 0, why), 0);
        EXPECT_EQ(why, "it is not a plain file");
        // The device must still be a character device afterwards, showing it was not replaced.
        ASSERT_EQ(stat("/dev/full", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
}

// Stand-ins for the automap and group panels.
class fake_panel : public vask_embedded_window {
public:
    fake_panel(wxWindow* parent, int w, int h)
        : vask_embedded_window(parent, wxID_ANY, "panel", wxDefaultPosition, wxSize(w, h), 0) {}
    void resize(int) override {}
    // Paints the panel black so it has something to show.
    void repaint_dc(vask_bitmap& bmp) override { bmp.Clear({0, 0, 0}); }
};

// A main window that docks the two stand-ins.
class fake_host : public text_view_host {
public:
    fake_panel* automap = nullptr;
    fake_panel* group = nullptr;
    // A login state of 2 is the one in which the automap is shown; 1 hides it, as in
    // NotPlayingHidesTheAutomap.
    int login = 2;
    int members = 2;

    int transfer_focus_main(wxWindow*) override { return 0; }
    void repaint_status_bar() override {}
    void open_url(const char*) override {}
    int login_state() override { return login; }
    wxWindow* input_line_for_keys(int) override { return nullptr; }
    // The argument is ignored, so any pointer the view passes back gets the same panel.
    vask_embedded_window* automap_panel(vask_automap_display*) override { return automap; }
    int automap_cell_size(vask_automap_display*) override { return 8; }
    vask_embedded_window* group_panel(vask_group_display*) override { return group; }
    int group_member_count(vask_group_display*) override { return members; }
    int group_ysize(vask_group_display*) override { return 60; }
};

TEST(MainTextView, DocksAutomapAndGroupInTheCorner) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "main", wxDefaultPosition, wxSize(900, 500));
    auto* view = new vask_main_window(frame, wxID_ANY, "main");
    view->set_initial_font(test_font());
    fake_host h;
    // Both panels are children of the text store, so their positions are relative to the text
    // area.
    h.automap = new fake_panel(view->textctrl, 200, 150);
    h.group = new fake_panel(view->textctrl, 10, 10);
    set_text_view_host(&h);
    // The fake host ignores these pointers when they are passed back, so the host's own address
    // serves for both.
    view->docked_automap = reinterpret_cast<vask_automap_display*>(&h);
    view->group_display = reinterpret_cast<vask_group_display*>(&h);
    // A default configuration is set up only when no character configuration exists yet.
    if (!BrindleConfig::Instance()->current_char_cfg) BrindleConfig::setup_default_config(nullptr);
    BrindleConfig::SetAutomapEnable(1);
    BrindleConfig::SetGroupStatus(1);

    view->SetSize(0, 0, 800, 400);
    int W = view->textctrl->GetSize().GetWidth();
    // The automap sits 16 pixels in from the text area's right and top edges. The group goes 10
    // pixels below it, takes the automap's width and gets its height from group_ysize.
    EXPECT_EQ(h.automap->GetPosition(), wxPoint(W - 200 - 16, 16));
    EXPECT_TRUE(h.automap->IsShown());
    EXPECT_EQ(h.group->GetPosition(), wxPoint(W - 200 - 16, 16 + 150 + 10));
    EXPECT_EQ(h.group->GetSize(), wxSize(200, 60));

    BrindleConfig::SetAutomapEnable(0);
    // resize(0) lays the panels out again without changing the view's size.
    view->resize(0);
    EXPECT_FALSE(h.automap->IsShown());
    // With the automap hidden, the group moves up into its place.
    EXPECT_EQ(h.group->GetPosition(), wxPoint(W - 200 - 16, 16));

    // Restores the host and the automap setting for the tests that follow.
    set_text_view_host(nullptr);
    BrindleConfig::SetAutomapEnable(1);
    frame->Destroy();
}

}  // namespace
