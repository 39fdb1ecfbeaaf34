// Server popups whose names hold 8-bit bytes or run past what a settings
// record keeps, in the real program on a display of its own against the
// scripted TLS game server: they are made, take the text diverted to them,
// and open where the player left them after the program is started again on
// the same settings.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/private_display.h"
#include "support/program_test.h"

namespace {

using namespace program_session;

const own_display test_display("popup name tests", "1280x1024x24");

// "Café" as the server may send it: UTF-8, and Latin-1.
const std::string utf8_name = "Caf\xc3\xa9";
const std::string latin1_name = "Caf\xe9";

struct placement {
    // A value of -1 marks a field not read or not asked; settled_place skips the size check when w
    // is below zero.
    int x = -1, y = -1, w = -1, h = -1;
    bool operator==(const placement&) const = default;
};

placement placement_of(const std::string& window) {
    placement p;
    // Fills the four fields from the window's geometry; if the helper fails they stay at -1, and
    // such a placement matches no real one.
    window_geometry(window, &p.x, &p.y, &p.w, &p.h);
    return p;
}

// Whether a popup stands where it was left, as big as it was: to the pixel
// without a window manager, within its frame's offset under one.
bool close_to(const std::string& window, const placement& now, const placement& left) {
    // The size must match exactly, and the position is left to within_frame_offset, so the same
    // check works with and without a window manager.
    return now.w == left.w && now.h == left.h && within_frame_offset(window, now.x, now.y, left.x, left.y);
}

std::string script_for(const std::string& stream) {
    // The server waits for one line from the client and then sends the stream in the pieces
    // listed, so names and tags must come through however the stream is cut.
    return "[{\"expect\": 1}, {\"send\": " + json_text(stream) + ", \"pieces\": [7, 13, 5]}]";
}

using popup_names_e2e = with_and_without_window_manager;

// Under a window manager the popups come back as big as the player left
// them too, not a decoration bigger at every restart.
TEST_P(popup_names_e2e, popups_with_8_bit_names_keep_their_place_across_a_restart) {
    // A window manager places the moved frame by its decorations: there the
    // place to come back to is the one the popup took, read back steady.
    auto settled_place = [&](const std::string& window, placement& seen, const placement& asked) {
        return eventually([&] {
            const placement now = placement_of(window);
            const bool steady = now == seen;
            seen = now;
            // Without a window manager the position must match exactly, and when a size was asked
            // the size must too; a width of -1 in asked means only the place was asked, as for the
            // Latin-1 popup.
            if (!manager) return now.x == asked.x && now.y == asked.y && (asked.w < 0 || now == asked);
            // Under a window manager the position is not compared: the placement counts once two
            // reads in a row agree, and the first read can never agree because seen starts at all
            // -1.
            return steady && (asked.w < 0 || (now.w == asked.w && now.h == asked.h));
        });
    };
    // Both popups are created in each run, so the second run makes them anew before the saved
    // places are looked up.
    const std::string created = tagged("login", "Tester") +
                                tagged("window_create", utf8_name + "\nUTF-8 cafe\n30 6\nlook\n\n") +
                                tagged("window_create", latin1_name + "\nLatin cafe\n20 4\nscore\n\n");
    // Text for the UTF-8 popup comes through divert and text for the Latin-1 one through append,
    // so both routings are looked up by an 8-bit name.
    const std::string diverted = tagged("divert", utf8_name) + "Soup of the day\n" + tagged("undivert", "") +
                                 tagged("append", latin1_name) + "Tea 2 coins\n" + tagged("unappend", "") +
                                 "Ready.\n";
    test_servers::scripted_game_server first(certs, {.cert = "server", .script = script_for(created + diverted)});
    ASSERT_GT(first.port, 0);
    std::string saved_settings = test_servers::make_temp_dir("popup-settings");
    // The UTF-8 popup is resized as well as moved; the Latin-1 one is only moved, so its size is
    // left at -1.
    const placement utf8_place{420, 310, 360, 200};
    const placement latin1_place{700, 520, -1, -1};
    // These hold the placement read back after the move, not the one asked for; the restarted run
    // is checked against them.
    placement utf8_moved;
    placement latin1_moved;
    {
        brindle_session client(certs);
        ASSERT_FALSE(client.window.empty()) << "no main window";
        client.type_line("connect " + std::to_string(first.port));
        ASSERT_TRUE(client.shows("Ready.")) << client.text();
        // This message would appear if a divert or append named a popup the program had not
        // matched.
        EXPECT_EQ(client.text().find("Sorry, no popup window by that name has been defined."), std::string::npos)
            << client.text();
        EXPECT_EQ(client.text().find("Soup of the day"), std::string::npos) << "the text went to the popup";
        ASSERT_TRUE(eventually([&] {
            // A POPUP row of ten fields means the popup exists; field 9 holds its text, checked
            // next.
            return panel_row(client, "POPUP", utf8_name).size() == 10u &&
                   panel_row(client, "POPUP", latin1_name).size() == 10u;
        })) << "both popups are made";
        EXPECT_NE(panel_row(client, "POPUP", utf8_name)[9].find("Soup of the day"), std::string::npos);
        EXPECT_NE(panel_row(client, "POPUP", latin1_name)[9].find("Tea 2 coins"), std::string::npos);
        EXPECT_EQ(field(panel_row(client, "POPUP", latin1_name), 3), 1) << "a button in the strip";
        // Both have a Popups menu entry; the toolkit shows the name's bytes
        // as Latin-1.
        std::vector<std::string> labels;
        for (const auto& row : panel_rows(client))
            if (row.size() == 4 && row[0] == "MENU") labels.push_back(row[2]);
        EXPECT_EQ(labels.size(), 2u);
        // The Latin-1 byte shown as Latin-1 gives é, written here in UTF-8, so this label belongs
        // to the Latin-1 popup.
        EXPECT_NE(std::find(labels.begin(), labels.end(), "Caf\xc3\xa9"), labels.end()) << "the Latin-1 name";

        int w = 0, h = 0;
        client_area(client, &w, &h);
        std::string utf8_window = open_popup(client, utf8_name, "UTF-8 cafe");
        ASSERT_FALSE(utf8_window.empty());
        // The open request carries the name's bytes exactly as the server sent them, with no
        // re-encoding.
        ASSERT_TRUE(received(first, [](const std::string& l) { return l == "zqlwindow open Caf\xc3\xa9"; }));
        std::string latin1_window = open_popup(client, latin1_name, "Latin cafe");
        ASSERT_FALSE(latin1_window.empty());
        // The Latin-1 name goes back as its single 8-bit byte.
        ASSERT_TRUE(received(first, [](const std::string& l) { return l == "zqlwindow open Caf\xe9"; }));

        // The player moves both and makes the first one bigger.
        run({"xdotool", "windowsize", "--sync", utf8_window, std::to_string(utf8_place.w),
             std::to_string(utf8_place.h)});
        run({"xdotool", "windowmove", "--sync", utf8_window, std::to_string(utf8_place.x),
             std::to_string(utf8_place.y)});
        run({"xdotool", "windowmove", "--sync", latin1_window, std::to_string(latin1_place.x),
             std::to_string(latin1_place.y)});
        // The settled placement is kept in utf8_moved, and on failure its x is streamed to help
        // diagnose it.
        ASSERT_TRUE(settled_place(utf8_window, utf8_moved, utf8_place)) << utf8_moved.x;
        ASSERT_TRUE(settled_place(latin1_window, latin1_moved, latin1_place)) << latin1_moved.x;

        // Quitting saves the popups' places with the character's settings.
        client.type_line("//quit");
        // An exit status of 0 within 20000 is needed before the settings file is read, because
        // quitting is what writes the places.
        ASSERT_EQ(client.exit_status(20000), 0);
        const std::string settings = client.home + "/Library/Quellmoor";
        const std::string file = settings + "/char_configs/Tester.cfg";
        const std::string text = read_file(file);
        // Each byte of the 8-bit name is saved as its own decimal character reference, so the two
        // UTF-8 bytes become two references.
        EXPECT_NE(text.find("<name>Caf&#195;&#169;</name>"), std::string::npos) << text;
        EXPECT_NE(text.find("<name>Caf&#233;</name>"), std::string::npos) << text;
        // The file must still be well-formed XML with those bytes in it; a raw 8-bit byte could
        // break that.
        EXPECT_TRUE(run({"xmllint", "--noout", file})) << "a well-formed file";
        // The settings are copied while the first session is still in scope, because the restart
        // starts from saved_settings.
        std::filesystem::copy(settings, saved_settings, std::filesystem::copy_options::recursive);
    }

    test_servers::scripted_game_server second(certs, {.cert = "server", .script = script_for(created + "Back.\n")});
    ASSERT_GT(second.port, 0);
    // The second session starts from the copied settings, so any placement it uses came from the
    // first run's file.
    brindle_session client(certs, settings_from(saved_settings));
    // The copy is removed once the session has been made.
    test_servers::remove_tree(saved_settings);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(second.port));
    ASSERT_TRUE(client.shows("Back.")) << client.text();
    int w = 0, h = 0;
    client_area(client, &w, &h);
    std::string utf8_window = open_popup(client, utf8_name, "UTF-8 cafe");
    ASSERT_FALSE(utf8_window.empty());
    // The restored popup is compared with where it settled before quitting, including its size, so
    // a frame that grows on every restart fails here.
    EXPECT_TRUE(eventually([&] { return close_to(utf8_window, placement_of(utf8_window), utf8_moved); }))
        << placement_of(utf8_window).x << "," << placement_of(utf8_window).y << " "
        << placement_of(utf8_window).w << "x" << placement_of(utf8_window).h;
    std::string latin1_window = open_popup(client, latin1_name, "Latin cafe");
    ASSERT_FALSE(latin1_window.empty());
    EXPECT_TRUE(
        eventually([&] { return close_to(latin1_window, placement_of(latin1_window), latin1_moved); }))
        << placement_of(latin1_window).x << "," << placement_of(latin1_window).y;

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

// A name longer than the 99 bytes a placement is kept under: the popup is
// made whole and answers to its whole name, and its placement comes back
// after a restart. A second name that shares those 99 bytes shares the
// placement and nothing else.
TEST_P(popup_names_e2e, a_popup_with_a_long_name_is_made_and_keeps_its_place_across_a_restart) {
    // At 120 bytes, the name runs past the 99 bytes a placement is kept under.
    const std::string long_name(120, 'q');
    // The twin has the same first 99 bytes and then differs, so only a comparison past byte 99
    // tells the two apart.
    const std::string twin = std::string(99, 'q') + "twin";
    const std::string created = tagged("login", "Tester") +
                                tagged("window_create", long_name + "\nLong name\n30 6\nlook\n\n");
    const std::string diverted = tagged("divert", long_name) + "Long news\n" + tagged("undivert", "") + "Ready.\n";
    test_servers::scripted_game_server first(certs, {.cert = "server", .script = script_for(created + diverted)});
    ASSERT_GT(first.port, 0);
    std::string saved_settings = test_servers::make_temp_dir("popup-settings");
    const placement asked{380, 290, 340, 180};
    placement moved;
    {
        brindle_session client(certs);
        ASSERT_FALSE(client.window.empty()) << "no main window";
        client.type_line("connect " + std::to_string(first.port));
        ASSERT_TRUE(client.shows("Ready.")) << client.text();
        EXPECT_EQ(client.text().find("Long news"), std::string::npos) << "the text went to the popup";
        EXPECT_EQ(client.text().find("Sorry, no popup window by that name has been defined."), std::string::npos);
        ASSERT_TRUE(eventually([&] { return panel_row(client, "POPUP", long_name).size() == 10u; }))
            << "the popup is made";
        EXPECT_NE(panel_row(client, "POPUP", long_name)[9].find("Long news"), std::string::npos);
        // An empty name picks the only MENU row; its label must show the full 120-byte name, not a
        // cut one.
        const std::vector<std::string> entry = panel_row(client, "MENU", "");
        ASSERT_EQ(entry.size(), 4u) << "a Popups menu entry";
        EXPECT_EQ(entry[2], long_name);

        int w = 0, h = 0;
        client_area(client, &w, &h);
        std::string window = open_popup(client, long_name, "Long name");
        ASSERT_FALSE(window.empty());
        // The open request carries the whole name, not the 99-byte key.
        ASSERT_TRUE(received(first, [&](const std::string& l) { return l == "zqlwindow open " + long_name; }));
        run({"xdotool", "windowsize", "--sync", window, std::to_string(asked.w), std::to_string(asked.h)});
        run({"xdotool", "windowmove", "--sync", window, std::to_string(asked.x), std::to_string(asked.y)});
        placement seen;
        ASSERT_TRUE(eventually([&] {
            const placement now = placement_of(window);
            const bool steady = now == seen;
            seen = now;
            // Under a window manager only the size and a steady read are required, because the
            // frame moves the position.
            const bool placed = manager || (now.x == asked.x && now.y == asked.y);
            return steady && placed && now.w == asked.w && now.h == asked.h;
        })) << seen.x << "," << seen.y << " " << seen.w << "x" << seen.h;
        // The placement that settled, not asked, is what the restart is checked against.
        moved = seen;

        client.type_line("//quit");
        ASSERT_EQ(client.exit_status(20000), 0);
        const std::string settings = client.home + "/Library/Quellmoor";
        const std::string text = read_file(settings + "/char_configs/Tester.cfg");
        // Only the first 99 bytes of the name are written as the saved name.
        EXPECT_NE(text.find("<name>" + std::string(99, 'q') + "</name>"), std::string::npos) << text;
        std::filesystem::copy(settings, saved_settings, std::filesystem::copy_options::recursive);
    }

    // The twin is created only in the second run, so it has no saved placement of its own and can
    // only inherit the long name's.
    const std::string again = created + tagged("window_create", twin + "\nTwin\n20 4\nscore\n\n") +
                              tagged("divert", twin) + "Twin news\n" + tagged("undivert", "") +
                              tagged("append", long_name) + "More long news\n" + tagged("unappend", "") + "Back.\n";
    test_servers::scripted_game_server second(certs, {.cert = "server", .script = script_for(again)});
    ASSERT_GT(second.port, 0);
    brindle_session client(certs, settings_from(saved_settings));
    test_servers::remove_tree(saved_settings);
    ASSERT_FALSE(client.window.empty()) << "no main window";
    client.type_line("connect " + std::to_string(second.port));
    ASSERT_TRUE(client.shows("Back.")) << client.text();
    ASSERT_TRUE(eventually([&] {
        return panel_row(client, "POPUP", long_name).size() == 10u && panel_row(client, "POPUP", twin).size() == 10u;
    })) << "both popups are made";
    // The twin's diverted text must not reach the long-named popup, so text is routed by the whole
    // name while placements use the cut key.
    EXPECT_EQ(panel_row(client, "POPUP", long_name)[9].find("Twin news"), std::string::npos);
    EXPECT_NE(panel_row(client, "POPUP", long_name)[9].find("More long news"), std::string::npos);
    EXPECT_NE(panel_row(client, "POPUP", twin)[9].find("Twin news"), std::string::npos);
    // This matches "More long news" but not "Long news", so the append to the long name did not
    // reach the twin.
    EXPECT_EQ(panel_row(client, "POPUP", twin)[9].find("long news"), std::string::npos);

    int w = 0, h = 0;
    client_area(client, &w, &h);
    std::string window = open_popup(client, long_name, "Long name");
    ASSERT_FALSE(window.empty());
    EXPECT_TRUE(received(second, [&](const std::string& l) { return l == "zqlwindow open " + long_name; }));
    EXPECT_TRUE(eventually([&] { return close_to(window, placement_of(window), moved); }))
        << placement_of(window).x << "," << placement_of(window).y << " " << placement_of(window).w << "x"
        << placement_of(window).h;
    std::string twin_window = open_popup(client, twin, "Twin");
    ASSERT_FALSE(twin_window.empty());
    EXPECT_TRUE(received(second, [&](const std::string& l) { return l == "zqlwindow open " + twin; }));
    // The twin opens at the long name's saved placement because both names share the same 99-byte
    // key.
    EXPECT_TRUE(eventually([&] { return close_to(twin_window, placement_of(twin_window), moved); }))
        << "the shared placement";

    client.type_line("//quit");
    EXPECT_EQ(client.exit_status(20000), 0);
}

// Each test runs twice: with false, no window manager runs; with true, one does; the manager flag
// in the tests follows this parameter.
INSTANTIATE_TEST_SUITE_P(desktop, popup_names_e2e, ::testing::Values(false, true),
                         with_and_without_window_manager::desktop);

}  // namespace
