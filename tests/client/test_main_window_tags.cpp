#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "support/log_capture.h"

namespace {

// Every row of the tag table with data its consumer takes; "b3" and "bf2"
// stand for the numbered button rows.
struct tag_sample {
    const char* name;
    const char* data;
};

const tag_sample every_tag[] = {
    {"login", "Ann"},
    {"map", "..#\n.@."},
    {"walkfail", "3"},
    {"dirs", "on AB"},
    {"areaname", "Old Town"},
    {"combat", ""},
    {"ncombat", ""},
    {"uuid", "0123abcd"},
    {"enemyhp", "75 wolf"},
    {"group", "Ann 10 20"},
    {"xpp", "5 900 30"},
    {"event", "newcreate"},
    {"event", "colorflash red"},
    {"event", "zqpong"},
    {"hp", "1 2 3 4 5 6"},
    {"sound", "weather/rain"},
    {"bclear", ""},
    {"window_create", "stats\nStats\n40 10\nscore\n"},
    {"append", "stats"},
    {"unappend", ""},
    {"chdiv", "tells"},
    {"chudiv", ""},
    {"divert", "stats"},
    {"undivert", ""},
    {"config", "exp_bar enable"},
    {"skystate", "3 12 0"},
    {"icons", "10101"},
    {"bf2", "Cast"},
    {"b3", "Look\nlook"},
};

// The real main window has every consumer of the tag table: no seam is
// left empty and no tag is logged as unhandled, whatever the panels' switches
// say.
TEST_F(main_window_test, no_tag_is_logged_as_unhandled) {
    const vask_mw_seams& s = mw->core->seams;
    const void* seams[] = {s.display, s.input, s.frame, s.settings, s.connection, s.status_bar, s.status_display,
                           s.group, s.hint_buttons, s.fkeys, s.direction, s.automap, s.sound, s.popups, s.channels,
                           s.config_words};
    for (size_t i = 0; i < std::size(seams); i++) EXPECT_NE(seams[i], nullptr) << "seam " << i;

    int saved_audio = BrindleConfig::Instance()->system_audio_enable;
    BrindleConfig::Instance()->system_audio_enable = 1;
    // Once with every panel on, once with every switch off.
    for (int on : {1, 0}) {
        BrindleConfig::SetAutomapEnable(on);
        BrindleConfig::SetStatusBar(on);
        BrindleConfig::SetHintButton(on);
        BrindleConfig::SetFkeyButton(on);
        BrindleConfig::SetDirectionButton(on);
        BrindleConfig::SetPopupDisplay(on);
        BrindleConfig::SetChannelWindow(on);
        BrindleConfig::SetGroupStatus(on);
        for (const tag_sample& tag : every_tag) {
            std::string data = tag.data;
            // A pong counts only as the answer to a ping.
            mw->core->pings.clear();
            mw->core->pings.sent(static_cast<uint64_t>(mw->core->clock_useconds()));
            std::string logged = logged_by(
                3, [&] { mw->process_tagged_data(tag.name, data.c_str(), static_cast<int>(data.size())); });
            EXPECT_EQ(logged.find("nothing handles"), std::string::npos) << on << " " << tag.name << ": " << logged;
            EXPECT_EQ(logged.find("no handler for tag"), std::string::npos) << tag.name;
        }
    }
    BrindleConfig::Instance()->system_audio_enable = saved_audio;
    BrindleConfig::Instance()->current_char_cfg->load_defaults();
}

}  // namespace
