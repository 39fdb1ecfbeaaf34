#pragma once

// The program's menus, driven from the keyboard as a player would.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/program_session.h"

namespace program_session {

class menu_driver {
public:
    explicit menu_driver(brindle_session& client) : client(client) {}

    // Opens a menu from the keyboard, then presses keys inside it, counted
    // from its first item, which the keyboard selects. Preferences and
    // Popups share their mnemonic and the input line keeps F10 for the
    // server, so Preferences is reached from File. The keys wait on what is
    // shown: a menu bar key for its menu; Right, whose following keys are
    // meant for a submenu, for the submenu that the selected item pops up
    // after a delay; the last key for the menus to close.
    void choose(const std::vector<std::string>& open, const std::vector<std::string>& keys) {
        // A menu that opens under the pointer would select the item there.
        park_pointer();
        run({"xdotool", "windowfocus", "--sync", client.window});
        for (const std::string& key : open) {
            std::vector<unsigned long> before = shown_menus();
            run({"xdotool", "key", key});
            EXPECT_TRUE(eventually([&] {
                std::vector<unsigned long> now = shown_menus();
                return !now.empty() && now != before;
            })) << "no menu after " << key;
        }
        size_t depth = 1;
        // The menus shown when the selection last moved: a submenu among
        // them belongs to the item it moved from.
        std::vector<unsigned long> moved_from;
        for (const std::string& key : keys) {
            if (key == "Right") {
                EXPECT_TRUE(eventually([&] {
                    std::vector<unsigned long> now = shown_menus();
                    return now.size() > depth &&
                           std::find(moved_from.begin(), moved_from.end(), now.back()) == moved_from.end();
                })) << "no submenu at depth " << depth;
                depth++;
                moved_from.clear();
            } else {
                moved_from = shown_menus();
            }
            run({"xdotool", "key", key});
        }
        EXPECT_TRUE(eventually([] { return shown_menus().empty(); })) << "the menus stay open";
    }

    brindle_session& client;
};

}  // namespace program_session
