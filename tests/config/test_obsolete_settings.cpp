/*
 * Tests the import of old flat-key settings into saved character records. The fixture writes given
 * text to its own ini file and opens it with wxFileConfig, and each test runs
 * load_and_nuke_oldstyle_system_config on it. The tests then check which globals and profile
 * fields were taken over, which keys were deleted and which were kept. A profile's entries are
 * deleted only once its record has been saved, and an import needs both a curr_config key and a
 * profile name.
 */
#include "config/obsolete_settings.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/init.h>

#include <fstream>
#include <memory>
#include <string>

#include "config/brindle_config.h"
#include "config/config_fixture.h"
#include "config/xml_text.h"

namespace {

class importer_test : public config_test {
protected:
    void SetUp() override {
        config_test::SetUp();
        // The file lives under the fixture's root, so each test reads only what it wrote.
        old_path = root.file("old.ini");
    }

    std::unique_ptr<wxFileConfig> open_old(const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before wxFileConfig reads it.
        std::ofstream(old_path) << text;
        return std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, wxString::FromUTF8(old_path.c_str()),
                                              wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    }

    // Keeps wxWidgets initialized for as long as the fixture lives.
    wxInitializer toolkit;
    std::string old_path;
};

// Holds one full profile, pf001, whose group_status_display of 9 is out of range and whose
// use_new_layout and gmud_color_display are obsolete. A second profile and an unrelated key show
// what the import leaves alone.
const char* const old_file =
    "main_curr_config=3\n"
    "main_last_voting_time=100\n"
    "main_last_voting_reminder_time=200\n"
    "main_voting_reminders=0\n"
    "pf001_name=Ann\n"
    "pf001_font=Mono 12\n"
    "pf001_font_size=12\n"
    "pf001_button_display=0\n"
    "pf001_group_status_display=9\n"
    "pf001_automap_size=20\n"
    "pf001_current_theme=80\n"
    "pf001_input_height=100\n"
    "pf001_local_echo=0\n"
    "pf001_use_new_layout=1\n"
    "pf001_gmud_color_display=1\n"
    "pf001_keypad_walking=abc\n"
    "pf002_name=Other\n"
    "unrelated=keep\n";

TEST_F(importer_test, profile_becomes_a_saved_record_before_its_entries_go) {
    auto cfg = open_old(old_file);
    // Captures the import's log at level 2 so that the message naming profile 1 can be checked.
    std::string log = logged_by(2, [&] { load_and_nuke_oldstyle_system_config(cfg.get()); });
    EXPECT_NE(log.find("Loading and deleting old style system config 1 'Ann'.\n"), std::string::npos) << log;
    EXPECT_EQ(global_last_voting_time, 100);
    EXPECT_EQ(global_last_voting_reminder_time, 200);
    EXPECT_EQ(global_voting_reminder_enable, 0);

    character_config* ann = BrindleConfig::get_only("Ann");
    ASSERT_NE(ann, nullptr);
    EXPECT_STREQ(ann->font, "Mono 12");
    EXPECT_EQ(ann->font_size, 12);
    EXPECT_EQ(ann->hint_button_enable, 0);
    EXPECT_EQ(ann->group_status_display, 0) << "clamped";
    EXPECT_EQ(ann->automap_size, 20);
    EXPECT_EQ(ann->current_theme, 80);
    EXPECT_EQ(ann->input_height, 100);
    EXPECT_EQ(ann->local_echo, 0);
    EXPECT_EQ(ann->current_layout, 2) << "obsolete entries have no effect";
    EXPECT_EQ(ann->font_colors_setting, 0);
    EXPECT_EQ(ann->keypad_walking, 1);

    character_config saved;
    ASSERT_TRUE(load_record_file(saved, char_file("Ann")));
    EXPECT_EQ(saved.automap_size, 20);
    EXPECT_STREQ(saved.font, "Mono 12");

    wxString text;
    for (const char* gone : {"main_curr_config", "main_last_voting_time", "main_voting_reminders", "pf001_name",
                             "pf001_font", "pf001_font_size", "pf001_use_new_layout", "pf001_gmud_color_display"})
        EXPECT_FALSE(cfg->Read(gone, &text)) << gone;
    // These survive the import: the keypad walking entry, the second profile and the unrelated
    // key.
    for (const char* kept : {"pf001_keypad_walking", "pf002_name", "unrelated"})
        EXPECT_TRUE(cfg->Read(kept, &text)) << kept;
}

TEST_F(importer_test, failed_save_keeps_the_old_entries) {
    auto cfg = open_old(old_file);
    {
        // The character's file cannot be written.
        const disk_full full;
        load_and_nuke_oldstyle_system_config(cfg.get());
    }
    // The profile is still loaded in memory even though its save failed.
    ASSERT_NE(BrindleConfig::get_only("Ann"), nullptr);
    wxString text;
    for (const char* kept :
         {"main_curr_config", "pf001_name", "pf001_font", "pf001_automap_size", "pf001_use_new_layout"})
        EXPECT_TRUE(cfg->Read(kept, &text)) << kept;
}

TEST_F(importer_test, profile_needs_curr_config_and_a_name) {
    // There is no curr_config key, so no profile is imported.
    auto cfg = open_old("pf001_name=Ann\n");
    load_and_nuke_oldstyle_system_config(cfg.get());
    EXPECT_EQ(BrindleConfig::get_only("Ann"), nullptr);

    // With curr_config but no name, only the curr_config key is removed and no profile is created.
    cfg = open_old("(null)_curr_config=1\npf001_font=X\n");
    load_and_nuke_oldstyle_system_config(cfg.get());
    wxString text;
    EXPECT_FALSE(cfg->Read("(null)_curr_config", &text));
    EXPECT_TRUE(cfg->Read("pf001_font", &text));
    EXPECT_TRUE(BrindleConfig::Instance()->config_list.empty());

    cfg = open_old("(null)_curr_config=1\npf001_name=Bea\n");
    load_and_nuke_oldstyle_system_config(cfg.get());
    EXPECT_NE(BrindleConfig::get_only("Bea"), nullptr);
}

TEST_F(importer_test, key_value_operations) {
    auto cfg = open_old("g_text=hello\ng_bad=12x\n");
    int v = 5;
    // "12x" is not a whole integer, so both failed reads leave v at 5.
    EXPECT_EQ(config_read_int(cfg.get(), "g", "bad", &v), 0);
    EXPECT_EQ(config_read_int(cfg.get(), "g", "missing", &v), 0);
    EXPECT_EQ(v, 5);
    config_write_int(cfg.get(), "g", "n", -42);
    EXPECT_EQ(config_read_int(cfg.get(), "g", "n", &v), 1);
    EXPECT_EQ(v, -42);
    wxString text;
    EXPECT_EQ(config_read_string(cfg.get(), "g", "text", &text), 1);
    EXPECT_EQ(text, "hello");
    wxString value = "a b";
    // A null group is written under the "(null)_" prefix.
    config_write_string(cfg.get(), nullptr, "s", value);
    EXPECT_TRUE(cfg->Read("(null)_s", &text));
    EXPECT_EQ(text, "a b");
    config_delete_entry(cfg.get(), "g", "text");
    EXPECT_EQ(config_read_string(cfg.get(), "g", "text", &text), 0);
}

}  // namespace
