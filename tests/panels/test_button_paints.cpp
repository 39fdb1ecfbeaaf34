// One change of a button, one paint: the paint that shows a change draws
// the button's new images itself and asks for no second paint.

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>

#include "draw/click_sound.h"
#include "draw/font.h"
#include "draw/frame.h"
#include "draw/pixels.h"
#include "draw/themes.h"
#include "panels/command_buttons.h"
#include "panels/fkey_buttons.h"
#include "support/button_fonts.h"
#include "support/private_display.h"
#include "support/window_testing.h"

namespace {

// A display of this binary alone, so that no other test's window covers
// the buttons while the screen is read.
const own_display test_display("button paint tests");

// A button that counts its paints and what it asks of the toolkit.
template <typename Button>
class counted : public Button {
public:
    using Button::Button;
    void repaint_dc(vask_bitmap& bmp) override {
        paints++;
        Button::repaint_dc(bmp);
    }
    void Refresh(bool erase = true, const wxRect* rect = nullptr) override {
        refreshes++;
        Button::Refresh(erase, rect);
    }
    int paints = 0;
    int refreshes = 0;
};

template <typename Button>
struct change {
    const char* name;
    void (*apply)(Button& b);
};

template <typename Button>
void mouse(Button& b, wxEventType type) {
    wxMouseEvent e(type);
    e.SetEventObject(&b);
    e.SetLeftDown(type == wxEVT_LEFT_DOWN);
    b.GetEventHandler()->ProcessEvent(e);
}

// Whether the screen shows exactly this picture where the button is.
bool screen_shows(wxWindow* w, const vask_bitmap& want) {
    const wxPoint at = w->GetScreenPosition();
    rgb_image shown;
    if (!read_screen(at.x, at.y, want.GetWidth(), want.GetHeight(), shown)) return false;
    for (int y = 0; y < want.GetHeight(); y++)
        for (int x = 0; x < want.GetWidth(); x++) {
            const rgba p = pixel_at(want, x, y);
            const unsigned char* got = &shown.pixels[(static_cast<size_t>(y) * want.GetWidth() + x) * 3];
            if (got[0] != p.red || got[1] != p.green || got[2] != p.blue) return false;
        }
    return true;
}

class button_paints : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initialize_themes();
        set_theme_settings(nullptr);
        reset_theme();
        make_button_fonts();
        set_click_sound(nullptr);
    }

    void SetUp() override {
        frame = new vask_frame(nullptr, -1, "Brindle button paints", wxPoint(0, 0), wxSize(300, 200),
                               wxDEFAULT_FRAME_STYLE);
    }
    void TearDown() override { delete frame; }

    // Sends the paints that the frame collected until the button asks for
    // none, each painted before the next frame.
    template <typename Counted>
    static void settle(Counted* b) {
        for (int i = 0; i < 10; i++) {
            const int asked = b->refreshes, painted = b->paints;
            vask_embedded_window::paint_frame();
            if (b->refreshes == asked) return;
            ASSERT_TRUE(pump_until([&] { return b->paints > painted; }, 5000));
        }
        FAIL() << "the button keeps asking for paints";
    }

    // Each change, made to a shown button and to a hidden twin: one frame
    // later the shown button painted once and the screen shows what the
    // twin draws; the frame after asks for nothing more.
    template <typename Counted, size_t N>
    void each_change_paints_once(Counted* shown, Counted* twin, const wxSize& size,
                                 const change<Counted> (&changes)[N]) {
        shown->SetSize(10, 10, size.GetWidth(), size.GetHeight());
        twin->SetSize(10, 100, size.GetWidth(), size.GetHeight());
        twin->Hide();
        frame->Show();
        ASSERT_TRUE(pump_until([&] { return shown->paints > 0; }, 5000));
        for (const auto& c : changes) {
            settle(shown);
            shown->paints = shown->refreshes = 0;
            c.apply(*shown);
            c.apply(*twin);
            wxTheApp->ProcessPendingEvents();
            vask_bitmap want(size.GetWidth(), size.GetHeight());
            twin->repaint_dc(want);

            vask_embedded_window::paint_frame();
            EXPECT_TRUE(pump_until([&] { return shown->paints > 0 && screen_shows(shown, want); }, 5000)) << c.name;
            vask_embedded_window::paint_frame();
            wxTheApp->ProcessPendingEvents();
            wxTheApp->Yield(true);
            EXPECT_EQ(shown->refreshes, 1) << c.name;
            EXPECT_EQ(shown->paints, 1) << c.name;
        }
    }

    vask_frame* frame = nullptr;
};

TEST_F(button_paints, a_command_button_paints_each_change_once) {
    using button = counted<vask_command_button>;
    auto* shown = new button(frame);
    auto* twin = new button(frame);
    for (button* b : {shown, twin}) b->setup("North", "north", 1);
    const change<button> changes[] = {
        {"label", [](button& b) { b.setup("South", "south", 1); }},
        {"highlight", [](button& b) { b.highlight(0); }},
        {"press", [](button& b) { mouse(b, wxEVT_LEFT_DOWN); }},
        {"release", [](button& b) { mouse(b, wxEVT_LEFT_UP); }},
        {"disabled", [](button& b) { b.set_enabled(0); }},
    };
    each_change_paints_once(shown, twin, wxSize(80, 24), changes);
}

TEST_F(button_paints, a_function_key_paints_each_change_once) {
    using button = counted<vask_fkey_button>;
    auto* shown = new button(frame, 1);
    auto* twin = new button(frame, 1);
    for (button* b : {shown, twin}) b->setup("Cast heal", 1);
    const change<button> changes[] = {
        {"label", [](button& b) { b.setup("Bash", 1); }},
        {"press", [](button& b) { mouse(b, wxEVT_LEFT_DOWN); }},
        {"release", [](button& b) { mouse(b, wxEVT_LEFT_UP); }},
        {"keys off", [](button& b) { b.set_enable(0); }},
    };
    each_change_paints_once(shown, twin, wxSize(41, 41), changes);
}

}  // namespace
