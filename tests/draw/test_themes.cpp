/*
 * Checks that reset_theme turns the button and background codes of the settings in use into
 * pointers to colour tables. It covers the case before initialize_themes has built the tables,
 * where both stay null and two errors are logged. It also covers the fallback for unknown codes
 * and spot values inside the tables.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "draw/themes.h"
#include "fixed_theme_settings.h"
#include "support/log_capture.h"

namespace {

// Kept for the whole program, so the address handed to set_theme_settings stays valid across every
// later reset_theme call.
fixed_theme_settings codes;

void use_codes(int button, int background) {
    codes.button = button;
    codes.background = background;
    set_theme_settings(&codes);
}

// Checked in a fresh process of its own, where the tables do not exist yet,
// whatever the other tests of this program did before.
TEST(Themes, SelectingBeforeTheTablesExistLeavesNullAndLogs) {
    // The threadsafe style runs the death-test body in a freshly started copy of the binary, so
    // the tables there were never initialized, whatever earlier tests did.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only when both pointers stayed null and the log held exactly the two
    // errors, background first. Otherwise it prints the captured log, so the failure message shows
    // what was written.
    EXPECT_EXIT(
        {
            std::string text;
            {
                log_capture log(2);
                use_codes(60, 2);
                reset_theme();
                text = log.text();
            }
            bool ok = current_button_theme == nullptr && current_background_theme == nullptr &&
                      text ==
                          "Error in switch_background_theme() - null theme for index 2.\n"
                          "Error in switch_button_theme() - null theme for index 60.\n";
            fprintf(stderr, "%s\n", ok ? "as expected" : text.c_str());
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "as expected");
}

// Every test after the first calls initialize_themes before any lookup, since selection depends on
// the tables existing.
TEST(Themes, CodesSelectTheirTablesAndEveryOtherCodeIsBlue) {
    initialize_themes();
    log_capture log(3);
    struct code_case {
        int code;
        const vask_color* const* button;
        const vask_color* const* background;
    } cases[] = {
        {0, &button_theme_yellow, &background_theme_yellow}, {1, &button_theme_blue, &background_theme_blue},
        {2, &button_theme_red, &background_theme_red},       {3, &button_theme_blue, &background_theme_blue},
        {40, &button_theme_brown, &background_theme_brown},  {50, &button_theme_ygreen, &background_theme_ygreen},
        {55, &button_theme_blue, &background_theme_blue},    {60, &button_theme_green, &background_theme_green},
        {70, &button_theme_cyan, &background_theme_cyan},    {80, &button_theme_purple, &background_theme_purple},
        {90, &button_theme_grey, &background_theme_grey},    {-1, &button_theme_blue, &background_theme_blue},
    };
    for (const auto& c : cases) {
        // Setting both codes to the same value lets one entry check both selectors. Streaming the
        // code names the failing case.
        use_codes(c.code, c.code);
        reset_theme();
        EXPECT_EQ(current_button_theme, *c.button) << c.code;
        EXPECT_EQ(current_background_theme, *c.background) << c.code;
    }
    // Different codes for the two parts show that button and background are chosen independently.
    use_codes(90, 2);
    reset_theme();
    EXPECT_EQ(current_button_theme, button_theme_grey);
    EXPECT_EQ(current_background_theme, background_theme_red);
    // The capture runs at level 3, so an empty log means no lookup above reported an error.
    EXPECT_EQ(log.text(), "") << "no code is an error once the tables exist";

    set_theme_settings(nullptr);
    reset_theme();
    EXPECT_EQ(current_button_theme, button_theme_yellow) << "no settings in use reads as code 0";
    EXPECT_EQ(current_background_theme, background_theme_yellow);
}

TEST(Themes, TablesHoldTheirValues) {
    initialize_themes();
    const vask_color* buttons[] = {button_theme_red,  button_theme_brown, button_theme_yellow,
                                   button_theme_ygreen, button_theme_green, button_theme_cyan,
                                   button_theme_blue, button_theme_purple, button_theme_grey};
    for (const vask_color* t : buttons) {
        ASSERT_NE(t, nullptr);
        bool blue = t == button_theme_blue;
        // At these six indices every table holds 255, 255, 255, except the blue button table,
        // which holds 255, 255, 0.
        for (int text : {4, 7, 10, 13, 19, 22}) {
            vask_color expected = blue ? vask_color{255, 255, 0} : vask_color{255, 255, 255};
            EXPECT_EQ(t[text].red, expected.red);
            EXPECT_EQ(t[text].green, expected.green);
            EXPECT_EQ(t[text].blue, expected.blue);
        }
        // These two channel values are the same in every button table.
        EXPECT_EQ(t[16].red, 192);
        EXPECT_EQ(t[25].green, 96);
    }
    // Spot checks across the table.
    EXPECT_EQ(button_theme_red[2].green, 192);
    EXPECT_EQ(button_theme_cyan[17].green, 192);
    EXPECT_EQ(button_theme_grey[15].red, 32);
    EXPECT_EQ(button_theme_ygreen[23].red, 72);
    EXPECT_EQ(button_theme_brown[24].green, 24);
    EXPECT_EQ(background_theme_blue[0].blue, 96);
    EXPECT_EQ(background_theme_cyan[2].blue, 48);
    EXPECT_EQ(background_theme_brown[2].blue, 8);
    EXPECT_EQ(vask_DARK_GREY.red, 64);
    EXPECT_EQ(vask_PURPLE.green, 0);
    EXPECT_EQ(vask_LIGHT_GREY.blue, 192);
}

}  // namespace
