// The popup manager with real windows.

#include <gtest/gtest.h>

#include <wx/frame.h>

#include "config/brindle_config.h"
#include "draw/font.h"
#include "text/popup_manager.h"
#include "text/popup_window.h"

namespace {

// Deleting a window by hand must not leave the manager handing out a dangling pointer: the first
// block checks that lookups go null, and the second that a new creation under the same name
// attaches to the record the lost window left.
TEST(PopupManager, LookupsFindThePopupThatStillHasItsWindow) {
    // The font is static because global_font keeps its address after the test returns.
    static vask_font font(12, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                          wxFONTENCODING_DEFAULT);
    global_font = &font;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "popups");
    {
        vask_popup_manager popups(frame, -1);
        // The first newline-separated field, "stats", is the name that find_window and
        // find_display look up.
        popups.create_window("stats\nStats\n20 4\nscore\n\n");
        vask_popup_window* first = popups.find_window("stats");
        ASSERT_NE(first, nullptr);
        // The window system destroys the window; its button and record stay.
        delete first;
        // Both lookups must report nullptr once the window is gone, even though the manager still
        // holds the popup's record.
        EXPECT_EQ(popups.find_window("stats"), nullptr);
        EXPECT_EQ(popups.find_display("stats"), nullptr);

        popups.create_window("stats\nStats\n20 4\nscore\nmenuonly");
        vask_popup_window* second = popups.find_window("stats");
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(popups.find_display("stats"), second->display);
        // A repeat finds that popup and makes no other.
        popups.create_window("stats\nStats\n30 8\nscore\n\n");
        // A repeat under the same name but with a new size leaves the record count at two and the
        // lookup on the same window.
        EXPECT_EQ(popups.records.count(), 2);
        EXPECT_EQ(popups.find_window("stats"), second);
        // clear() runs while the frame still exists, before the manager leaves scope.
        popups.clear();
    }
    frame->Destroy();
}

// A popup whose window is gone does not stop the reset of the others, nor
// the saving of their places.
TEST(PopupManager, ResetAndSaveGoPastAPopupWithoutAWindow) {
    static vask_font font(12, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                          wxFONTENCODING_DEFAULT);
    global_font = &font;
    character_config record;
    // The stack record receives what save_positions and clear write; it is unhooked again before
    // it goes out of scope.
    BrindleConfig::Instance()->current_char_cfg = &record;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "popups");
    {
        vask_popup_manager popups(frame, -1);
        popups.create_window("older\nOlder\n20 4\nscore\n\n");
        vask_popup_window* older = popups.find_window("older");
        ASSERT_NE(older, nullptr);
        // This is the client size from the first creation, which reset_positions must restore.
        const wxSize text_size = older->GetClientSize();
        popups.create_window("newer\nNewer\n30 6\nwho\n\n");
        // "newer" keeps its record but loses its window, so save and reset must step past a record
        // that has no window.
        delete popups.find_window("newer");

        older->Move(300, 200);
        older->SetClientSize(400, 250);
        popups.save_positions();
        popup_data saved = BrindleConfig::GetPopupData("older");
        EXPECT_EQ(wxRect(saved.x, saved.y, saved.width, saved.height), wxRect(300, 200, 400, 250));

        popups.reset_positions();
        // A reset puts the corner at (48, 48) and the client size back to text_size, and zeroes
        // the saved rectangle.
        EXPECT_EQ(older->placement().corner, wxPoint(48, 48));
        EXPECT_EQ(older->placement().client, text_size);
        saved = BrindleConfig::GetPopupData("older");
        EXPECT_EQ(wxRect(saved.x, saved.y, saved.width, saved.height), wxRect(0, 0, 0, 0));
        popups.clear();
        // clear() saves the places once more, so the stored rectangle becomes the reset corner and
        // size.
        saved = BrindleConfig::GetPopupData("older");
        EXPECT_EQ(wxRect(saved.x, saved.y, saved.width, saved.height), wxRect(wxPoint(48, 48), text_size));
    }
    BrindleConfig::Instance()->current_char_cfg = nullptr;
    frame->Destroy();
}

}  // namespace
