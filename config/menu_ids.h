#pragma once

// The command identifiers of the main window's menu items: the menu bar gives
// them to its items, the main window's event table binds its handlers to
// them, the settings tick and select items by them and the Popups menu adds
// and removes its entries by them. They live here, below the text views and
// the main window, because the settings use them too.
//
// The toolkit takes identifiers as ints, so this is a plain enumeration that
// converts to int; the namespace keeps its names out of the global one.
namespace menu_id {

enum item : int {
    file_connect = 1,
    file_disconnect = 2,
    file_logfile_save = 3,
    file_save_and_quit = 4,
    // The program-exit check; no menu item carries it.
    file_quit = 5,
    view_clear_scrollback = 6,

    view_layout_embedded = 7,
    view_layout_left = 8,
    view_layout_left_bottom = 9,
    view_popup_display = 10,
    view_hint_buttons = 11,
    view_direction_buttons = 12,
    view_fkey_buttons = 13,
    pref_status_bar = 14,
    pref_sky_bar = 15,
    pref_hpbar = 16,
    pref_exp_display = 17,
    pref_enemy_hpbar = 18,
    view_group_status_off = 19,
    view_group_status_horizontal = 20,
    view_group_status_vertical = 21,
    view_group_status_inverted_bars = 22,
    pref_channel_window = 23,
    pref_channel_dupe = 24,
    pref_colorflash = 25,
    view_command_pushthrough = 26,
    view_command_separator = 27,
    view_local_echo = 28,
    view_keypad_walking = 29,
    view_mw_scrollbar = 30,
    view_locking_scrollback = 31,
    view_url_hotlinking = 32,
    pref_compact_mode = 33,
    view_audio_enable = 34,
    pref_default = 35,

    theme_background_red = 36,
    theme_background_brown = 37,
    theme_background_yellow = 38,
    theme_background_ygreen = 39,
    theme_background_green = 40,
    theme_background_cyan = 41,
    theme_background_blue = 42,
    theme_background_purple = 43,
    theme_background_grey = 44,
    theme_buttons_red = 45,
    theme_buttons_brown = 46,
    theme_buttons_yellow = 47,
    theme_buttons_ygreen = 48,
    theme_buttons_green = 49,
    theme_buttons_cyan = 50,
    theme_buttons_blue = 51,
    theme_buttons_purple = 52,
    theme_buttons_grey = 53,
    theme_bg_none = 54,
    theme_bg_solid = 55,
    theme_bg_maze1 = 56,
    theme_bg_maze2 = 57,
    theme_bg_maze3 = 58,
    theme_bg_bubbles = 59,
    theme_default = 60,

    view_font_color_default = 61,
    view_font_color_zmud = 62,
    view_font_color_gmud = 63,
    view_font_color_bright = 64,
    view_font_incr = 65,
    view_font_decr = 66,
    view_change_font = 67,
    view_change_button_font = 68,

    view_automap_display = 69,
    view_automap_docked = 70,
    view_map_big = 71,
    view_map_med = 72,
    view_map_small = 73,
    view_map_incr = 74,
    view_map_decr = 75,

    help_kb_shortcuts = 76,
    help_mud_basic_help = 77,
    help_mud_more_help = 78,
    help_web_main = 79,
    help_web_forum = 80,
    // Reached by its event only; no menu item carries it.
    help_web_guides = 81,
    help_web_help = 82,
    // Stands in both the Maps and the Online Info menu.
    help_web_maps = 83,
    help_web_shops = 84,
    help_web_skills = 85,
    help_web_quests = 86,
    // Reached by its event only; no menu item carries it.
    help_web_areas = 87,
    help_web_rules = 88,
    help_web_commands = 89,
    help_web_socials = 90,
    help_web_faq = 91,
    help_web_changes = 92,
    help_about = 93,

    // The Popups menu's entries, one per server popup in the order made.
    popup_menu_1 = 94,
    popup_menu_2 = 95,
    popup_menu_3 = 96,
    popup_menu_4 = 97,
    popup_menu_5 = 98,
    popup_menu_6 = 99,
    popup_menu_7 = 100,
    popup_menu_8 = 101,
    popup_menu_9 = 102,
    popup_menu_10 = 103,
    popup_menu_11 = 104,
    popup_menu_12 = 105,
    popup_menu_13 = 106,
    popup_menu_14 = 107,
    popup_menu_15 = 108,
    popup_menu_16 = 109,
    // The disabled "Not Connected" entry; nothing handles it.
    popup_menu_not_connected = 110,
    popup_menu_reset = 111,
};

}  // namespace menu_id
