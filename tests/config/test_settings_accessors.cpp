/*
 * Checks that BrindleConfig's static setters and getters store values in the current character
 * record and send the matching events to the settings window. A window_recorder logs those events
 * as text that take() returns and clears. Most tests walk tables of setter and getter pairs: each
 * row resets the record to defaults, sets a value, and compares the stored value with the events
 * of a first set and of a repeated set. Further tests cover normalised values and their survival
 * through the record's text form, and the extra panel events while playing. They also cover failed
 * audio starts, calls with no record or no window, popup placements and their 256-name bound, the
 * refresh and default-preference passes, and font handling through a font_recorder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/brindle_config.h"
#include "config/config_fixture.h"
#include "config/settings_recorder.h"
#include "config/xml_text.h"

namespace {

using bc = BrindleConfig;

// The fixture installs a window_recorder as the settings window before the default config is
// built, so every window call made by the settings code is logged there.
class accessors_test : public config_test {
protected:
    void SetUp() override {
        config_test::SetUp();
        // The window goes in before setup_default_config so that the default set-up already
        // reports to the recorder. The take() right after discards those set-up events, so a
        // test's first take() holds only what the test caused.
        set_settings_window(&window);
        bc::setup_default_config("");
        window.take();
    }

    // This is the record that every static getter and setter reads and writes. After
    // reset_settings() it is null, and the no-record test relies on that.
    character_config* record() { return bc::Instance()->current_char_cfg; }

    // take() returns the events logged since the previous take, separated by "; ", or an empty
    // string when nothing was logged.
    window_recorder window;
};

// One accessor case: a setter and its getter, the value to set, and the exact window events
// expected for the first set from defaults and for setting the same value again.
struct setter_row {
    const char* name;
    void (*set)(int);
    int (*get)();
    int value;
    // These are the events for a set that moves the record away from its default; an empty string
    // means the setter asks nothing of the window.
    const char* effects;
    // These are the events when the same value is set a second time. Rows with an empty text
    // expect the setter to skip window work when the stored value is unchanged; the other rows
    // resend their events every time.
    const char* repeated;
};

// Each setter from the defaults to a new value, then again with the same value.
const setter_row setter_rows[] = {
    {"KeypadWalking", bc::SetKeypadWalking, bc::GetKeypadWalking, 0, "check 29 0", "check 29 0"},
    {"UrlHotlinking", bc::SetUrlHotlinking, bc::GetUrlHotlinking, 0, "check 32 0", "check 32 0"},
    {"CompactMode", bc::SetCompactMode, bc::GetCompactMode, 1, "check 33 1; font_resync", "check 33 1; font_resync"},
    {"CommandPushthrough", bc::SetCommandPushthrough, bc::GetCommandPushthrough, 1, "check 26 1", "check 26 1"},
    {"LocalEcho", bc::SetLocalEcho, bc::GetLocalEcho, 0, "check 28 0", "check 28 0"},
    {"CommandSeparator", bc::SetCommandSeparator, bc::GetCommandSeparator, 0, "check 27 0; pending",
     "check 27 0; pending"},
    {"ButtonTooltips", bc::SetButtonTooltips, bc::GetButtonTooltips, 1, "", ""},
    {"DirectionButton", bc::SetDirectionButton, bc::GetDirectionButton, 1, "check 12 1; relayout; pending", ""},
    {"HintButton", bc::SetHintButton, bc::GetHintButton, 0, "check 11 0; relayout; pending", ""},
    {"FkeyButton", bc::SetFkeyButton, bc::GetFkeyButton, 1, "check 13 1; relayout; pending", ""},
    {"StatusBar", bc::SetStatusBar, bc::GetStatusBar, 0, "check 14 0; relayout; pending", ""},
    {"SkyBar", bc::SetSkyBar, bc::GetSkyBar, 0, "check 15 0; relayout; pending", ""},
    {"ExpDisplay", bc::SetExpDisplay, bc::GetExpDisplay, 0, "check 17 0; status_exp 0; relayout; pending", ""},
    {"HpbarEnable", bc::SetHpbarEnable, bc::GetHpbarEnable, 0, "check 16 0; status_hpbar 0; relayout; pending", ""},
    {"EnemyHpbarEnable", bc::SetEnemyHpbarEnable, bc::GetEnemyHpbarEnable, 0,
     "check 18 0; status_enemy 0; relayout; pending", ""},
    {"PopupDisplay", bc::SetPopupDisplay, bc::GetPopupDisplay, 0, "check 10 0; relayout; pending", ""},
    {"MwScrollbar", bc::SetMwScrollbar, bc::GetMwScrollbar, 0, "check 30 0; reset_scrollbars; refresh", ""},
    {"LockingScrollback", bc::SetLockingScrollback, bc::GetLockingScrollback, 1, "check 31 1", "check 31 1"},
    {"GroupStatus off", bc::SetGroupStatus, bc::GetGroupStatus, 0, "select 19; group_panel 0; relayout; pending", ""},
    {"GroupStatus horizontal", bc::SetGroupStatus, bc::GetGroupStatus, 2, "select 20; relayout; pending", ""},
    {"GroupStatusInvertedBars", bc::SetGroupStatusInvertedBars, bc::UseGroupStatusInvertedBars, 0, "check 22 0",
     "check 22 0"},
    {"Layout", bc::SetLayout, bc::GetLayout, 0, "select 7; layout_helper; pending", ""},
    {"ButtonTheme", bc::SetButtonTheme, bc::GetButtonTheme, 40, "select 46; theme 0; pending", ""},
    {"ButtonTheme unknown", bc::SetButtonTheme, bc::GetButtonTheme, 35, "theme 0; pending", ""},
    {"BackgroundColor", bc::SetBackgroundColor, bc::GetBackgroundColor, 80, "select 43; theme 1; pending", ""},
    {"FontColors", bc::SetFontColors, bc::GetFontColors, 2, "pending", "pending"},
    {"BackgroundStyle", bc::SetBackgroundStyle, bc::GetBackgroundStyle, 4, "select 59; theme 1; pending", ""},
    {"AutomapDocked", bc::SetAutomapDocked, bc::GetAutomapDocked, 0, "pending", "pending"},
    {"AutomapEnable", bc::SetAutomapEnable, bc::GetAutomapEnable, 0, "pending", "pending"},
    {"AutomapSize", bc::SetAutomapSize, bc::GetAutomapSize, 20, "", ""},
    {"InputHeight", bc::SetInputHeight, bc::GetInputHeight, 100, "", ""},
    {"ChannelWindow", bc::SetChannelWindow, bc::GetChannelWindow, 1, "channel 1; relayout; pending", ""},
    {"ChannelHeight", bc::SetChannelHeight, bc::GetChannelHeight, 50, "", ""},
    {"ChannelDupe", bc::SetChannelDupe, bc::GetChannelDupe, 0, "pending", "pending"},
    {"ColorFlash", bc::SetColorFlash, bc::GetColorFlash, 0, "check 25 0; pending", "check 25 0; pending"},
};

// Each row starts from load_defaults(), so rows do not depend on one another; "GroupStatus off"
// and "GroupStatus horizontal", for example, each start from the default group status.
TEST_F(accessors_test, every_setter_stores_and_keeps_the_window_in_step) {
    for (const setter_row& r : setter_rows) {
        record()->load_defaults();
        r.set(r.value);
        EXPECT_EQ(r.get(), r.value) << r.name;
        // Draining here keeps the first and repeated sets apart, so the next expectation sees only
        // the repeat's events.
        EXPECT_EQ(window.take(), r.effects) << r.name;
        r.set(r.value);
        EXPECT_EQ(window.take(), r.repeated) << r.name << " again";
    }
}

// Out-of-range values are normalised when set, and the normalised value must also be what the
// record's text form gives back after it is written and read again.
TEST_F(accessors_test, values_set_are_the_values_reloaded) {
    struct row {
        const char* name;
        void (*set)(int);
        int (*get)();
        int value;
        // This is the value the getter must report after the set, which can differ from the value
        // passed.
        int stored;
    };
    // From the rows: LocalEcho 2 and KeypadWalking -1 store 1; GroupStatus 7 and -2 store 0;
    // Layout -1 stores 0 but 5 stores 2. AutomapSize keeps 400 but turns 0 and 401 into 11;
    // InputHeight 23 and 801 become 48; ChannelHeight keeps 10 but 81 becomes 25.
    const row rows[] = {
        {"LocalEcho 2", bc::SetLocalEcho, bc::GetLocalEcho, 2, 1},
        {"KeypadWalking -1", bc::SetKeypadWalking, bc::GetKeypadWalking, -1, 1},
        {"HintButton 2", bc::SetHintButton, bc::GetHintButton, 2, 1},
        {"ChannelWindow 4", bc::SetChannelWindow, bc::GetChannelWindow, 4, 1},
        {"GroupStatus 7", bc::SetGroupStatus, bc::GetGroupStatus, 7, 0},
        {"GroupStatus -2", bc::SetGroupStatus, bc::GetGroupStatus, -2, 0},
        {"Layout -1", bc::SetLayout, bc::GetLayout, -1, 0},
        {"Layout 5", bc::SetLayout, bc::GetLayout, 5, 2},
        {"FontColors 9", bc::SetFontColors, bc::GetFontColors, 9, 0},
        {"BackgroundStyle 6", bc::SetBackgroundStyle, bc::GetBackgroundStyle, 6, 3},
        {"AutomapSize 0", bc::SetAutomapSize, bc::GetAutomapSize, 0, 11},
        {"AutomapSize 400", bc::SetAutomapSize, bc::GetAutomapSize, 400, 400},
        {"AutomapSize 401", bc::SetAutomapSize, bc::GetAutomapSize, 401, 11},
        {"InputHeight 801", bc::SetInputHeight, bc::GetInputHeight, 801, 48},
        {"InputHeight 23", bc::SetInputHeight, bc::GetInputHeight, 23, 48},
        {"ChannelHeight 81", bc::SetChannelHeight, bc::GetChannelHeight, 81, 25},
        {"ChannelHeight 10", bc::SetChannelHeight, bc::GetChannelHeight, 10, 10},
        {"ButtonTheme 35", bc::SetButtonTheme, bc::GetButtonTheme, 35, 35},
        {"BackgroundColor -4", bc::SetBackgroundColor, bc::GetBackgroundColor, -4, -4},
    };
    for (const row& r : rows) {
        record()->load_defaults();
        r.set(r.value);
        EXPECT_EQ(r.get(), r.stored) << r.name;
        // A fresh record is filled from the text that record_text writes for the current one, so
        // each check also covers the save and load format.
        character_config reloaded;
        load_record_text(reloaded, record_text(*record()));
        bc* registry = bc::Instance();
        // The getters take no record and read through current_char_cfg, so the registry is pointed
        // at the reloaded copy for one check. It must be restored before the iteration ends,
        // because reloaded is a local that is destroyed there.
        character_config* saved = registry->current_char_cfg;
        registry->current_char_cfg = &reloaded;
        EXPECT_EQ(r.get(), r.stored) << r.name << " reloaded";
        registry->current_char_cfg = saved;
    }
}

// With playing_now set, the panel setters also send status_bar, sky_bar and status_panel events
// beyond those the table test expects.
TEST_F(accessors_test, panels_follow_while_playing) {
    window.playing_now = 1;
    bc::SetStatusBar(0);
    EXPECT_EQ(window.take(), "check 14 0; status_bar 0; relayout; pending");
    bc::SetSkyBar(0);
    EXPECT_EQ(window.take(), "check 15 0; sky_bar 0; relayout; pending");

    bc::SetHpbarEnable(0);
    // With only the HP bar off, status_panel stays 1; once the enemy bar and ExpDisplay are off as
    // well, it becomes 0.
    EXPECT_EQ(window.take(), "check 16 0; status_hpbar 0; status_panel 1; relayout; pending");
    bc::SetEnemyHpbarEnable(0);
    // These events are drained unchecked; only the last bar turned off matters for status_panel.
    window.take();
    bc::SetExpDisplay(0);
    EXPECT_EQ(window.take(), "check 17 0; status_exp 0; status_panel 0; relayout; pending");

    // The default group status is 1, so setting 1 sends nothing. Going through 0 and back puts
    // both transitions into one take.
    bc::SetGroupStatus(1);
    EXPECT_EQ(window.take(), "") << "already vertical";
    bc::SetGroupStatus(0);
    bc::SetGroupStatus(1);
    EXPECT_EQ(window.take(), "select 19; group_panel 0; relayout; pending; select 21; relayout; pending");
}

// SystemAudio defaults to 1 even outside a record. It sends nothing when unchanged, stores any
// nonzero value as 1, and stops or starts audio before updating its check event.
TEST_F(accessors_test, system_audio) {
    EXPECT_EQ(bc::GetSystemAudio(), 1);
    bc::SetSystemAudio(1);
    EXPECT_EQ(window.take(), "");
    bc::SetSystemAudio(0);
    EXPECT_EQ(window.take(), "pending; stop_audio; check 34 0");
    bc::SetSystemAudio(5);
    EXPECT_EQ(bc::GetSystemAudio(), 1);
    EXPECT_EQ(window.take(), "pending; start_audio; check 34 1");

    bc::SetSystemAudio(0);
    window.take();
    // With audio_works cleared the start fails: the setter logs, goes through the stop path, and
    // leaves 0 stored. That is why a start, a stop and the check event twice all appear.
    window.audio_works = 0;
    std::string log = logged_by(1, [] { bc::SetSystemAudio(1); });
    EXPECT_NE(log.find("BrindleConfig::SetSystemAudio() - unable to start audio.  Disabling.\n"), std::string::npos);
    EXPECT_EQ(bc::GetSystemAudio(), 0);
    EXPECT_EQ(window.take(), "pending; start_audio; pending; stop_audio; check 34 0; check 34 0");
}

// After reset_settings() there is no current record. Every accessor must then read 0 and change
// nothing, and no call may create a record, though RefreshThemes and RefreshPrefs still send their
// events.
TEST_F(accessors_test, without_a_record_getters_answer_zero_and_setters_do_nothing) {
    reset_settings();
    for (const setter_row& r : setter_rows) {
        r.set(r.value);
        EXPECT_EQ(r.get(), 0) << r.name;
    }
    EXPECT_EQ(window.take(), "");
    // With no record, the font getters return a fixed text rather than null.
    EXPECT_STREQ(bc::GetFontName(), "junk");
    EXPECT_STREQ(bc::GetButtonFontName(), "junk");
    EXPECT_EQ(bc::GetFontSize(), 0);
    // Reading and saving a placement without a record must not create one, as the null check below
    // confirms.
    popup_data p = bc::GetPopupData("who");
    bc::SavePopupData(p);
    EXPECT_EQ(bc::Instance()->current_char_cfg, nullptr);
    bc::UseDefaultPrefs();
    EXPECT_EQ(window.take(), "");
    EXPECT_EQ(bc::GetSystemAudio(), 1);
    std::string log = logged_by(1, [] { bc::apply_font(); });
    EXPECT_EQ(log, "Error in BrindleConfig::apply_font(), null current_char_cfg.\n");

    // Both refresh passes still select and check every control, and every check event shows 0.
    bc::RefreshThemes();
    EXPECT_EQ(window.take(), "select 47; select 38; select 54; theme 0; pending");
    bc::RefreshPrefs();
    EXPECT_EQ(window.take(),
              "select 7; select 19; check 14 0; check 15 0; check 16 0; check 18 0; check 17 0; check 25 0; "
              "check 23 0; check 24 0; channel 0; check 10 0; check 13 0; check 12 0; check 11 0; check 30 0; "
              "check 33 0; check 69 0; check 70 0; automap_size 0; enable_menu_items; enable_automap; "
              "reset_scrollbars; layout_helper; pending");
}

// With no window installed, the setters still store and normalise (Layout 9 becomes 2) and audio
// is switched off. The detached recorder logs nothing, even through the refresh calls.
TEST_F(accessors_test, without_a_window_setters_only_store) {
    set_settings_window(nullptr);
    bc::SetHintButton(0);
    bc::SetLayout(9);
    bc::SetSystemAudio(0);
    EXPECT_EQ(bc::GetHintButton(), 0);
    EXPECT_EQ(bc::GetLayout(), 2);
    EXPECT_EQ(bc::GetSystemAudio(), 0);
    bc::RefreshPrefs();
    bc::RefreshThemes();
    EXPECT_EQ(window.take(), "");
}

// A name never saved yields a placement at 48,48 with zero size and no link. Names are cut to
// their first 99 characters, so a 150-character name comes back as 99.
TEST_F(accessors_test, popup_placements) {
    popup_data p = bc::GetPopupData("never saved");
    EXPECT_STREQ(p.name, "never saved");
    EXPECT_EQ(p.x, 48);
    EXPECT_EQ(p.y, 48);
    EXPECT_EQ(p.cols + p.rows + p.width + p.height, 0);
    EXPECT_EQ(p.next, nullptr);
    const std::string long_name(150, 'p');
    EXPECT_EQ(std::string(bc::GetPopupData(long_name.c_str()).name), std::string(99, 'p'));

    // Each save of a new name puts it at the head of the record's list, so after "one" and then
    // "two", "two" leads.
    for (const char* name : {"one", "two"}) {
        popup_data d = bc::GetPopupData(name);
        d.x = static_cast<int>(strlen(name));
        bc::SavePopupData(d);
    }
    EXPECT_STREQ(record()->popup_list->name, "two");
    popup_data d = bc::GetPopupData("one");
    d.x = 100;
    d.y = 101;
    d.cols = 80;
    d.rows = 24;
    d.width = 600;
    d.height = 400;
    // Saving a name already kept rewrites that entry in place rather than adding or moving one.
    bc::SavePopupData(d);
    EXPECT_STREQ(record()->popup_list->name, "two") << "updated in place";
    popup_data back = bc::GetPopupData("one");
    EXPECT_EQ(back.x, 100);
    EXPECT_EQ(back.y, 101);
    EXPECT_EQ(back.cols, 80);
    EXPECT_EQ(back.rows, 24);
    EXPECT_EQ(back.width, 600);
    EXPECT_EQ(back.height, 400);
    // Lookup compares bytes exactly, so a name that differs only in case gets the default
    // placement.
    EXPECT_EQ(bc::GetPopupData("One").x, 48) << "names compare exactly";

    // A name longer than the record keeps finds its placement by the 99
    // bytes that were kept; a name that shares them shares the placement.
    const std::string stem(99, 'L');
    // This 120-character name is stored as its 99-byte prefix, and lookups match on that prefix.
    // The 100-character name ending in b therefore finds width 420, while the 98-byte name does
    // not match and gets x 48.
    popup_data long_one = bc::GetPopupData((stem + std::string(21, 'a')).c_str());
    long_one.x = 300;
    long_one.width = 420;
    bc::SavePopupData(long_one);
    EXPECT_EQ(bc::GetPopupData((stem + std::string(21, 'a')).c_str()).x, 300);
    EXPECT_EQ(bc::GetPopupData((stem + "b").c_str()).width, 420);
    EXPECT_EQ(bc::GetPopupData(std::string(98, 'L').c_str()).x, 48);
}

// Popup names come from the server: a character keeps the placements of
// 256 of them, and a name already kept is still updated at that point.
TEST_F(accessors_test, popup_placements_stop_at_256_names) {
    // Reads the placement for a name, sets x and saves it.
    auto save = [](const std::string& name, int x) {
        popup_data d = bc::GetPopupData(name.c_str());
        d.x = x;
        bc::SavePopupData(d);
    };
    // Counts the entries in the current record's placement list by following the next links.
    auto kept = [&] {
        int n = 0;
        for (const popup_data* p = record()->popup_list; p; p = p->next) n++;
        return n;
    };
    // Fills the record to exactly 256 names, each with x equal to its index.
    for (int i = 0; i < 256; i++) save("popup " + std::to_string(i), i);
    EXPECT_EQ(kept(), 256);
    EXPECT_EQ(bc::GetPopupData("popup 255").x, 255);

    // The 257th new name is refused with one warning and not stored. A second refused name adds no
    // line to the log captured here.
    EXPECT_EQ(logged_by(2, [&] { save("one too many", 7); }),
              "Warning in BrindleConfig::SavePopupData(), 256 popup placements kept, 'one too many' not saved.\n");
    EXPECT_EQ(logged_by(1, [&] { save("another", 7); }), "");
    EXPECT_EQ(kept(), 256);
    EXPECT_EQ(bc::GetPopupData("one too many").x, 48);

    // At the bound, a name already kept can still be updated, and the count does not change.
    save("popup 0", 500);
    EXPECT_EQ(bc::GetPopupData("popup 0").x, 500);
    EXPECT_EQ(kept(), 256);
}

// The fields are set directly, bypassing the setters and their events, so RefreshPrefs and
// RefreshThemes must rebuild the window state from the record alone.
TEST_F(accessors_test, refresh_operations_follow_the_record) {
    character_config* c = record();
    c->current_layout = 1;
    c->group_status_display = 2;
    c->exp_display = 0;
    c->hpbar_enable = 0;
    c->enemy_hpbar_enable = 1;
    c->channel_window_enable = 1;
    c->automap_size = 13;
    c->current_theme = 70;
    c->current_background_theme = 35;
    c->theme_bg_setting = 5;
    // As with the setters, playing_now adds the status_panel and status_bar events to the refresh.
    window.playing_now = 1;
    bc::RefreshPrefs();
    EXPECT_EQ(window.take(),
              "select 8; select 20; check 14 1; check 15 1; check 16 0; check 18 1; check 17 0; status_panel 1; "
              "status_bar 1; check 25 1; check 23 1; check 24 1; channel 1; check 10 1; check 13 0; check 12 0; "
              "check 11 1; check 30 1; check 33 0; check 69 1; check 70 1; automap_size 13; enable_menu_items; "
              "enable_automap; reset_scrollbars; layout_helper; pending");
    // For these theme values, RefreshThemes sends two select events, theme 0 and pending, and no
    // theme 1.
    bc::RefreshThemes();
    EXPECT_EQ(window.take(), "select 50; select 58; theme 0; pending");
}

// UseDefaultPrefs resets the preference fields but keeps the record's name, font, font size and
// popup list. It sends the preference events in a fixed order and the default button theme at
// once.
TEST_F(accessors_test, default_preferences_keep_fonts_and_placements) {
    character_config* c = record();
    c->set_name("Ann");
    // The record holds an allocated font string, which is released before a new copy goes in.
    sfree(&c->font);
    c->font = vask_string_dup("Big 20");
    c->font_size = 20;
    c->local_echo = 0;
    c->automap_size = 30;
    c->colorflash_enable = 0;
    c->current_theme = 2;
    // Saving one placement makes popup_list non-null, so the check below can show that the list
    // survived.
    bc::SavePopupData(bc::GetPopupData("who"));
    bc::UseDefaultPrefs();
    EXPECT_EQ(c->local_echo, 1);
    EXPECT_EQ(c->automap_size, 11);
    EXPECT_EQ(c->colorflash_enable, 1);
    EXPECT_STREQ(c->font, "Big 20");
    EXPECT_EQ(c->font_size, 20);
    EXPECT_STREQ(c->name, "Ann");
    EXPECT_NE(c->popup_list, nullptr);
    std::string events = window.take();
    // rfind with position 0 matches only at the start, so this checks that the events begin with
    // exactly this sequence.
    EXPECT_EQ(events.rfind("check 26 0; check 28 1; check 27 1; pending; check 29 1; check 31 0; check 32 1; pending; "
                           "check 25 1; pending; select 9; select 21;",
                           0),
              0u)
        << events;
    // The default button theme (blue) shown at once, the background kept.
    EXPECT_NE(events.find("select 51; select 36; select 57; theme 0; pending"), std::string::npos) << events;
    // The background was left at its default, so no background repaint is sent.
    EXPECT_EQ(events.find("theme 1"), std::string::npos) << events;
    // A new background is painted again.
    c->current_background_theme = 90;
    // With the background moved away from its default, resetting it sends theme 1.
    bc::UseDefaultPrefs();
    events = window.take();
    EXPECT_NE(events.find("theme 1; pending"), std::string::npos) << events;
}

class fonts_test : public accessors_test {
protected:
    void SetUp() override {
        // The font_recorder is installed before the base SetUp so the default config built there
        // already takes its fonts from it.
        set_settings_fonts(&fonts);
        accessors_test::SetUp();
    }
    // fonts maps tokens to a description and size; events lists what the settings code asked of
    // the font side.
    font_recorder fonts;
};

// A new record starts from the global text and button fonts that the recorder reports.
TEST_F(fonts_test, records_take_the_global_fonts_and_give_them_back) {
    EXPECT_STREQ(bc::GetFontName(), "Mono 10");
    EXPECT_STREQ(bc::GetButtonFontName(), "Sans 7");
    EXPECT_EQ(bc::GetFontSize(), 10);
    EXPECT_EQ(bc::GetButtonFontSize(), 7);

    // Each local int gives a distinct token through font_recorder::token, and the map gives that
    // token a description and size.
    int big = 0, huge = 0, button = 0, huge_button = 0;
    fonts.fonts[font_recorder::token(big)] = {"Serif Bold 18", 18};
    fonts.fonts[font_recorder::token(huge)] = {"Serif 151", 151};
    fonts.fonts[font_recorder::token(button)] = {"Courier 9", 9};
    fonts.fonts[font_recorder::token(huge_button)] = {"Courier 151", 151};
    bc::SetFont(font_recorder::token(big));
    bc::SetButtonFont(font_recorder::token(button));
    EXPECT_STREQ(bc::GetFontName(), "Serif Bold 18");
    EXPECT_EQ(bc::GetFontSize(), 18);
    EXPECT_STREQ(bc::GetButtonFontName(), "Courier 9");
    EXPECT_EQ(bc::GetButtonFontSize(), 9);

    fonts.events.clear();
    // apply_font sends three font events and sets the recorder's text size to the record's font
    // size, 18.
    bc::apply_font();
    EXPECT_EQ(fonts.events, (std::vector<std::string>{"font_size 18", "text_font 'Serif Bold 18' 18",
                                                      "button_fonts 'Courier 9' 9 11"}));
    EXPECT_EQ(fonts.text_size, 18);

    // Fonts of size 151 are not taken: the sizes read 10 and 7, the global fonts' sizes, rather
    // than 151 or the 18 and 9 set before.
    bc::SetFont(font_recorder::token(huge));
    EXPECT_EQ(bc::GetFontSize(), 10) << "a size that loading would refuse";
    bc::SetButtonFont(font_recorder::token(huge_button));
    EXPECT_EQ(bc::GetButtonFontSize(), 7) << "a size that loading would refuse";
}

// Switching back to a record that is not the one shown applies it fully. Themes come first, then
// preferences including Ann's own automap size of 15, ending with both font resyncs and three font
// events.
TEST_F(fonts_test, login_applies_the_record_to_the_window) {
    bc::UseConfig("Ann");
    bc::SetAutomapSize(15);
    bc::UseConfig("Bob");
    // Both drains drop the events of the earlier logins, so only the switch back to Ann is
    // measured.
    fonts.events.clear();
    window.take();
    bc::UseConfig("Ann");
    const std::string events = window.take();
    EXPECT_EQ(events.rfind("select 51; select 36; select 57; theme 0; pending; select 9; select 21;", 0), 0u)
        << events;
    EXPECT_NE(events.find("automap_size 15"), std::string::npos);
    const std::string tail = "layout_helper; pending; font_resync; button_font_resync";
    ASSERT_GE(events.size(), tail.size());
    EXPECT_EQ(events.substr(events.size() - tail.size()), tail);
    EXPECT_EQ(fonts.events.size(), 3u);
}

// A server may log a character in at every line: the record the window shows
// already applies nothing, and another one with the same fonts keeps them.
TEST_F(fonts_test, a_login_applies_only_what_changed) {
    // ApplyCurrentConfig returns 0 here because UseConfig already applied Ann.
    bc::UseConfig("Ann");
    EXPECT_EQ(bc::ApplyCurrentConfig(), 0);
    window.take();
    fonts.events.clear();
    // Repeated logins to the record already shown must send nothing to the window or to the fonts.
    for (int i = 0; i < 3; i++) bc::UseConfig("Ann");
    EXPECT_EQ(window.take(), "");
    EXPECT_TRUE(fonts.events.empty());

    // Selected again after another, before anything was applied.
    bc::SelectConfig("Bob");
    // Selecting Bob and then Ann without applying leaves Ann as the shown record, so applying does
    // nothing.
    bc::SelectConfig("Ann");
    EXPECT_EQ(bc::ApplyCurrentConfig(), 0);
    EXPECT_EQ(window.take(), "");

    // Another character whose fonts are the ones shown: themes and
    // preferences, no font handed round again.
    fonts.changes = 0;
    // With fonts.changes at 0, Bob's fonts count as the ones shown. Themes and preferences go out
    // and the three font events are logged, but no font_resync reaches the window.
    bc::SelectConfig("Bob");
    EXPECT_EQ(bc::ApplyCurrentConfig(), 1);
    const std::string events = window.take();
    EXPECT_NE(events.find("theme 0"), std::string::npos) << events;
    EXPECT_EQ(events.find("font_resync"), std::string::npos) << events;
    EXPECT_EQ(fonts.events.size(), 3u);
    // Other fonts: handed round.
    fonts.changes = 1;
    // With fonts.changes at 1, the fonts count as different, so the login to Ann sends both
    // resyncs.
    bc::UseConfig("Ann");
    EXPECT_NE(window.take().find("font_resync; button_font_resync"), std::string::npos);
}

}  // namespace
