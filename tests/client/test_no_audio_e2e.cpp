// Sound switched on where there is no audio device: the real program of the
// test build on a display of its own, with an ALSA whose default device is
// not there. At
// start and at "Enable Sounds" the main view says that sound is off, and the
// switch goes off.

#include <gtest/gtest.h>

#include <string>

#include "support/menu_driver.h"
#include "support/occurrences.h"
#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;

const own_display test_display("no audio tests", "1024x768x24");

const std::string notice = "Sounds are off: the audio output could not be started";

void sound_on(const std::string& home) {
    character_settings_dir(home);
    // ALSA's default device is a sound card that is not there.
    std::ofstream(home + "/.asoundrc") << "pcm.!default { type hw card 31 }\nctl.!default { type hw card 31 }\n";
    std::ofstream(home + "/Library/Quellmoor/quellmoor.cfg")
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list>\n"
           "<system_audio_enable>1</system_audio_enable>\n</system_config_list>\n";
}

using no_audio = program_test;

TEST_F(no_audio, sound_on_without_a_device_is_said_in_the_main_view) {
    brindle_session client(certs, sound_on);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    ASSERT_TRUE(client.shows(notice)) << client.text();

    // Preferences / Enable Sounds: Preferences is the menu after File, and
    // Enable Sounds the item above its last.
    menu_driver(client).choose({"alt+f", "Right"}, {"Up", "Up", "Return"});
    EXPECT_TRUE(eventually([&] { return occurrences(client.text(), notice) == 2; })) << client.text();

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
    EXPECT_NE(read_file(client.home + "/Library/Quellmoor/quellmoor.cfg").find("<system_audio_enable>0<"),
              std::string::npos)
        << "the switch stays on";
}

}  // namespace
