/*
 * Drives vask_config_words::config_cmd_process with one-line commands, a word naming a display
 * part and then an argument, and checks which target calls follow and what is logged. A
 * recording_target stands in for the window: it turns each call into a string, in order, and its
 * automap field answers automap_enable, so automap cases can start with the map on or off.
 */
#include "client/config_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"

namespace {

// Records what the words do, in order; the automap switch is kept so that
// enable and disable can see it.
class recording_target final : public vask_config_words_target {
public:
    std::vector<std::string> calls;
    // Read by automap_enable and written only by set_automap_display_enable. Rows set it first to
    // show that enable and disable call nothing when the switch already matches, and that flash
    // turns the map on only when it is off.
    int automap = 0;

    int automap_enable() override { return automap; }
    void set_automap_display_enable(int on) override {
        automap = on;
        record("automap", on);
    }
    void set_hint_button(int on) override { record("hint", on); }
    void set_fkey_button(int on) override { record("fkey", on); }
    void set_hpbar_enable(int on) override { record("hpbar", on); }
    void set_popup_display(int on) override { record("popup", on); }
    void set_direction_button(int on) override { record("direction", on); }
    void set_exp_display(int on) override { record("exp", on); }
    void flash_automap() override { calls.push_back("flash automap"); }
    void flash_hint_buttons() override { calls.push_back("flash hint"); }
    void flash_status_display() override { calls.push_back("flash status"); }
    void flash_popup_buttons() override { calls.push_back("flash popup"); }
    void flash_main_view() override { calls.push_back("flash main"); }
    void flash_input_window() override { calls.push_back("flash input"); }

private:
    // Gives strings such as "hint 1", the form the rows' expected calls use.
    void record(const char* what, int on) { calls.push_back(std::string(what) + " " + std::to_string(on)); }
};

struct word_row {
    const char* data;
    int automap_before;
    std::vector<std::string> calls;
    // The operation whose bad-command error is logged, or null for no log.
    const char* bad;
};

TEST(config_words, every_word_with_good_and_bad_arguments) {
    // flash turns the part on, then flashes it. It is refused by fkey_buttons, direction_buttons
    // and exp_bar, while main_window refuses enable and disable, and input_window refuses enable.
    const std::vector<word_row> rows = {
        {"automap enable", 0, {"automap 1"}, nullptr},
        {"automap enable", 1, {}, nullptr},
        {"automap disable", 1, {"automap 0"}, nullptr},
        {"automap disable", 0, {}, nullptr},
        {"automap flash", 0, {"automap 1", "flash automap"}, nullptr},
        {"automap flash", 1, {"flash automap"}, nullptr},
        {"automap on", 0, {}, "parse_cmd_automap"},
        {"hint_buttons enable", 0, {"hint 1"}, nullptr},
        {"hint_buttons disable", 0, {"hint 0"}, nullptr},
        {"hint_buttons flash", 0, {"hint 1", "flash hint"}, nullptr},
        {"hint_buttons 1", 0, {}, "parse_cmd_hint_buttons"},
        {"fkey_buttons enable", 0, {"fkey 1"}, nullptr},
        {"fkey_buttons disable", 0, {"fkey 0"}, nullptr},
        {"fkey_buttons flash", 0, {}, "parse_cmd_fkey_buttons"},
        {"status_bar enable", 0, {"hpbar 1"}, nullptr},
        {"status_bar disable", 0, {"hpbar 0"}, nullptr},
        {"status_bar flash", 0, {"hpbar 1", "flash status"}, nullptr},
        {"status_bar off", 0, {}, "parse_cmd_status_bar"},
        {"popup_buttons enable", 0, {"popup 1"}, nullptr},
        {"popup_buttons disable", 0, {"popup 0"}, nullptr},
        {"popup_buttons flash", 0, {"popup 1", "flash popup"}, nullptr},
        {"popup_buttons enabled", 0, {}, "parse_cmd_popup_display"},
        {"main_window flash", 0, {"flash main"}, nullptr},
        {"main_window enable", 0, {}, "parse_cmd_main_display"},
        {"main_window disable", 0, {}, "parse_cmd_main_display"},
        {"input_window flash", 0, {"flash input"}, nullptr},
        {"input_window enable", 0, {}, "parse_cmd_input_window"},
        {"direction_buttons enable", 0, {"direction 1"}, nullptr},
        {"direction_buttons disable", 0, {"direction 0"}, nullptr},
        {"direction_buttons flash", 0, {}, "parse_cmd_direction_buttons"},
        {"exp_bar enable", 0, {"exp 1"}, nullptr},
        {"exp_bar disable", 0, {"exp 0"}, nullptr},
        {"exp_bar flash", 0, {}, "parse_cmd_exp_bar"},
        // Case does not matter, only the first word of the argument counts,
        // and a word without an argument does nothing.
        {"EXP_BAR Disable", 0, {"exp 0"}, nullptr},
        {"Hint_Buttons FLASH now please", 0, {"hint 1", "flash hint"}, nullptr},
        {"main_window", 0, {}, nullptr},
        {"automap", 0, {}, nullptr},
        {"exp_bar   enable", 0, {"exp 1"}, nullptr},
    };
    for (const word_row& row : rows) {
        // A fresh target and words object for each row, so no calls or automap state carry over to
        // the next row.
        recording_target target;
        target.automap = row.automap_before;
        vask_config_words words(target);
        // Captures the log at level 2, where the bad-command errors show.
        std::string logged = logged_by(2, [&] { words.config_cmd_process(row.data); });
        EXPECT_EQ(target.calls, row.calls) << row.data;
        std::string expected;
        if (row.bad) {
            // The error quotes the argument as it stands after the word and its spaces: for
            // "automap on", the substring from the first space is " on" and dropping leading
            // spaces leaves "on", giving "Error in vask_mw::parse_cmd_automap(), bad command
            // 'on'.".
            std::string argument = row.data;
            argument = argument.substr(argument.find(' '));
            argument = argument.substr(argument.find_first_not_of(' '));
            expected = std::string("Error in vask_mw::") + row.bad + "(), bad command '" + argument + "'.\n";
        }
        EXPECT_EQ(logged, expected) << row.data;
    }
}

TEST(config_words, unknown_and_empty_data_are_logged_and_ignored) {
    recording_target target;
    vask_config_words words(target);
    // An unknown word is logged with the whole data, argument included.
    EXPECT_EQ(logged_by(2, [&] { words.config_cmd_process("sky_bar enable"); }),
              "Warning in vask_mw::config_cmd_process() - got unknown command 'sky_bar enable'.\n");
    // A word is matched whole, never as an abbreviation.
    EXPECT_EQ(logged_by(2, [&] { words.config_cmd_process("auto enable"); }),
              "Warning in vask_mw::config_cmd_process() - got unknown command 'auto enable'.\n");
    // A null pointer and an empty string give the same warning.
    const char* empty_forms[] = {nullptr, ""};
    for (const char* data : empty_forms)
        EXPECT_EQ(logged_by(2, [&] { words.config_cmd_process(data); }),
                  "Warning in vask_mw::config_cmd_process() - got null string?\n");
    // At level 1 a bad argument logs nothing, and none of the commands here reached the target.
    EXPECT_EQ(logged_by(1, [&] { words.config_cmd_process("exp_bar sideways"); }), "");
    EXPECT_TRUE(target.calls.empty());
}

}  // namespace
