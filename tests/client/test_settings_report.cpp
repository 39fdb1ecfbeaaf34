/*
 * Tests how a settings record becomes one "zqlstatus" report line and when that line is sent. The
 * line is checked for in-range and out-of-range values. Sending is checked against login, timer
 * ticks and connection state. The registry-backed settings adapter must give the same line as the
 * fake settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/config_settings_link.h"
#include "client/settings_report.h"
#include "config/brindle_config.h"
#include "mw_fakes.h"

namespace {

// These values give the expected line in the_report_line; from_the_settings_registry sets the same
// values, so both tests expect one string.
void set_example_character(fake_settings& s) {
    s.v_system_audio = 1;
    s.v_command_separator = 1;
    s.v_direction_button = 0;
    s.v_hint_button = 1;
    s.v_fkey_button = 0;
    s.v_status_bar = 1;
    s.v_sky_bar = 1;
    s.v_exp_display = 1;
    s.v_hpbar_enable = 1;
    s.v_enemy_hpbar_enable = 1;
    s.v_popup_display = 1;
    s.v_group_status = 1;
    s.v_layout = 2;
    s.v_automap_enable = 1;
    s.v_automap_docked = 1;
    s.v_channel_window = 0;
    s.v_channel_dupe = 1;
    s.v_color_flash = 1;
    s.v_font_colors = 0;
    s.v_voting_reminder_enable = 1;
    s.v_button_theme = 1;
    s.v_background_color = 2;
    s.v_background_style = 3;
}

TEST(settings_report, the_report_line) {
    mw_world w;
    set_example_character(w.settings);
    Buffer line;
    build_config_update_line(w.settings, line);
    // After "zqlstatus ", twenty fields take one character each, from system audio to the voting
    // reminder. The last three numbers are right-aligned in three characters each, so 1 becomes "
    // 1" and 123 fills its field.
    EXPECT_STREQ(line.text(), "zqlstatus 11010111111121101101  1  2  3");

    // Switches read "1" for any nonzero value; out-of-range choices have
    // their own codes; wide numbers keep their digits.
    w.settings.v_system_audio = 5;
    w.settings.v_group_status = 3;
    w.settings.v_layout = -1;
    w.settings.v_font_colors = 7;
    w.settings.v_button_theme = 12;
    w.settings.v_background_color = -3;
    w.settings.v_background_style = 123;
    build_config_update_line(w.settings, line);
    // Group status 3 and layout -1 both read "0", and font colors 7 reads "9".
    EXPECT_STREQ(line.text(), "zqlstatus 11010111111001101191 12 -3 123");
    w.settings.v_font_colors = 3;
    build_config_update_line(w.settings, line);
    // Ten is the length of "zqlstatus " and 18 is the font-colors field's index, so an in-range 3
    // shows as itself.
    EXPECT_EQ(line.text()[10 + 18], '3');
}

TEST(settings_report, sent_once_per_tick_only_while_playing) {
    mw_world w;
    mw_constructor_finished = 1;
    w.connection.up = 1;
    w.mw->config_update_pending = 1;
    // Before any login the tick sends nothing and leaves the pending flag set, so the report still
    // waits.
    w.mw->tick.on_timer();
    EXPECT_TRUE(w.connection.sent.empty());
    EXPECT_EQ(w.mw->config_update_pending, 1);

    w.mw->process_tagged_data("login", "Ann", 3);
    // A second tick sends nothing more, because the first send cleared the pending flag.
    w.mw->tick.on_timer();
    w.mw->tick.on_timer();
    ASSERT_EQ(w.connection.sent.size(), 1u);
    EXPECT_EQ(w.connection.sent[0].rfind("zqlstatus ", 0), 0u);
    EXPECT_EQ(w.mw->config_update_pending, 0);
    // Composed lines are not echoed.
    EXPECT_EQ(w.display.main().find("zqlstatus"), std::string::npos);

    // While the connection is down the report is dropped.
    w.connection.up = 0;
    w.mw->config_update_pending = 1;
    // A tick with the connection down clears the flag without sending, so no report waits for the
    // connection's return.
    w.mw->tick.on_timer();
    EXPECT_EQ(w.connection.sent.size(), 1u);
    EXPECT_EQ(w.mw->config_update_pending, 0);
    // The flag is global and would otherwise reach later tests.
    mw_constructor_finished = 0;
}

// The same line from the settings registry's record in use.
TEST(settings_report, from_the_settings_registry) {
    BrindleConfig::setup_default_config(nullptr);
    ASSERT_NE(BrindleConfig::Instance()->current_char_cfg, nullptr);
    BrindleConfig::SetCommandSeparator(1);
    BrindleConfig::SetDirectionButton(0);
    BrindleConfig::SetHintButton(1);
    BrindleConfig::SetFkeyButton(0);
    BrindleConfig::SetStatusBar(1);
    BrindleConfig::SetSkyBar(1);
    BrindleConfig::SetExpDisplay(1);
    BrindleConfig::SetHpbarEnable(1);
    BrindleConfig::SetEnemyHpbarEnable(1);
    BrindleConfig::SetPopupDisplay(1);
    BrindleConfig::SetGroupStatus(1);
    BrindleConfig::SetLayout(2);
    BrindleConfig::SetAutomapEnable(1);
    BrindleConfig::SetAutomapDocked(1);
    BrindleConfig::SetChannelWindow(0);
    BrindleConfig::SetChannelDupe(1);
    BrindleConfig::SetColorFlash(1);
    BrindleConfig::SetFontColors(0);
    BrindleConfig::SetButtonTheme(1);
    BrindleConfig::SetBackgroundColor(2);
    BrindleConfig::SetBackgroundStyle(3);
    // System audio and the voting reminder have no setters here, so they are set directly.
    BrindleConfig::Instance()->system_audio_enable = 1;
    global_voting_reminder_enable = 1;

    vask_mw_config_settings settings;
    ASSERT_EQ(settings.system_audio(), 1);
    Buffer line;
    build_config_update_line(settings, line);
    EXPECT_STREQ(line.text(), "zqlstatus 11010111111121101101  1  2  3");
}

}  // namespace
