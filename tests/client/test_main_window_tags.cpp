#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "support/log_capture.h"

namespace {

// Every row of the tag table, with data its consumer takes.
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

// The real main window fills every seam, so every tag reaches its consumer
// and none is logged as unhandled.
TEST_F(main_window_test, every_seam_is_filled_and_every_tag_handled) {
    const vask_mw_seams& s = mw->core->seams;
    const void* seams[] = {s.display,      s.input,        s.frame, s.connection, s.settings,
                           s.status_bar,   s.status_display, s.group, s.hint_buttons, s.fkeys,
                           s.direction,    s.automap,      s.popups, s.channels,   s.sound,
                           s.config_words};
    for (size_t i = 0; i < sizeof seams / sizeof seams[0]; i++) EXPECT_NE(seams[i], nullptr) << "seam " << i;
    int saved_audio = BrindleConfig::Instance()->system_audio_enable;
    BrindleConfig::Instance()->system_audio_enable = 1;
    for (const tag_sample& tag : every_tag) {
        std::string data = tag.data;
        std::string logged =
            logged_by(2, [&] { mw->process_tagged_data(tag.name, data.c_str(), static_cast<int>(data.size())); });
        EXPECT_EQ(logged.find("nothing handles"), std::string::npos) << tag.name << ": " << logged;
        EXPECT_EQ(logged.find("no handler for tag"), std::string::npos) << tag.name;
    }
    BrindleConfig::Instance()->system_audio_enable = saved_audio;
}

}  // namespace
