#include "client/menu_bar.h"

#include <initializer_list>

#include <wx/menu.h>

#include "config/brindle_config.h"
#include "config/settings_menu_items.h"

namespace {

enum class kind { plain, check, radio, theme, separator };

struct item {
    int id;
    const char* label;
    kind k;
};

constexpr item separator{0, nullptr, kind::separator};

// Button and background colours are radio groups in which a theme code
// without an item ticks nothing. The toolkit cannot show a radio group with
// no selection, so these two are check items that the program keeps
// exclusive (sync_theme_marks).
constexpr item button_colors[] = {
    {45, "Red", kind::theme},    {46, "Brown", kind::theme}, {47, "Yellow", kind::theme},
    {48, "YGreen", kind::theme}, {49, "Green", kind::theme}, {50, "Cyan", kind::theme},
    {51, "Blue", kind::theme},   {52, "Purple", kind::theme}, {53, "Grey", kind::theme},
};

constexpr item background_colors[] = {
    {36, "Red", kind::theme},    {37, "Brown", kind::theme}, {38, "Yellow", kind::theme},
    {39, "YGreen", kind::theme}, {40, "Green", kind::theme}, {41, "Cyan", kind::theme},
    {42, "Blue", kind::theme},   {43, "Purple", kind::theme}, {44, "Grey", kind::theme},
};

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
        {1, "&Connect", kind::plain},
        {2, "&Disconnect", kind::plain},
        separator,
        {3, "&Save Logfile", kind::plain},
        separator,
        {6, "C&lear Scrollback", kind::plain},
        separator,
        {4, "Save and &Quit", kind::plain},
    });
}

wxMenu* preferences_menu() {
    auto* menu = new wxMenu;
    wxMenu* layout = menu_of({
        {7, "Embedded", kind::radio},
        {8, "Left Top", kind::radio},
        {9, "Left Bottom", kind::radio},
    });
    if (int id = settings_layout_menu_item(BrindleConfig::GetLayout())) layout->Check(id, true);
    menu->AppendSubMenu(layout, "Layout");
    menu->AppendSeparator();

    wxMenu* group = menu_of({
        {19, "Off", kind::radio},
        {21, "Vertical", kind::radio},
        {20, "Horizontal", kind::radio},
        {22, "Bar Invert", kind::check},
    });
    if (int id = settings_group_menu_item(BrindleConfig::GetGroupStatus())) group->Check(id, true);
    group->Check(22, BrindleConfig::UseGroupStatusInvertedBars() != 0);
    menu->AppendSubMenu(group, "Group Display");

    for (const item& i : {
             item{14, "&Status Bar", kind::check},
             item{15, "S&ky Bar", kind::check},
             item{16, "HP Bar", kind::check},
             item{18, "Enemy HP Bar", kind::check},
             item{17, "E&xp Bar", kind::check},
             item{25, "Show &Color Flash Events", kind::check},
             separator,
             item{23, "Tabbed &Channel Window", kind::check},
             item{24, "D&uplicate Channel Sends in Main Window", kind::check},
             separator,
             item{10, "&Popup Buttons", kind::check},
             item{13, "&Function Key Buttons", kind::check},
             item{12, "&Direction Buttons", kind::check},
             item{11, "&Hint Buttons", kind::check},
             separator,
             item{26, "Select &Last Command", kind::check},
             item{28, "&Enable Local Echo", kind::check},
             item{27, "Command Separator", kind::check},
             item{29, "Move Using &Number Pad", kind::check},
             separator,
             item{30, "Main Scrollbar", kind::check},
             item{31, "Locking Scrollback", kind::check},
             item{32, "Enable URL Linking", kind::check},
             separator,
             item{34, "Enable Sounds", kind::check},
             separator,
             item{35, "Use Default Preferences", kind::plain},
         })
        append(menu, i);
    return menu;
}

int font_colors_item(int setting) {
    static const int items[] = {61, 64, 62, 63};
    return setting >= 0 && setting <= 3 ? items[setting] : 0;
}

wxMenu* themes_menu() {
    auto* menu = new wxMenu;
    menu->AppendSubMenu(menu_of(button_colors), "Button Colors");
    menu->AppendSubMenu(menu_of(background_colors), "Background Colors");
    wxMenu* styles = menu_of({
        {54, "None", kind::radio},
        {55, "Solid", kind::radio},
        {56, "Maze1", kind::radio},
        {57, "Maze2", kind::radio},
        {58, "Maze3", kind::radio},
        {59, "Bubbles", kind::radio},
    });
    if (int id = settings_background_style_menu_item(BrindleConfig::GetBackgroundStyle())) styles->Check(id, true);
    menu->AppendSubMenu(styles, "Background Styles");
    menu->Append(60, "Default Color/Background");
    menu->AppendSeparator();

    wxMenu* font_colors = menu_of({
        {61, "Default", kind::radio},
        {62, "ZMud Font Colors", kind::radio},
        {63, "GMud Font Colors", kind::radio},
        {64, "Bright Font Colors", kind::radio},
    });
    if (int id = font_colors_item(BrindleConfig::GetFontColors())) font_colors->Check(id, true);
    menu->AppendSubMenu(font_colors, "Font Colors");
    for (const item& i : {
             item{65, "Bigger Font", kind::plain},
             item{66, "Smaller Font", kind::plain},
             item{33, "Compact Font", kind::check},
             separator,
             item{67, "Change &Font", kind::plain},
             item{68, "Change &Button Font", kind::plain},
         })
        append(menu, i);
    return menu;
}

wxMenu* maps_menu() {
    return menu_of({
        {83, "&Online Maps", kind::plain},
        separator,
        {69, "&Automap", kind::check},
        {70, "Docked Map", kind::check},
        separator,
        {71, "Big Map", kind::plain},
        {72, "Medium Map", kind::plain},
        {73, "Small Map", kind::plain},
        separator,
        {74, "Increase Map Size", kind::plain},
        {75, "Decrease Map Size", kind::plain},
    });
}

wxMenu* online_info_menu() {
    return menu_of({
        {79, "Quellmoor &Web Site", kind::plain},
        {80, "Player &Forums", kind::plain},
        {82, "&Help Search", kind::plain},
        separator,
        {83, "&Maps", kind::plain},
        {86, "&Quests", kind::plain},
        {85, "S&pells and Skills", kind::plain},
        {84, "&Shops and Stores", kind::plain},
        separator,
        {88, "Game &Rules", kind::plain},
        {89, "All &Commands", kind::plain},
        {90, "S&ocials", kind::plain},
        {91, "F.A.&Q.", kind::plain},
        separator,
        {92, "Recent &Changes", kind::plain},
    });
}

wxMenu* help_menu() {
    return menu_of({
        {76, "&Keyboard Shortcuts", kind::plain},
        {77, "&Basic Commands", kind::plain},
        {78, "&More Commands", kind::plain},
        separator,
        {93, "&About", kind::plain},
    });
}

template <typename F>
void for_each_item(wxMenu* menu, int id, F&& f) {
    for (wxMenuItem* i : menu->GetMenuItems()) {
        if (i->GetId() == id) f(i);
        if (wxMenu* sub = i->GetSubMenu()) for_each_item(sub, id, f);
    }
}

template <typename F>
void for_each_item(wxMenuBar* bar, int id, F&& f) {
    if (!bar) return;
    for (size_t m = 0; m < bar->GetMenuCount(); m++) for_each_item(bar->GetMenu(m), id, f);
}

void sync_group(wxMenuBar* bar, const item (&group)[9], int ticked) {
    for (const item& i : group) vask_menu_bar::check(bar, i.id, i.id == ticked);
}

}  // namespace

namespace vask_menu_bar {

wxMenuBar* build() {
    auto* bar = new wxMenuBar;
    bar->Append(file_menu(), "&File");
    bar->Append(preferences_menu(), "&Preferences");
    bar->Append(themes_menu(), "&Themes");
    auto* popups = new wxMenu;
    popups->Append(110, "Not Connected");
    bar->Append(popups, "&Popups");
    popups->Enable(110, false);
    bar->Append(maps_menu(), "&Maps");
    bar->Append(online_info_menu(), "Online &Info");
    bar->Append(help_menu(), "&Help");
    sync_theme_marks(bar);
    return bar;
}

void set_initial_check_marks(wxMenuBar* bar) {
    using bc = BrindleConfig;
    const struct {
        int id;
        int (*get)();
    } marks[] = {
        {11, bc::GetHintButton},    {12, bc::GetDirectionButton},   {13, bc::GetFkeyButton},
        {14, bc::GetStatusBar},     {15, bc::GetSkyBar},            {16, bc::GetHpbarEnable},
        {18, bc::GetEnemyHpbarEnable}, {17, bc::GetExpDisplay},     {25, bc::GetColorFlash},
        {23, bc::GetChannelWindow}, {24, bc::GetChannelDupe},       {10, bc::GetPopupDisplay},
        {26, bc::GetCommandPushthrough}, {27, bc::GetCommandSeparator}, {28, bc::GetLocalEcho},
        {29, bc::GetKeypadWalking}, {30, bc::GetMwScrollbar},       {31, bc::GetLockingScrollback},
        {32, bc::GetUrlHotlinking}, {33, bc::GetCompactMode},       {34, bc::GetSystemAudio},
        {69, bc::GetAutomapEnable}, {70, bc::GetAutomapDocked},
    };
    for (const auto& m : marks) check(bar, m.id, m.get() != 0);
}

void check(wxMenuBar* bar, int id, bool on) {
    for_each_item(bar, id, [on](wxMenuItem* i) {
        if (i->IsCheckable()) i->Check(on);
    });
}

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

void sync_theme_marks(wxMenuBar* bar) {
    sync_group(bar, button_colors, theme_item(BrindleConfig::GetButtonTheme(), false));
    sync_group(bar, background_colors, theme_item(BrindleConfig::GetBackgroundColor(), true));
}

int theme_item(int code, bool background) { return settings_theme_menu_item(code, background); }

bool theme_item_group(int id) { return id >= 36 && id <= 53; }

}  // namespace vask_menu_bar
