#pragma once

#include <array>
#include <optional>
#include <string>

// The input line's three command histories, one for each connection state
// (0 disconnected, 1 connected with no character playing, 2 playing), so that
// the lines typed at the login prompts never mix with the game commands.
//
// Every set has 100 slots: slot 0 is always the empty line below the newest
// entry, slot 1 the scratch slot that keeps what the player was typing when
// browsing started, slots 2 to 99 the stored lines, newest first. Texts are
// the toolkit's wide strings, so that what browsing saves comes back unchanged.
class command_history {
public:
    static constexpr int set_count = 3;
    static constexpr int slot_count = 100;

    command_history();

    // Stores a sent line (not in password mode); a repeat of the newest entry
    // is stored once. Browsing starts again from the scratch slot.
    void store(const std::wstring& line);
    // One step to an older (up) or newer (down) entry. current is the text in
    // the line, which the first step saves into the scratch slot. Returns 1
    // and the text to show in shown when the line must change.
    int up(const std::wstring& current, std::wstring& shown);
    int down(const std::wstring& current, std::wstring& shown);
    // Makes set active; each set keeps its own browse position.
    void swap(int set);
    // The "//history" listing of the active set: the 19 newest entries,
    // oldest first, as 7-bit text.
    std::string listing() const;

    const std::optional<std::wstring>& slot(int set, int index) const { return history[set][index]; }

    std::array<std::array<std::optional<std::wstring>, slot_count>, set_count> history;
    std::array<int, set_count> saved_position;
    int history_position = 1;
    int history_set = 0;
    int password_mode = 0;
};

// The 7-bit form of toolkit text: tab, line feed and carriage return stay,
// other control characters and every code point of 127 or more become '.';
// a code point 0 ends the text.
std::string seven_bit_text(const std::wstring& text);
