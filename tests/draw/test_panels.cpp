/*
 * Tests the embedded panel, the image button and the top-level frame inside a running toolkit app,
 * driving them with hand-made mouse events and event pumping. Every test builds its windows as
 * children of a frame that it owns, and deleting that frame takes the children with it. Paced
 * panels collect repaint tags until the static paint_frame() turns them into one toolkit refresh
 * each. The button fixture resets the theme, swaps in a counting click sound and compares what
 * repaint_dc() paints against the button's kept state images. The frame tests check naming, icons
 * and the hook that runs when the window system maps a frame.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>

#include "draw/click_sound.h"
#include "fixed_theme_settings.h"
#include "draw/frame.h"
#include "draw/image_button.h"
#include "draw/themes.h"
#include "support/log_capture.h"
#include "support/window_testing.h"
#include "pixels.h"

namespace {

// A panel that records the flag passed to each resize() and counts its paints, filling its buffer
// with a known green so a test can see that repaint_dc() ran.
class counting_panel : public vask_embedded_window {
public:
    explicit counting_panel(wxWindow* parent)
        : vask_embedded_window(parent, -1, "panel", wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE) {}
    // The size test below expects 1 from calls that change the size and 0 from calls that keep it.
    void resize(int changed) override { resizes.push_back(changed); }
    void repaint_dc(vask_bitmap& bmp) override {
        paints++;
        // PaintsOnlyWhileShown reads this green back as {0, 128, 0, 255} at pixel (3, 3).
        bmp.Clear({0, 128, 0});
    }
    std::vector<int> resizes;
    int paints = 0;
};

// A top-level frame for the panels of one test, destroyed at its end.
struct test_frame {
    // A parentless 400 x 300 frame at the origin; panels made with new in a test are its children.
    test_frame() : frame(new vask_frame(nullptr, -1, "Brindle test", wxPoint(0, 0), wxSize(400, 300), wxDEFAULT_FRAME_STYLE)) {}
    // Deleting the frame also destroys its child windows, which is why most tests never delete
    // their panels.
    ~test_frame() { delete frame; }
    vask_frame* frame;
};

// Twenty passes are used because handling one event can queue more, such as the paint that a
// refresh schedules.
void pump_events() {
    for (int i = 0; i < 20; i++) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
}

TEST(Panel, SetSizeKeepsAtLeastOnePixelAndReusesTheBuffer) {
    test_frame f;
    auto* p = new counting_panel(f.frame);
    // Width 0 and height -5 are both raised to 1, so the panel and its buffer are 1 x 1.
    p->SetSize(10, 20, 0, -5);
    EXPECT_EQ(p->back_buffer->GetWidth(), 1);
    EXPECT_EQ(p->back_buffer->GetHeight(), 1);
    EXPECT_EQ(p->GetSize(), wxSize(1, 1));
    EXPECT_EQ(p->GetPosition(), wxPoint(10, 20));
    // This call keeps the same clamped 1 x 1 size, so it reports 0.
    p->SetSize(10, 20, 0, 0);
    p->SetSize(30, 12);
    // The pointer is kept so the next call can show that a pure move at the same size reuses the
    // buffer.
    vask_bitmap* buffer = p->back_buffer;
    p->SetSize(5, 5, 30, 12);
    EXPECT_EQ(p->back_buffer, buffer);
    EXPECT_EQ(p->GetPosition(), wxPoint(5, 5));
    p->ResetSize();
    // Trace: the first call creates the 1 x 1 size (1), the second keeps it (0), 30 x 12 changes
    // it (1), the move keeps it (0), and ResetSize changes it again (1).
    EXPECT_EQ(p->resizes, (std::vector<int>{1, 0, 1, 0, 1}));
    // Read through the saved pointer, the buffer still holds its 30-pixel width.
    EXPECT_EQ(buffer->GetWidth(), 30);
}

TEST(Panel, PaintsOnlyWhileShown) {
    test_frame f;
    auto* p = new counting_panel(f.frame);
    p->SetSize(0, 0, 50, 40);
    f.frame->Show();
    pump_events();
    // Showing the frame and pumping may already have painted, so the count is cleared before the
    // checked repaint.
    p->paints = 0;
    p->repaint();
    p->Update();
    pump_events();
    EXPECT_GT(p->paints, 0);
    EXPECT_EQ(pixel_at(*p->back_buffer, 3, 3), (rgba{0, 128, 0, 255}));

    // Once the panel is hidden, repaint() followed by Update() must reach repaint_dc() zero times.
    p->Hide();
    p->paints = 0;
    p->repaint();
    p->Update();
    pump_events();
    EXPECT_EQ(p->paints, 0);
}

// A panel fed by tags: its paints are paced by frames; it counts what it asks
// of the toolkit and what it paints.
class paced_panel : public counting_panel {
public:
    // pace_by_frames() makes repaint() only tag the panel; the toolkit refresh is sent later, by a
    // frame.
    explicit paced_panel(wxWindow* parent) : counting_panel(parent) { pace_by_frames(); }
    // Counts each request that actually reaches the toolkit, then passes it on unchanged.
    void Refresh(bool erase = true, const wxRect* rect = nullptr) override {
        refreshes++;
        counting_panel::Refresh(erase, rect);
    }
    int refreshes = 0;
};

TEST(Panel, APacedPanelAsksTheToolkitOnceAFrame) {
    test_frame f;
    auto* p = new paced_panel(f.frame);
    // The second panel is tagged and then deleted before any frame, so the next paint_frame() runs
    // after a tagged panel is gone.
    auto* gone = new paced_panel(f.frame);
    p->SetSize(0, 0, 50, 40);
    f.frame->Show();
    pump_events();
    // A first frame consumes whatever tags showing the frame left, before the counters are
    // cleared.
    vask_embedded_window::paint_frame();
    p->refreshes = 0;
    p->paints = 0;

    // A flood of tags between two frames.
    for (int i = 0; i < 100; i++) p->repaint();
    gone->repaint();
    delete gone;
    EXPECT_EQ(p->refreshes, 0) << "nothing goes to the toolkit before the frame";
    vask_embedded_window::paint_frame();
    EXPECT_EQ(p->refreshes, 1);
    vask_embedded_window::paint_frame();
    EXPECT_EQ(p->refreshes, 1) << "a frame with nothing new asks nothing";
    // pump_until keeps pumping until the paint arrives or the limit of 5000 runs out.
    EXPECT_TRUE(pump_until([&] { return p->paints > 0; }, 5000));

    // Without a main tick the frame timer sends the paint.
    p->paints = 0;
    // paint_frame() is not called here, so this refresh, the second in all, must come from the
    // frame timer.
    p->repaint();
    EXPECT_TRUE(pump_until([&] { return p->paints > 0; }, 5000));
    EXPECT_EQ(p->refreshes, 2);
}

TEST(Panel, WithoutItsOwnAnimationItLeavesTheListAndLogs) {
    test_frame f;
    auto* p = new counting_panel(f.frame);
    // Captures log output so the exact error text can be compared.
    log_capture log(1);
    // counting_panel has no animation handler of its own, so the first animation_update() reaches
    // the base handler, which logs the error and drops the panel from the list.
    p->start_animation();
    vask_embedded_window::animation_update(20);
    EXPECT_FALSE(p->is_animating());
    EXPECT_EQ(log.text(), "Error in vask_embedded_window::animation_callback(), this handler should never be called.\n");

    // A panel that is animating again, and the only one on the list, is deleted; its destructor
    // must unlink it so the static list head becomes null.
    p->start_animation();
    delete p;
    EXPECT_EQ(vask_embedded_window::animation_list, nullptr) << "a destroyed panel leaves the list";
}

// Counts the clicks that button presses play.
class counting_click : public vask_click_sound {
public:
    int count = 0;
    void play_click() override { count++; }
};

class ButtonTest : public ::testing::Test {
protected:
    // The theme is reset with no settings so every test starts from the default theme; the global
    // font is created only once because it outlives each fixture.
    void SetUp() override {
        initialize_themes();
        set_theme_settings(nullptr);
        reset_theme();
        if (!global_button_large_font)
            global_button_large_font = new vask_font(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD,
                                                     false, "", wxFONTENCODING_DEFAULT);
        clicks.count = 0;
        set_click_sound(&clicks);
        // The button is made with id 7, yet the handler expects the fired event to carry id 0.
        button = new vask_button(frame.frame, 7);
        button->SetSize(0, 0, 80, 24);
        button->set_name("North");
        button->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
            events++;
            EXPECT_EQ(e.GetId(), 0);
            EXPECT_EQ(e.GetEventObject(), button);
        });
    }
    // Members are destroyed in reverse order, so clicks goes before frame deletes the button; the
    // sound is unhooked here first.
    void TearDown() override { set_click_sound(nullptr); }

    // Sends a bare event of the given type straight to the button's handler, then flushes pending
    // events so any queued button event reaches the bound handler.
    void mouse(wxEventType type) {
        wxMouseEvent e(type);
        e.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(e);
        wxTheApp->ProcessPendingEvents();
    }
    // Repaints into a fresh 80 x 24 bitmap on each call so nothing from an earlier call remains;
    // the reference stays valid only until the next call.
    const vask_bitmap& shown() {
        shown_bitmap = vask_bitmap(80, 24);
        button->repaint_dc(shown_bitmap);
        return shown_bitmap;
    }

    test_frame frame;
    vask_button* button = nullptr;
    vask_bitmap shown_bitmap;
    counting_click clicks;
    int events = 0;
};

TEST_F(ButtonTest, PushButtonFiresOnThePress) {
    EXPECT_TRUE(same_pixels(shown(), button->image_default));
    mouse(wxEVT_ENTER_WINDOW);
    EXPECT_TRUE(same_pixels(shown(), button->image_default_hover));
    // A push button fires and clicks on the press itself.
    mouse(wxEVT_LEFT_DOWN);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(clicks.count, 1);
    EXPECT_TRUE(same_pixels(shown(), button->image_clicked_hover));
    mouse(wxEVT_LEFT_UP);
    EXPECT_EQ(events, 1) << "the release does not fire";
    EXPECT_TRUE(same_pixels(shown(), button->image_default_hover));

    // Second press: events and clicks both reach 2 here.
    mouse(wxEVT_LEFT_DOWN);
    mouse(wxEVT_LEAVE_WINDOW);
    EXPECT_EQ(button->state, 0) << "leaving while held drops the press";
    EXPECT_TRUE(same_pixels(shown(), button->image_default));
    // None of these events after the leave fires again, so the counts stay at 2.
    mouse(wxEVT_LEFT_UP);
    mouse(wxEVT_LEFT_DCLICK);
    mouse(wxEVT_MOTION);
    mouse(wxEVT_RIGHT_DOWN);
    EXPECT_EQ(events, 2);
    EXPECT_EQ(clicks.count, 2);
}

TEST_F(ButtonTest, ToggleAndDisabledButtons) {
    // Toggle mode changes which images are drawn, so they are redrawn before use.
    button->toggle_mode = 1;
    button->redraw_bitmaps();
    // A right press alone, with no enter event, switches the toggle on and fires.
    mouse(wxEVT_RIGHT_DOWN);
    EXPECT_EQ(button->state, 1);
    mouse(wxEVT_LEFT_UP);
    mouse(wxEVT_LEAVE_WINDOW);
    EXPECT_EQ(button->state, 1) << "a toggle stays on";
    EXPECT_TRUE(same_pixels(shown(), button->image_clicked));
    // A middle press switches it off and fires the second event.
    mouse(wxEVT_MIDDLE_DOWN);
    EXPECT_EQ(button->state, 0);
    EXPECT_EQ(events, 2);
    EXPECT_EQ(clicks.count, 2);

    // While disabled, the disabled image is shown and presses neither fire nor click.
    button->set_enabled(0);
    EXPECT_TRUE(same_pixels(shown(), button->image_disabled));
    mouse(wxEVT_ENTER_WINDOW);
    mouse(wxEVT_LEFT_DOWN);
    mouse(wxEVT_RIGHT_DOWN);
    EXPECT_EQ(events, 2);
    EXPECT_EQ(clicks.count, 2);
    EXPECT_TRUE(same_pixels(shown(), button->image_disabled));
    button->set_enabled(1);
    EXPECT_TRUE(same_pixels(shown(), button->image_default));
}

TEST_F(ButtonTest, ImagesComeFromTheTheme) {
    const vask_color* t = current_button_theme;
    // With no theme settings installed, reset_theme() selects the yellow table, and the colours
    // below are read from it by index.
    ASSERT_EQ(t, button_theme_yellow);
    auto rgb = [](vask_color c) { return rgba{c.red, c.green, c.blue, 255}; };
    vask_color light = shading_light(t[3]);
    button->update_images();
    EXPECT_EQ(pixel_at(button->image_default, 3, 3), rgb(t[3]));
    // The left edge column gets the light shading of the face colour and the right edge column the
    // dark shading.
    EXPECT_EQ(pixel_at(button->image_default, 0, 5), rgb(light));
    EXPECT_EQ(pixel_at(button->image_default, 79, 5), rgb(shading_dark(t[3])));
    EXPECT_EQ(pixel_at(button->image_default_hover, 0, 5), rgb(t[5])) << "hover adds a thin frame";
    EXPECT_EQ(pixel_at(button->image_default_hover, 0, 0), (rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel_at(button->image_clicked, 0, 5), rgb(shading_dark(t[15])));
    EXPECT_EQ(pixel_at(button->image_disabled, 3, 3), rgb(t[24]));

    // The label is centred in the text colour.
    int tw = 0, th = 0;
    global_button_large_font->GetTextSize("North", &tw, &th);
    int text_pixels = 0;
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 80; x++) {
            rgba p = pixel_at(button->image_default, x, y);
            if (p.red > 200 && p.green > 200 && p.blue > 200) {
                text_pixels++;
                EXPECT_GE(x, 40 - tw / 2);
                EXPECT_LT(x, 40 - tw / 2 + tw);
            }
        }
    EXPECT_GT(text_pixels, 10);

    // Turning the highlight off switches the face to another entry of the theme table.
    button->highlight(0);
    button->update_images();
    EXPECT_EQ(pixel_at(button->image_default, 3, 3), rgb(t[9]));
}

// Counts the drawings of a button's images.
class counting_button : public vask_button {
public:
    using vask_button::vask_button;
    void redraw_bitmaps() override {
        draws++;
        vask_button::redraw_bitmaps();
    }
    int draws = 0;
};

TEST_F(ButtonTest, ImagesAreDrawnOncePerPaintIntoTheKeptBitmaps) {
    auto* b = new counting_button(frame.frame, 8);
    b->SetSize(0, 30, 80, 24);
    b->set_name("North");
    vask_bitmap shown_bitmap(80, 24);
    b->repaint_dc(shown_bitmap);
    // The ref-data pointer identifies the bitmap's storage, so comparing it later shows whether
    // the redraw reused the same bitmap.
    const wxObjectRefData* kept = b->image_default.GetRefData();
    b->draws = 0;

    // A room's exits change the highlight back and forth many times before
    // the screen is painted again.
    for (int i = 0; i < 10; i++) {
        b->highlight(i & 1);
        b->set_name(i & 1 ? "South" : "North");
    }
    EXPECT_EQ(b->draws, 0) << "nothing is drawn until the paint";
    b->repaint_dc(shown_bitmap);
    EXPECT_EQ(b->draws, 1);
    EXPECT_EQ(b->image_default.GetRefData(), kept) << "drawn into the same bitmap";
    EXPECT_TRUE(same_pixels(shown_bitmap, b->image_default));

    // The final state is what a fresh button shows.
    auto* fresh = new counting_button(frame.frame, 9);
    fresh->SetSize(0, 60, 80, 24);
    fresh->set_name("South");
    fresh->highlight(1);
    vask_bitmap fresh_shown(80, 24);
    fresh->repaint_dc(fresh_shown);
    EXPECT_TRUE(same_pixels(shown_bitmap, fresh_shown));

    // These values equal the current ones, so nothing is marked for redrawing and the count stays
    // 1.
    b->highlight(1);
    b->set_name("South");
    b->set_enabled(1);
    b->repaint_dc(shown_bitmap);
    EXPECT_EQ(b->draws, 1) << "changes that change nothing draw nothing";
}

TEST_F(ButtonTest, NamesAreCutAt400) {
    // A null name is stored as an empty string.
    button->set_name(nullptr);
    EXPECT_STREQ(button->name, "");
    std::string long_name(500, 'w');
    // A 500-character name keeps its first 400 characters.
    button->set_name(long_name.c_str());
    EXPECT_EQ(std::string(button->name), long_name.substr(0, 400));
}

// The flash alternates the top row between black and white; with 20 per update, ten updates move
// one phase.
TEST_F(ButtonTest, FlashTimeline) {
    button->start_newbie_demo_mode_flashing();
    EXPECT_TRUE(button->is_animating());
    EXPECT_EQ(pixel_at(shown(), 1, 0), (rgba{0, 0, 0, 255})) << "the first phase is black";
    for (int i = 0; i < 10; i++) vask_embedded_window::animation_update(20);
    EXPECT_EQ(pixel_at(shown(), 1, 0), (rgba{255, 255, 255, 255}));
    for (int i = 0; i < 10; i++) vask_embedded_window::animation_update(20);
    EXPECT_EQ(pixel_at(shown(), 1, 0), (rgba{0, 0, 0, 255}));
    // After 159 updates, 3180 in all, the flash is still on, in a white phase; the 160th update
    // reaches 3200 and ends it, which the message counts as 3.2 s.
    for (int i = 0; i < 139; i++) vask_embedded_window::animation_update(20);
    EXPECT_TRUE(button->is_animating());
    EXPECT_EQ(pixel_at(shown(), 1, 0), (rgba{255, 255, 255, 255}));
    vask_embedded_window::animation_update(20);
    EXPECT_FALSE(button->is_animating()) << "3.2 s later the flash is over";
    EXPECT_TRUE(same_pixels(shown(), button->image_default));
}

// Draws every theme's button images in their states, the logo and the
// status images into one panel, so that a person can look at them.
class showcase_panel : public vask_embedded_window {
public:
    explicit showcase_panel(wxWindow* parent)
        : vask_embedded_window(parent, -1, "showcase", wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
          sample(new vask_button(parent, -1)) {
        sample->SetSize(0, 0, button_w, button_h);
        sample->Hide();
    }
    void resize(int) override {}
    void repaint_dc(vask_bitmap& bmp) override {
        // Each row's display name and the code that is written into both the button and background
        // fields of the theme settings.
        static const struct {
            const char* name;
            int code;
        } themes[] = {{"red", 2},    {"brown", 40}, {"yellow", 0},  {"ygreen", 50}, {"green", 60},
                      {"cyan", 70},  {"blue", 1},   {"purple", 80}, {"grey", 90}};
        static const char* states[] = {"normal", "hover", "pressed", "p. hover", "disabled", "dim", "toggled"};
        vask_font* font = global_button_large_font;
        bmp.Clear({24, 24, 24});
        // A blue gradient band across the top 59 rows forms the header behind the logo.
        bmp.DrawYGradientRectangle(0, 0, bmp.GetWidth() - 1, 58, {0, 0, 96}, {0, 0, 32});
        bmp.DrawBitmapUseAlpha(*quellmoor_logo_bitmap, 8, 8);
        // A black box behind the lock and icons; the test checks that the lock shows bright pixels
        // over it.
        bmp.DrawFilledRectangle(230, 14, 420, 44, {0, 0, 0});
        bmp.DrawBitmapUseAlpha(*lock_bitmap, 236, 19);
        for (int i = 0; i < 5; i++) bmp.DrawBitmapUseAlpha(*icon_bitmaps[i], 270 + i * 26, 21);
        // Each column is button_w + 6 = 90 pixels wide, starting at x = 80.
        for (int s = 0; s < 7; s++) bmp.RenderTextTransparent(font, states[s], 80 + s * (button_w + 6), 66, {200, 200, 200});
        for (int row = 0; row < 9; row++) {
            // The row's code goes into both fields, and reset_theme() rebuilds
            // current_button_theme from them before anything is drawn.
            static fixed_theme_settings codes;
            codes.button = codes.background = themes[row].code;
            set_theme_settings(&codes);
            reset_theme();
            // Rows start at y = 86 and are button_h + 6 = 30 pixels apart.
            int y = 86 + row * (button_h + 6);
            bmp.RenderTextTransparent(font, themes[row].name, 8, y + 4, current_button_theme[0]);
            sample->toggle_mode = 0;
            sample->highlight(1);
            sample->redraw_bitmaps();
            // With the highlight on, the first five columns take the five state images.
            const vask_bitmap* images[] = {&sample->image_default, &sample->image_default_hover, &sample->image_clicked,
                                           &sample->image_clicked_hover, &sample->image_disabled};
            for (int s = 0; s < 5; s++) bmp.DrawBitmapIgnoreAlpha(*images[s], 80 + s * (button_w + 6), y);
            // The sixth column shows the default image with the highlight off, and the seventh
            // shows the pressed image in toggle mode.
            sample->highlight(0);
            sample->redraw_bitmaps();
            bmp.DrawBitmapIgnoreAlpha(sample->image_default, 80 + 5 * (button_w + 6), y);
            sample->toggle_mode = 1;
            sample->highlight(1);
            sample->redraw_bitmaps();
            bmp.DrawBitmapIgnoreAlpha(sample->image_clicked, 80 + 6 * (button_w + 6), y);
        }
        // Removes the showcase settings so later tests find the default theme again.
        set_theme_settings(nullptr);
        reset_theme();
    }
    static constexpr int button_w = 84, button_h = 24;
    vask_button* sample;
};

TEST_F(ButtonTest, ShowcaseOfThemesAndImagesIsWrittenAsPng) {
    // Loads the logo, lock and icon bitmaps that repaint_dc() dereferences, before the panel is
    // first painted.
    construct_all_images();
    button->set_name("Look");
    showcase_panel* panel = new showcase_panel(frame.frame);
    panel->sample->set_name("Look");
    // 80 + 7 * 90 + 4 = 714 wide and 86 + 9 * 30 + 4 = 360 high, exactly fitting the seven columns
    // and nine rows.
    panel->SetSize(0, 0, 80 + 7 * (showcase_panel::button_w + 6) + 4, 86 + 9 * (showcase_panel::button_h + 6) + 4);
    frame.frame->SetClientSize(panel->GetSize());
    frame.frame->Show();
    panel->repaint();
    panel->Update();
    pump_events();
    const vask_bitmap& shot = *panel->back_buffer;
    int lit = 0;
    // The 21 x 21 square where the lock is drawn must contain more than 60 pixels with red above
    // 100.
    for (int y = 19; y < 40; y++)
        for (int x = 236; x < 257; x++) lit += pixel_at(shot, x, y).red > 100;
    EXPECT_GT(lit, 60) << "the padlock shows over black";
    // The file is written to the path set by the build, then read back to confirm it is a valid
    // PNG of the same width.
    ASSERT_TRUE(shot.ConvertToImage().SaveFile(BRINDLE_DRAW_SHOWCASE_PNG, wxBITMAP_TYPE_PNG));
    wxImage back(BRINDLE_DRAW_SHOWCASE_PNG, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(back.IsOk());
    EXPECT_EQ(back.GetWidth(), shot.GetWidth());
    std::cout << "showcase written to " << BRINDLE_DRAW_SHOWCASE_PNG << "\n";
}

TEST(Frame, NamedAfterItsTitleAndIconsOnlyWhenSet) {
    // No icon has been set yet, so a new frame gets none.
    EXPECT_EQ(vask_gui_app_services::vask_gui_app_get_frame_icon_bundle(), nullptr);
    {
        vask_frame frame(nullptr, -1, "Quellmoor Map", wxDefaultPosition, wxSize(100, 100), wxDEFAULT_FRAME_STYLE);
        // The window name is "vask frame " followed by the title.
        EXPECT_EQ(frame.GetName(), "vask frame Quellmoor Map");
        EXPECT_EQ(frame.GetTitle(), "Quellmoor Map");
        EXPECT_TRUE(frame.GetIcons().IsEmpty());
    }
    wxBitmap square(16, 16, 32);
    wxIcon icon;
    icon.CopyFromBitmap(square);
    // Once an app icon is set, each frame created afterwards carries it.
    vask_gui_app_services::vask_gui_app_set_frame_icon(icon);
    ASSERT_NE(vask_gui_app_services::vask_gui_app_get_frame_icon_bundle(), nullptr);
    vask_frame frame(nullptr, -1, "Second", wxDefaultPosition, wxSize(100, 100), wxDEFAULT_FRAME_STYLE);
    EXPECT_FALSE(frame.GetIcons().IsEmpty());
}

// A frame that counts the window system's maps of it, with where each put it.
class mapped_frame : public vask_frame {
public:
    mapped_frame()
        : vask_frame(nullptr, -1, "Mapped", wxPoint(30, 40), wxDefaultSize, wxDEFAULT_FRAME_STYLE) {}
    using vask_frame::on_screen;
    std::vector<wxRect> maps;

protected:
    void on_mapped(const wxRect& outer) override { maps.push_back(outer); }
};

// The hook runs once for every map, with the place given while the frame
// was hidden; on the screen, placement() is the outer rectangle's corner
// and the client size, as the window system has them.
TEST(Frame, TheMapHookRunsOncePerMapAndPlacementAgreesWithTheOuterRectangle) {
    // The frame is created at (30, 40), then moved to each given place while hidden and shown
    // again.
    auto* frame = new mapped_frame;
    frame->SetClientSize(220, 130);
    for (const wxPoint& given : {wxPoint(30, 40), wxPoint(57, 61)}) {
        SCOPED_TRACE(given.x);
        const size_t before = frame->maps.size();
        frame->Move(given);
        frame->Show();
        ASSERT_TRUE(pump_until([&] { return frame->on_screen(); }, 10000)) << "never mapped";
        // Extra pumping gives any second hook call time to arrive, so the exact count of one is
        // meaningful.
        pump_for(100);
        ASSERT_EQ(frame->maps.size(), before + 1);
        EXPECT_EQ(frame->maps.back().GetPosition(), given);
        const wxRect outer = frame->outer_rect();
        EXPECT_EQ(frame->maps.back(), outer);
        EXPECT_EQ(frame->placement().corner, outer.GetPosition());
        EXPECT_EQ(frame->placement().client, frame->GetClientSize());
        // After hiding, placement() still reports the last corner.
        frame->Hide();
        pump_for(50);
        EXPECT_EQ(frame->placement().corner, outer.GetPosition()) << "kept while hidden";
    }
    // A top-level frame is destroyed on a later event pass, so events are pumped to complete the
    // deletion.
    frame->Destroy();
    pump_events();
}

}  // namespace
