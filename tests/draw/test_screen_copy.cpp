// What a panel's paint puts on the screen, read back from the X server.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "draw/embedded_window.h"
#include "draw/frame.h"
#include "support/private_display.h"
#include "support/window_testing.h"

namespace {

// A display of this binary alone, so that no other test's window covers
// the panel while the screen is read.
const own_display test_display("screen copy tests");

vask_color pattern(int x, int y, int shift) {
    return {(x * 5 + shift) & 255, (y * 3 + 2 * shift) & 255, ((x ^ y) + 7 * shift) & 255};
}

// Paints a picture in which neighbouring pixels and the three channels all
// differ, so that a swapped channel or a shifted row shows.
class pattern_panel : public vask_embedded_window {
public:
    explicit pattern_panel(wxWindow* parent)
        : vask_embedded_window(parent, -1, "pattern", wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE) {}
    void resize(int) override {}
    void repaint_dc(vask_bitmap& bmp) override {
        vask_bitmap_pixels px(bmp);
        ASSERT_TRUE(px.ok());
        for (int y = 0; y < px.view().height; y++)
            for (int x = 0; x < px.view().width; x++) {
                vask_color c = pattern(x, y, shift);
                pixel_view_draw_pixel(px.view(), x, y, c.red, c.green, c.blue);
            }
        paints++;
    }
    int shift = 0;
    int paints = 0;
};

// Pixels of the rectangle inside (panel coordinates) that the screen does
// not show as pattern(shift); waits up to 5 s for the screen to settle.
int wrong_pixels(pattern_panel* panel, const wxRect& inside, int shift) {
    const wxPoint at = panel->GetScreenPosition() + inside.GetTopLeft();
    int wrong = -1;
    pump_until([&] {
        rgb_image shown;
        if (!read_screen(at.x, at.y, inside.width, inside.height, shown)) return false;
        wrong = 0;
        for (int y = 0; y < inside.height; y++)
            for (int x = 0; x < inside.width; x++) {
                vask_color want = pattern(inside.x + x, inside.y + y, shift);
                const unsigned char* got = &shown.pixels[(static_cast<size_t>(y) * inside.width + x) * 3];
                if (got[0] != want.red || got[1] != want.green || got[2] != want.blue) wrong++;
            }
        return wrong == 0;
    }, 5000);
    return wrong;
}

TEST(ScreenCopy, TheScreenShowsTheBackBufferExactly) {
    auto* frame = new vask_frame(nullptr, -1, "Brindle screen copy test", wxPoint(0, 0), wxSize(400, 300),
                                 wxDEFAULT_FRAME_STYLE);
    auto* panel = new pattern_panel(frame);
    panel->SetSize(10, 10, 240, 160);
    frame->Show();
    pump_for(50);
    const wxRect whole(0, 0, 240, 160);
    EXPECT_EQ(wrong_pixels(panel, whole, 0), 0);
    EXPECT_GT(panel->paints, 0);

    // A later picture replaces the kept copy everywhere.
    panel->shift = 77;
    panel->repaint();
    panel->Update();
    EXPECT_EQ(wrong_pixels(panel, whole, 77), 0);

    // A refresh of one part brings that part up to date.
    panel->shift = 150;
    const wxRect part(30, 20, 50, 40);
    panel->Refresh(false, &part);
    panel->Update();
    EXPECT_EQ(wrong_pixels(panel, part, 150), 0);

    // After a change of size the picture is whole again.
    panel->SetSize(10, 10, 300, 200);
    panel->repaint();
    panel->Update();
    EXPECT_EQ(wrong_pixels(panel, wxRect(0, 0, 300, 200), 150), 0);
    delete frame;
}

}  // namespace
