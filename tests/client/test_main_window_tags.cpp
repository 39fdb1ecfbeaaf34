#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main_window_fixture.h"
#include "support/log_capture.h"

namespace {

// Every row of the tag table with data its consumer takes, and whether the
// consumer is part of the window.
struct tag_sample {
    const char* name;
    const char* data;
    bool (*consumer_exists)(const vask_mw_seams& s);
};

bool always(const vask_mw_seams&) { return true; }
bool automap(const vask_mw_seams& s) { return s.automap; }
bool status_display(const vask_mw_seams& s) { return s.status_display; }
bool status_bar(const vask_mw_seams& s) { return s.status_bar; }
bool hint_buttons(const vask_mw_seams& s) { return s.hint_buttons; }
bool popups(const vask_mw_seams& s) { return s.popups; }
bool channels(const vask_mw_seams& s) { return s.channels; }

const tag_sample every_tag[] = {
    {"login", "Ann", always},
    {"map", "..#\n.@.", automap},
    {"walkfail", "3", automap},
    {"dirs", "on AB", [](const vask_mw_seams& s) -> bool { return s.direction || s.automap; }},
    {"areaname", "Old Town", automap},
    {"combat", "", automap},
    {"ncombat", "", [](const vask_mw_seams& s) -> bool { return s.automap || s.status_display; }},
    {"uuid", "0123abcd", always},
    {"enemyhp", "75 wolf", status_display},
    {"group", "Ann 10 20", [](const vask_mw_seams& s) -> bool { return s.group; }},
    {"xpp", "5 900 30", status_display},
    {"event", "newcreate", always},
    {"hp", "1 2 3 4 5 6", status_display},
    {"sound", "weather/rain", [](const vask_mw_seams& s) -> bool { return s.sound; }},
    {"bclear", "", hint_buttons},
    {"window_create", "stats\nStats\n40 10\nscore\n", popups},
    {"append", "stats", popups},
    {"unappend", "", always},
    {"chdiv", "tells", channels},
    {"chudiv", "", channels},
    {"divert", "stats", popups},
    {"undivert", "", always},
    {"config", "exp_bar enable", [](const vask_mw_seams& s) -> bool { return s.config_words; }},
    {"skystate", "3 12 0", status_bar},
    {"icons", "10101", status_bar},
    {"bf2", "Cast", [](const vask_mw_seams& s) -> bool { return s.fkeys; }},
    {"b3", "Look\nlook", hint_buttons},
};

// The real main window hands every tag whose consumer it has to it: only
// the tags of panels that are not part of the client yet are logged as
// unhandled.
TEST_F(main_window_test, no_tag_of_an_existing_consumer_is_logged_as_unhandled) {
    const vask_mw_seams& seams = mw->core->seams;
    EXPECT_NE(seams.sound, nullptr);
    EXPECT_NE(seams.config_words, nullptr);
    int saved_audio = BrindleConfig::Instance()->system_audio_enable;
    BrindleConfig::Instance()->system_audio_enable = 1;
    for (const tag_sample& tag : every_tag) {
        std::string data = tag.data;
        std::string logged =
            logged_by(2, [&] { mw->process_tagged_data(tag.name, data.c_str(), static_cast<int>(data.size())); });
        bool unhandled = logged.find("nothing handles") != std::string::npos;
        EXPECT_EQ(unhandled, !tag.consumer_exists(seams)) << tag.name << ": " << logged;
        EXPECT_EQ(logged.find("no handler for tag"), std::string::npos) << tag.name;
    }
    BrindleConfig::Instance()->system_audio_enable = saved_audio;
}

}  // namespace
