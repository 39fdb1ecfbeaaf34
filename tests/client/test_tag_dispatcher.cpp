/*
 * Drives vask_mw::process_tagged_data through an mw_world of fakes and checks, tag by tag, which
 * calls the fakes record, what the status panels hold and which warnings reach the test log. Each
 * test builds its own world, feeds tag names with data and a length, and compares w.calls.list or
 * panel fields against fixed expectations. Within one world, state such as login_state,
 * output_display, the ping queue and the last panel values carries from one call to the next, so
 * the order of feeds matters. A login acts in two steps: the tag itself, then tags.apply_login(),
 * which the tests call where the tick would. The last test enters one layer higher, through
 * framing.process_socket_data, to show the framing hands its tags to the same dispatcher.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mw_fakes.h"

namespace {

class tag_dispatcher_test : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so every test writes to one shared log and reads
    // back only its own part of it through a mark.
    static void SetUpTestSuite() { test_log::start("tag_dispatcher"); }
};

// One dispatch case: the tag name, its data, the length passed with it, and the calls the fakes
// must record, in that order.
struct tag_row {
    const char* name;
    const char* data;
    // Passed as given rather than measured; every row keeps it equal to the data's byte count,
    // e.g. "Old Town" is 8.
    int length;
    std::vector<std::string> calls;
};

// Every row of the table reaches its consumer with the tag's data.
TEST_F(tag_dispatcher_test, every_row_reaches_its_handler) {
    // Each row fixes both the target and the order of calls. ncombat also turns the enemy display
    // off, enemyhp with default settings repaints and then shows 0, b-numbered tags go to the hint
    // buttons and bf-numbered ones to the function keys. The two dirs rows show that the mode word
    // is matched whether it is written "on" or "OFF".
    const std::vector<tag_row> rows = {
        {"map", "..#\n.@.", 7, {"automap map '..#\n.@.' 7"}},
        {"walkfail", "3", 1, {"automap walk_fail '3' 1"}},
        {"dirs", "on AB", 5, {"direction enable", "direction exits 1", "automap exits 1"}},
        {"dirs", "OFF JK", 6, {"direction disable", "direction exits 298", "automap exits 298"}},
        {"areaname", "Old Town", 8, {"automap area 'Old Town'"}},
        {"combat", "x", 1, {"automap combat 'x'"}},
        {"ncombat", "", 0, {"automap ncombat ''", "set_show_enemy 0"}},
        {"uuid", "0123abcd", 8, {"set_uuid '0123abcd'"}},
        {"enemyhp", "75 big bad wolf", 15, {"status_display repaint", "status_display show 0"}},
        {"group", "Ann 10 20\nBob 5 9", 17, {"group update 'Ann 10 20\nBob 5 9'"}},
        {"xpp", "5 900 30", 8, {"sort_exp_array"}},
        {"hp", "10 20 30 40 50 60", 17, {"status_display repaint"}},
        {"sound", "weather/thunder", 15, {"sound 'weather/thunder'"}},
        {"bclear", "", 0, {"hint clear"}},
        {"window_create", "stats\nStats\n40 10\nscore\nnowrap", 30, {"popup create 'stats\nStats\n40 10\nscore\nnowrap'"}},
        {"chdiv", "tells", 5, {"chdiv 'tells'"}},
        {"chudiv", "", 0, {"chudiv"}},
        {"config", "automap enable", 14, {"config 'automap enable'"}},
        {"skystate", "3 12 0", 6, {"update_sky_display '3 12 0'"}},
        {"icons", "10101", 5, {"update_icon_display '10101'"}},
        {"bf2", "Cast", 4, {"fkey setup_button bf2 'Cast'"}},
        {"b3", "Look\nlook", 9, {"hint setup_button b3 'Look\nlook'"}},
        {"b12", "x", 1, {"hint setup_button b12 'x'"}},
    };
    // A fresh world per row, so nothing one row sets (login, a divert, stored hp values) can
    // change what the next row records.
    for (const tag_row& row : rows) {
        mw_world w;
        w.mw->process_tagged_data(row.name, row.data, row.length);
        // The data goes into the failure message because both dirs rows share a name.
        EXPECT_EQ(w.calls.list, row.calls) << row.name << " " << row.data;
    }
}

// Every name a panel core knows reaches that panel as its own kind, so that a
// kind added to a panel cannot be dropped by the dispatcher.
TEST_F(tag_dispatcher_test, every_panel_tag_name_reaches_its_panel) {
    // Walks each kind by index up to the enum's count, so a kind added to a panel core is covered
    // without adding a row here.
    for (int k = 0; k < status_bar_tag_count; k++) {
        const char* name = status_bar_tag_name(static_cast<status_bar_tag>(k));
        mw_world w;
        // The same data "1" for every kind: only the routing is checked, not what each kind does
        // with its data.
        w.mw->process_tagged_data(name, "1", 1);
        EXPECT_EQ(w.status_bar.taken, std::vector<std::string>{name});
        // A name must reach one panel and not the other as well.
        EXPECT_TRUE(w.status_display.taken.empty()) << name;
    }
    for (int k = 0; k < status_display_tag_count; k++) {
        const char* name = status_display_tag_name(static_cast<status_display_tag>(k));
        mw_world w;
        w.mw->process_tagged_data(name, "1", 1);
        EXPECT_EQ(w.status_display.taken, std::vector<std::string>{name});
        EXPECT_TRUE(w.status_bar.taken.empty()) << name;
    }
}

TEST_F(tag_dispatcher_test, unknown_tags_and_missing_panels_are_logged) {
    mw_world w;
    size_t mark = test_log::mark();
    // b0, bfx and bf0 each get a warning, while the rows above show that b3 and bf2 are handled;
    // Login is warned about although login is handled, so tag names are matched with case.
    for (const char* name : {"b0", "bfx", "bf0", "Login", "zzz"}) w.mw->process_tagged_data(name, "data", 4);
    EXPECT_TRUE(w.calls.list.empty());
    // One warning line per unknown tag, in the order the tags were fed.
    EXPECT_EQ(test_log::since(mark),
              "Warning in vask_mw::process_tagged_data(), no handler for tag 'b0'.\n"
              "Warning in vask_mw::process_tagged_data(), no handler for tag 'bfx'.\n"
              "Warning in vask_mw::process_tagged_data(), no handler for tag 'bf0'.\n"
              "Warning in vask_mw::process_tagged_data(), no handler for tag 'Login'.\n"
              "Warning in vask_mw::process_tagged_data(), no handler for tag 'zzz'.\n");

    // Without the panel seams their rows say so and touch nothing.
    mw_world bare(0);
    // mw_world(0) builds the world without panel seams, so each of these tags, which reach a fake
    // in the full world, instead logs that nothing handles it yet.
    for (const char* name : {"map", "walkfail", "dirs", "areaname", "combat", "ncombat", "enemyhp", "group", "xpp",
                             "hp", "sound", "bclear", "window_create", "append", "chdiv", "chudiv", "divert",
                             "config", "skystate", "icons", "bf1", "b1"}) {
        // A new mark for each tag, so each expected string holds exactly one line.
        mark = test_log::mark();
        bare.mw->process_tagged_data(name, "on AB", 5);
        EXPECT_EQ(test_log::since(mark), std::string("Warning in vask_mw::process_tagged_data(), nothing handles tag '") +
                                             name + "' yet.\n");
    }
    // With no seams, neither the fakes nor the display transcript saw anything.
    EXPECT_TRUE(bare.calls.list.empty());
    EXPECT_TRUE(bare.display.transcript.empty());
}

TEST_F(tag_dispatcher_test, login_with_and_without_a_name) {
    mw_world w;
    w.settings.v_exp_display = 1;
    w.settings.v_status_bar = 1;
    // Only the text before the first newline is taken as the name: select_config receives 'Ann',
    // not 'Ann\nrest'.
    w.mw->process_tagged_data("login", "Ann\nrest", 8);
    // At once what the stream and the typing go by; what shows at the tick.
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"select_config 'Ann'", "swap_history 2",
                                                      "fkey enable_buttons 1", "enable_echo"}));
    // The tag alone moves login_state to 2 and marks a config update as pending; the title and
    // panels wait for apply_login.
    EXPECT_EQ(w.mw->login_state, 2);
    EXPECT_EQ(w.mw->config_update_pending, 1);
    w.calls.clear();
    w.mw->tags.apply_login();
    // With v_exp_display and v_status_bar set, the status bar and status display show 1, while the
    // sky bar, enemy display and hp bar stay off; relayout comes last, after every show call.
    EXPECT_EQ(w.calls.list,
              (std::vector<std::string>{"set_title 'Quellmoor - Player Ann'", "apply_config", "enable_automap",
                                        "status_bar show 1", "show_sky_bar 0", "status_display show 1",
                                        "set_show_enemy 0", "set_show_exp 1", "set_show_hpbar 0", "relayout"}));
    w.calls.clear();
    // A second apply with no new login records nothing, so the pending update was used up by the
    // first.
    w.mw->tags.apply_login();
    EXPECT_TRUE(w.calls.list.empty());

    mw_world empty;
    // An empty name still reaches login_state 2 and a relayout, but selects no config, applies
    // none and sets no title.
    empty.mw->process_tagged_data("login", "", 0);
    empty.mw->tags.apply_login();
    EXPECT_FALSE(empty.calls.has("select_config ''"));
    EXPECT_FALSE(empty.calls.has("apply_config"));
    EXPECT_TRUE(empty.calls.has("relayout"));
    EXPECT_TRUE(empty.frame.title.empty());
    EXPECT_TRUE(empty.calls.has("status_display show 0"));
    EXPECT_EQ(empty.mw->login_state, 2);
    EXPECT_EQ(empty.mw->config_update_pending, 1);
}

// A server may log the same character in at every line: what the window
// shows already is not applied again, while another character, or the
// first login after a disconnect, is.
TEST_F(tag_dispatcher_test, a_login_applies_only_what_changed) {
    mw_world w;
    w.settings.v_status_bar = 1;
    // A login tag, then the tick's apply, with only the apply's calls kept.
    auto log_in = [&](const char* name) {
        w.mw->process_tagged_data("login", name, static_cast<int>(strlen(name)));
        w.calls.clear();
        w.mw->tags.apply_login();
    };
    log_in("Ann");
    ASSERT_TRUE(w.calls.has("relayout"));

    // The settings give 0 for the record the window shows already.
    w.settings.applies = 0;
    for (const char* again : {"Ann", ""}) {
        SCOPED_TRACE(again);
        log_in(again);
        // The same name reapplies only the config; an empty name applies nothing at all.
        EXPECT_EQ(w.calls.list, (again[0] ? std::vector<std::string>{"apply_config"} : std::vector<std::string>{}));
    }

    // The same record shown under another name (a character that shares
    // one), and another record under the same name: the view again.
    log_in("Bob");
    // A new name on the same record brings the title and panels back, with the title set first.
    EXPECT_EQ(w.calls.list.front(), "set_title 'Quellmoor - Player Bob'");
    EXPECT_TRUE(w.calls.has("status_bar show 1"));
    EXPECT_TRUE(w.calls.has("relayout"));
    w.settings.applies = 1;
    // A new record under the same name brings a relayout but no new title.
    log_in("Bob");
    EXPECT_FALSE(w.calls.has("set_title 'Quellmoor - Player Bob'"));
    EXPECT_TRUE(w.calls.has("relayout"));

    // After a disconnect the panels are shown anew.
    w.mw->reset_to_disconnected();
    w.settings.applies = 0;
    log_in("Bob");
    EXPECT_TRUE(w.calls.has("set_title 'Quellmoor - Player Bob'"));
    EXPECT_TRUE(w.calls.has("status_bar show 1"));
    EXPECT_TRUE(w.calls.has("relayout"));
}

TEST_F(tag_dispatcher_test, hit_points_repaint_only_on_a_full_changed_set) {
    mw_world w;
    // Five numbers store five values; the sixth slot reads 1 afterwards and nothing repaints, so a
    // short set is not drawn.
    w.mw->process_tagged_data("hp", "10 20 30 40 50", 14);
    EXPECT_EQ(w.status_display.hp_values[4], 50);
    EXPECT_EQ(w.status_display.hp_values[5], 1);
    EXPECT_TRUE(w.calls.list.empty());

    w.mw->process_tagged_data("hp", "10 20 30 40 50 60", 17);
    EXPECT_EQ(w.calls.count("status_display repaint"), 1);
    // The same six values again: the repaint count stays at 1, because a repaint needs a change.
    w.mw->process_tagged_data("hp", "10 20 30 40 50 60", 17);
    EXPECT_EQ(w.calls.count("status_display repaint"), 1);

    // Numbers beyond the int range are clamped, not undefined.
    w.mw->process_tagged_data("hp", "99999999999999999999 -99999999999999999999 0 0 0 0", 50);
    EXPECT_EQ(w.status_display.hp_values[0], 2147483647);
    EXPECT_EQ(w.status_display.hp_values[1], -2147483647 - 1);
}

TEST_F(tag_dispatcher_test, enemy_health) {
    mw_world w;
    w.settings.v_hpbar_enable = 1;
    // A percent with no name is stored, but the name stays "(no enemy)" and nothing is drawn.
    w.mw->process_tagged_data("enemyhp", "75", 2);
    EXPECT_EQ(w.status_display.percent, 75);
    EXPECT_EQ(w.status_display.name, "(no enemy)");
    EXPECT_TRUE(w.calls.list.empty());

    // Everything after the first space is the name, and the double space inside it is kept.
    w.mw->process_tagged_data("enemyhp", "75 the  grey wolf", 17);
    EXPECT_EQ(w.status_display.name, "the  grey wolf");
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"status_display repaint", "status_display show 1"}));

    w.calls.clear();
    w.mw->process_tagged_data("enemyhp", "60 the  grey wolf", 17);
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"status_display repaint", "status_display show 1"}));
    w.calls.clear();
    // Same percent and name: the repaint is skipped, but show is still sent.
    w.mw->process_tagged_data("enemyhp", "60 the  grey wolf", 17);
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"status_display show 1"}));

    w.calls.clear();
    w.settings.v_enemy_hpbar_enable = 1;
    // With v_enemy_hpbar_enable set, leaving combat resets the percent to -1 and repaints instead
    // of hiding the display, as the default-settings row does.
    w.mw->process_tagged_data("ncombat", "", 0);
    EXPECT_EQ(w.status_display.percent, -1);
    EXPECT_EQ(w.status_display.name, "(no enemy)");
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"automap ncombat ''", "status_display repaint"}));
    // No enemy again: nothing to draw.
    w.calls.clear();
    w.mw->process_tagged_data("ncombat", "", 0);
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"automap ncombat ''"}));
}

TEST_F(tag_dispatcher_test, experience_is_zero_filled_and_sorted) {
    mw_world w;
    w.settings.v_exp_display = 1;
    w.status_display.exp_values[6] = 7;
    w.mw->process_tagged_data("xpp", "5 900 30", 8);
    // Sorted largest first, with slot 6's earlier 7 zeroed: slots past the given numbers are
    // cleared.
    EXPECT_EQ(std::vector<int>(w.status_display.exp_values, w.status_display.exp_values + 8),
              (std::vector<int>{900, 30, 5, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(w.calls.has("status_display repaint"));
    w.calls.clear();
    // The same three numbers in another order sort to the values already stored, so nothing
    // repaints.
    w.mw->process_tagged_data("xpp", "900 30 5", 8);
    EXPECT_FALSE(w.calls.has("status_display repaint"));
}

TEST_F(tag_dispatcher_test, dirs_needs_two_letters_in_range) {
    mw_world w;
    size_t mark = test_log::mark();
    // The highest code: every exit.
    w.mw->process_tagged_data("dirs", "on ``", 5);
    EXPECT_TRUE(w.calls.has("direction exits 1023"));
    // One letter, '@' below the range, 'a' above it, DEL, and no mode word: none of them may reach
    // an exits call.
    for (const char* bad : {"on A", "on @A", "on Aa", "on \x7f\x7f", "sideways"}) {
        w.calls.clear();
        w.mw->process_tagged_data("dirs", bad, 0);
        for (const std::string& call : w.calls.list) EXPECT_EQ(call.find("exits"), std::string::npos) << bad;
    }
    std::string log = test_log::since(mark);
    // Only two of the bad strings have their log line checked.
    EXPECT_NE(log.find("bad dirs string 'on Aa'"), std::string::npos);
    EXPECT_NE(log.find("bad dirs string 'sideways'"), std::string::npos);
}

TEST_F(tag_dispatcher_test, events) {
    mw_world w;
    // newcreate sets login_state to 1 and logoff sets it to 3.
    w.mw->process_tagged_data("event", "newcreate", 9);
    EXPECT_EQ(w.mw->login_state, 1);
    w.mw->process_tagged_data("event", "logoff", 6);
    EXPECT_EQ(w.mw->login_state, 3);

    // A pong that answers no ping is ignored.
    w.mw->process_tagged_data("event", "zqpong", 6);
    EXPECT_TRUE(w.calls.list.empty());

    // The ping timer here runs with login_state 2; it sends "zqping" stamped at 1,000,000 us.
    w.mw->login_state = 2;
    w.now_us = 1000000;
    w.mw->tick.ping_timer();
    EXPECT_EQ(w.connection.sent, (std::vector<std::string>{"zqping"}));
    w.now_us = 1500999;
    // 1,500,999 - 1,000,000 = 500,999 us is recorded as 500 ms, so the milliseconds are truncated.
    w.mw->process_tagged_data("event", "zqpong", 6);
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"record_ping_time 500", "status_bar repaint"}));
    w.calls.clear();
    w.mw->process_tagged_data("event", "zqpong", 6);
    EXPECT_TRUE(w.calls.list.empty());

    // The server answers keep-alives in turn: with two unanswered, the answer
    // that comes is the first one's, and its time counts from it.
    w.now_us = 2000000;
    w.mw->tick.ping_timer();
    w.now_us = 17000000;
    w.mw->tick.ping_timer();
    w.now_us = 17500000;
    w.mw->process_tagged_data("event", "zqpong", 6);
    // Pings at 2 s and 17 s; the answer at 17.5 s pairs with the 2 s ping: 15,500 ms.
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"record_ping_time 15500", "status_bar repaint"}));
    // The next answer is the second one's.
    w.calls.clear();
    w.now_us = 17600000;
    w.mw->process_tagged_data("event", "zqpong", 6);
    // 17.6 s - 17 s = 600 ms, from the second ping.
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"record_ping_time 600", "status_bar repaint"}));
    w.calls.clear();
    w.mw->process_tagged_data("event", "zqpong", 6);
    EXPECT_TRUE(w.calls.list.empty());

    // A server that stops answering: the oldest times are kept, later ones
    // are not, and the answers that come pair with the oldest in turn.
    const int sent = vask_ping_queue::capacity + 4;
    for (int i = 0; i < sent; i++) {
        w.now_us = 20000000 + int64_t{i} * 1000000;
        w.mw->tick.ping_timer();
    }
    EXPECT_EQ(w.mw->pings.outstanding(), vask_ping_queue::capacity);
    w.now_us = 20000000 + int64_t{sent} * 1000000;
    for (int i = 0; i < vask_ping_queue::capacity; i++) {
        w.mw->process_tagged_data("event", "zqpong", 6);
        // Answer i pairs with the ping sent at 20 + i s and arrives at 20 + sent s, so it records
        // (sent - i) * 1000 ms.
        EXPECT_TRUE(w.calls.has("record_ping_time " + std::to_string((sent - i) * 1000))) << i;
        w.calls.clear();
    }
    // The four pings past capacity were never kept, so a further answer pairs with nothing.
    w.mw->process_tagged_data("event", "zqpong", 6);
    EXPECT_TRUE(w.calls.list.empty());

    size_t mark = test_log::mark();
    // A pong with words after it is logged as an unhandled event; a colorflash with v_color_flash
    // off is dropped without a log line.
    w.mw->process_tagged_data("event", "zqpong now", 10);
    w.mw->process_tagged_data("event", "colorflash red", 14);
    EXPECT_EQ(test_log::since(mark),
              "Warning in vask_mw::process_tagged_data(), got unhandled event 'zqpong now'.\n");
    EXPECT_TRUE(w.calls.list.empty());
    w.settings.v_color_flash = 1;
    w.mw->process_tagged_data("event", "ColorFlash red 3", 16);
    // With the setting on, the text after the event word goes to parse_colorflash for the main
    // view.
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"parse_colorflash 'red 3' main"}));
}

TEST_F(tag_dispatcher_test, popup_routing) {
    mw_world w;
    w.mw->process_tagged_data("divert", "stats", 5);
    EXPECT_EQ(w.mw->output_display, popup_handle);
    // Divert to a known popup suspends its updates and clears its scrollback before text arrives.
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"suspend_updates popup", "clear_scrollback popup"}));
    w.mw->display_socket_data("hp 10", 5);
    EXPECT_EQ(w.display.socket_text[popup_handle], "hp 10");

    w.calls.clear();
    w.mw->process_tagged_data("undivert", "", 0);
    // Undivert refreshes the popup, reads its scroll position, resumes updates and restores the
    // position it read (17 from the fake), then output returns to main.
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"refresh_text popup", "get_scroll_position popup",
                                                      "resume_updates popup",
                                                      "disable_and_set_scroll_position 17 popup"}));
    EXPECT_EQ(w.mw->output_display, main_view_handle);

    w.calls.clear();
    w.mw->process_tagged_data("append", "stats", 5);
    EXPECT_EQ(w.mw->output_display, popup_handle);
    // Append, unlike divert, neither suspends nor clears; unappend scrolls to the bottom instead
    // of restoring a position.
    EXPECT_TRUE(w.calls.list.empty());
    w.mw->process_tagged_data("unappend", "", 0);
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"refresh_text popup", "scroll_to_bottom popup"}));
    EXPECT_EQ(w.mw->output_display, main_view_handle);

    w.mw->process_tagged_data("divert", "nosuch", 6);
    EXPECT_EQ(w.mw->output_display, main_view_handle);
    // An unknown popup name leaves output on main and prints a notice there between the {0} and
    // {R} markers.
    EXPECT_EQ(w.display.main(), "{0}\nSorry, no popup window by that name has been defined.\n\n{R}");
    w.mw->display_socket_data("after", 5);
    EXPECT_EQ(w.display.socket_text[main_view_handle], "after");
}

TEST_F(tag_dispatcher_test, channel_divert_routing) {
    struct {
        int window, dupe;
        const char* main_text;
    } cases[] = {{1, 0, ""}, {1, 1, "say"}, {0, 0, "say"}};
    for (auto& c : cases) {
        mw_world w;
        w.settings.v_channel_window = c.window;
        w.settings.v_channel_dupe = c.dupe;
        w.mw->process_tagged_data("divert", "stats", 5);
        w.mw->process_tagged_data("chdiv", "tells", 5);
        w.mw->display_socket_data("say", 3);
        EXPECT_EQ(w.channels.text, "say");
        EXPECT_EQ(w.display.socket_text[main_view_handle], c.main_text);
        // While the channel divert is active, the popup divert set before it gets nothing.
        EXPECT_EQ(w.display.socket_text[popup_handle], "");
        w.mw->process_tagged_data("chudiv", "", 0);
        w.mw->display_socket_data("x", 1);
        // After chudiv, the popup divert from the first line is in force again.
        EXPECT_EQ(w.display.socket_text[popup_handle], "x");
    }
}

// Disconnect and connect end every divert, so no text reaches a popup
// window that the disconnect destroyed.
TEST_F(tag_dispatcher_test, connect_and_disconnect_reset_the_routing) {
    mw_world w;
    w.mw->process_tagged_data("divert", "stats", 5);
    w.mw->process_tagged_data("chdiv", "tells", 5);
    // The disconnect ends both diverts, calls chudiv itself and sets login_state to 0.
    w.mw->reset_to_disconnected();
    EXPECT_EQ(w.mw->output_display, main_view_handle);
    EXPECT_EQ(w.mw->channel_divert_active, 0);
    EXPECT_TRUE(w.calls.has("chudiv"));
    EXPECT_EQ(w.mw->login_state, 0);

    w.mw->process_tagged_data("divert", "stats", 5);
    w.mw->process_tagged_data("chdiv", "tells", 5);
    // The connect command ends both diverts the same way before it opens the socket.
    w.mw->handle_async_control_command("connect", 1);
    EXPECT_TRUE(w.calls.has("socket_connect 0"));
    EXPECT_EQ(w.mw->output_display, main_view_handle);
    EXPECT_EQ(w.mw->channel_divert_active, 0);
}

TEST_F(tag_dispatcher_test, stream_framing_feeds_the_dispatcher) {
    mw_world w;
    const char stream[] = "abc;;def;shp;1 2 3 4 5 6;ehp;;tbclear;\xff\xfe\x01\x07";
    // sizeof - 1 leaves out the string's terminating null.
    w.mw->framing.process_socket_data(stream, static_cast<int>(sizeof stream - 1));
    EXPECT_EQ(w.display.socket_text[main_view_handle], "abc;def\n");
    // The chunk's calls sit between clear_changed and update_changed, with the tag calls and those
    // from the trailing bytes in stream order.
    EXPECT_EQ(w.calls.list, (std::vector<std::string>{"channel clear_changed", "status_display repaint", "hint clear", "disable_echo",
                                                      "ring_bell", "channel update_changed"}));
}

}  // namespace
