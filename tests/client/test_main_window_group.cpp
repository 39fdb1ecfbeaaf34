// The main window against groups of every size, in every layout, with and
// without a window manager: what the server sends never changes the
// window's size or the smallest size the player may give it, and the group
// panel shows its first rows inside the room its column has.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include <wx/app.h>

#include "client/main_layout.h"
#include "client/panels_link.h"
#include "main_window_fixture.h"
#include "panels/group_display.h"
#include "support/private_display.h"
#include "support/window_testing.h"
#include "x_window_queries.h"

namespace {

using namespace x_window_queries;

// A display of this binary alone, as tall as a common desktop screen,
// started before the toolkit opens it; the window manager, when a test
// wants one, runs on it.
const own_display test_display("group window tests", "1280x1024x24");

// n members; the first one's hit points tell one list's picture from the
// next one's.
std::string group_of(int n, int first_hp) {
    std::string text;
    for (int i = 0; i < n; i++) {
        char line[96];
        snprintf(line, sizeof line, "%d 100 50 100 60 100 Member%d\n", i ? 70 : first_hp, i + 1);
        text += line;
    }
    return text;
}

bool group_red(int r, int g, int b) { return r == 160 && g == 0 && b == 0; }

class main_window_group : public main_window_test, public ::testing::WithParamInterface<bool> {
protected:
    static void SetUpTestSuite() { start_application(); }

    void SetUp() override {
        if (GetParam()) {
            manager = start_window_manager();
            ASSERT_TRUE(manager) << "openbox did not take the screen";
        }
        set_status_panels(1);
        BrindleConfig::SetGroupStatusInvertedBars(0);
        BrindleConfig::SetAutomapEnable(1);
        BrindleConfig::SetAutomapDocked(1);
        open_window(wxDefaultPosition);
        ASSERT_TRUE(pump_until([&] {
            window = find_window("^Quellmoor$");
            return !window.empty();
        }));
        tag("login", "Tester");
    }
    void TearDown() override {
        main_window_test::TearDown();
        manager.reset();
    }

    void tag(const char* name, const std::string& data) {
        mw->process_tagged_data(name, data.c_str(), static_cast<int>(data.size()));
    }

    vask_group_display& group() { return *mw->panels->group_display; }

    // Sends the group and waits until the screen shows the panel's first
    // row as the panel drew it: the toolkit has laid the window out (and
    // asked for any new size) before it paints.
    bool show_group(int n, int first_hp) {
        tag("group", group_of(n, first_hp));
        return pump_until([&] {
            vask_group_display& g = group();
            if (!g.IsShownOnScreen() || g.members.size != n) return false;
            const wxRect r = g.GetScreenRect();
            const int band = std::min(g.member_row_height + 2, r.height);
            vask_bitmap_pixels px(*g.back_buffer);
            if (!px.ok() || px.view().width < r.width || px.view().height < band) return false;
            int drawn = 0;
            for (int y = 0; y < band; y++)
                for (int x = 0; x < r.width; x++) {
                    const uint8_t* p = px.view().pixel(x, y);
                    drawn += group_red(p[px.view().red_offset], p[px.view().green_offset], p[px.view().blue_offset]);
                }
            rgb_image shot;
            if (drawn == 0 || !read_screen(r.x, r.y, r.width, band, shot)) return false;
            int shown = 0;
            for (size_t i = 0; i + 2 < shot.pixels.size(); i += 3)
                shown += group_red(shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2]);
            return shown == drawn;
        });
    }

    std::shared_ptr<void> manager;
    std::string window;
};

TEST_P(main_window_group, a_group_of_any_size_leaves_the_window_as_the_player_sized_it) {
    const x_size screen = screen_size();
    for (int layout : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "layout " << layout << (GetParam() ? " under openbox" : " alone"));
        BrindleConfig::SetLayout(layout);
        ASSERT_TRUE(show_group(1, 10)) << "the first group is not drawn";
        const x_size size = window_size(window);
        const x_size least = minimum_hint(window);
        const wxSize least_client = mw->GetMinClientSize();
        ASSERT_GT(size.h, 0);
        ASSERT_GT(least.h, 0);
        EXPECT_LE(least.w, screen.w);
        EXPECT_LE(least.h, screen.h);

        struct step {
            int members, first_hp;
        };
        for (const step& s : {step{1, 20}, step{30, 40}, step{64, 60}, step{1, 80}}) {
            SCOPED_TRACE(testing::Message() << s.members << " members");
            // The first row on the screen as drawn: the panel starts inside
            // the window, at or below its top margin.
            ASSERT_TRUE(show_group(s.members, s.first_hp)) << "the first member is not shown";
            EXPECT_EQ(minimum_hint(window), least);
            EXPECT_EQ(window_size(window), size);
            EXPECT_EQ(mw->GetMinClientSize(), least_client);
            if (layout != 0) {
                const wxRect g = group().GetRect();
                const int H = mw->GetClientSize().GetHeight();
                EXPECT_GE(g.GetTop(), vask_main_layout::margin);
                EXPECT_LE(g.GetBottom() + 1, H - vask_main_layout::margin);
            }
        }

        // With the largest group the player still makes the window as
        // small as the settings allow, and no smaller.
        ASSERT_TRUE(show_group(64, 30));
        ASSERT_TRUE(run({"xdotool", "windowsize", window, "100", "100"}));
        EXPECT_TRUE(pump_until([&] { return mw->GetClientSize() == least_client; }, 10000))
            << mw->GetClientSize().GetWidth() << " x " << mw->GetClientSize().GetHeight() << ", smallest "
            << least_client.GetWidth() << " x " << least_client.GetHeight();
        EXPECT_EQ(mw->GetMinClientSize(), least_client);
        ASSERT_TRUE(
            run({"xdotool", "windowsize", window, std::to_string(size.w), std::to_string(size.h)}));
        ASSERT_TRUE(pump_until([&] { return window_size(window) == size; }, 10000));
    }
}

INSTANTIATE_TEST_SUITE_P(window_manager, main_window_group, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "under_openbox" : "alone");
                         });

}  // namespace
