/*
 * Drives the main window's menus and event tables through a fixture that swaps the connection
 * seam, the URL opener and the modal-dialog runner for recorders. Each menu identifier is sent as
 * a wxEVT_MENU event, and the test then checks its effect on the shared BrindleConfig settings,
 * the menu ticks, the main text view and the lines sent to the server. Modal choosers are answered
 * by answer_dialog from file-scope variables that a test sets before choosing the item. Further
 * tests cover log saving as HTML or plain text, the logoff warning, the event tables of each
 * window and panel class, and the bounds of the font, input and channel size steps. Settings,
 * palettes and fonts are process-wide, so SetUp reloads defaults before each window is built, and
 * several tests put globals back at their end.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>
#include <wx/stattext.h>

#include "client/menu_commands.h"
#include "client/panels_link.h"
#include "client/quit_dialogs.h"
#include "config/menu_ids.h"
#include "draw/image_button.h"
#include "draw/themes.h"
#include "automap/automap_display.h"
#include "automap/automap_frame.h"
#include "automap/automap_renderer.h"
#include "panels/command_buttons.h"
#include "panels/fkey_buttons.h"
#include "panels/group_display.h"
#include "panels/status_bar.h"
#include "panels/status_display.h"
#include "text/channel_window.h"
#include "text/popup_button.h"
#include "foundation/config_dir.h"
#include "main_window_fixture.h"
#include "text/ansi_palette.h"
#include "text/input_window.h"
#include "text/line_edit.h"
#include "text/main_text_view.h"
#include "text/popup_manager.h"
#include "text/popup_window.h"
#include "tests/client/mw_fakes.h"

namespace {

// Every URL the window asked to open, in order. SetUp clears it, so a test sees only its own
// requests.
std::vector<std::string> opened_urls;

// Stands in for the window's URL opener: it records the URL instead of starting anything and
// always returns 1.
int record_url(const char* url) {
    opened_urls.push_back(url);
    return 1;
}

// What the log-file and font choosers answer in these tests.
wxString chosen_path;
// Filter index written into the log chooser. In these tests 0 gives an extensionless name ".html"
// and 1 gives it ".txt".
int chosen_filter = 0;
// Point size of the font the font chooser answers with. 14 is the value
// font_choosers_keep_sizes_within_bounds restores at its end.
int chosen_font_size = 14;

// Replaces the window's modal runner and picks the answer by the dialog's dynamic type. An empty
// chosen_path cancels the log chooser, which is how tests get a cancelled save. Otherwise the
// chooser's path and filter are filled in and OK is returned. Any wxFontDialog gets a bold italic
// teletype font of chosen_font_size. Every other dialog is cancelled, which also answers "no" to
// an overwrite question.
int answer_dialog(wxDialog& dialog) {
    if (auto* files = dynamic_cast<vask_log_file_dialog*>(&dialog)) {
        if (chosen_path.empty()) return wxID_CANCEL;
        files->path = chosen_path;
        files->filter = chosen_filter;
        return wxID_OK;
    }
    if (auto* fonts = dynamic_cast<wxFontDialog*>(&dialog)) {
        // Only the size varies between tests. The fixed bold weight is what the change-font check
        // reads back through GetWeight.
        wxFont font(chosen_font_size, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD);
        fonts->GetFontData().SetChosenFont(font);
        return wxID_OK;
    }
    return wxID_CANCEL;
}

// Test fixture built on main_window_test, whose mw, home, view_text and read_file the tests use.
// It adds a fake connection that records calls, plus helpers that choose menu items the way the
// toolkit would.
class menu_test : public main_window_test {
protected:
    // Settings are reset before the base SetUp builds the window, because the window takes its
    // initial ticks from them at construction (initial_marks_follow_the_settings relies on this).
    // The hooks are installed only afterwards, because they live on the window.
    void SetUp() override {
        // No audio device is opened by these tests, also after a test that
        // switched the sound on.
        BrindleConfig::Instance()->system_audio_enable = 0;
        // BrindleConfig is a singleton shared by all tests, so character settings changed by an
        // earlier test are reloaded here.
        BrindleConfig::Instance()->current_char_cfg->load_defaults();
        main_window_test::SetUp();
        mw->show_modal = answer_dialog;
        // The real seam is kept so TearDown can put it back before the base fixture tears the
        // window down.
        real_connection = mw->core->seams.connection;
        mw->core->seams.connection = &connection;
        mw->core->url_opener = record_url;
        opened_urls.clear();
        chosen_path.clear();
    }
    // Restores the connection seam first, then lets the base fixture finish, so the window is
    // never torn down still pointing at this fixture's fake.
    void TearDown() override {
        mw->core->seams.connection = real_connection;
        main_window_test::TearDown();
    }

    // What choosing the item does: the toolkit flips a check item or selects
    // a radio item itself, then sends the menu event; true when a handler
    // took it.
    bool choose(int id) {
        // Radio items always end up checked, while check items flip before the event is sent, so
        // the handler reads the new state. For example, a ticked "Main Scrollbar" is unticked
        // first. A missing item skips this step, but the event is still sent.
        if (wxMenuItem* i = item(id); i && i->IsCheckable()) i->Check(i->GetKind() == wxITEM_RADIO || !i->IsChecked());
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(mw);
        // ProcessEvent is true only when some handler took the event. The disabled "Not Connected"
        // entry is the one case expected to give false.
        return mw->GetEventHandler()->ProcessEvent(event);
    }

    // Marks the fake connection as up and sets the login state. The tests use 2 (normal dialogs
    // and help commands sent), 1 (the newbie dialogs) and 0 (disconnect and quit act at once).
    void connect_as(int login_state) {
        connection.up = 1;
        mw->core->login_state = login_state;
    }

    // Searches every menu of the bar, so an entry removed from the Popups menu gives nullptr.
    wxMenuItem* item(int id) { return mw->GetMenuBar()->FindItem(id); }
    // A missing item counts as unticked, so checks on removed popup entries don't dereference
    // null.
    bool checked(int id) { return item(id) && item(id)->IsChecked(); }

    // Searches all the text the main view holds, so an earlier message still counts until the
    // scrollback is cleared.
    bool shown(const char* text) { return view_text().find(text) != std::string::npos; }

    // Log of fake calls as strings, such as "socket_disconnect Disconnecting."; the connection
    // writes into it. The connection also keeps the up flag and the list of sent lines.
    fake_calls calls;
    fake_connection connection{calls};
    vask_mw_connection_seam* real_connection = nullptr;
};

// Each menu as label, then "id label kind" per item; submenus indented.
void dump_menu(wxMenu* menu, const std::string& indent, std::string& out) {
    // Walks items depth first and writes separators as "-". The kind test checks submenus first
    // and radio before plain checkable, since radio items also report as checkable. Negative ids,
    // such as generated submenu ids, print as -1 so the expected text doesn't depend on generated
    // numbers.
    for (wxMenuItem* i : menu->GetMenuItems()) {
        if (i->IsSeparator()) {
            out += indent + "-\n";
            continue;
        }
        const char* kind = i->IsSubMenu() ? "sub" : i->GetKind() == wxITEM_RADIO ? "radio"
                                                  : i->IsCheckable()              ? "check"
                                                                                  : "plain";
        out += indent + std::to_string(i->GetId() < 0 ? -1 : i->GetId()) + " " +
               i->GetItemLabel().utf8_str().data() + " " + kind + "\n";
        if (i->IsSubMenu()) dump_menu(i->GetSubMenu(), indent + "  ", out);
    }
}

// Compares the whole dump with the literal below, so any change to a label, mnemonic, order, kind
// or id must update it. Id 83 appears under both Maps and Online Info;
// shared_item_acts_in_both_menus covers that.
TEST_F(menu_test, the_bar_holds_seven_menus_with_their_items) {
    wxMenuBar* bar = mw->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    // The bar the toolkit holds and the window's menu_bar member must be the same object.
    EXPECT_EQ(bar, mw->menu_bar);
    std::string out;
    for (size_t m = 0; m < bar->GetMenuCount(); m++) {
        // Labels are kept with their "&" mnemonic markers, so the literal shows them too.
        out += std::string(bar->GetMenuLabel(m).utf8_str().data()) + "\n";
        dump_menu(bar->GetMenu(m), "  ", out);
    }
    // The two colour groups are check items kept exclusive by the program,
    // so that a theme code without an item can show no tick.
    const char* expected = R"(&File
  1 &Connect plain
  2 &Disconnect plain
  -
  3 &Save Logfile plain
  -
  6 C&lear Scrollback plain
  -
  4 Save and &Quit plain
&Preferences
  -1 Layout sub
    7 Embedded radio
    8 Left Top radio
    9 Left Bottom radio
  -
  -1 Group Display sub
    19 Off radio
    21 Vertical radio
    20 Horizontal radio
    22 Bar Invert check
  14 &Status Bar check
  15 S&ky Bar check
  16 HP Bar check
  18 Enemy HP Bar check
  17 E&xp Bar check
  25 Show &Color Flash Events check
  -
  23 Tabbed &Channel Window check
  24 D&uplicate Channel Sends in Main Window check
  -
  10 &Popup Buttons check
  13 &Function Key Buttons check
  12 &Direction Buttons check
  11 &Hint Buttons check
  -
  26 Select &Last Command check
  28 &Enable Local Echo check
  27 Command Separator check
  29 Move Using &Number Pad check
  -
  30 Main Scrollbar check
  31 Locking Scrollback check
  32 Enable URL Linking check
  -
  34 Enable Sounds check
  -
  35 Use Default Preferences plain
&Themes
  -1 Button Colors sub
    45 Red check
    46 Brown check
    47 Yellow check
    48 YGreen check
    49 Green check
    50 Cyan check
    51 Blue check
    52 Purple check
    53 Grey check
  -1 Background Colors sub
    36 Red check
    37 Brown check
    38 Yellow check
    39 YGreen check
    40 Green check
    41 Cyan check
    42 Blue check
    43 Purple check
    44 Grey check
  -1 Background Styles sub
    54 None radio
    55 Solid radio
    56 Maze1 radio
    57 Maze2 radio
    58 Maze3 radio
    59 Bubbles radio
  60 Default Color/Background plain
  -
  -1 Font Colors sub
    61 Default radio
    62 ZMud Font Colors radio
    63 GMud Font Colors radio
    64 Bright Font Colors radio
  65 Bigger Font plain
  66 Smaller Font plain
  33 Compact Font check
  -
  67 Change &Font plain
  68 Change &Button Font plain
&Popups
  110 Not Connected plain
&Maps
  83 &Online Maps plain
  -
  69 &Automap check
  70 Docked Map check
  -
  71 Big Map plain
  72 Medium Map plain
  73 Small Map plain
  -
  74 Increase Map Size plain
  75 Decrease Map Size plain
Online &Info
  79 Quellmoor &Web Site plain
  80 Player &Forums plain
  82 &Help Search plain
  -
  83 &Maps plain
  86 &Quests plain
  85 S&pells and Skills plain
  84 &Shops and Stores plain
  -
  88 Game &Rules plain
  89 All &Commands plain
  90 S&ocials plain
  91 F.A.&Q. plain
  -
  92 Recent &Changes plain
&Help
  76 &Keyboard Shortcuts plain
  77 &Basic Commands plain
  78 &More Commands plain
  -
  93 &About plain
)";
    EXPECT_EQ(out, expected);
    // Before any popup exists, the Popups menu holds only this placeholder, and it is disabled.
    EXPECT_FALSE(item(menu_id::popup_menu_not_connected)->IsEnabled());
}

TEST_F(menu_test, initial_marks_follow_the_settings) {
    // The window is rebuilt after the settings change, because the ticks are set when the window
    // is constructed.
    delete mw;
    character_config* c = BrindleConfig::Instance()->current_char_cfg;
    c->current_layout = 1;
    c->group_status_display = 2;
    // Button code 30 matches none of the nine button colours in the radios table of the next test,
    // so no button item should be ticked. Background 80 matches purple.
    c->current_theme = 30;
    c->current_background_theme = 80;
    // Style 4 is the code the radios table gives Bubbles, and font colour 2 the code it gives the
    // zmud-named item.
    c->theme_bg_setting = 4;
    c->font_colors_setting = 2;
    c->automap_display = 0;
    c->hint_button_enable = 0;
    c->keypad_walking = 1;
    mw = new vask_mw("Quellmoor", wxDefaultPosition, wxSize(984, 728));

    EXPECT_TRUE(checked(menu_id::view_layout_left));
    EXPECT_TRUE(checked(menu_id::view_group_status_horizontal));
    for (int id = menu_id::theme_buttons_red; id <= menu_id::theme_buttons_grey; id++) EXPECT_FALSE(checked(id)) << id;
    for (int id = menu_id::theme_background_red; id <= menu_id::theme_background_grey; id++)
        EXPECT_EQ(checked(id), id == menu_id::theme_background_purple) << id;
    EXPECT_TRUE(checked(menu_id::theme_bg_bubbles));
    EXPECT_TRUE(checked(menu_id::view_font_color_zmud));
    // The palette global is compared by address: choosing the setting must point ansi_palette at
    // that table itself.
    EXPECT_EQ(ansi_palette, ansi_color_zmud);
    EXPECT_FALSE(checked(menu_id::view_hint_buttons));
    EXPECT_TRUE(checked(menu_id::view_keypad_walking));
    EXPECT_FALSE(checked(menu_id::view_automap_display));
    // With the automap off, every item from view_map_big to view_map_decr is disabled.
    for (int id = menu_id::view_map_big; id <= menu_id::view_map_decr; id++) EXPECT_FALSE(item(id)->IsEnabled()) << id;

    // Switching the map on after construction must both tick the item and enable the size items,
    // so enabling follows the setting, not only the window's start.
    mw->set_automap_display_enable(1);
    EXPECT_TRUE(checked(menu_id::view_automap_display));
    for (int id = menu_id::view_map_big; id <= menu_id::view_map_decr; id++) EXPECT_TRUE(item(id)->IsEnabled()) << id;
    // ansi_palette is process-wide, so it is put back to the default for later tests.
    ansi_palette = ansi_color_default;
}

// Every identifier of the menus, sent as the menu event to the window: what
// it does to the settings, the marks and the main view.
TEST_F(menu_test, every_menu_identifier_through_the_event_table) {
    // Pairs a check item with the getter that reads the setting it stores.
    struct toggle {
        int id;
        int (*get)();
    };
    using bc = BrindleConfig;
    const toggle toggles[] = {
        {menu_id::view_popup_display, bc::GetPopupDisplay},
        {menu_id::view_hint_buttons, bc::GetHintButton},
        {menu_id::view_direction_buttons, bc::GetDirectionButton},
        {menu_id::view_fkey_buttons, bc::GetFkeyButton},
        {menu_id::pref_status_bar, bc::GetStatusBar},
        {menu_id::pref_sky_bar, bc::GetSkyBar},
        {menu_id::pref_hpbar, bc::GetHpbarEnable},
        {menu_id::pref_exp_display, bc::GetExpDisplay},
        {menu_id::pref_enemy_hpbar, bc::GetEnemyHpbarEnable},
        {menu_id::view_group_status_inverted_bars, bc::UseGroupStatusInvertedBars},
        {menu_id::pref_channel_window, bc::GetChannelWindow},
        {menu_id::pref_channel_dupe, bc::GetChannelDupe},
        {menu_id::pref_colorflash, bc::GetColorFlash},
        {menu_id::view_command_pushthrough, bc::GetCommandPushthrough},
        {menu_id::view_command_separator, bc::GetCommandSeparator},
        {menu_id::view_local_echo, bc::GetLocalEcho},
        {menu_id::view_keypad_walking, bc::GetKeypadWalking},
        {menu_id::view_mw_scrollbar, bc::GetMwScrollbar},
        {menu_id::view_locking_scrollback, bc::GetLockingScrollback},
        {menu_id::view_url_hotlinking, bc::GetUrlHotlinking},
        {menu_id::pref_compact_mode, bc::GetCompactMode},
        {menu_id::view_automap_display, bc::GetAutomapEnable},
    };
    std::vector<int> seen;
    // Each switch is chosen twice. The first choice flips the value (any nonzero to 0, 0 to 1) and
    // the tick must follow the stored value. The second choice restores the starting value, so
    // this loop leaves the settings as it found them.
    for (const toggle& t : toggles) {
        int before = t.get();
        ASSERT_TRUE(choose(t.id)) << t.id;
        EXPECT_EQ(t.get(), before ? 0 : 1) << t.id;
        EXPECT_EQ(checked(t.id), t.get() != 0) << t.id;
        ASSERT_TRUE(choose(t.id)) << t.id;
        EXPECT_EQ(t.get(), before) << t.id;
        EXPECT_EQ(checked(t.id), before != 0) << t.id;
        seen.push_back(t.id);
    }

    // Radio items: the stored value and the one tick of the group.
    struct group {
        // Inclusive id range of the items that share one tick; every other item in the range must
        // be unticked.
        int first, last;
    };
    const group layouts{menu_id::view_layout_embedded, menu_id::view_layout_left_bottom};
    const group group_displays{menu_id::view_group_status_off, menu_id::view_group_status_vertical};
    const group background_colors{menu_id::theme_background_red, menu_id::theme_background_grey};
    const group button_colors{menu_id::theme_buttons_red, menu_id::theme_buttons_grey};
    const group background_styles{menu_id::theme_bg_none, menu_id::theme_bg_bubbles};
    // A choice item, the getter for its setting, and the code that choosing it must store.
    struct radio {
        int id;
        int (*get)();
        int value;
        group items;
    };
    // Stored codes are not in menu order. Red stores 2, blue 1 and yellow 0. Horizontal stores 2
    // but vertical 1. Maze3 stores 5 while Bubbles stores 4. The two colour groups are plain check
    // items, so this loop also proves the program unticks the other eight.
    const radio radios[] = {
        {menu_id::view_layout_embedded, bc::GetLayout, 0, layouts},
        {menu_id::view_layout_left, bc::GetLayout, 1, layouts},
        {menu_id::view_layout_left_bottom, bc::GetLayout, 2, layouts},
        {menu_id::view_group_status_off, bc::GetGroupStatus, 0, group_displays},
        {menu_id::view_group_status_horizontal, bc::GetGroupStatus, 2, group_displays},
        {menu_id::view_group_status_vertical, bc::GetGroupStatus, 1, group_displays},
        {menu_id::theme_background_red, bc::GetBackgroundColor, 2, background_colors},
        {menu_id::theme_background_brown, bc::GetBackgroundColor, 40, background_colors},
        {menu_id::theme_background_yellow, bc::GetBackgroundColor, 0, background_colors},
        {menu_id::theme_background_ygreen, bc::GetBackgroundColor, 50, background_colors},
        {menu_id::theme_background_green, bc::GetBackgroundColor, 60, background_colors},
        {menu_id::theme_background_cyan, bc::GetBackgroundColor, 70, background_colors},
        {menu_id::theme_background_blue, bc::GetBackgroundColor, 1, background_colors},
        {menu_id::theme_background_purple, bc::GetBackgroundColor, 80, background_colors},
        {menu_id::theme_background_grey, bc::GetBackgroundColor, 90, background_colors},
        {menu_id::theme_buttons_red, bc::GetButtonTheme, 2, button_colors},
        {menu_id::theme_buttons_brown, bc::GetButtonTheme, 40, button_colors},
        {menu_id::theme_buttons_yellow, bc::GetButtonTheme, 0, button_colors},
        {menu_id::theme_buttons_ygreen, bc::GetButtonTheme, 50, button_colors},
        {menu_id::theme_buttons_green, bc::GetButtonTheme, 60, button_colors},
        {menu_id::theme_buttons_cyan, bc::GetButtonTheme, 70, button_colors},
        {menu_id::theme_buttons_blue, bc::GetButtonTheme, 1, button_colors},
        {menu_id::theme_buttons_purple, bc::GetButtonTheme, 80, button_colors},
        {menu_id::theme_buttons_grey, bc::GetButtonTheme, 90, button_colors},
        {menu_id::theme_bg_none, bc::GetBackgroundStyle, 0, background_styles},
        {menu_id::theme_bg_solid, bc::GetBackgroundStyle, 1, background_styles},
        {menu_id::theme_bg_maze1, bc::GetBackgroundStyle, 2, background_styles},
        {menu_id::theme_bg_maze2, bc::GetBackgroundStyle, 3, background_styles},
        {menu_id::theme_bg_maze3, bc::GetBackgroundStyle, 5, background_styles},
        {menu_id::theme_bg_bubbles, bc::GetBackgroundStyle, 4, background_styles},
    };
    for (const radio& r : radios) {
        // Twice: choosing the ticked item again keeps it ticked.
        for (int pass = 0; pass < 2; pass++) {
            // A second choice of the same radio item arrives already checked (choose always checks
            // radios), and a colour check item arrives unticked by choose's flip. Both must still
            // end with exactly this one ticked.
            ASSERT_TRUE(choose(r.id)) << r.id;
            EXPECT_EQ(r.get(), r.value) << r.id;
            for (int id = r.items.first; id <= r.items.last; id++)
                if (id != menu_id::view_group_status_inverted_bars) {
                    // Compares every id in the range, so a tick left behind on the previously
                    // chosen item fails here.
                    EXPECT_EQ(checked(id), id == r.id) << r.id << " group item " << id;
                }
        }
        seen.push_back(r.id);
    }

    // The default theme: blue buttons, red background, Maze2.
    ASSERT_TRUE(choose(menu_id::theme_default));
    // These codes match the radios table: button 1 is blue, background 2 is red and style 3 is
    // Maze2.
    EXPECT_EQ(BrindleConfig::GetButtonTheme(), 1);
    EXPECT_EQ(BrindleConfig::GetBackgroundColor(), 2);
    EXPECT_EQ(BrindleConfig::GetBackgroundStyle(), 3);
    EXPECT_TRUE(checked(menu_id::theme_buttons_blue));
    EXPECT_TRUE(checked(menu_id::theme_background_red));
    EXPECT_TRUE(checked(menu_id::theme_bg_maze2));
    seen.push_back(menu_id::theme_default);

    // The default preferences put the switches back, with their marks.
    BrindleConfig::SetLocalEcho(0);
    // The switches are cleared through the setters, not the menu, so pref_default must both
    // restore the values and refresh the ticks.
    BrindleConfig::SetKeypadWalking(0);
    BrindleConfig::SetHintButton(0);
    // And the default theme, shown at once.
    ASSERT_TRUE(choose(menu_id::theme_buttons_red));
    // Red buttons and a grey background are chosen first, so that the default preferences' move to
    // blue and red is visible in the current theme globals.
    ASSERT_TRUE(choose(menu_id::theme_background_grey));
    ASSERT_EQ(current_button_theme, button_theme_red);
    ASSERT_TRUE(choose(menu_id::pref_default));
    EXPECT_EQ(BrindleConfig::GetLocalEcho(), 1);
    EXPECT_TRUE(checked(menu_id::view_local_echo));
    EXPECT_TRUE(checked(menu_id::view_keypad_walking));
    EXPECT_TRUE(checked(menu_id::view_hint_buttons));
    // The default layout that pref_default restores is left-bottom.
    EXPECT_TRUE(checked(menu_id::view_layout_left_bottom));
    EXPECT_EQ(current_button_theme, button_theme_blue);
    EXPECT_EQ(current_background_theme, background_theme_red);
    EXPECT_TRUE(checked(menu_id::theme_buttons_blue));
    EXPECT_TRUE(checked(menu_id::theme_background_red));
    seen.push_back(menu_id::pref_default);

    // Font colours: setting, palette, tick and the announcement.
    const struct {
        // Each row holds a font colour item, the setting code it stores, the palette table it must
        // select, and the notice written to the main view. Default comes last, so the palette ends
        // where other tests expect it.
        int id, setting;
        const int* palette;
        const char* text;
    } font_colors[] = {
        {menu_id::view_font_color_zmud, 2, ansi_color_zmud, "Future text will now use ZMud-style ansi colors."},
        {menu_id::view_font_color_gmud, 3, ansi_color_gmud, "Future text will now use GMud-style ansi colors."},
        {menu_id::view_font_color_bright, 1, ansi_color_bright, "Future text will now use bright ansi colors."},
        {menu_id::view_font_color_default, 0, ansi_color_default, "Future text will now use default ansi colors."},
    };
    for (const auto& f : font_colors) {
        ASSERT_TRUE(choose(f.id)) << f.id;
        EXPECT_EQ(BrindleConfig::GetFontColors(), f.setting);
        EXPECT_EQ(ansi_palette, f.palette) << f.id;
        EXPECT_TRUE(shown(f.text)) << f.id;
        seen.push_back(f.id);
    }

    // Fonts.
    global_font_size = 10;
    // Starting from 10, one step up gives 11 and one down gives 10. global_font's point size must
    // follow global_font_size.
    ASSERT_TRUE(choose(menu_id::view_font_incr));
    EXPECT_EQ(global_font_size, 11);
    EXPECT_EQ(global_font->GetPointSize(), 11);
    ASSERT_TRUE(choose(menu_id::view_font_decr));
    EXPECT_EQ(global_font_size, 10);
    // answer_dialog reads this when the text font chooser runs. The bold weight checked below also
    // comes from it.
    chosen_font_size = 16;
    ASSERT_TRUE(choose(menu_id::view_change_font));
    EXPECT_EQ(global_font_size, 16);
    EXPECT_EQ(global_font->GetPointSize(), 16);
    EXPECT_EQ(global_font->GetWeight(), wxFONTWEIGHT_BOLD);
    chosen_font_size = 9;
    // The button chooser sets only the button fonts: small takes the chosen 9, large goes two
    // above to 11, and the text size stays 16.
    ASSERT_TRUE(choose(menu_id::view_change_button_font));
    EXPECT_EQ(global_button_small_font->GetPointSize(), 9);
    EXPECT_EQ(global_button_large_font->GetPointSize(), 11);
    EXPECT_EQ(global_font_size, 16);
    seen.insert(seen.end(), {menu_id::view_font_incr, menu_id::view_font_decr, menu_id::view_change_font,
                             menu_id::view_change_button_font});

    // Automap: docking switches the map on first; the sizes.
    BrindleConfig::SetAutomapEnable(0);
    // Starting with the map off and docked, choosing Docked Map flips docked to 0 and also
    // switches the map on, ticking its item.
    BrindleConfig::SetAutomapDocked(1);
    ASSERT_TRUE(choose(menu_id::view_automap_docked));
    EXPECT_EQ(BrindleConfig::GetAutomapEnable(), 1);
    EXPECT_TRUE(checked(menu_id::view_automap_display));
    EXPECT_EQ(BrindleConfig::GetAutomapDocked(), 0);
    EXPECT_FALSE(checked(menu_id::view_automap_docked));
    // Big, medium and small set 15, 11 and 7. From 7, increase gives 9 and decrease gives 7 again,
    // so these steps are 2.
    const struct {
        int id, size;
    } sizes[] = {
        {menu_id::view_map_big, 15}, {menu_id::view_map_med, 11}, {menu_id::view_map_small, 7},
        {menu_id::view_map_incr, 9}, {menu_id::view_map_decr, 7},
    };
    for (const auto& s : sizes) {
        ASSERT_TRUE(choose(s.id)) << s.id;
        EXPECT_EQ(BrindleConfig::GetAutomapSize(), s.size) << s.id;
        seen.push_back(s.id);
    }
    seen.push_back(menu_id::view_automap_docked);

    // Help texts and web pages, before and after logging in.
    ASSERT_TRUE(choose(menu_id::help_kb_shortcuts));
    // While offline, the help items write local text. Basic help and About cannot ask the server,
    // and both say so in the view.
    EXPECT_TRUE(shown("Keyboard controls you can use with this client:"));
    ASSERT_TRUE(choose(menu_id::help_mud_basic_help));
    EXPECT_TRUE(shown("You must be connected to the server to view the in-game help."));
    ASSERT_TRUE(choose(menu_id::help_about));
    EXPECT_TRUE(shown("Quellmoor Client Version: "));
    EXPECT_TRUE(shown("Unable to retrieve server version."));
    connect_as(2);
    // After logging in as 2, basic help, more help and About send "help", "help me" and "version"
    // in that order. Keyboard shortcuts is not chosen again, because it sends nothing.
    ASSERT_TRUE(choose(menu_id::help_mud_basic_help));
    ASSERT_TRUE(choose(menu_id::help_mud_more_help));
    ASSERT_TRUE(choose(menu_id::help_about));
    EXPECT_EQ(connection.sent, (std::vector<std::string>{"help", "help me", "version"}));
    connection.sent.clear();
    seen.insert(seen.end(), {menu_id::help_kb_shortcuts, menu_id::help_mud_basic_help, menu_id::help_mud_more_help,
                             menu_id::help_about});

    const struct {
        // Each web item opens exactly one URL and writes its notice. Only the end of the URL is
        // compared, so the host part is not pinned here.
        int id;
        const char* path;
        const char* text;
    } pages[] = {
        {menu_id::help_web_main, "/?zq", "Opening the main Quellmoor web page in your browser..."},
        {menu_id::help_web_forum, "/forum", "Opening the Quellmoor Player Forums in your browser..."},
        {menu_id::help_web_guides, "/guides?zq", "Opening the Quellmoor Player Guides page in your browser..."},
        {menu_id::help_web_help, "/help", "Opening the help page search engine in your browser..."},
        {menu_id::help_web_maps, "/maps?zq", "Opening the Quellmoor Maps page in your web browser..."},
        {menu_id::help_web_shops, "/shops", "Opening the Quellmoor Stores and Shops page in your web browser..."},
        {menu_id::help_web_skills, "/spells", "Opening the Quellmoor Spells and Skills page in your web browser..."},
        {menu_id::help_web_quests, "/quests?zq", "Opening the Quellmoor Quest Guides in your web browser..."},
        {menu_id::help_web_areas, "/areas", "Opening the Quellmoor Area list in your web browser..."},
        {menu_id::help_web_rules, "/rules", "Opening the Quellmoor Rules in your web browser..."},
        {menu_id::help_web_commands, "/commands", "Opening the Quellmoor Command list in your web browser..."},
        {menu_id::help_web_socials, "/socials", "Opening the Quellmoor Social list in your web browser..."},
        {menu_id::help_web_faq, "/faq", "Opening the Quellmoor FAQ in your web browser..."},
        {menu_id::help_web_changes, "/changes", "Opening the Quellmoor Changelog in your web browser..."},
    };
    for (const auto& p : pages) {
        opened_urls.clear();
        ASSERT_TRUE(choose(p.id)) << p.id;
        ASSERT_EQ(opened_urls.size(), 1u) << p.id;
        const std::string& url = opened_urls[0];
        // Compares the URL's last strlen(path) characters with the expected path, for example
        // "/forum".
        EXPECT_EQ(url.compare(url.size() - strlen(p.path), std::string::npos, p.path), 0) << url;
        EXPECT_TRUE(shown(p.text)) << p.id;
        seen.push_back(p.id);
    }

    // File commands while playing: dialogs and the exit check.
    ASSERT_TRUE(choose(menu_id::file_connect));
    // Still logged in as 2 with the connection up: connect only reports that it is already
    // connected. Disconnect and save-and-quit raise dialogs instead of acting, and each dialog is
    // hidden before the next step.
    EXPECT_TRUE(shown("You are already connected to the server."));
    ASSERT_TRUE(choose(menu_id::file_disconnect));
    EXPECT_TRUE(mw->disconnect_dialog->IsShown());
    mw->disconnect_dialog->Hide();
    ASSERT_TRUE(choose(menu_id::file_save_and_quit));
    EXPECT_TRUE(mw->save_quit_dialog->IsShown());
    mw->save_quit_dialog->Hide();
    ASSERT_TRUE(choose(menu_id::file_quit));
    // Quit asks the server first with "quit -check" and shows the exit dialog; no countdown starts
    // yet.
    EXPECT_EQ(connection.sent, (std::vector<std::string>{"quit -check"}));
    EXPECT_TRUE(mw->pgm_exit_dialog->IsShown());
    mw->pgm_exit_dialog->Hide();
    connect_as(1);
    // At login state 1 the newbie variants of the disconnect and quit dialogs are raised instead.
    ASSERT_TRUE(choose(menu_id::file_disconnect));
    EXPECT_TRUE(mw->newbie_disconnect_dialog->IsShown());
    mw->newbie_disconnect_dialog->Hide();
    ASSERT_TRUE(choose(menu_id::file_save_and_quit));
    EXPECT_TRUE(mw->newbie_quit_dialog->IsShown());
    mw->newbie_quit_dialog->Hide();
    connect_as(0);
    // At login state 0 with the link up, disconnect calls the socket directly without starting the
    // shutdown countdown, while save-and-quit starts it at 10. The countdown is zeroed so later
    // checks start from 0.
    ASSERT_TRUE(choose(menu_id::file_disconnect));
    EXPECT_EQ(calls.list.back(), "socket_disconnect Disconnecting.");
    EXPECT_EQ(mw->core->shutdown_countdown, 0);
    ASSERT_TRUE(choose(menu_id::file_save_and_quit));
    EXPECT_EQ(mw->core->shutdown_countdown, 10);
    mw->core->shutdown_countdown = 0;
    connection.up = 0;
    // With the link down, connect calls socket_connect (only the call's prefix is checked).
    // Disconnect reports that nothing is connected, and quit starts the countdown with no dialog.
    ASSERT_TRUE(choose(menu_id::file_connect));
    EXPECT_EQ(calls.list.back().rfind("socket_connect", 0), 0u) << calls.list.back();
    ASSERT_TRUE(choose(menu_id::file_disconnect));
    EXPECT_TRUE(shown("You are not connected to the server."));
    ASSERT_TRUE(choose(menu_id::file_quit));
    EXPECT_EQ(mw->core->shutdown_countdown, 10);
    mw->core->shutdown_countdown = 0;

    // Saving the log with the chooser cancelled writes nothing; clearing
    // empties the view.
    ASSERT_TRUE(choose(menu_id::file_logfile_save));
    // SetUp cleared chosen_path, so answer_dialog cancels the chooser and no save message appears.
    EXPECT_FALSE(shown("log saved"));
    ASSERT_TRUE(choose(menu_id::view_clear_scrollback));
    EXPECT_TRUE(shown("Scrollback cleared."));
    // The clear must remove earlier text: the "not connected" line written just above no longer
    // shows.
    EXPECT_FALSE(shown("You are not connected to the server."));
    seen.insert(seen.end(), {menu_id::file_connect, menu_id::file_disconnect, menu_id::file_logfile_save,
                             menu_id::file_save_and_quit, menu_id::file_quit, menu_id::view_clear_scrollback});

    // Sounds: the switch and its mark agree whether or not a device opened.
    ASSERT_TRUE(choose(menu_id::view_audio_enable));
    // SetUp switched system audio off, so this choice tries to turn it on. A device may fail to
    // open and leave the setting at 0; either way the tick must match the stored value.
    EXPECT_EQ(checked(menu_id::view_audio_enable), BrindleConfig::GetSystemAudio() != 0);
    BrindleConfig::SetSystemAudio(0);
    // Changing the setting through the setter alone must also update the tick.
    EXPECT_FALSE(checked(menu_id::view_audio_enable));
    seen.push_back(menu_id::view_audio_enable);

    // The popups' entries, newest at the top; entry K toggles the K-th popup
    // made since the last clear, strip or menu-only, with its mark and the
    // lines the server is told.
    connect_as(2);
    // Choosing the first popup entry before any popup exists is taken by a handler but sends
    // nothing.
    connection.sent.clear();
    ASSERT_TRUE(choose(menu_id::popup_menu_1));
    EXPECT_TRUE(connection.sent.empty());
    // Creates popups w1 to w16 through window_create data: name, title, size "20 4", refresh
    // command, and "menuonly" on each even k. Popup k gets entry popup_menu_1 + k - 1, and the
    // newest is placed at position 0.
    for (int k = 1; k <= 16; k++) {
        std::string data = "w" + std::to_string(k) + "\nTitle\n20 4\nrefresh " + std::to_string(k) + "\n" +
                           (k % 2 ? "" : "menuonly");
        mw->process_tagged_data("window_create", data.c_str(), static_cast<int>(data.size()));
    }
    // Creating a popup removes the "Not Connected" placeholder from the menu.
    EXPECT_EQ(item(menu_id::popup_menu_not_connected), nullptr);
    EXPECT_EQ(mw->popups_menu()->FindItemByPosition(0)->GetId(), menu_id::popup_menu_16);
    // For each entry, the first choice shows the window, ticks the entry, and sends "zqlwindow
    // open wK" followed by the popup's refresh command. The second choice hides it, unticks it and
    // sends only the close line. Menu-only popups behave the same as the others.
    for (int id = menu_id::popup_menu_1; id <= menu_id::popup_menu_16; id++) {
        std::string k = std::to_string(id - menu_id::popup_menu_1 + 1), name = "w" + k;
        ASSERT_NE(item(id), nullptr) << id;
        EXPECT_EQ(item(id)->GetItemLabel().ToStdString(), name);
        vask_popup_window* window = mw->popup_manager->find_window(name.c_str());
        ASSERT_NE(window, nullptr) << name;
        connection.sent.clear();
        ASSERT_TRUE(choose(id)) << id;
        EXPECT_TRUE(window->IsShown()) << id;
        EXPECT_TRUE(checked(id)) << id;
        EXPECT_EQ(connection.sent, (std::vector<std::string>{"zqlwindow open " + name, "refresh " + k}));
        connection.sent.clear();
        ASSERT_TRUE(choose(id)) << id;
        EXPECT_FALSE(window->IsShown()) << id;
        EXPECT_FALSE(checked(id)) << id;
        EXPECT_EQ(connection.sent, (std::vector<std::string>{"zqlwindow close " + name}));
        seen.push_back(id);
    }

    // Reset: popups go back to 48, 48 and their saved placement is forgotten.
    vask_popup_window* first = mw->popup_manager->find_window("w1");
    // w1 was closed at the end of the loop, so it is opened again and moved to 300, 200 before
    // Reset is chosen.
    ASSERT_TRUE(choose(menu_id::popup_menu_1));
    first->Move(300, 200);
    ASSERT_TRUE(item(menu_id::popup_menu_reset) && item(menu_id::popup_menu_reset)->IsEnabled());
    ASSERT_TRUE(choose(menu_id::popup_menu_reset));
    EXPECT_EQ(first->GetPosition(), wxPoint(48, 48));
    // Reset forgets the stored placement: x and y read back as 0, while the window stays shown at
    // 48, 48.
    popup_data placement = BrindleConfig::GetPopupData("w1");
    EXPECT_EQ(placement.x, 0);
    EXPECT_EQ(placement.y, 0);
    EXPECT_TRUE(first->IsShown());
    seen.push_back(menu_id::popup_menu_reset);

    // "Not Connected" comes back with a clear, disabled, and has no handler.
    mw->popup_manager->clear();
    // Clearing the popups brings back the disabled placeholder and removes both the numbered
    // entries and Reset. Choosing the placeholder returns false because no handler takes it.
    connection.up = 0;
    mw->core->login_state = 0;
    ASSERT_NE(item(menu_id::popup_menu_not_connected), nullptr);
    EXPECT_FALSE(item(menu_id::popup_menu_not_connected)->IsEnabled());
    EXPECT_EQ(item(menu_id::popup_menu_1), nullptr);
    EXPECT_EQ(item(menu_id::popup_menu_reset), nullptr);
    EXPECT_FALSE(choose(menu_id::popup_menu_not_connected));
    seen.push_back(menu_id::popup_menu_not_connected);

    // Coverage check: every id from file_connect up to popup_menu_reset must have been walked
    // above. An identifier added within that range fails here until this test chooses it.
    for (int id = menu_id::file_connect; id <= menu_id::popup_menu_reset; id++)
        EXPECT_NE(std::find(seen.begin(), seen.end(), id), seen.end()) << "identifier " << id << " not walked";
}

TEST_F(menu_test, theme_code_without_an_item_ticks_nothing) {
    // Setters alone move the ticks. Code 1 ticks blue. Codes 30 and 35 match no colour item, so
    // both groups end with no tick.
    BrindleConfig::SetButtonTheme(1);
    EXPECT_TRUE(checked(menu_id::theme_buttons_blue));
    BrindleConfig::SetButtonTheme(30);
    for (int id = menu_id::theme_buttons_red; id <= menu_id::theme_buttons_grey; id++) EXPECT_FALSE(checked(id)) << id;
    BrindleConfig::SetBackgroundColor(35);
    for (int id = menu_id::theme_background_red; id <= menu_id::theme_background_grey; id++)
        EXPECT_FALSE(checked(id)) << id;
    // From that state, choosing brown ticks only brown, even though the program is what keeps
    // these check items exclusive.
    EXPECT_TRUE(choose(menu_id::theme_buttons_brown));
    for (int id = menu_id::theme_buttons_red; id <= menu_id::theme_buttons_grey; id++)
        EXPECT_EQ(checked(id), id == menu_id::theme_buttons_brown) << id;
}

TEST_F(menu_test, shared_item_acts_in_both_menus) {
    // The maps page item is placed in two menus under one id. Each copy is found, yet one event
    // opens exactly one URL, so its handler runs once.
    wxMenuBar* bar = mw->GetMenuBar();
    int found = 0;
    for (size_t m = 0; m < bar->GetMenuCount(); m++)
        if (bar->GetMenu(m)->FindItem(menu_id::help_web_maps)) found++;
    EXPECT_EQ(found, 2);
    ASSERT_TRUE(choose(menu_id::help_web_maps));
    EXPECT_EQ(opened_urls.size(), 1u);
}

TEST_F(menu_test, logfile_saved_as_html_and_text) {
    const std::string sample = "A line to keep <b>&amp;</b> \xc3\xa9";
    // The markup is written as plain text. refresh_text makes it part of the view before the save
    // reads it.
    mw->display_write("\nA line to keep <b>&amp;</b>\n");
    mw->main_view->refresh_text();

    // A name outside 7-bit text reaches the file system as it is.
    std::string html_path = home->file("log \xc3\xa9t\xc3\xa9.html");
    // The chosen name is converted from UTF-8, so its bytes must reach the file name unchanged for
    // read_file to find it.
    chosen_path = wxString::FromUTF8(html_path);
    chosen_filter = 0;
    ASSERT_TRUE(choose(menu_id::file_logfile_save));
    std::string html = read_file(html_path);
    // An HTML save escapes the markup: "<b>" becomes "&lt;b&gt;" and the literal "&amp;" becomes
    // "&amp;amp;".
    EXPECT_NE(html.find("&lt;b&gt;&amp;amp;&lt;/b&gt;"), std::string::npos) << html;
    EXPECT_TRUE(shown("HTML log saved to file '"));
    // xmllint must exit 0 and print nothing about the saved HTML. Its output is collected through
    // popen and joined into errors.
    std::string lint = "xmllint --html --noout '" + html_path + "' 2>&1";
    FILE* p = popen(lint.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string errors;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) errors += buffer;
    EXPECT_EQ(pclose(p), 0) << errors;
    EXPECT_EQ(errors, "");

    // The name's extension, in any case, decides the format whatever the
    // chooser's filter says; a name without one gets the filter's.
    struct named {
        // Each row holds the name typed into the chooser, the filter, the file expected on disk,
        // and whether it holds HTML. ".txt" beats the HTML filter and an upper-case ".HTM" beats
        // the text filter. With no extension, the filter decides: "session" with 0 gives
        // session.html and with 1 gives session.txt. "notes.v2" counts as having none and gains
        // ".txt".
        const char* typed;
        int filter;
        const char* written;
        bool html;
    };
    for (const named& n : {named{"play-log2.txt", 0, "play-log2.txt", false},
                           named{"plain.html", 1, "plain.html", true},
                           named{"OLD.HTM", 1, "OLD.HTM", true},
                           named{"session", 0, "session.html", true},
                           named{"session", 1, "session.txt", false},
                           named{"notes.v2", 1, "notes.v2.txt", false}}) {
        SCOPED_TRACE(std::string(n.typed) + " " + std::to_string(n.filter));
        chosen_path = wxString::FromUTF8(home->file(n.typed));
        chosen_filter = n.filter;
        ASSERT_TRUE(choose(menu_id::file_logfile_save));
        const std::string written = read_file(home->file(n.written));
        // The escaped form appears only in HTML files, and the raw line only in plain text, so
        // each case checks both.
        EXPECT_EQ(written.find("&lt;b&gt;&amp;amp;&lt;/b&gt;") != std::string::npos, n.html) << written;
        EXPECT_EQ(written.find("A line to keep <b>&amp;</b>") != std::string::npos, !n.html) << written;
        EXPECT_TRUE(shown((std::string(n.html ? "HTML" : "Plain text") + " log saved to file '" +
                           home->file(n.written) + "'.").c_str()));
    }
    // The chooser asked before replacing the name typed, not the one with
    // the extension added: that one is asked for here, and kept when the
    // player says no.
    std::ofstream(home->file("kept.html")) << "an older log";
    // "kept" with filter 0 becomes kept.html, which already exists. The overwrite question that
    // follows is answered by answer_dialog's cancel, so the older content must survive and no
    // saved notice appears.
    chosen_path = wxString::FromUTF8(home->file("kept"));
    chosen_filter = 0;
    ASSERT_TRUE(choose(menu_id::file_logfile_save));
    EXPECT_EQ(read_file(home->file("kept.html")), "an older log");
    EXPECT_FALSE(shown(("saved to file '" + home->file("kept.html")).c_str()));

    // A file that cannot be made is reported, with the path and the reason.
    chosen_path = wxString::FromUTF8(home->file("no such folder/log.html"));
    // The filter is still 0 from above, so the target is log.html in a missing folder. The notice
    // carries the path, the system's error text and the closing "Logfile was not saved!".
    ASSERT_TRUE(choose(menu_id::file_logfile_save));
    EXPECT_TRUE(shown("Error - unable to save file '"));
    EXPECT_TRUE(shown("no such folder/log.html': No such file or directory.\nLogfile was not saved!"));
}

// The Logoff Warning says whether the game is still connected: the server
// may close the connection (its answer to the exit check) while the dialog
// waits, and a dialog raised anew says it again.
TEST_F(menu_test, the_logoff_warning_says_whether_the_game_is_still_connected) {
    // The two labels the exit dialog switches between, compared exactly, including the blank line.
    const wxString connected = "You are currently connected to the game.\n\nLog off and save your character?";
    const wxString gone = "You are no longer connected to the game.\n\nExit the program?";
    auto message = [&] {
        // Reads the label of the dialog's first child. If that child is not a wxStaticText, the
        // marker text fails the comparison.
        auto* text = dynamic_cast<wxStaticText*>(mw->pgm_exit_dialog->GetChildren().GetFirst()->GetData());
        return text ? text->GetLabel() : wxString("(no message)");
    };
    // Two rounds: the second shows that a dialog raised again starts from the connected text, not
    // the one left from the earlier round.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        connect_as(2);
        ASSERT_TRUE(choose(menu_id::file_quit));
        ASSERT_TRUE(mw->pgm_exit_dialog->IsShown());
        EXPECT_EQ(message(), connected);
        // A tick while the link is still up keeps the connected text. Once the fake connection
        // goes down, the next tick switches it to the exit text.
        mw->pump_tick();
        EXPECT_EQ(message(), connected);
        connection.up = 0;
        mw->pump_tick();
        EXPECT_EQ(message(), gone);
        mw->pgm_exit_dialog->Hide();
    }
}

// Saving over an old log on a full disk keeps the old log whole, leaves no
// partial file, and says why. The disk is a small file system of its own.
TEST_F(menu_test, logfile_save_on_a_full_disk_keeps_the_old_file) {
    // The mount point lives under the test home. Mounting needs privilege, so the test is skipped
    // rather than failed when mount is refused.
    const std::string disk = home->file("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        GTEST_SKIP() << "mounting a small file system needs root: " << strerror(errno);
    // Detaches the mount when the test returns, including after a failed assertion. MNT_DETACH
    // lets the unmount go through even while the file system is still in use.
    struct unmount_at_end {
        std::string at;
        ~unmount_at_end() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};

    const std::string path = disk + "/session.html";
    // The old log is 2400 bytes. The 2000 lines of 41 bytes each (newline included) come to 82000
    // bytes before any HTML markup, more than the 64k file system holds.
    const std::string old_log(2400, 'o');
    std::ofstream(path) << old_log;
    for (int i = 0; i < 2000; i++) mw->display_write("\na line of scrollback that fills the disk");
    mw->main_view->refresh_text();
    chosen_path = wxString::FromUTF8(path);
    chosen_filter = 0;
    ASSERT_TRUE(choose(menu_id::file_logfile_save));
    // The failure notice must carry the path and the full-disk reason, and no success notice may
    // appear.
    EXPECT_TRUE(shown(("Error - unable to save file '" + path + "': No space left on device.\nLogfile was not "
                       "saved!").c_str()));
    EXPECT_FALSE(shown("HTML log saved"));
    EXPECT_EQ(read_file(path), old_log);
    // After the failed save, the directory must hold only the old file: nothing partial or
    // temporary is left beside it.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(disk)) left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{path});
}

// A click, key, focus, scroll, size or timer event sent to each window class
// reaches the handler its event table names.
TEST_F(menu_test, every_window_class_is_reached_by_its_event_table) {
    // Sends a synthetic event straight to the window's handler chain and returns whether a handler
    // took it.
    auto send = [](wxWindow* w, wxEvent& event) {
        event.SetEventObject(w);
        return w->GetEventHandler()->ProcessEvent(event);
    };
    // Two hundred lines give the main view enough text for the wheel and thumb events below to
    // have something to scroll.
    for (int i = 0; i < 200; i++) mw->display_write("\nline of scrollback");
    mw->main_view->refresh_text();

    // vask_mw: the two timers, size, focus and close.
    connect_as(2);
    // While logged in, the ping timer's event sends "zqping" to the server.
    wxTimerEvent ping(mw->ping_timer);
    EXPECT_TRUE(send(mw, ping));
    EXPECT_EQ(connection.sent, (std::vector<std::string>{"zqping"}));
    std::string system_file = std::string(vask_client_get_config_directory_path()) + "/quellmoor.cfg";
    // The config file is removed first, so only the save timer's write can make it non-empty
    // again.
    remove(system_file.c_str());
    wxTimerEvent save(mw->save_timer);
    EXPECT_TRUE(send(mw, save));
    EXPECT_FALSE(read_file(system_file).empty());
    mw->input_window->SetSize(0, 0, 5, 5);
    // The input line is shrunk and the last client size is set to -1, so the size event is not
    // taken as the size already laid out, and the layout runs again.
    mw->last_client_width = mw->last_client_height = -1;
    wxSizeEvent size(mw->GetSize(), mw->GetId());
    EXPECT_TRUE(send(mw, size));
    // Laid out again: as wide as the text column above it.
    EXPECT_EQ(mw->input_window->GetSize().GetWidth(), mw->main_view->GetSize().GetWidth());
    EXPECT_GT(mw->input_window->GetSize().GetWidth(), 5);
    connection.up = 0;
    mw->core->login_state = 0;
    // A close that can be vetoed, sent while offline, starts the shutdown countdown at 10 instead
    // of closing at once.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, mw->GetId());
    close.SetCanVeto(true);
    EXPECT_TRUE(send(mw, close));
    EXPECT_EQ(mw->core->shutdown_countdown, 10);
    mw->core->shutdown_countdown = 0;

    // The text views: focus on the store and the scroll bar goes back to the
    // input line; the wheel and the scroll bar stop the view following.
    force_transfer_focus = 0;
    // force_transfer_focus is set to 1 when focus is handed back to the input line. It is zeroed
    // before each check so each case proves itself.
    wxFocusEvent store_focus(wxEVT_SET_FOCUS, mw->main_view->textctrl->GetId());
    EXPECT_TRUE(send(mw->main_view->textctrl, store_focus));
    EXPECT_EQ(force_transfer_focus, 1);
    force_transfer_focus = 0;
    wxFocusEvent bar_focus(wxEVT_SET_FOCUS, mw->main_view->scrollbar->GetId());
    EXPECT_TRUE(send(mw->main_view->scrollbar, bar_focus));
    EXPECT_EQ(force_transfer_focus, 1);
    mw->main_view->enable_scrolling();
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    // One notch upward (rotation equal to delta) must stop the view following new text.
    // enable_scrolling restores following between cases.
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    wheel.m_linesPerAction = 3;
    EXPECT_TRUE(send(mw->main_view, wheel));
    EXPECT_EQ(mw->main_view->following, 0);
    mw->main_view->enable_scrolling();
    // Dragging the thumb to the top likewise stops following.
    mw->main_view->scrollbar->SetThumbPosition(0);
    wxScrollEvent thumb(wxEVT_SCROLL_THUMBTRACK, mw->main_view->GetId(), 0, wxVERTICAL);
    EXPECT_TRUE(send(mw->main_view, thumb));
    EXPECT_EQ(mw->main_view->following, 0);
    mw->main_view->enable_scrolling();

    // A panel is sized only by the layout: its size event changes nothing.
    wxSize before = mw->main_view->GetSize();
    // A size event sent to the panel itself must leave its size as the layout set it.
    wxSizeEvent panel_size(wxSize(10, 10), mw->main_view->GetId());
    EXPECT_TRUE(send(mw->main_view, panel_size));
    EXPECT_EQ(mw->main_view->GetSize(), before);

    // The input line: Return hands the typed line to the dispatcher.
    connect_as(0);
    // At login state 0 with the link up, Return on the line edit sends the typed "look" as it is.
    connection.sent.clear();
    vask_line_edit& edit = mw->input_window->line_edit;
    edit.SetValue("look");
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_RETURN;
    EXPECT_TRUE(send(&edit, key));
    EXPECT_EQ(connection.sent, (std::vector<std::string>{"look"}));

    // An image button: the pointer entering it lights it up.
    vask_image_button* button = new vask_button(mw, wxID_ANY);
    // A vask_button built as a vask_image_button: the pointer entering it sets hover to 1. It is
    // destroyed again so it does not stay in the window.
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    EXPECT_TRUE(send(button, enter));
    EXPECT_EQ(button->hover, 1);
    button->Destroy();

    // The dialogs' buttons: OK and No by their own tables.
    wxCommandEvent no(wxEVT_BUTTON, wxID_NO);
    // The No button of the exit dialog starts the shutdown countdown through the dialog's own
    // table.
    EXPECT_TRUE(send(mw->pgm_exit_dialog, no));
    EXPECT_EQ(mw->core->shutdown_countdown, 10);
    mw->core->shutdown_countdown = 0;
}

// The panels' own tables: a click, focus, pointer or close event sent to each
// panel class reaches the handler its table names (or its base table's).
TEST_F(menu_test, every_panel_class_is_reached_by_its_event_table) {
    // Same synthetic sender as in the window test.
    auto send = [](wxWindow* w, wxEvent& event) {
        event.SetEventObject(w);
        return w->GetEventHandler()->ProcessEvent(event);
    };
    auto tag = [&](const char* name, const char* data) {
        // Feeds a tag and its data to the window as if the server had sent them, using strlen for
        // the length.
        mw->process_tagged_data(name, data, static_cast<int>(strlen(data)));
    };
    // True when a focus event on the window hands focus back to the input line.
    auto focus_goes_to_the_input_line = [&](wxWindow* w) {
        force_transfer_focus = 0;
        wxFocusEvent event(wxEVT_SET_FOCUS, w->GetId());
        send(w, event);
        return force_transfer_focus == 1;
    };
    // The first tooltip that the pointer moving over the panel shows.
    auto tooltip_under_pointer = [&](wxWindow* w) {
        // Moves the pointer over every second pixel, row by row, and returns the first tooltip the
        // panel sets, or an empty string.
        wxSize size = w->GetSize();
        for (int y = 0; y < size.GetHeight(); y += 2)
            for (int x = 0; x < size.GetWidth(); x += 2) {
                wxMouseEvent motion(wxEVT_MOTION);
                motion.m_x = x;
                motion.m_y = y;
                send(w, motion);
                if (!w->GetToolTipText().empty()) return w->GetToolTipText().ToStdString();
            }
        return std::string();
    };
    auto left_down = [&](wxWindow* w, int x, int y) {
        // A left press at x, y with the button state set, as a real click would report it.
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.m_x = x;
        down.m_y = y;
        down.m_leftDown = true;
        return send(w, down);
    };
    // These settings are switched on so that the automap, status bar, HP bar, group display and
    // channel window exist for the checks below.
    BrindleConfig::SetAutomapEnable(1);
    BrindleConfig::SetAutomapDocked(1);
    BrindleConfig::SetStatusBar(1);
    BrindleConfig::SetHpbarEnable(1);
    BrindleConfig::SetGroupStatus(1);
    BrindleConfig::SetChannelWindow(1);
    connect_as(2);
    tag("login", "Ann");
    // connect_as is applied again after the login tag, so login state 2 holds for the button
    // presses that follow.
    connect_as(2);
    connection.sent.clear();

    // vask_command_button: a hint button sends its line.
    tag("b1", "Look\nlook around");
    // The "b1" tag makes the first hint button, with label "Look" and line "look around", which
    // its press sends.
    vask_command_button* hint = mw->panels->hint_buttons->buttons[0];
    wxCommandEvent hint_press(wxEVT_BUTTON, hint->GetId());
    EXPECT_TRUE(send(hint, hint_press));
    EXPECT_EQ(connection.sent, (std::vector<std::string>{"look around"}));
    connection.sent.clear();

    // vask_fkey_button: F3 sends its word while playing.
    vask_fkey_button* f3 = mw->panels->fkey_manager->buttons[2];
    // The third F-key button sends "f03" while playing.
    wxCommandEvent fkey_press(wxEVT_BUTTON, f3->GetId());
    EXPECT_TRUE(send(f3, fkey_press));
    EXPECT_EQ(connection.sent, (std::vector<std::string>{"f03"}));
    connection.sent.clear();

    // vask_popup_button opens its window; vask_popup_window's close box
    // closes it through the button.
    tag("window_create", "stats\nStats\n40 10\nscore\n");
    // The popup "stats" has "score" as its refresh command. Its button's press opens the window
    // and sends the open line followed by "score". A vetoable close on the window hides it and
    // sends only the close line.
    vask_popup_button* popup = mw->popup_manager->records.find("stats")->button;
    vask_popup_window* window = popup->window;
    wxCommandEvent popup_press(wxEVT_BUTTON, popup->GetId());
    EXPECT_TRUE(send(popup, popup_press));
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(connection.sent, (std::vector<std::string>{"zqlwindow open stats", "score"}));
    connection.sent.clear();
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, window->GetId());
    close.SetCanVeto(true);
    EXPECT_TRUE(send(window, close));
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(connection.sent, (std::vector<std::string>{"zqlwindow close stats"}));

    // vask_channel_button: a click on a tab makes its channel current; the
    // window's page button flips the page.
    tag("chdiv", "tells");
    // After these tags a "tells" channel must exist next to the all-channel entry. The tab that is
    // not current is clicked, so the click must change the current channel.
    tag("chudiv", "");
    vask_channel_window* channels = mw->channel_window;
    vask_channel_entry* all = channels->list.all_channel;
    vask_channel_entry* tells = channels->find_channel("tells");
    ASSERT_TRUE(all && tells);
    vask_channel_entry* other = channels->list.current_channel == tells ? all : tells;
    EXPECT_TRUE(left_down(other->tab, 3, 3));
    EXPECT_EQ(channels->list.current_channel, other);
    int page = channels->list.current_page;
    // Each click on the page button changes the page, so two clicks bring it back to where it
    // started.
    EXPECT_TRUE(left_down(channels->page_button, 2, 2));
    EXPECT_NE(channels->list.current_page, page);
    EXPECT_TRUE(left_down(channels->page_button, 2, 2));
    EXPECT_EQ(channels->list.current_page, page);

    // vask_status_display_base: focus goes back to the input line, for the
    // status bar and the character panel alike; their own tables show the
    // tooltips under the pointer.
    tag("icons", "11111");
    // The icon, HP and group tags give the status panels content, and resize lays them out, so the
    // pointer scan can find tooltips.
    tag("hp", "50 100 20 40 30 60");
    tag("group", "100 100 50 80 60 60 Ann");
    mw->resize();
    EXPECT_TRUE(focus_goes_to_the_input_line(mw->panels->status_bar));
    EXPECT_TRUE(focus_goes_to_the_input_line(mw->panels->status_display));
    EXPECT_FALSE(tooltip_under_pointer(mw->panels->status_bar).empty());
    EXPECT_FALSE(tooltip_under_pointer(mw->panels->status_display).empty());

    // vask_group_display: focus and the member's tooltip.
    EXPECT_TRUE(focus_goes_to_the_input_line(mw->panels->group_display));
    // The group display's tooltip names the member given in the group tag, here Ann.
    EXPECT_EQ(tooltip_under_pointer(mw->panels->group_display), "Status for group member 'Ann'.");

    // vask_automap_display and vask_automap_renderer: focus; a click on the
    // map's top edge walks north.
    vask_automap_display* automap = mw->automap_display;
    EXPECT_TRUE(focus_goes_to_the_input_line(automap));
    EXPECT_TRUE(focus_goes_to_the_input_line(automap->renderer));
    connection.sent.clear();
    wxSize map = automap->renderer->GetSize();
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    send(automap->renderer, enter);
    EXPECT_TRUE(left_down(automap->renderer, map.GetWidth() / 2, 2));
    EXPECT_EQ(connection.sent, (std::vector<std::string>{"north"}));

    // vask_automap_frame: a close that may be refused switches the map off.
    ASSERT_TRUE(choose(menu_id::view_automap_docked));
    // The map was docked, so choosing Docked Map moves it into its own frame, which the parent
    // check confirms.
    ASSERT_EQ(automap->GetParent(), mw->automap_frame);
    wxCloseEvent frame_close(wxEVT_CLOSE_WINDOW, mw->automap_frame->GetId());
    frame_close.SetCanVeto(true);
    // A vetoable close of that frame switches the map setting off and unticks its item.
    EXPECT_TRUE(send(mw->automap_frame, frame_close));
    EXPECT_EQ(BrindleConfig::GetAutomapEnable(), 0);
    EXPECT_FALSE(checked(menu_id::view_automap_display));

    // The connection and the focus flag are put back, so later tests start offline and unflagged.
    connection.up = 0;
    mw->core->login_state = 0;
    force_transfer_focus = 0;
}

// Bounds of the size steps, including the ones that keep the window usable.
TEST(menu_sizes, steps_stay_within_their_bounds) {
    using m = vask_menu_commands;
    // Each row runs one pure step function on a start value. A step that passes a bound stops at
    // it: input height 30 down gives 24, channel 12 down gives 10, and 78 up gives 80. Font 1 goes
    // up to 3, and font 3 down stays at 3. An input height already above the top, such as 500, is
    // left unchanged.
    const struct {
        int (*step)(int);
        int from, to;
    } rows[] = {
        {m::font_size_up, 10, 11},         {m::font_size_up, m::max_font_size, m::max_font_size},
        {m::font_size_up, 1, 3},           {m::font_size_down, 4, 3},
        {m::font_size_down, 3, 3},         {m::font_size_down, 1, 3},
        {m::input_height_up, 48, 60},      {m::input_height_up, 295, m::max_input_height},
        {m::input_height_up, 500, 500},    {m::input_height_down, 30, 24},
        {m::input_height_down, 48, 36},    {m::channel_height_up, 78, 80},
        {m::channel_height_up, 80, 80},    {m::channel_height_down, 12, 10},
        {m::channel_height_down, 25, 20},
    };
    for (const auto& r : rows) EXPECT_EQ(r.step(r.from), r.to) << r.from;
}

// A size from either font chooser is kept within the zoom's bounds; the large
// button font stays two above the small one.
TEST_F(menu_test, font_choosers_keep_sizes_within_bounds) {
    // The current sizes are saved first, because the choosers change process-wide fonts that other
    // tests read. All of them are restored at the end, along with chosen_font_size.
    const int text_size = global_font_size, small = global_button_small_font->GetPointSize(),
              large = global_button_large_font->GetPointSize();
    using m = vask_menu_commands;
    const struct {
        int id, chosen, expected;
    } rows[] = {
        {menu_id::view_change_font, 200, m::max_font_size},
        {menu_id::view_change_font, 1, m::min_font_size},
        {menu_id::view_change_font, 12, 12},
        {menu_id::view_change_button_font, 200, m::max_font_size},
        {menu_id::view_change_button_font, 1, m::min_font_size},
        {menu_id::view_change_button_font, 12, 12},
    };
    for (const auto& r : rows) {
        chosen_font_size = r.chosen;
        ASSERT_TRUE(choose(r.id));
        // The text chooser clamps both global_font_size and global_font. The button chooser clamps
        // the small font and sets the large one to small + 2: for 200, the large font becomes
        // max_font_size + 2.
        if (r.id == menu_id::view_change_font) {
            EXPECT_EQ(global_font_size, r.expected) << r.chosen;
            EXPECT_EQ(global_font->GetPointSize(), r.expected) << r.chosen;
        } else {
            EXPECT_EQ(global_button_small_font->GetPointSize(), r.expected) << r.chosen;
            EXPECT_EQ(global_button_large_font->GetPointSize(), r.expected + 2) << r.chosen;
        }
    }
    global_font_size = text_size;
    global_font->SetPointSize(text_size);
    global_button_small_font->SetPointSize(small);
    global_button_large_font->SetPointSize(large);
    chosen_font_size = 14;
}

TEST_F(menu_test, shortcut_sizes_stop_at_their_bounds) {
    // Zooming in at the maximum leaves the size there. Zooming out from 2 raises it to 3, while
    // the font object's size set just before is not changed.
    global_font_size = vask_menu_commands::max_font_size;
    global_font->SetPointSize(global_font_size);
    mw->zoom_in();
    EXPECT_EQ(global_font_size, vask_menu_commands::max_font_size);
    global_font_size = 2;
    mw->zoom_out();
    EXPECT_EQ(global_font_size, 3);
    EXPECT_EQ(global_font->GetPointSize(), vask_menu_commands::max_font_size);
    // The text size and the font are put back to 10 for later tests.
    global_font_size = 10;
    global_font->SetPointSize(10);

    BrindleConfig::SetInputHeight(30);
    // 30 down stops at 24, and at the maximum, up stays put. The input window's height follows the
    // setting.
    mw->decr_input_window_size();
    EXPECT_EQ(BrindleConfig::GetInputHeight(), 24);
    BrindleConfig::SetInputHeight(vask_menu_commands::max_input_height);
    mw->incr_input_window_size();
    EXPECT_EQ(BrindleConfig::GetInputHeight(), vask_menu_commands::max_input_height);
    EXPECT_EQ(mw->input_window->GetSize().GetHeight(), vask_menu_commands::max_input_height);

    BrindleConfig::SetChannelHeight(78);
    // 78 up gives 80, and a further step up stays at 80. 12 down gives 10.
    mw->incr_chan_window_size();
    EXPECT_EQ(BrindleConfig::GetChannelHeight(), 80);
    mw->incr_chan_window_size();
    EXPECT_EQ(BrindleConfig::GetChannelHeight(), 80);
    BrindleConfig::SetChannelHeight(12);
    mw->decr_chan_window_size();
    EXPECT_EQ(BrindleConfig::GetChannelHeight(), 10);
}

}  // namespace
