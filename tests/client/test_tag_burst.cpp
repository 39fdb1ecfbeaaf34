#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "automap/automap_display.h"
#include "automap/map_text_generator.h"
#include "client/panels_link.h"
#include "draw/pixels.h"
#include "main_window_fixture.h"
#include "panels/command_buttons.h"
#include "panels/direction_buttons.h"
#include "panels/fkey_buttons.h"
#include "panels/group_display.h"
#include "panels/status_bar.h"
#include "panels/status_display.h"
#include "support/game_stream_text.h"
#include "support/window_testing.h"

namespace {

// What one panel showed: its visibility, size and last painted picture.
struct panel_shot {
    std::string name;
    bool shown = false;
    wxSize size;
    std::unique_ptr<vask_bitmap> pixels;
};

class tag_burst : public main_window_test {
protected:
    void SetUp() override {
        set_status_panels(1);
        BrindleConfig::SetAutomapEnable(1);
        open_new_window();
    }

    // The first tick tries the built-in game server, which is not there; the
    // disconnect that follows resets the panels, so the tags come after it.
    void open_new_window() {
        open_window(wxPoint(0, 0));
        ASSERT_TRUE(pump_until([&] { return view_count("Unable to connect to server.") > 0; }, 20000));
    }

    // The panels that the server's tags draw, with the names a failure shows.
    std::vector<std::pair<std::string, vask_embedded_window*>> panels() {
        vask_mw_panels_link& p = *mw->panels;
        std::vector<std::pair<std::string, vask_embedded_window*>> out = {
            {"status display", p.status_display},   {"status bar", p.status_bar},
            {"sky bar", p.status_bar->sky_bar},     {"group", p.group_display},
            {"automap title", mw->automap_display}, {"automap map", mw->automap_display->renderer},
        };
        for (int i = 0; i < hint_button_tag::button_count; i++)
            out.push_back({"hint " + std::to_string(i + 1), p.hint_buttons->buttons[i]});
        for (int i = 0; i < direction_button_count; i++)
            out.push_back({"pad " + std::to_string(i), p.direction_buttons->buttons[i]});
        for (int i = 0; i < fkey_button_tag::button_count; i++)
            out.push_back({"fkey " + std::to_string(i + 1), p.fkey_manager->buttons[i]});
        return out;
    }

    // Every shown panel's last paint is what it would draw now, and the
    // automap has walked through its queue.
    bool settled() {
        vask_automap_model& map = mw->automap_display->renderer->model;
        if (map.map_in_transition() || map.queued_count() > 0) return false;
        for (auto& [name, w] : panels()) {
            if (!w->IsShownOnScreen()) continue;
            vask_bitmap now(w->back_buffer->GetWidth(), w->back_buffer->GetHeight());
            w->repaint_dc(now);
            if (!same_pixels(now, *w->back_buffer)) return false;
        }
        return true;
    }

    std::vector<panel_shot> shoot() {
        std::vector<panel_shot> shots;
        for (auto& [name, w] : panels()) {
            panel_shot s;
            s.name = name;
            s.shown = w->IsShownOnScreen();
            s.size = w->GetSize();
            if (s.shown) s.pixels = std::make_unique<vask_bitmap>(*w->back_buffer);
            shots.push_back(std::move(s));
        }
        return shots;
    }

    void stream(const std::string& text) {
        // In reads of a few kilobytes, as a flood arrives.
        for (size_t at = 0; at < text.size(); at += 4096)
            mw->process_socket_data(text.data() + at, static_cast<int>(std::min<size_t>(4096, text.size() - at)));
    }
};

// The last tag of every kind, as the burst ends: noon, so that the sky's
// stars (random in each window) are not to be seen.
std::string last_tags(const std::string& map) {
    std::string t = tagged("dirs", "on JK") + tagged("map", map) + tagged("areaname", "Greywater Docks") +
                    ";tcombat;" + tagged("enemyhp", "40 a cave troll") + tagged("hp", "150 300 80 120 40 90") +
                    tagged("xpp", "400 995 20") + tagged("skystate", "110 3 720 12:00 pm") +
                    tagged("icons", "01001") +
                    tagged("group", "100 100 50 80 60 60 -Aldric-\n40 120 0 0 30 90 Brena\n300 400 80 120 90 100 Dysa") +
                    ";tbclear;" + tagged("b1", "Look\nlook") + tagged("b3", "Flee\nflee") + tagged("b7", "Rest\nrest");
    for (int i = 1; i <= 8; i++) t += tagged("bf" + std::to_string(i), "Spell " + std::to_string(i));
    return t;
}

TEST_F(tag_burst, after_a_burst_the_panels_show_what_the_last_tags_alone_show) {
    Random r;
    r.seed(7);
    generated_world world = random_world(r, 40);
    auto map_at = [&](int step) { return world.view(5 + step % 30, 5 + (step / 30) % 30, "ABCD"[step % 4]).text(); };
    const std::string final_map = map_at(999);

    // Thousands of tags between two frames: every prompt, every round of a
    // fight, rooms walked, the group's bars, the sky, buttons.
    std::string burst = tagged("login", "Tester");
    static const char* const exits[] = {"on AB", "on JK", "on BA", "off", "on CD"};
    for (int i = 0; i < 400; i++) {
        const std::string n = std::to_string(i);
        burst += tagged("hp", n + " 300 " + std::to_string(i % 120) + " 120 " + std::to_string(i % 90) + " 90");
        burst += tagged("enemyhp", std::to_string(100 - i % 100) + " a wolf number " + std::to_string(i % 7));
        if (i % 3 == 0) burst += tagged("dirs", exits[i % 5]) + tagged("map", map_at(i));
        if (i % 4 == 0)
            burst += tagged("group", n + " 100 50 80 60 60 -Aldric-" + (i % 8 ? "\n1 2 3 4 5 6 Brena" : ""));
        if (i % 5 == 0) burst += tagged("skystate", (i % 2 ? "011 4 " : "110 3 ") + std::to_string(i % 1440) + " 1:00 am");
        if (i % 6 == 0) burst += i % 12 ? ";tcombat;" : ";tncombat;";
        if (i % 25 == 0) burst += ";tbclear;" + tagged("b" + std::to_string(1 + i % 12), "B" + n + "\nsay " + n);
        if (i % 30 == 0) burst += tagged("bf" + std::to_string(1 + i % 8), "Key " + n);
        if (i % 40 == 0) burst += tagged("icons", i % 80 ? "11111" : "00000") + tagged("areaname", "Area " + n);
        if (i % 50 == 0) burst += tagged("xpp", n + " 7 3");
    }
    burst += last_tags(final_map);

    stream(burst);
    ASSERT_TRUE(pump_until([&] { return settled(); }, 60000)) << "the burst's panels did not settle";
    const std::vector<panel_shot> after_burst = shoot();

    // A fresh window that receives only the last tags.
    delete mw;
    mw = nullptr;
    open_new_window();
    stream(tagged("login", "Tester") + last_tags(final_map));
    ASSERT_TRUE(pump_until([&] { return settled(); }, 60000)) << "the fresh window's panels did not settle";
    const std::vector<panel_shot> alone = shoot();

    ASSERT_EQ(after_burst.size(), alone.size());
    int shown = 0;
    for (size_t i = 0; i < alone.size(); i++) {
        const panel_shot& a = after_burst[i];
        const panel_shot& b = alone[i];
        EXPECT_EQ(a.shown, b.shown) << a.name;
        if (!a.shown || !b.shown) continue;
        EXPECT_EQ(a.size, b.size) << a.name;
        shown++;
        EXPECT_TRUE(same_pixels(*a.pixels, *b.pixels)) << a.name;
    }
    // The panels under test are there to be seen: the bars, the sky, the
    // group, the map, three hint buttons, the pad and the function keys.
    EXPECT_GE(shown, 6 + 3 + direction_button_count + fkey_button_tag::button_count);
}

}  // namespace
