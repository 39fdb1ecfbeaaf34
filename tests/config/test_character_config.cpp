/*
 * Tests of character_config, the per-character settings record. It is saved as 7-bit XML under
 * char_configs/<name>.cfg, loaded with out-of-range values clamped and obsolete elements
 * translated, copied, reset to defaults, and guarded by a plain-name rule. Round-trip tests change
 * every integer through the all_ints table of member pointers and changed_value, save the record,
 * and read it back with load_record_file or load_record_text. The saving tests use config_test's
 * fresh home. The crash tests fork children that hit a file-size limit or are killed in the middle
 * of a save, then check that the file on disk is one whole version.
 */
#include "config/character_config.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/config_fixture.h"
#include "config/xml_text.h"

namespace {

using cc = character_config;

// Pairs an element name with a pointer to a member, so one loop can read or write the same integer
// in any record and label a failure with its name.
struct int_field {
    const char* name;
    int cc::* field;
};

// Every integer of the record.
const std::vector<int_field> all_ints = {
    {"font_size", &cc::font_size},
    {"button_font_size", &cc::button_font_size},
    {"keypad_walking", &cc::keypad_walking},
    {"url_hotlinking", &cc::url_hotlinking},
    {"compact_mode", &cc::compact_mode},
    {"cmd_pushthrough", &cc::cmd_pushthrough},
    {"local_echo", &cc::local_echo},
    {"cmd_separator", &cc::cmd_separator},
    {"button_tooltips", &cc::button_tooltips},
    {"direction_button_enable", &cc::direction_button_enable},
    {"hint_button_enable", &cc::hint_button_enable},
    {"fkey_button_display", &cc::fkey_button_display},
    {"status_bar", &cc::status_bar},
    {"sky_bar", &cc::sky_bar},
    {"exp_display", &cc::exp_display},
    {"hp_display", &cc::hp_display},
    {"hpbar_enable", &cc::hpbar_enable},
    {"enemy_hp_display", &cc::enemy_hp_display},
    {"enemy_hpbar_enable", &cc::enemy_hpbar_enable},
    {"popup_display", &cc::popup_display},
    {"mw_scrollbar_enable", &cc::mw_scrollbar_enable},
    {"locking_scrollback_enable", &cc::locking_scrollback_enable},
    {"group_status_display", &cc::group_status_display},
    {"group_status_inverted_bars", &cc::group_status_inverted_bars},
    {"current_layout", &cc::current_layout},
    {"current_theme", &cc::current_theme},
    {"current_background_theme", &cc::current_background_theme},
    {"font_colors_setting", &cc::font_colors_setting},
    {"theme_bg_setting", &cc::theme_bg_setting},
    {"automap_docked", &cc::automap_docked},
    {"automap_display", &cc::automap_display},
    {"automap_size", &cc::automap_size},
    {"input_height", &cc::input_height},
    {"channel_window_enable", &cc::channel_window_enable},
    {"channel_window_height", &cc::channel_window_height},
    {"channel_window_dupe", &cc::channel_window_dupe},
    {"colorflash_enable", &cc::colorflash_enable},
};

// A valid value that differs from the default for every integer.
int changed_value(const character_config& defaults, int cc::* field) {
    // Switches at 0 or 1 are flipped, except the three whose range goes above 1, which get a fixed
    // in-range value instead. Other fields get a fixed in-range value or d + 7. For example,
    // group_status_display goes from 1 to 2, current_layout from 2 to 0, theme_bg_setting from 3
    // to 5, and automap_size from 11 to 18.
    int d = defaults.*field;
    if (d == 0 || d == 1) {
        if (field == &cc::group_status_display) return 2;
        if (field == &cc::current_theme) return 80;
        if (field == &cc::font_colors_setting) return 3;
        return 1 - d;
    }
    if (field == &cc::current_layout) return 0;
    if (field == &cc::current_background_theme) return 90;
    if (field == &cc::theme_bg_setting) return 5;
    // For example, font_size goes from 10 to 17 and channel_window_height from 25 to 32, both
    // still inside the ranges that expect_clamped checks.
    return d + 7;
}

// Prepends to the record's list, so the popup added last comes first. The name is copied into the
// popup's fixed name array.
void add_popup(character_config& c, const char* name, int x, int y, int cols, int rows, int w, int h) {
    auto* p = new popup_data{};
    strcpy(p->name, name);
    p->x = x;
    p->y = y;
    p->cols = cols;
    p->rows = rows;
    p->width = w;
    p->height = h;
    p->next = c.popup_list;
    c.popup_list = p;
}

// Names in list order, from head to tail.
std::vector<std::string> popup_names(const character_config& c) {
    std::vector<std::string> names;
    for (const popup_data* p = c.popup_list; p; p = p->next) names.push_back(p->name);
    return names;
}

using character_config_test = config_test;

// Every integer is changed, the fonts contain XML-special characters, and the popups carry
// negative, large, zero and 8-bit values. The saved file must be valid XML, pure printable ASCII
// and load back equal.
TEST_F(character_config_test, record_with_every_field_changed_is_read_back_equal) {
    character_config defaults;
    character_config c;
    for (const int_field& f : all_ints) {
        c.*f.field = changed_value(defaults, f.field);
        EXPECT_NE(c.*f.field, defaults.*f.field) << f.name;
    }
    // Hyphen, digit and underscore all count as plain in the name rules tested below.
    c.set_name("Ann-2_x");
    sfree(&c.font);
    c.font = vask_string_dup("Mono & <Bold> 12");
    sfree(&c.button_font);
    c.button_font = vask_string_dup("Sans > 7");
    add_popup(c, "who", 10, 20, 80, 24, 640, 480);
    add_popup(c, "map & more", -5, 3000, 40, 10, 0, 0);
    add_popup(c, "score", 1, 2, 3, 4, 5, 6);
    // The server's 8-bit names, in Latin-1 and in UTF-8.
    add_popup(c, "Caf\xe9", 7, 8, 0, 0, 9, 10);
    add_popup(c, "Caf\xc3\xa9 <\xa0>", 11, 12, 0, 0, 13, 14);

    ASSERT_EQ(c.save_config_xml(), 1);
    const std::string path = char_file("Ann-2_x");
    EXPECT_TRUE(xmllint_ok(path));
    const std::string text = read_file(path);
    // rfind with position 0 tests whether the text starts with the root element, which means no
    // XML declaration line comes before it.
    EXPECT_EQ(text.rfind("<single_config>\n", 0), 0u) << "no declaration line in a character file";

    character_config back;
    ASSERT_TRUE(load_record_file(back, path));
    for (const int_field& f : all_ints) EXPECT_EQ(back.*f.field, c.*f.field) << f.name;
    EXPECT_STREQ(back.name, "Ann-2_x");
    EXPECT_STREQ(back.font, "Mono & <Bold> 12");
    EXPECT_STREQ(back.button_font, "Sans > 7");
    // Loading reverses the list, and the text size is not kept.
    EXPECT_EQ(popup_names(back),
              (std::vector<std::string>{"who", "map & more", "score", "Caf\xe9", "Caf\xc3\xa9 <\xa0>"}));
    // Every byte is a newline or printable ASCII, so '&', '<', '>' and the 8-bit bytes of the
    // names and fonts must all have been written escaped.
    for (unsigned char ch : text) EXPECT_TRUE(ch == '\n' || (ch >= 32 && ch < 127)) << "a 7-bit file";
    // The tail of the loaded list is the popup added last, with its x of 11 and height of 14 kept.
    const popup_data* last = back.popup_list;
    while (last->next) last = last->next;
    EXPECT_EQ(last->x, 11);
    EXPECT_EQ(last->height, 14);
    // The second popup is "map & more". Its negative x and large y survive, but its cols of 40 and
    // rows of 10 come back as 0.
    const popup_data* p = back.popup_list->next;
    EXPECT_EQ(p->x, -5);
    EXPECT_EQ(p->y, 3000);
    EXPECT_EQ(p->cols, 0);
    EXPECT_EQ(p->rows, 0);
    // The head is "who". Unlike its cols and rows, its width and height are kept.
    EXPECT_EQ(back.popup_list->width, 640);
    EXPECT_EQ(back.popup_list->height, 480);
}

TEST_F(character_config_test, elements_are_written_in_file_order) {
    character_config c;
    c.set_name("Ann");
    const std::string text = record_text(c);
    const char* order[] = {"name", "font", "font_size", "button_font", "button_font_size", "keypad_walking",
                           "url_hotlinking", "compact_mode", "local_echo", "cmd_separator", "cmd_pushthrough",
                           "hint_button_enable", "direction_button_enable", "fkey_button_display", "button_tooltips",
                           "status_bar", "sky_bar", "exp_display", "hpbar_enable", "hp_display",
                           "enemy_hpbar_enable", "enemy_hp_display", "group_status_display",
                           "group_status_inverted_bars", "popup_display", "locking_scrollback_enable",
                           "mw_scrollbar_enable", "current_layout", "current_theme", "current_background_theme",
                           "font_colors_setting", "theme_bg_setting", "automap_docked", "automap_display",
                           "automap_size", "input_height", "channel_window_enable", "channel_window_height",
                           "channel_window_dupe", "colorflash_enable", "popup_window_list"};
    // Each search starts at the previous element's position, so the elements must appear in the
    // listed order. The closing '>' keeps "<font>" from matching "<font_size>".
    size_t at = 0;
    for (const char* element : order) {
        size_t found = text.find(std::string("<") + element + ">", at);
        ASSERT_NE(found, std::string::npos) << element;
        at = found;
    }
    // An empty popup list is still written as an opening and a closing tag at two-space indent,
    // and the file ends with the root's closing tag and a newline.
    EXPECT_NE(text.find("  <popup_window_list>\n  </popup_window_list>\n</single_config>\n"), std::string::npos);
    // A default record writes automap_size as 11.
    EXPECT_NE(text.find("  <automap_size>11</automap_size>\n"), std::string::npos);
}

// A file that the client wrote before 8-bit text was kept: its names and
// fonts read as they did then, and are written back the same way.
TEST(character_config_load, older_file_reads_as_before) {
    // Entities are decoded once, so "&amp;#233;" reads as the literal text "&#233;", not as an
    // accented letter. The second popup has no width or height elements at all.
    const std::string older =
        "<single_config>\n  <name>Ann</name>\n  <font>Mono &amp; &lt;Bold&gt; 12</font>\n"
        "  <font_size>12</font_size>\n  <button_font>Caf. Sans</button_font>\n"
        "  <popup_window_list>\n"
        "    <single_popup_window>\n      <name>Caf.</name>\n      <x>5</x>\n      <y>6</y>\n"
        "      <width>70</width>\n      <height>80</height>\n    </single_popup_window>\n"
        "    <single_popup_window>\n      <name>&amp;#233; &gt; 1</name>\n      <x>9</x>\n"
        "    </single_popup_window>\n"
        "  </popup_window_list>\n</single_config>\n";
    character_config c;
    load_record_text(c, older);
    EXPECT_STREQ(c.name, "Ann");
    EXPECT_STREQ(c.font, "Mono & <Bold> 12");
    EXPECT_STREQ(c.button_font, "Caf. Sans");
    // The loaded list is reversed from the file, and the popup listed first in the file, "Caf.",
    // keeps its x and height.
    EXPECT_EQ(popup_names(c), (std::vector<std::string>{"&#233; > 1", "Caf."}));
    EXPECT_EQ(c.popup_list->next->x, 5);
    EXPECT_EQ(c.popup_list->next->height, 80);
    // Writing back escapes '&' and '>' again, so the text matches the older file byte for byte in
    // these elements.
    const std::string again = record_text(c);
    EXPECT_NE(again.find("<font>Mono &amp; &lt;Bold&gt; 12</font>"), std::string::npos) << again;
    EXPECT_NE(again.find("<name>&amp;#233; &gt; 1</name>"), std::string::npos) << again;
    EXPECT_NE(again.find("<name>Caf.</name>"), std::string::npos) << again;
}

// Each row loads one snippet into a fresh record and checks one field. An out-of-range value is
// sometimes replaced by the default (font_size 151 gives 10) and sometimes not
// (group_status_display 7 gives 0, although its default is 1), so each row pins the exact result.
TEST(character_config_load, clamping_and_obsolete_elements) {
    struct row {
        const char* xml;
        int cc::* field;
        int expected;
    };
    // The rows also show further rules. Theme numbers are kept unchecked (35 and -9). Unparsable
    // text leaves the default. Element names match regardless of case. use_new_layout maps nonzero
    // to 1. The old colour switches set 1, 2 or 3 when nonzero, and a later font_colors_setting
    // wins. Elements nested inside an unknown element are ignored.
    const row rows[] = {
        {"<group_status_display>7</group_status_display>", &cc::group_status_display, 0},
        {"<group_status_display>-1</group_status_display>", &cc::group_status_display, 0},
        {"<group_status_display>2</group_status_display>", &cc::group_status_display, 2},
        {"<current_layout>-1</current_layout>", &cc::current_layout, 0},
        {"<current_layout>5</current_layout>", &cc::current_layout, 2},
        {"<font_size>1</font_size>", &cc::font_size, 10},
        {"<font_size>150</font_size>", &cc::font_size, 150},
        {"<font_size>151</font_size>", &cc::font_size, 10},
        {"<input_height>801</input_height>", &cc::input_height, 48},
        {"<input_height>24</input_height>", &cc::input_height, 24},
        {"<channel_window_height>80</channel_window_height>", &cc::channel_window_height, 80},
        {"<channel_window_height>81</channel_window_height>", &cc::channel_window_height, 25},
        {"<automap_size>0</automap_size>", &cc::automap_size, 11},
        {"<automap_size>400</automap_size>", &cc::automap_size, 400},
        {"<font_colors_setting>4</font_colors_setting>", &cc::font_colors_setting, 0},
        {"<theme_bg_setting>6</theme_bg_setting>", &cc::theme_bg_setting, 3},
        {"<theme_bg_setting>0</theme_bg_setting>", &cc::theme_bg_setting, 0},
        {"<local_echo>2</local_echo>", &cc::local_echo, 0},
        {"<compact_mode>3</compact_mode>", &cc::compact_mode, 1},
        {"<colorflash_enable>-1</colorflash_enable>", &cc::colorflash_enable, 1},
        {"<group_status_inverted_bars>2</group_status_inverted_bars>", &cc::group_status_inverted_bars, 0},
        {"<current_theme>35</current_theme>", &cc::current_theme, 35},
        {"<current_background_theme>-9</current_background_theme>", &cc::current_background_theme, -9},
        {"<button_font_size>500</button_font_size>", &cc::button_font_size, 7},
        {"<button_font_size>1</button_font_size>", &cc::button_font_size, 7},
        {"<button_font_size>150</button_font_size>", &cc::button_font_size, 150},
        {"<automap_size>abc</automap_size>", &cc::automap_size, 11},
        {"<AUTOMAP_SIZE>30</AUTOMAP_SIZE>", &cc::automap_size, 30},
        {"<use_new_layout>5</use_new_layout>", &cc::current_layout, 1},
        {"<use_new_layout>0</use_new_layout>", &cc::current_layout, 0},
        {"<use_new_layout>1</use_new_layout><current_layout>2</current_layout>", &cc::current_layout, 2},
        {"<bright_color_display>1</bright_color_display>", &cc::font_colors_setting, 1},
        {"<zmud_color_display>7</zmud_color_display>", &cc::font_colors_setting, 2},
        {"<gmud_color_display>1</gmud_color_display>", &cc::font_colors_setting, 3},
        {"<font_colors_setting>3</font_colors_setting><zmud_color_display>0</zmud_color_display>",
         &cc::font_colors_setting, 3},
        {"<gmud_color_display>1</gmud_color_display><font_colors_setting>0</font_colors_setting>",
         &cc::font_colors_setting, 0},
        {"<unknown><automap_size>99</automap_size></unknown><input_height>30</input_height>", &cc::input_height, 30},
        {"<unknown><automap_size>99</automap_size></unknown>", &cc::automap_size, 11},
    };
    // The snippet is wrapped in single_config, so rows that hold two elements test the order in
    // which they are read.
    for (const row& r : rows) {
        character_config c;
        load_record_text(c, std::string("<single_config>") + r.xml + "</single_config>");
        EXPECT_EQ(c.*r.field, r.expected) << r.xml;
    }
}

// Every switch 0 or 1 and every ranged value inside its range.
void expect_clamped(const character_config& c, const std::string& context) {
    // font and button sizes must be 2–150, group_status_display and current_layout 0–2,
    // font_colors_setting 0–3, theme_bg_setting 0–5, automap_size 1–400, input_height 24–800 and
    // channel_window_height 10–80. The two theme fields are not checked, and every other integer
    // must be 0 or 1.
    for (const int_field& f : all_ints) {
        int v = c.*f.field;
        if (f.field == &cc::font_size || f.field == &cc::button_font_size) EXPECT_TRUE(v >= 2 && v <= 150) << context;
        else if (f.field == &cc::group_status_display) EXPECT_TRUE(v >= 0 && v <= 2) << context;
        else if (f.field == &cc::current_layout) EXPECT_TRUE(v >= 0 && v <= 2) << context;
        else if (f.field == &cc::font_colors_setting) EXPECT_TRUE(v >= 0 && v <= 3) << context;
        else if (f.field == &cc::theme_bg_setting) EXPECT_TRUE(v >= 0 && v <= 5) << context;
        else if (f.field == &cc::automap_size) EXPECT_TRUE(v >= 1 && v <= 400) << context;
        else if (f.field == &cc::input_height) EXPECT_TRUE(v >= 24 && v <= 800) << context;
        else if (f.field == &cc::channel_window_height) EXPECT_TRUE(v >= 10 && v <= 80) << context;
        else if (f.field == &cc::current_theme || f.field == &cc::current_background_theme)
            continue;
        else
            EXPECT_TRUE(v == 0 || v == 1) << f.name << " " << context;
    }
}

// Loading stops where the text ends or breaks, and keeps what it read up to that point.
TEST(character_config_load, truncated_or_damaged_file_gives_fields_read_so_far_clamped) {
    character_config c;
    c.set_name("Bo");
    c.automap_size = 123;
    c.input_height = 200;
    c.channel_window_height = 70;
    c.group_status_display = 2;
    add_popup(c, "who", 1, 2, 0, 0, 3, 4);
    const std::string text = record_text(c);

    const std::string after_map = "<automap_size>123</automap_size>\n";
    // Cut right after automap_size. The elements written after it never arrive, so input_height
    // stays at its default of 48, the channel height at 25, and there are no popups, though the
    // saved record held 200, 70 and "who".
    size_t cut = text.find(after_map) + after_map.size();
    character_config part;
    load_record_text(part, text.substr(0, cut));
    EXPECT_EQ(part.automap_size, 123);
    EXPECT_EQ(part.group_status_display, 2);
    EXPECT_EQ(part.input_height, 48);
    EXPECT_EQ(part.channel_window_height, 25);
    EXPECT_EQ(part.popup_list, nullptr);

    // Out-of-range values before the damage are still clamped.
    character_config damaged;
    // Values before the garbage are applied and clamped (input_height 9999 gives 48, local_echo 6
    // gives 0). The automap_size of 5 after the garbage is never read, so 77 remains.
    load_record_text(damaged,
                     "<single_config><input_height>9999</input_height><local_echo>6</local_echo>"
                     "<automap_size>77</automap_size><<\x01\x02>>< <automap_size>5</automap_size>");
    EXPECT_EQ(damaged.input_height, 48);
    EXPECT_EQ(damaged.local_echo, 0);
    EXPECT_EQ(damaged.automap_size, 77);

    // Every prefix of the file is loaded with each '1' turned into '9', so a switch of 1 becomes 9
    // and a value such as 123 becomes 923. Clamping must hold wherever the text stops.
    for (size_t n = 0; n <= text.size(); n++) {
        character_config any;
        std::string bad = text.substr(0, n);
        for (char& ch : bad)
            if (ch == '1') ch = '9';
        load_record_text(any, bad);
        expect_clamped(any, "cut at " + std::to_string(n));
    }
}

// load_defaults resets the settings but keeps the name, both fonts, both font sizes and the popup
// list.
TEST(character_config_record, load_defaults_keeps_fonts_name_and_popups) {
    character_config c;
    c.set_name("Cy");
    sfree(&c.font);
    c.font = vask_string_dup("Custom 14");
    c.font_size = 14;
    c.button_font_size = 9;
    c.automap_size = 30;
    c.local_echo = 0;
    add_popup(c, "who", 1, 2, 3, 4, 5, 6);
    c.load_defaults();
    EXPECT_EQ(c.automap_size, 11);
    EXPECT_EQ(c.local_echo, 1);
    EXPECT_STREQ(c.font, "Custom 14");
    EXPECT_EQ(c.font_size, 14);
    EXPECT_EQ(c.button_font_size, 9);
    EXPECT_STREQ(c.name, "Cy");
    ASSERT_NE(c.popup_list, nullptr);
}

// A new record has no name, an empty font and the start-up sizes of 10 and 7.
TEST(character_config_record, defaults_without_fonts_use_start_up_sizes) {
    character_config c;
    EXPECT_EQ(c.name, nullptr);
    EXPECT_EQ(c.font_size, 10);
    EXPECT_EQ(c.button_font_size, 7);
    EXPECT_STREQ(c.font, "");
    EXPECT_EQ(c.group_status_display, 1);
    EXPECT_EQ(c.current_layout, 2);
    EXPECT_EQ(c.theme_bg_setting, 3);
    EXPECT_EQ(c.current_background_theme, 2);
    EXPECT_EQ(c.channel_window_height, 25);
}

// Assignment copies deeply. b's own "stale" popup is replaced, b gets a's popups in reverse order,
// and renaming a later does not reach b. Self-assignment leaves b's list as it was.
TEST(character_config_record, copy_is_deep_and_reverses_popups) {
    character_config a;
    a.set_name("Ann");
    a.automap_size = 40;
    add_popup(a, "one", 1, 1, 1, 1, 1, 1);
    add_popup(a, "two", 2, 2, 2, 2, 2, 2);
    character_config b;
    add_popup(b, "stale", 0, 0, 0, 0, 0, 0);
    b = a;
    b = b;
    EXPECT_EQ(popup_names(a), (std::vector<std::string>{"two", "one"}));
    EXPECT_EQ(popup_names(b), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(b.popup_list->cols, 1);
    EXPECT_EQ(b.automap_size, 40);
    a.set_name("Changed");
    EXPECT_STREQ(b.name, "Ann");
    // is_name is case-sensitive, and a record without a name matches both "" and null.
    EXPECT_TRUE(b.is_name("Ann"));
    EXPECT_FALSE(b.is_name("ann"));
    character_config blank;
    EXPECT_TRUE(blank.is_name(""));
    EXPECT_TRUE(blank.is_name(nullptr));
}

// A plain name is 1 to 64 ASCII letters, digits, '_' or '-'. "quellmoor" is rejected in any case,
// but "quellmoor2" is accepted.
TEST(character_config_names, only_plain_names_may_name_a_file) {
    struct row {
        std::string name;
        int plain;
    };
    const std::vector<row> rows = {
        {"Ann", 1},           {"a_b-C9", 1},        {std::string(64, 'x'), 1}, {std::string(65, 'x'), 0},
        {"", 0},              {"../x", 0},          {"a/b", 0},                {"a\\b", 0},
        {".", 0},             {"..", 0},            {"a b", 0},                {"Ann\n", 0},
        {"quellmoor", 0},     {"QuellMoor", 0},     {"quellmoor2", 1},         {"caf\xc3\xa9", 0},
        {std::string(6000, 'a'), 0},
    };
    // substr(0, 70) keeps the 6000-character name's failure message short.
    for (const row& r : rows) EXPECT_EQ(is_plain_config_name(r.name.c_str()), r.plain) << r.name.substr(0, 70);
    EXPECT_EQ(is_plain_config_name(nullptr), 0);
}

// A save of a null, empty, path-like or reserved name returns 0 and logs an error. tree_of
// compares sizes, modification times and inodes, so it shows that nothing under the root was
// written.
TEST_F(character_config_test, record_without_plain_name_is_never_saved) {
    const auto before = tree_of(root.path());
    for (const char* name : {static_cast<const char*>(nullptr), "", "../x", "quellmoor"}) {
        character_config c;
        c.set_name(name);
        std::string log = logged_by(2, [&] { EXPECT_EQ(c.save_config_xml(), 0); });
        EXPECT_NE(log.find("Error in character_config::write_text()"), std::string::npos) << log;
    }
    EXPECT_EQ(tree_of(root.path()), before);
}

// The child ignores SIGXFSZ, so once it passes 200 bytes the write fails instead of killing the
// process. Exit code 10 means the save reported the failure.
TEST_F(character_config_test, failed_save_is_reported_and_keeps_the_old_file) {
    character_config c;
    c.set_name("Dee");
    c.automap_size = 21;
    ASSERT_EQ(c.save_config_xml(), 1);
    const std::string old_text = read_file(char_file("Dee"));

    // A child whose file size limit stops the write half-way.
    fflush(nullptr);
    // Flushing before fork keeps buffered output from being written by both processes.
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {200, 200};
        setrlimit(RLIMIT_FSIZE, &limit);
        c.automap_size = 22;
        // _exit leaves the child without running gtest's teardown or exit handlers in the copied
        // process.
        _exit(c.save_config_xml() == 0 ? 10 : 11);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10);
    EXPECT_EQ(read_file(char_file("Dee")), old_text);
    // The folder's first entry is still Dee.cfg, and the old text is unchanged.
    EXPECT_EQ(std::filesystem::directory_iterator(config_dir + "/char_configs")->path().filename(), "Dee.cfg");
}

// disk_full makes the save fail. The error on stderr names the full path, and no file is left
// behind.
TEST_F(character_config_test, failed_save_logs_the_path) {
    character_config c;
    c.set_name("Eve");
    testing::internal::CaptureStderr();
    {
        const disk_full full;
        EXPECT_EQ(c.save_config_xml(), 0);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("could not save the settings file " + char_file("Eve") + ": "), std::string::npos) << err;
    EXPECT_FALSE(exists(char_file("Eve")));
}

// A save that failed leaves the record changed, so that the next save tries
// again; a record marked unsaved stays so until a save succeeds.
TEST_F(character_config_test, failed_save_is_tried_again) {
    character_config c;
    c.set_name("Gil");
    ASSERT_EQ(c.save_if_changed(), 1);
    EXPECT_EQ(c.needs_save(), 0);
    // mark_unsaved forces a save although nothing changed. The file is removed, so its presence
    // later proves the retry wrote it.
    c.mark_unsaved();
    std::filesystem::remove(char_file("Gil"));
    logged_by(0, [&] {
        const disk_full full;
        EXPECT_EQ(c.save_if_changed(), 0);
    });
    EXPECT_EQ(c.needs_save(), 1);
    EXPECT_EQ(c.save_if_changed(), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(char_file("Gil")));
    EXPECT_EQ(c.needs_save(), 0);

    // A change to a field after a successful save also stays pending after a failed one.
    c.automap_size = 99;
    logged_by(0, [&] {
        const disk_full full;
        EXPECT_EQ(c.save_if_changed(), 0);
    });
    EXPECT_EQ(c.needs_save(), 1);
}

// A record given the values of one its file does not hold does not hold
// them either: the next save writes them, though they look as saved.
TEST_F(character_config_test, copy_of_an_unsaved_record_is_unsaved) {
    character_config c;
    c.set_name("Hal");
    ASSERT_EQ(c.save_if_changed(), 1);
    const std::string saved = read_file(char_file("Hal"));
    character_config unsaved;
    unsaved = c;
    unsaved.mark_unsaved();
    character_config held;
    held = c;
    // Copying from a saved record leaves needs_save at 0.
    c = held;
    EXPECT_EQ(c.needs_save(), 0) << "a copy of a saved record";
    // Assigning from the unsaved record carries its unsaved mark.
    c = unsaved;
    EXPECT_EQ(c.needs_save(), 1);
    std::filesystem::remove(char_file("Hal"));
    EXPECT_EQ(c.save_if_changed(), 1);
    // The values are the same as at the first save, so the rewritten file matches it byte for
    // byte.
    EXPECT_EQ(read_file(char_file("Hal")), saved);
    EXPECT_EQ(c.needs_save(), 0);
}

// Kills a child that saves two alternating versions of a record over and
// over, then reads the file: it must be one whole version or the other.
TEST_F(character_config_test, killed_save_leaves_old_or_new_file) {
    // Forty popups make the file large, so the save writes many bytes.
    character_config c;
    c.set_name("Fay");
    for (int i = 0; i < 40; i++) add_popup(c, ("popup" + std::to_string(i)).c_str(), i, i, 0, 0, i, i);
    c.automap_size = 100;
    c.input_height = 100;
    ASSERT_EQ(c.save_config_xml(), 1);
    const std::string path = char_file("Fay");

    // The delay grows by 700 µs each round, from 0 to 9800 µs, which spreads the kill across the
    // save.
    for (int round = 0; round < 15; round++) {
        const bool saving = kill_while_saving(
            [&](int i) {
                // Both fields get the same value, alternating between 100 and 200, so a file that
                // mixed two versions would show input_height differing from automap_size.
                int v = i % 2 ? 100 : 200;
                c.automap_size = v;
                c.input_height = v;
                c.save_config_xml();
            },
            round * 700);
        ASSERT_TRUE(saving) << "round " << round;

        const std::string text = read_file(path);
        ASSERT_GE(text.size(), 2u);
        // The file still ends with the root's closing tag (17 characters), so no half-written
        // version replaced it.
        EXPECT_EQ(text.substr(text.size() - 17), "</single_config>\n") << "round " << round;
        character_config back;
        ASSERT_TRUE(load_record_file(back, path));
        EXPECT_TRUE(back.automap_size == 100 || back.automap_size == 200);
        EXPECT_EQ(back.input_height, back.automap_size) << "a mix of two versions";
        EXPECT_EQ(popup_names(back).size(), 40u);
    }
}

}  // namespace
