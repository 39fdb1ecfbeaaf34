// The main window's operations are reached under their own names on vask_mw,
// whatever class holds their logic: the signatures below, and a call through
// a name of each group doing what the name says.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

#include "automap/automap_display.h"
#include "client/game_connection.h"
#include "client/main_window.h"
#include "client/panels_link.h"
#include "config/brindle_config.h"
#include "main_window_fixture.h"
#include "panels/status_display.h"

namespace {

// has is true only when both types are identical, so a static_assert fails to compile if a
// member's return type, parameters or class differ from the written pointer type, and a missing
// member fails too.
template <typename Member, typename Expected>
constexpr bool has = std::is_same_v<Member, Expected>;

using mw = vask_mw;

// The game connection and the outgoing buffer.
static_assert(has<decltype(&mw::socket_connect), void (mw::*)(int)>);
static_assert(has<decltype(&mw::socket_disconnect), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::socket_handler), void (mw::*)()>);
static_assert(has<decltype(&mw::socket_send_command), int (mw::*)(const char*)>);
static_assert(has<decltype(&mw::socket_clear_all_queues), void (mw::*)()>);
static_assert(has<decltype(&mw::socket_shutdown), void (mw::*)()>);
// append_outgoing_string is checked as a free function returning int, not as a member of vask_mw.
static_assert(has<decltype(&append_outgoing_string), int (*)(const char*)>);

// Inbound stream framing.
static_assert(has<decltype(&mw::process_socket_data), void (mw::*)(const char*, int)>);
// The two changed-flag operations take and return nothing, unlike process_socket_data above, which
// takes a pointer and a byte count.
static_assert(has<decltype(&mw::clear_all_displays_changed_flag), void (mw::*)()>);
static_assert(has<decltype(&mw::update_all_displays_changed_flag), void (mw::*)()>);

// Tag dispatcher, tag handlers and text routing.
static_assert(has<decltype(&mw::process_tagged_data), void (mw::*)(const char*, const char*, int)>);
static_assert(has<decltype(&mw::display_socket_data), void (mw::*)(const char*, int)>);
// These tag handlers take the tag's text as one C string with no length, unlike
// process_tagged_data and display_socket_data, which are given a length.
static_assert(has<decltype(&mw::display_hp), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::display_enemy_hp), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::display_xp_percentages), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::display_group), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::zq_divert), void (mw::*)(const char*)>);
// Each divert or append takes a string, and its undoing counterpart takes none.
static_assert(has<decltype(&mw::zq_undivert), void (mw::*)()>);
static_assert(has<decltype(&mw::zq_append), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::zq_unappend), void (mw::*)()>);
static_assert(has<decltype(&mw::channel_divert), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::channel_undivert), void (mw::*)()>);

// Command dispatcher and control commands.
static_assert(has<decltype(&mw::send_command_help), void (mw::*)()>);
static_assert(has<decltype(&mw::handle_debug_level_command), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::handle_debug_filename_command), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::dump_debug_logfile_status), void (mw::*)()>);

// Server configuration words.
static_assert(has<decltype(&mw::config_cmd_process), void (mw::*)(const char*)>);
// Each parse_cmd_ handler takes only the argument text, while config_cmd_process above takes the
// whole word with its argument.
static_assert(has<decltype(&mw::parse_cmd_automap), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::parse_cmd_hint_buttons), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::parse_cmd_fkey_buttons), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::parse_cmd_status_bar), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::parse_cmd_popup_display), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::parse_cmd_main_display), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::parse_cmd_input_window), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::parse_cmd_direction_buttons), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::parse_cmd_exp_bar), void (mw::*)(const char*)>);

// Main-window operations.
static_assert(has<decltype(&mw::display_write), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::display_set_default_colors), void (mw::*)()>);
static_assert(has<decltype(&mw::delayed_write), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::history_display), void (mw::*)()>);
// http_fork returns int, while open_url returns nothing.
static_assert(has<decltype(&mw::http_fork), int (mw::*)(const char*)>);
static_assert(has<decltype(&mw::open_url), void (mw::*)(const char*)>);
static_assert(has<decltype(&mw::set_automap_display_enable), void (mw::*)(int)>);
static_assert(has<decltype(&mw::toggle_popup_window), void (mw::*)(int)>);
static_assert(has<decltype(&mw::global_change_theme), void (mw::*)(int)>);
static_assert(has<decltype(&mw::repaint_status_bar), void (mw::*)()>);
static_assert(has<decltype(&mw::enable_local_echo), void (mw::*)()>);
static_assert(has<decltype(&mw::disable_local_echo), void (mw::*)()>);
static_assert(has<decltype(&mw::handle_async_control_break), void (mw::*)()>);
static_assert(has<decltype(&mw::handle_async_control_abort), void (mw::*)()>);
static_assert(has<decltype(&mw::handle_async_tty_stop), void (mw::*)()>);
static_assert(has<decltype(&mw::handle_async_tty_start), void (mw::*)()>);
// scroll_up and scroll_down are overloaded, so &mw::scroll_up alone names no single type; the
// static_cast picks the int or no-argument overload, and compilation fails if that overload does
// not exist.
static_assert(has<decltype(static_cast<void (mw::*)(int)>(&mw::scroll_up)), void (mw::*)(int)>);
static_assert(has<decltype(static_cast<void (mw::*)(int)>(&mw::scroll_down)), void (mw::*)(int)>);
static_assert(has<decltype(static_cast<void (mw::*)()>(&mw::scroll_up)), void (mw::*)()>);
static_assert(has<decltype(static_cast<void (mw::*)()>(&mw::scroll_down)), void (mw::*)()>);
static_assert(has<decltype(&mw::enable_scrolling), void (mw::*)()>);
static_assert(has<decltype(&mw::disable_scrolling), void (mw::*)()>);
// scrolling_enabled, has_mouse_selection and channel_window_scrolling_enabled return int, not
// bool, so the test below compares them with 0 and 1.
static_assert(has<decltype(&mw::scrolling_enabled), int (mw::*)()>);
static_assert(has<decltype(&mw::reset_scrollbars), void (mw::*)()>);
static_assert(has<decltype(&mw::has_mouse_selection), int (mw::*)()>);
static_assert(has<decltype(&mw::clear_mouse_selection), void (mw::*)()>);
static_assert(has<decltype(&mw::clear_channel_window_selection), void (mw::*)()>);
static_assert(has<decltype(&mw::set_channel_window_scrolling), void (mw::*)(int)>);
static_assert(has<decltype(&mw::channel_window_scrolling_enabled), int (mw::*)()>);
static_assert(has<decltype(&mw::start_reconnect), void (mw::*)()>);
static_assert(has<decltype(&mw::system_shutdown_handler), void (mw::*)()>);
// transfer_focus_main is a free function taking the window to start from and returning int.
static_assert(has<decltype(&transfer_focus_main), int (*)(wxWindow*)>);

// Background painting and the web-link corner.
static_assert(has<decltype(&mw::redraw_background), void (mw::*)(int)>);
// Each pattern painter takes the target bitmap and two ints, the same shape for every style.
static_assert(has<decltype(&mw::paint_maze1_background), void (mw::*)(vask_bitmap*, int, int)>);
static_assert(has<decltype(&mw::paint_maze2_background), void (mw::*)(vask_bitmap*, int, int)>);
static_assert(has<decltype(&mw::paint_maze3_background), void (mw::*)(vask_bitmap*, int, int)>);
static_assert(has<decltype(&mw::paint_circles_background), void (mw::*)(vask_bitmap*, int, int)>);
static_assert(has<decltype(&mw::paint_black_background), void (mw::*)(vask_bitmap*, int, int)>);
static_assert(has<decltype(&mw::paint_solid_background), void (mw::*)(vask_bitmap*, int, int)>);
// Both handlers take a wx event by reference, the form wx calls event handlers with.
static_assert(has<decltype(&mw::repaint_handler), void (mw::*)(wxPaintEvent&)>);
static_assert(has<decltype(&mw::mouse_event_handler), void (mw::*)(wxMouseEvent&)>);

using main_window_members = main_window_test;

// Each row calls one member by its name, then checks an effect that member should have, so a name
// routed to the wrong logic fails its row.
TEST_F(main_window_members, each_group_acts_through_its_names) {
    vask_mw& w = *mw;
    // values is bound by reference once, so every check reads the status display's state as it is
    // after the latest call.
    const status_values& values = w.panels->status_display->values;
    struct row {
        // name labels the row in failure messages, call runs the member, and done tests its
        // effect.
        const char* name;
        std::function<void()> call;
        std::function<bool()> done;
    };
    // Rows run in order and some rely on earlier ones: parse_cmd_fkey_buttons enables the keys
    // that config_cmd_process then disables, and disable_scrolling comes before enable_scrolling.
    // In the data, "150 300 20 40 5 10" gives hp 150, hp_max 300 and, last, move_max 10, and "400
    // 995" lands as exp_values[0] 995 and exp_values[1] 400.
    const row rows[] = {
        {"process_socket_data", [&] { w.process_socket_data("Framed by name.\n", 16); },
         [&] { return view_count("Framed by name.") == 1; }},
        {"display_write", [&] { w.display_write("Written by name.\n"); },
         [&] { return view_count("Written by name.") == 1; }},
        {"process_tagged_data", [&] { w.process_tagged_data("areaname", "Old Road", 8); },
         [&] { return strcmp(w.automap_display->area_name.text(), "Old Road") == 0; }},
        {"display_hp", [&] { w.display_hp("150 300 20 40 5 10"); },
         [&] { return values.hp == 150 && values.hp_max == 300 && values.move_max == 10; }},
        {"display_enemy_hp", [&] { w.display_enemy_hp("40 a rat"); },
         [&] { return values.enemy_percent == 40 && strcmp(values.enemy_name.text(), "a rat") == 0; }},
        {"display_xp_percentages", [&] { w.display_xp_percentages("400 995"); },
         [&] { return values.exp_values[0] == 995 && values.exp_values[1] == 400; }},
        {"send_command_help", [&] { w.send_command_help(); },
         [&] { return view_count("Brindle Control Commands") == 1; }},
        {"parse_cmd_fkey_buttons", [&] { w.parse_cmd_fkey_buttons("enable"); },
         [&] { return BrindleConfig::GetFkeyButton() == 1; }},
        {"config_cmd_process", [&] { w.config_cmd_process("fkey_buttons disable"); },
         [&] { return BrindleConfig::GetFkeyButton() == 0; }},
        {"disable_scrolling", [&] { w.disable_scrolling(); }, [&] { return w.scrolling_enabled() == 0; }},
        {"enable_scrolling", [&] { w.enable_scrolling(); }, [&] { return w.scrolling_enabled() == 1; }},
        {"set_channel_window_scrolling", [&] { w.set_channel_window_scrolling(0); },
         [&] { return w.channel_window_scrolling_enabled() == 0; }},
    };
    for (const row& r : rows) {
        // The effect must be absent before the call, so state left by an earlier row or the
        // fixture cannot pass a row alone; ASSERT stops the loop at the first such row.
        ASSERT_FALSE(r.done()) << r.name << " holds before the call";
        r.call();
        EXPECT_TRUE(r.done()) << r.name;
    }
    // Channel-window scrolling, turned off by the last row, is turned back on before the test
    // ends.
    w.set_channel_window_scrolling(1);
}

}  // namespace
