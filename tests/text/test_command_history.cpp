/*
 * Tests the command history on its own, then through the input line rig from input_line_fakes.h.
 * Each of the three sets keeps slot 0 as a blank line and slot 1 as a scratch slot for text typed
 * before browsing, with stored lines from slot 2 on, newest first. history_position names the slot
 * shown, history_set the set in use, and swap saves and restores each set's position. The rig's
 * send and key drive the line edit, which passes each line to the recording host as the text
 * followed by |1 and stores it in the active set. The password tests turn the echo off and check
 * that hidden text reaches the host but no slot, listing or clipboard.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "input_line_fakes.h"
#include "text/command_history.h"

namespace {

// Widens each byte to one wide character of the same value, which matches the intended wide text
// only for the plain ASCII these tests pass in.
std::wstring w(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The stored entries of a set, newest first, up to the first empty slot.
std::vector<std::wstring> entries(const command_history& h, int set) {
    std::vector<std::wstring> out;
    // Starts at slot 2 to skip the blank line and the scratch slot; the first slot that tests
    // false ends the walk.
    for (int i = 2; i < command_history::slot_count && h.slot(set, i); i++) out.push_back(*h.slot(set, i));
    return out;
}

TEST(CommandHistory, StartsWithBlankAndScratchSlotsAndConnectOfferedWhileDisconnected) {
    command_history h;
    for (int set = 0; set < 3; set++) {
        ASSERT_TRUE(h.slot(set, 0));
        ASSERT_TRUE(h.slot(set, 1));
        EXPECT_TRUE(h.slot(set, 0)->empty());
        EXPECT_TRUE(h.slot(set, 1)->empty());
        // Every set starts with its saved position on the scratch slot, so swapping to a set for
        // the first time shows no entry yet.
        EXPECT_EQ(h.saved_position[set], 1);
    }
    // Only set 0 is seeded, with connect, so that Up offers it before anything has been sent, as
    // the first input line test shows.
    EXPECT_EQ(entries(h, 0), std::vector<std::wstring>{L"connect"});
    EXPECT_TRUE(entries(h, 1).empty());
    EXPECT_TRUE(entries(h, 2).empty());
    EXPECT_EQ(h.history_position, 1);
    EXPECT_EQ(h.history_set, 0);
}

TEST(CommandHistory, StoringSuppressesOnlyARepeatOfTheNewestEntry) {
    struct row {
        std::vector<std::string> sent;
        std::vector<std::string> stored;  // newest first
    } rows[] = {
        {{"look", "look"}, {"look"}},
        {{"look", "north", "look"}, {"look", "north", "look"}},
        {{"a", "b", "b", "a"}, {"a", "b", "a"}},
        {{"Look", "look"}, {"look", "Look"}},
        {{"look", "look "}, {"look ", "look"}},
    };
    for (const auto& r : rows) {
        command_history h;
        // Set 2 starts empty, unlike set 0, so the stored list holds exactly what each row keeps.
        h.swap(2);
        for (const auto& s : r.sent) h.store(w(s));
        std::vector<std::wstring> want;
        for (const auto& s : r.stored) want.push_back(w(s));
        EXPECT_EQ(entries(h, 2), want) << r.sent.size() << " lines starting " << r.sent[0];
    }
}

TEST(CommandHistory, TheOldestEntryFallsOffAtSlot99AndUpStopsThere) {
    command_history h;
    h.swap(2);
    // Storing cmd99 fills slots 2 to 99 and pushes cmd1 off the end, leaving 98 entries with cmd2
    // oldest.
    for (int i = 1; i <= 99; i++) h.store(w("cmd" + std::to_string(i)));
    auto stored = entries(h, 2);
    ASSERT_EQ(stored.size(), 98u);
    EXPECT_EQ(stored.front(), L"cmd99");
    EXPECT_EQ(stored.back(), L"cmd2");

    std::wstring shown;
    int steps = 0;
    while (h.up(L"", shown)) steps++;
    EXPECT_EQ(steps, 98);
    EXPECT_EQ(h.history_position, 99);
    EXPECT_EQ(shown, L"cmd2");
}

TEST(CommandHistory, BrowsingKeepsWhatWasTypedInTheScratchSlot) {
    command_history h;
    h.swap(2);
    h.store(L"look");
    h.store(L"north");
    std::wstring shown;
    // Typing abc, Up shows the newest entry and keeps abc.
    ASSERT_TRUE(h.up(L"abc", shown));
    EXPECT_EQ(shown, L"north");
    ASSERT_TRUE(h.up(L"north", shown));
    EXPECT_EQ(shown, L"look");
    EXPECT_FALSE(h.up(L"look", shown));
    ASSERT_TRUE(h.down(L"look", shown));
    EXPECT_EQ(shown, L"north");
    ASSERT_TRUE(h.down(L"north", shown));
    // Down from slot 2 returns to the scratch slot and gives back abc as it was saved.
    EXPECT_EQ(shown, L"abc");
    // Down from the scratch slot saves the text and shows the blank line.
    ASSERT_TRUE(h.down(L"abcd", shown));
    EXPECT_EQ(shown, L"");
    EXPECT_EQ(h.history_position, 0);
    // Up from the blank slot 0 returns to slot 1 and shows abcd, the text saved by the last Down,
    // not the first abc.
    ASSERT_TRUE(h.up(L"", shown));
    EXPECT_EQ(shown, L"abcd");
    // Storing a line empties the scratch slot and starts browsing again.
    h.store(L"say hi");
    EXPECT_EQ(h.history_position, 1);
    // store resets the position to the scratch slot and empties it, so the next Up starts from say
    // hi.
    EXPECT_TRUE(h.slot(2, 1)->empty());
}

TEST(CommandHistory, UpWithNothingStoredDoesNothing) {
    command_history h;
    h.swap(1);
    std::wstring shown = L"unchanged";
    // Set 1 has no entries, so Up fails before the typed text is saved: the shown text and the
    // scratch slot stay as they were.
    EXPECT_FALSE(h.up(L"typed", shown));
    EXPECT_EQ(shown, L"unchanged");
    EXPECT_TRUE(h.slot(1, 1)->empty());
    EXPECT_EQ(h.history_position, 1);
}

TEST(CommandHistory, EachSetKeepsItsEntriesAndBrowsePosition) {
    command_history h;
    h.swap(1);
    h.store(L"Ann");
    h.store(L"secret-looking name");
    h.swap(2);
    EXPECT_TRUE(entries(h, 2).empty());
    h.store(L"look");
    h.store(L"north");
    std::wstring shown;
    ASSERT_TRUE(h.up(L"", shown));
    ASSERT_TRUE(h.up(L"", shown));
    // Two Ups from slot 1 of set 2 reach slot 3, the older of its two entries.
    EXPECT_EQ(h.history_position, 3);
    // Logout and login again: set 2's position is where it was.
    h.swap(0);
    EXPECT_EQ(h.history_position, 1);
    h.swap(1);
    EXPECT_EQ(h.history_position, 1);
    // Set 1 came back at slot 1; this Up moves it to slot 2, and the swap below saves that
    // position while set 2 returns to slot 3.
    ASSERT_TRUE(h.up(L"", shown));
    EXPECT_EQ(shown, L"secret-looking name");
    h.swap(2);
    EXPECT_EQ(h.history_position, 3);
    EXPECT_EQ(h.saved_position[1], 2);
    // Swapping to the active set changes nothing; a set out of range is ignored.
    h.swap(2);
    // 7 and -1 fall outside sets 0 to 2, so these swaps neither save nor change a position.
    h.swap(7);
    h.swap(-1);
    EXPECT_EQ(h.history_set, 2);
    EXPECT_EQ(h.history_position, 3);
}

TEST(CommandHistory, PasswordModeStoresNothingAndNeverSavesTheScratchSlot) {
    command_history h;
    h.swap(1);
    h.store(L"Ann");
    h.password_mode = 1;
    // In password mode store drops the line, and browsing never copies the typed text into the
    // scratch slot.
    h.store(L"hunter2");
    EXPECT_EQ(entries(h, 1), std::vector<std::wstring>{L"Ann"});
    std::wstring shown;
    ASSERT_TRUE(h.up(L"hunter2", shown));
    EXPECT_EQ(shown, L"Ann");
    EXPECT_TRUE(h.slot(1, 1)->empty());
    ASSERT_TRUE(h.down(L"Ann", shown));
    ASSERT_TRUE(h.down(L"hunter2", shown));
    EXPECT_TRUE(h.slot(1, 1)->empty());
    EXPECT_EQ(h.listing().find("hunter2"), std::string::npos);
}

TEST(CommandHistory, ListingShowsTheNineteenNewestOldestFirst) {
    command_history h;
    // A fresh history lists only set 0's connect; the empty set 2 gives the header and a closing
    // line break alone.
    EXPECT_EQ(h.listing(), "\nRecent Command History:\n 1 - connect\n");
    h.swap(2);
    EXPECT_EQ(h.listing(), "\nRecent Command History:\n");
    for (int i = 1; i <= 25; i++) h.store(w("c" + std::to_string(i)));
    // The last line holds an accented letter, which the listing shows as a dot, and a tab, which
    // it keeps.
    h.store(L"caf\u00e9\tx");
    std::string want = "\nRecent Command History:";
    // With 26 entries, slot k holds c(28 - k): slot 20 is c8, slot 3 is c25 and slot 2 the
    // accented line; each is numbered k - 1, so the oldest of the 19 is number 19 and comes first.
    for (int slot = 20; slot >= 2; slot--) {
        char line[32];
        snprintf(line, sizeof line, "\n%2d - ", slot - 1);
        want += line;
        want += slot == 2 ? "caf.\tx" : "c" + std::to_string(28 - slot);
    }
    want += "\n";
    EXPECT_EQ(h.listing(), want);
}

TEST(SevenBitText, KeepsTabLineFeedAndReturnAndDotsTheRest) {
    struct row {
        std::wstring in;
        std::string out;
    } rows[] = {
        {L"look", "look"},
        {L"a\tb\nc\rd", "a\tb\nc\rd"},
        {L"bell\a", "bell."},
        {L"\u00e9\u20ac", ".."},
        {L"del\x7f", "del."},
        {std::wstring(L"ab\0cd", 5), "ab"},
        {L"\U0001F600", "."},
    };
    // Tab, line feed and carriage return pass; other control characters, DEL and characters above
    // 0x7f become dots, the emoji a single dot, and an embedded NUL ends the text.
    for (const auto& r : rows) EXPECT_EQ(seven_bit_text(r.in), r.out);
}

// The line with its histories, as the player uses it.
TEST(InputLineHistory, UpAfterStartOffersConnectAndReturnSendsIt) {
    input_line_rig rig;
    // Up from the scratch slot of set 0 shows the seeded connect; Return sends it and empties the
    // line.
    rig.key(input_key::up);
    EXPECT_EQ(rig.control.value, L"connect");
    rig.key(input_key::return_key);
    EXPECT_EQ(rig.host.commands, std::vector<std::string>{"connect|1"});
    EXPECT_EQ(rig.control.value, L"");
    EXPECT_EQ(entries(rig.edit.history, 0), std::vector<std::wstring>{L"connect"});
}

TEST(InputLineHistory, SentLinesAreStoredConvertedAndEmptyLinesSentButNotStored) {
    input_line_rig rig;
    rig.edit.swap_history(2);
    // An empty line still reaches the host as |1 but is not stored; the accented line is sent and
    // stored in its seven-bit form.
    rig.send(L"");
    rig.send(L"say caf\u00e9");
    rig.send(L"look");
    EXPECT_EQ(rig.host.commands, (std::vector<std::string>{"|1", "say caf.|1", "look|1"}));
    EXPECT_EQ(entries(rig.edit.history, 2), (std::vector<std::wstring>{L"look", L"say caf."}));
}

TEST(InputLineHistory, ALongLineIsCutWhenSentButStoredWhole) {
    input_line_rig rig;
    rig.edit.swap_history(2);
    std::wstring long_line(7000, L'x');
    rig.send(long_line);
    ASSERT_EQ(rig.host.commands.size(), 1u);
    // The host gets the first 4999 characters, while the stored entry keeps all 7000.
    EXPECT_EQ(rig.host.commands[0], std::string(4999, 'x') + "|1");
    EXPECT_EQ(entries(rig.edit.history, 2), std::vector<std::wstring>{long_line});
}

TEST(InputLineHistory, TypedTextComesBackFromTheScratchSlot) {
    input_line_rig rig;
    rig.edit.swap_history(2);
    rig.send(L"look");
    // abc is typed after a send, so the first Up saves it in the scratch slot.
    rig.control.type(L"abc");
    rig.key(input_key::up);
    EXPECT_EQ(rig.control.value, L"look");
    rig.key(input_key::down);
    EXPECT_EQ(rig.control.value, L"abc");
    rig.key(input_key::down);
    EXPECT_EQ(rig.control.value, L"");
    // From the blank slot a further Down changes nothing, and Up brings back abc with the caret at
    // its end.
    rig.key(input_key::down);
    EXPECT_EQ(rig.control.value, L"");
    rig.key(input_key::up);
    EXPECT_EQ(rig.control.value, L"abc");
    EXPECT_EQ(rig.control.caret, 3);
}

TEST(InputLineHistory, UpAndDownMoveTheCaretBetweenLineBreaksInsideText) {
    struct row {
        int key;
        long caret;
        long want;
    } rows[] = {
        // "ab\ncd\nef": breaks at 2 and 5, end at 8.
        {input_key::up, 7, 5},   {input_key::up, 5, 2}, {input_key::up, 4, 2}, {input_key::up, 2, 0},
        {input_key::up, 0, 0},   {input_key::down, 0, 2}, {input_key::down, 2, 5}, {input_key::down, 3, 5},
        {input_key::down, 5, 8}, {input_key::down, 6, 8},
    };
    // The line holds breaks, so Up and Down only move the caret to the previous or next break, or
    // to the start or end, and never browse: from caret 0 Up stays at 0, the text stays and
    // history_position stays 1.
    for (const auto& r : rows) {
        input_line_rig rig;
        rig.edit.swap_history(2);
        rig.send(L"stored");
        rig.control.type(L"ab\ncd\nef");
        rig.control.set_insertion_point(r.caret);
        rig.key(r.key);
        EXPECT_EQ(rig.control.caret, r.want) << "key " << r.key << " from " << r.caret;
        EXPECT_EQ(rig.control.value, L"ab\ncd\nef");
        EXPECT_EQ(rig.edit.history.history_position, 1);
    }
}

TEST(InputLineHistory, PushthroughKeepsTheSentLineSelectedWhilePlaying) {
    input_line_rig rig;
    rig.settings.record.cmd_pushthrough = 1;
    // state 2 stands for playing; with cmd_pushthrough on, the sent line stays in the line wholly
    // selected, so typing replaces it.
    rig.host.state = 2;
    rig.edit.swap_history(2);
    rig.send(L"look");
    rig.send(L"north");
    EXPECT_EQ(rig.control.value, L"north");
    EXPECT_EQ(rig.control.sel_from, 0);
    EXPECT_EQ(rig.control.sel_to, 5);
    // Up from the select-all state skips the line just sent.
    rig.key(input_key::up);
    EXPECT_EQ(rig.control.value, L"look");
    // Home drops the selection and keeps the text.
    rig.control.clear();
    rig.send(L"east");
    EXPECT_EQ(rig.key(input_key::home), 1);
    EXPECT_EQ(rig.control.value, L"east");
    EXPECT_EQ(rig.control.caret, 0);
    EXPECT_EQ(rig.control.sel_from, rig.control.sel_to);
    // Not playing: the line is emptied.
    rig.host.state = 1;
    rig.send(L"west");
    EXPECT_EQ(rig.control.value, L"");
}

TEST(InputLineHistory, HistoryDisplayWritesTheListingAfterResettingColours) {
    input_line_rig rig;
    rig.edit.swap_history(2);
    rig.send(L"look");
    rig.host.calls.clear();
    // history_display resets the colours through the host first, then writes the listing with one
    // more leading line break than listing gives.
    rig.edit.history_display();
    EXPECT_EQ(rig.host.calls, std::vector<std::string>{"display_set_default_colors"});
    EXPECT_EQ(rig.host.display, "\n\nRecent Command History:\n 1 - look\n");
}

// A line typed in password mode reaches the server and nothing else.
TEST(InputLinePassword, APasswordNeverReachesHistoryScratchListingOrClipboard) {
    input_line_rig rig;
    rig.settings.record.cmd_pushthrough = 1;
    rig.host.state = 2;
    rig.edit.swap_history(1);
    rig.send(L"Ann");
    // disable_echo enters password mode, which local_echo_enabled reports as 0.
    rig.edit.disable_echo();
    EXPECT_EQ(rig.edit.local_echo_enabled(), 0);

    // Typed, browsed away and back: never saved into the scratch slot.
    rig.control.type(L"hunter2");
    rig.key(input_key::up);
    EXPECT_EQ(rig.control.value, L"Ann");
    rig.key(input_key::down);
    // Down returns to the scratch slot, which password mode never filled, so the line comes back
    // empty instead of showing hunter2.
    EXPECT_EQ(rig.control.value, L"");
    rig.key(input_key::down);
    rig.key(input_key::up);
    EXPECT_EQ(rig.control.value, L"");

    // Selected and copied: the clipboard stays untouched.
    rig.control.type(L"hunter2");
    rig.control.set_selection(0, 7);
    // Ctrl+C with the hidden text selected must leave the clipboard without any value.
    rig.key('C', 1);
    EXPECT_FALSE(rig.control.clipboard.has_value());

    // Sent: reaches the dispatcher, leaves the line at once even with
    // pushthrough while playing.
    rig.control.type(L"hunter2");
    rig.key(input_key::return_key);
    EXPECT_EQ(rig.host.commands.back(), "hunter2|1");
    EXPECT_EQ(rig.control.value, L"");

    rig.edit.enable_echo();
    EXPECT_EQ(rig.edit.local_echo_enabled(), 1);
    // Every slot of every set, blank and scratch slots included, is searched for the password.
    for (int set = 0; set < 3; set++)
        for (int slot = 0; slot < command_history::slot_count; slot++)
            if (const auto& s = rig.edit.history.slot(set, slot)) {
                EXPECT_EQ(s->find(L"hunter2"), std::wstring::npos);
            }
    rig.edit.history_display();
    EXPECT_EQ(rig.host.display.find("hunter2"), std::string::npos);
}

TEST(InputLinePassword, TheLineStaysHiddenAfterReturnHistoryKeysAndFontChanges) {
    input_line_rig rig;
    rig.edit.swap_history(1);
    rig.send(L"Ann");
    rig.edit.disable_echo();
    // hidden must hold through Return, history keys and a colour reset; shades gives h for each
    // character typed while hidden and n in normal mode.
    EXPECT_TRUE(rig.control.hidden);
    rig.control.type(L"hunter2");
    EXPECT_EQ(rig.control.shades, L"hhhhhhh");
    rig.key(input_key::return_key);
    EXPECT_TRUE(rig.control.hidden);
    rig.key(input_key::up);
    EXPECT_TRUE(rig.control.hidden);
    rig.key(input_key::down);
    EXPECT_TRUE(rig.control.hidden);
    rig.control.type(L"pass");
    rig.edit.apply_mode_colors();
    EXPECT_TRUE(rig.control.hidden);
    EXPECT_EQ(rig.control.shades, L"hhhh");
    rig.edit.enable_echo();
    EXPECT_FALSE(rig.control.hidden);
}

// A connection that ends at the password prompt ends password entry: what
// was typed unseen is dropped, and what is typed next is seen and kept.
TEST(InputLinePassword, LeavingPasswordModeDropsTheHiddenTextOnly) {
    input_line_rig rig;
    rig.edit.swap_history(1);
    rig.edit.disable_echo();
    rig.control.type(L"hunt");
    // Leaving password mode turns the echo back on and empties the line, since what it held was
    // typed unseen.
    rig.edit.leave_password_mode();
    EXPECT_EQ(rig.edit.local_echo_enabled(), 1);
    EXPECT_FALSE(rig.control.hidden);
    EXPECT_EQ(rig.control.value, L"");

    rig.edit.swap_history(0);
    rig.control.type(L"connect");
    EXPECT_EQ(rig.control.shades, L"nnnnnnn");
    rig.key(input_key::return_key);
    rig.edit.swap_history(1);
    rig.send(L"Ann");
    EXPECT_EQ(rig.host.commands, (std::vector<std::string>{"connect|1", "Ann|1"}));
    EXPECT_EQ(entries(rig.edit.history, 1), std::vector<std::wstring>{L"Ann"});
    // The hunt typed unseen must be in no set after the later sends.
    for (int set = 0; set < 3; set++)
        for (const std::wstring& e : entries(rig.edit.history, set)) EXPECT_EQ(e.find(L"hunt"), std::wstring::npos);

    // Out of password mode a line being typed stays, and the line's colours
    // are not set again (a server may turn the echo on at every line).
    rig.control.type(L"look");
    // colour_sets counts how often the fake line's colours were set; turning on an echo that is
    // already on must not raise it.
    const int colour_sets = rig.control.colour_sets;
    rig.edit.leave_password_mode();
    EXPECT_EQ(rig.control.value, L"look");
    for (int i = 0; i < 100; i++) rig.edit.enable_echo();
    EXPECT_EQ(rig.control.value, L"look");
    EXPECT_EQ(rig.control.colour_sets, colour_sets);
}

// Whatever was typed while the echo was off is dropped when the server turns
// it back on: the line is empty and in sight, and the next line is what was
// typed after the echo returned, alone. Nothing hidden reaches a history, the
// scratch slot or the listing.
TEST(InputLinePassword, TextTypedWhileTheEchoIsOffIsDroppedWhenItReturns) {
    const struct {
        const char* name;
        std::vector<const wchar_t*> sent_hidden;  // lines sent with the echo off
        const wchar_t* shown_before = L"";        // typed before the echo went off
        int playing = 0;
    } rows[] = {
        {"half typed, nothing sent yet", {}},
        {"typed again after a wrong password", {L"wrongpw"}},
        {"typed ahead after two hidden lines", {L"wrongpw", L"hunter2"}},
        {"begun in sight, finished unseen", {}, L"se"},
        {"typed ahead while playing with pushthrough", {L"hunter2"}, L"", 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        input_line_rig rig;
        rig.settings.record.cmd_pushthrough = r.playing;
        // The host state, 1 or 2, also picks the history set the name Ann is stored in.
        rig.host.state = r.playing ? 2 : 1;
        rig.edit.swap_history(rig.host.state);
        rig.send(L"Ann");
        rig.control.type(r.shown_before);
        rig.edit.disable_echo();
        for (const wchar_t* line : r.sent_hidden) rig.send(line);
        // Types the part of secr that shown_before lacks, so the line reads secr in every row:
        // with se typed in sight, only cr is typed unseen.
        rig.control.type(std::wstring(L"secr").substr(std::wcslen(r.shown_before)));
        // Turning the echo back on drops all of secr, the part typed in sight too, and the
        // commands are cleared so only what follows is checked.
        rig.edit.enable_echo();
        rig.host.commands.clear();

        EXPECT_EQ(rig.control.value, L"");
        EXPECT_FALSE(rig.control.hidden);
        rig.control.type(L"Bob");
        EXPECT_EQ(rig.control.shades, L"nnn");
        rig.key(input_key::return_key);
        EXPECT_EQ(rig.host.commands, std::vector<std::string>{"Bob|1"});

        // Up offers what was sent in sight, never a hidden part.
        rig.control.clear();
        rig.key(input_key::up);
        EXPECT_EQ(rig.control.value, L"Bob");
        rig.key(input_key::up);
        EXPECT_EQ(rig.control.value, L"Ann");
        rig.edit.history_display();
        // cr is part of secr in every row and the whole unseen text in the fourth; the slot loop
        // starts at 1 so the scratch slot is searched as well.
        for (const char* hidden : {"cr", "wrongpw", "hunter2"}) {
            EXPECT_EQ(rig.host.display.find(hidden), std::string::npos) << rig.host.display;
            for (int set = 0; set < 3; set++)
                for (int slot = 1; slot < command_history::slot_count; slot++)
                    if (const auto& s = rig.edit.history.slot(set, slot)) {
                        EXPECT_EQ(s->find(w(hidden)), std::wstring::npos) << set << " " << slot;
                    }
        }
    }
}

}  // namespace
