/*
 * Builds the main window's menu bar from tables of items, each an id, a label and a kind, and
 * keeps its marks in step with the stored settings. build assembles seven menus. The radio groups
 * for layout, group display, background style and font colours get their tick from BrindleConfig
 * while they are built. set_initial_check_marks later ticks the check items that the
 * settings_menu_rows table lists. check, enable and select find items by id anywhere in the bar,
 * submenus included, because an id may appear more than once (help_web_maps sits in both Maps and
 * Online Info). The two colour groups are check items kept exclusive by sync_theme_marks, which
 * build runs last and select runs for any theme id.
 */
#include "client/menu_bar.h"

#include <initializer_list>

#include <wx/menu.h>

#include "config/brindle_config.h"
#include "config/menu_ids.h"
#include "config/settings_menu_items.h"

namespace {

// theme appends the same toolkit check item as check; it only marks the colour tables as one
// group, and separator ignores id and label.
enum class kind { plain, check, radio, theme, separator };

struct item {
    menu_id::item id;
    const char* label;
    kind k;
};

// The value-initialised id and null label are never read, since append only adds a separator for
// this kind.
constexpr item separator{menu_id::item{}, nullptr, kind::separator};

// Button and background colours are radio groups in which a theme code
// without an item ticks nothing. The toolkit cannot show a radio group with
// no selection, so these two are check items that the program keeps
// exclusive (sync_theme_marks).
constexpr item button_colors[] = {
    {menu_id::theme_buttons_red, "Red", kind::theme},
    {menu_id::theme_buttons_brown, "Brown", kind::theme},
    {menu_id::theme_buttons_yellow, "Yellow", kind::theme},
    {menu_id::theme_buttons_ygreen, "YGreen", kind::theme},
    {menu_id::theme_buttons_green, "Green", kind::theme},
    {menu_id::theme_buttons_cyan, "Cyan", kind::theme},
    {menu_id::theme_buttons_blue, "Blue", kind::theme},
    {menu_id::theme_buttons_purple, "Purple", kind::theme},
    {menu_id::theme_buttons_grey, "Grey", kind::theme},
};

// Same order and count as button_colors; sync_group takes exactly nine items, so adding a colour
// to either table means changing that bound too.
constexpr item background_colors[] = {
    {menu_id::theme_background_red, "Red", kind::theme},
    {menu_id::theme_background_brown, "Brown", kind::theme},
    {menu_id::theme_background_yellow, "Yellow", kind::theme},
    {menu_id::theme_background_ygreen, "YGreen", kind::theme},
    {menu_id::theme_background_green, "Green", kind::theme},
    {menu_id::theme_background_cyan, "Cyan", kind::theme},
    {menu_id::theme_background_blue, "Blue", kind::theme},
    {menu_id::theme_background_purple, "Purple", kind::theme},
    {menu_id::theme_background_grey, "Grey", kind::theme},
};

// theme falls through to check, so colour items are checkable and check() can tick or clear them.
void append(wxMenu* menu, const item& i) {
    switch (i.k) {
    case kind::plain:
        menu->Append(i.id, i.label);
        break;
    case kind::check:
    case kind::theme:
        menu->AppendCheckItem(i.id, i.label);
        break;
    case kind::radio:
        menu->AppendRadioItem(i.id, i.label);
        break;
    case kind::separator:
        menu->AppendSeparator();
        break;
    }
}

// Takes the fixed colour arrays; braced lists go to the initializer_list overload below, since a
// template cannot deduce a type from a braced list.
template <typename Items>
wxMenu* menu_of(const Items& items) {
    auto* menu = new wxMenu;
    for (const item& i : items) append(menu, i);
    return menu;
}

wxMenu* menu_of(std::initializer_list<item> items) {
    auto* menu = new wxMenu;
    for (const item& i : items) append(menu, i);
    return menu;
}

wxMenu* file_menu() {
    return menu_of({
        {menu_id::file_connect, "&Connect", kind::plain},
        {menu_id::file_disconnect, "&Disconnect", kind::plain},
        separator,
        {menu_id::file_logfile_save, "&Save Logfile", kind::plain},
        separator,
        {menu_id::view_clear_scrollback, "C&lear Scrollback", kind::plain},
        separator,
        {menu_id::file_save_and_quit, "Save and &Quit", kind::plain},
    });
}

wxMenu* preferences_menu() {
    auto* menu = new wxMenu;
    wxMenu* layout = menu_of({
        {menu_id::view_layout_embedded, "Embedded", kind::radio},
        {menu_id::view_layout_left, "Left Top", kind::radio},
        {menu_id::view_layout_left_bottom, "Left Bottom", kind::radio},
    });
    // A lookup result of 0 skips the Check call, so the group keeps whatever selection the toolkit
    // gives a new radio group.
    if (int id = settings_layout_menu_item(BrindleConfig::GetLayout())) layout->Check(id, true);
    menu->AppendSubMenu(layout, "Layout");
    menu->AppendSeparator();

    wxMenu* group = menu_of({
        {menu_id::view_group_status_off, "Off", kind::radio},
        {menu_id::view_group_status_vertical, "Vertical", kind::radio},
        {menu_id::view_group_status_horizontal, "Horizontal", kind::radio},
        {menu_id::view_group_status_inverted_bars, "Bar Invert", kind::check},
    });
    if (int id = settings_group_menu_item(BrindleConfig::GetGroupStatus())) group->Check(id, true);
    // Bar Invert is a check item inside the radio submenu and is set from its own setting, apart
    // from whichever display mode is ticked.
    group->Check(menu_id::view_group_status_inverted_bars, BrindleConfig::UseGroupStatusInvertedBars() != 0);
    menu->AppendSubMenu(group, "Group Display");

    // These items are appended without marks; set_initial_check_marks sets those that
    // settings_menu_rows lists.
    for (const item& i : {
             item{menu_id::pref_status_bar, "&Status Bar", kind::check},
             item{menu_id::pref_sky_bar, "S&ky Bar", kind::check},
             item{menu_id::pref_hpbar, "HP Bar", kind::check},
             item{menu_id::pref_enemy_hpbar, "Enemy HP Bar", kind::check},
             item{menu_id::pref_exp_display, "E&xp Bar", kind::check},
             item{menu_id::pref_colorflash, "Show &Color Flash Events", kind::check},
             separator,
             item{menu_id::pref_channel_window, "Tabbed &Channel Window", kind::check},
             item{menu_id::pref_channel_dupe, "D&uplicate Channel Sends in Main Window", kind::check},
             separator,
             item{menu_id::view_popup_display, "&Popup Buttons", kind::check},
             item{menu_id::view_fkey_buttons, "&Function Key Buttons", kind::check},
             item{menu_id::view_direction_buttons, "&Direction Buttons", kind::check},
             item{menu_id::view_hint_buttons, "&Hint Buttons", kind::check},
             separator,
             item{menu_id::view_command_pushthrough, "Select &Last Command", kind::check},
             item{menu_id::view_local_echo, "&Enable Local Echo", kind::check},
             item{menu_id::view_command_separator, "Command Separator", kind::check},
             item{menu_id::view_keypad_walking, "Move Using &Number Pad", kind::check},
             separator,
             item{menu_id::view_mw_scrollbar, "Main Scrollbar", kind::check},
             item{menu_id::view_locking_scrollback, "Locking Scrollback", kind::check},
             item{menu_id::view_url_hotlinking, "Enable URL Linking", kind::check},
             separator,
             item{menu_id::view_audio_enable, "Enable Sounds", kind::check},
             separator,
             item{menu_id::pref_default, "Use Default Preferences", kind::plain},
         })
        append(menu, i);
    return menu;
}

// The table order differs from the submenu's order: setting 1 gives the Bright item, which the
// submenu shows fourth, after ZMud and GMud. A setting outside 0..3 gives 0, so no item is ticked.
int font_colors_item(int setting) {
    static constexpr menu_id::item items[] = {menu_id::view_font_color_default, menu_id::view_font_color_bright,
                                              menu_id::view_font_color_zmud, menu_id::view_font_color_gmud};
    return setting >= 0 && setting <= 3 ? items[setting] : 0;
}

wxMenu* themes_menu() {
    auto* menu = new wxMenu;
    menu->AppendSubMenu(menu_of(button_colors), "Button Colors");
    menu->AppendSubMenu(menu_of(background_colors), "Background Colors");
    wxMenu* styles = menu_of({
        {menu_id::theme_bg_none, "None", kind::radio},
        {menu_id::theme_bg_solid, "Solid", kind::radio},
        {menu_id::theme_bg_maze1, "Maze1", kind::radio},
        {menu_id::theme_bg_maze2, "Maze2", kind::radio},
        {menu_id::theme_bg_maze3, "Maze3", kind::radio},
        {menu_id::theme_bg_bubbles, "Bubbles", kind::radio},
    });
    if (int id = settings_background_style_menu_item(BrindleConfig::GetBackgroundStyle())) styles->Check(id, true);
    menu->AppendSubMenu(styles, "Background Styles");
    menu->Append(menu_id::theme_default, "Default Color/Background");
    menu->AppendSeparator();

    // The items' order here is what the player sees; font_colors_item maps the stored setting to
    // an id, so reordering this list does not change which setting ticks which item.
    wxMenu* font_colors = menu_of({
        {menu_id::view_font_color_default, "Default", kind::radio},
        {menu_id::view_font_color_zmud, "ZMud Font Colors", kind::radio},
        {menu_id::view_font_color_gmud, "GMud Font Colors", kind::radio},
        {menu_id::view_font_color_bright, "Bright Font Colors", kind::radio},
    });
    if (int id = font_colors_item(BrindleConfig::GetFontColors())) font_colors->Check(id, true);
    menu->AppendSubMenu(font_colors, "Font Colors");
    for (const item& i : {
             item{menu_id::view_font_incr, "Bigger Font", kind::plain},
             item{menu_id::view_font_decr, "Smaller Font", kind::plain},
             item{menu_id::pref_compact_mode, "Compact Font", kind::check},
             separator,
             item{menu_id::view_change_font, "Change &Font", kind::plain},
             item{menu_id::view_change_button_font, "Change &Button Font", kind::plain},
         })
        append(menu, i);
    return menu;
}

wxMenu* maps_menu() {
    return menu_of({
        {menu_id::help_web_maps, "&Online Maps", kind::plain},
        separator,
        {menu_id::view_automap_display, "&Automap", kind::check},
        {menu_id::view_automap_docked, "Docked Map", kind::check},
        separator,
        {menu_id::view_map_big, "Big Map", kind::plain},
        {menu_id::view_map_med, "Medium Map", kind::plain},
        {menu_id::view_map_small, "Small Map", kind::plain},
        separator,
        {menu_id::view_map_incr, "Increase Map Size", kind::plain},
        {menu_id::view_map_decr, "Decrease Map Size", kind::plain},
    });
}

wxMenu* online_info_menu() {
    return menu_of({
        {menu_id::help_web_main, "Quellmoor &Web Site", kind::plain},
        {menu_id::help_web_forum, "Player &Forums", kind::plain},
        {menu_id::help_web_help, "&Help Search", kind::plain},
        separator,
        {menu_id::help_web_maps, "&Maps", kind::plain},
        {menu_id::help_web_quests, "&Quests", kind::plain},
        {menu_id::help_web_skills, "S&pells and Skills", kind::plain},
        {menu_id::help_web_shops, "&Shops and Stores", kind::plain},
        separator,
        {menu_id::help_web_rules, "Game &Rules", kind::plain},
        {menu_id::help_web_commands, "All &Commands", kind::plain},
        {menu_id::help_web_socials, "S&ocials", kind::plain},
        {menu_id::help_web_faq, "F.A.&Q.", kind::plain},
        separator,
        {menu_id::help_web_changes, "Recent &Changes", kind::plain},
    });
}

wxMenu* help_menu() {
    return menu_of({
        {menu_id::help_kb_shortcuts, "&Keyboard Shortcuts", kind::plain},
        {menu_id::help_mud_basic_help, "&Basic Commands", kind::plain},
        {menu_id::help_mud_more_help, "&More Commands", kind::plain},
        separator,
        {menu_id::help_about, "&About", kind::plain},
    });
}

// Depth first: each item is tested, then its submenu searched, so f runs on every match in the
// tree, not just the first.
template <typename F>
void for_each_item(wxMenu* menu, int id, F&& f) {
    for (wxMenuItem* i : menu->GetMenuItems()) {
        if (i->GetId() == id) f(i);
        if (wxMenu* sub = i->GetSubMenu()) for_each_item(sub, id, f);
    }
}

// A null bar does nothing, so callers may pass a frame's bar before one is set.
template <typename F>
void for_each_item(wxMenuBar* bar, int id, F&& f) {
    if (!bar) return;
    for (size_t m = 0; m < bar->GetMenuCount(); m++) for_each_item(bar->GetMenu(m), id, f);
}

// Ticks the item whose id equals ticked and clears the other eight. A ticked of 0, or one matching
// none, clears all nine, which is how a theme code without an item ticks nothing.
void sync_group(wxMenuBar* bar, const item (&group)[9], int ticked) {
    for (const item& i : group) vask_menu_bar::check(bar, i.id, i.id == ticked);
}

}  // namespace

namespace vask_menu_bar {

// The Popups menu starts as a single disabled "Not Connected" entry. The theme marks are synced
// last because the colour tables are built with nothing ticked.
wxMenuBar* build() {
    auto* bar = new wxMenuBar;
    bar->Append(file_menu(), "&File");
    bar->Append(preferences_menu(), "&Preferences");
    bar->Append(themes_menu(), "&Themes");
    auto* popups = new wxMenu;
    popups->Append(menu_id::popup_menu_not_connected, "Not Connected");
    bar->Append(popups, "&Popups");
    popups->Enable(menu_id::popup_menu_not_connected, false);
    bar->Append(maps_menu(), "&Maps");
    bar->Append(online_info_menu(), "Online &Info");
    bar->Append(help_menu(), "&Help");
    sync_theme_marks(bar);
    return bar;
}

// Rows with no getter are skipped; a getter's nonzero result ticks the item, zero clears it.
void set_initial_check_marks(wxMenuBar* bar) {
    for (const settings_menu_row& row : settings_menu_rows())
        if (row.get) check(bar, row.id, row.get() != 0);
}

// Non-checkable items with the same id, such as a plain entry sharing it, are left as they are.
void check(wxMenuBar* bar, int id, bool on) {
    for_each_item(bar, id, [on](wxMenuItem* i) {
        if (i->IsCheckable()) i->Check(on);
    });
}

// A colour id does not tick the clicked item directly. The marks are rebuilt from the stored theme
// codes, so the clicked colour shows only once the setting holds it. Other ids are checked
// outright; for a radio item, the toolkit unticks its siblings.
void select(wxMenuBar* bar, int id) {
    if (theme_item_group(id)) {
        sync_theme_marks(bar);
        return;
    }
    check(bar, id, true);
}

void enable(wxMenuBar* bar, int id, bool on) {
    for_each_item(bar, id, [on](wxMenuItem* i) { i->Enable(on); });
}

// Runs the button group, then the background group; each reads its current code from BrindleConfig
// and passes its own background flag to theme_item.
void sync_theme_marks(wxMenuBar* bar) {
    sync_group(bar, button_colors, theme_item(BrindleConfig::GetButtonTheme(), false));
    sync_group(bar, background_colors, theme_item(BrindleConfig::GetBackgroundColor(), true));
}

// background selects which group's ids come back. A result matching no item in that group clears
// the whole group in sync_group.
int theme_item(int code, bool background) { return settings_theme_menu_item(code, background); }

// A plain range test: any id numbered from theme_background_red through theme_buttons_grey counts
// as a colour item. The range therefore depends on how menu_id numbers these ids.
bool theme_item_group(int id) {
    return id >= menu_id::theme_background_red && id <= menu_id::theme_buttons_grey;
}

}  // namespace vask_menu_bar
