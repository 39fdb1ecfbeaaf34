// The "window_create" data, the popup records and the Popups menu entries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/menu_ids.h"
#include "support/log_capture.h"
#include "text/popup_records.h"

namespace {

// `parse_window_create` reads lines of name, title, "cols rows", refresh command and an optional
// option line, and returns 1 or 0. A bad size falls back to 1 and cols are capped at `max_cols`.
// Title bytes outside 7-bit printable become '.'. A name may hold high bytes but no control or
// delete bytes, and may be up to 400 bytes long. A refused input logs a reason after a fixed
// prefix.
TEST(PopupRecords, WindowCreateData) {
    struct create_case {
        const char* what;
        std::string data;
        bool ok;
        const char* logged;  // for refused data
        popup_definition want;
    } cases[] = {
        {"good", "who\nWho is online\n40 10\nwho\n\n", true, "", {"who", "Who is online", 40, 10, "who", 0, 0, 0}},
        {"options in any case, others ignored", "a\nb\n5 6\nx\nNoScroll  foo NOWRAP menuonly", true, "",
         {"a", "b", 5, 6, "x", 1, 1, 1}},
        {"option line missing", "a\nb\n5 6\nx\n", true, "", {"a", "b", 5, 6, "x", 0, 0, 0}},
        {"carriage returns dropped", "who\r\nWho\r\n40 10\r\nwho\r\n\r\n", true, "",
         {"who", "Who", 40, 10, "who", 0, 0, 0}},
        {"size not two numbers", "a\nb\nwide\nx\n", true, "", {"a", "b", 1, 1, "x", 0, 0, 0}},
        {"huge and negative sizes", "a\nb\n99999999999 -5\nx\n", true, "",
         {"a", "b", popup_definition::max_cols, 1, "x", 0, 0, 0}},
        {"title made 7-bit", "a\nT\x01\xe9!\n1 1\nx\n", true, "", {"a", "T..!", 1, 1, "x", 0, 0, 0}},
        {"empty", "", false, "no name.", {}},
        {"name alone", "who", false, "no name.", {}},
        {"no title end", "who\nWho", false, "no title.", {}},
        {"no size end", "who\nWho\n40 10", false, "no size.", {}},
        {"no command end", "who\nWho is online\n40 10\nwho", false, "no command.", {}},
        {"empty name", "\nt\n1 1\nx\n", false, "bad name.", {}},
        {"long name, whole", std::string(120, 'n') + "\nt\n1 1\nx\n", true, "",
         {std::string(120, 'n'), "t", 1, 1, "x", 0, 0, 0}},
        {"name as long as a button label", std::string(400, 'n') + "\nt\n1 1\nx\n", true, "",
         {std::string(400, 'n'), "t", 1, 1, "x", 0, 0, 0}},
        {"name longer than a button label", std::string(401, 'n') + "\nt\n1 1\nx\n", false, "bad name.", {}},
        {"control character in name", "a\tb\nt\n1 1\nx\n", false, "bad name.", {}},
        {"escape in name", "a\x1b[31m\nt\n1 1\nx\n", false, "bad name.", {}},
        {"delete in name", "Caf\x7f\nt\n1 1\nx\n", false, "bad name.", {}},
        {"Latin-1 name", "Caf\xe9\nt\n1 1\nx\n", true, "", {"Caf\xe9", "t", 1, 1, "x", 0, 0, 0}},
        {"UTF-8 name", "Caf\xc3\xa9\nt\n1 1\nx\n", true, "", {"Caf\xc3\xa9", "t", 1, 1, "x", 0, 0, 0}},
    };
    for (const create_case& c : cases) {
        // Catches log output while the parse runs, so the refusal reason can be checked.
        log_capture log(2);
        popup_definition d;
        // ASSERT stops the loop on a wrong accept or refuse, since the field checks below would
        // then be meaningless.
        ASSERT_EQ(parse_window_create(c.data.c_str(), d), c.ok ? 1 : 0) << c.what;
        if (!c.ok) {
            // A refusal is checked by finding the full prefix plus the reason ("no name.", "bad
            // name.", and so on) anywhere in the captured log.
            EXPECT_NE(log.text().find(std::string("Error in vask_popup_manager::create_window(), ") + c.logged),
                      std::string::npos)
                << c.what << ": " << log.text();
            continue;
        }
        EXPECT_EQ(d.name, c.want.name) << c.what;
        EXPECT_EQ(d.title, c.want.title) << c.what;
        EXPECT_EQ(d.cols, c.want.cols) << c.what;
        EXPECT_EQ(d.rows, c.want.rows) << c.what;
        EXPECT_EQ(d.refresh_command, c.want.refresh_command) << c.what;
        EXPECT_EQ(d.noscroll, c.want.noscroll) << c.what;
        EXPECT_EQ(d.nowrap, c.want.nowrap) << c.what;
        EXPECT_EQ(d.menuonly, c.want.menuonly) << c.what;
    }
    // A null input is refused.
    popup_definition d;
    EXPECT_EQ(parse_window_create(nullptr, d), 0);
    // A 1000-byte refresh command is accepted but cut to 400 bytes.
    std::string long_command = "a\nb\n1 1\n" + std::string(1000, 'c') + "\n";
    ASSERT_EQ(parse_window_create(long_command.c_str(), d), 1);
    EXPECT_EQ(d.refresh_command.size(), 400u);
}

// Stand-ins for buttons: only their addresses matter.
vask_popup_button* button(int i) { return reinterpret_cast<vask_popup_button*>(static_cast<intptr_t>(0x1000 + i)); }

// `add` takes a name, a menu-only flag and a button. `nth` counts from 1: non-menu-only popups
// come newest first, then the menu-only ones. So A, B (menu-only), C gives C, A, B, and 0 or 4
// give null.
TEST(PopupRecords, KeysReachStripPopupsNewestFirstThenMenuOnlyOnes) {
    popup_records r;
    r.add("A", 0, button(1));
    r.add("B", 1, button(2));
    r.add("C", 0, button(3));
    EXPECT_EQ(r.nth(1)->name, "C");
    EXPECT_EQ(r.nth(2)->name, "A");
    EXPECT_EQ(r.nth(3)->name, "B");
    EXPECT_EQ(r.nth(4), nullptr);
    EXPECT_EQ(r.nth(0), nullptr);
    EXPECT_EQ(r.find("B")->button, button(2));
    EXPECT_EQ(r.find("b"), nullptr) << "names match exactly";
    EXPECT_EQ(r.find_button(button(3))->name, "C");
    // Fill the records up to `max_popups`. Once full, `room_for` refuses the next name and logs
    // that it was not created.
    for (int i = 3; i < popup_records::max_popups; i++) r.add("p" + std::to_string(i), 0, button(10 + i));
    EXPECT_TRUE(r.full());
    {
        log_capture log(2);
        EXPECT_FALSE(r.room_for("Q"));
        EXPECT_NE(log.text().find("too many popup windows, 'Q' not created"), std::string::npos) << log.text();
    }
    // `clear` empties everything, so `room_for` accepts again and `nth(1)` finds nothing.
    r.clear();
    EXPECT_TRUE(r.room_for("Q"));
    EXPECT_EQ(r.count(), 0);
    EXPECT_EQ(r.nth(1), nullptr);
}

// `find_with_window` skips records that the predicate says have no window, and returns null for a
// null name or when nothing passes.
TEST(PopupRecords, ANameIsFoundAmongThePopupsThatStillHaveAWindow) {
    popup_records r;
    // "A" lost its window; the "A" made after it is the one found.
    r.add("A", 0, button(1));
    r.add("A", 1, button(2));
    r.add("B", 0, button(3));
    // Only the first "A" (button 1) counts as having lost its window.
    auto has_window = [](const popup_record& p) { return p.button != button(1); };
    EXPECT_EQ(r.find_with_window("A", has_window)->button, button(2));
    EXPECT_EQ(r.find_with_window("B", has_window)->button, button(3));
    EXPECT_EQ(r.find_with_window("A", [](const popup_record&) { return false; }), nullptr);
    EXPECT_EQ(r.find_with_window(nullptr, has_window), nullptr);

    // Names that share the 99 bytes their placement is kept under are two
    // popups all the same.
    const std::string stem(99, 'w');
    // Two names that share their first 99 bytes stay separate records. Looking up the 99-byte stem
    // alone finds neither, because names must match in full.
    r.add(stem + "1", 0, button(4));
    r.add(stem + "2", 0, button(5));
    EXPECT_EQ(r.find_with_window((stem + "1").c_str(), has_window)->button, button(4));
    EXPECT_EQ(r.find_with_window((stem + "2").c_str(), has_window)->button, button(5));
    EXPECT_EQ(r.find(stem.c_str()), nullptr);
}

// Menu ids are handed out in creation order from `popup_menu_1` through `popup_menu_16`. The 17th
// button gets 0 and no entry, and `clear` starts again at the first id. `menu_label` doubles each
// '&' in a name.
TEST(PopupRecords, MenuEntriesGoByIdInCreationOrder) {
    popups_menu_model m;
    EXPECT_EQ(m.add(button(1)), menu_id::popup_menu_1);
    EXPECT_EQ(m.add(button(2)), menu_id::popup_menu_2);
    EXPECT_EQ(m.button_for_id(menu_id::popup_menu_2), button(2));
    // An id past the number of buttons added maps to no button.
    EXPECT_EQ(m.button_for_id(menu_id::popup_menu_3), nullptr) << "fewer popups than the entry number";
    EXPECT_EQ(m.id_for_button(button(1)), menu_id::popup_menu_1);
    for (int i = 3; i <= 16; i++) EXPECT_EQ(m.add(button(i)), menu_id::popup_menu_1 + i - 1);
    EXPECT_EQ(m.add(button(17)), 0) << "the 17th gets no entry";
    EXPECT_EQ(m.id_for_button(button(17)), 0);
    EXPECT_EQ(m.button_for_id(menu_id::popup_menu_16), button(16));
    EXPECT_EQ(m.button_for_id(menu_id::popup_menu_not_connected), nullptr);
    // After `clear`, the next button added gets the first id again.
    m.clear();
    EXPECT_EQ(m.button_for_id(menu_id::popup_menu_1), nullptr);
    EXPECT_EQ(m.add(button(5)), menu_id::popup_menu_1);
    EXPECT_EQ(popups_menu_model::menu_label("Q&A"), "Q&&A");
}

}  // namespace
