// The popup manager with real windows.

#include <gtest/gtest.h>

#include <wx/frame.h>

#include "draw/font.h"
#include "text/popup_manager.h"
#include "text/popup_window.h"

namespace {

TEST(PopupManager, LookupsFindThePopupThatStillHasItsWindow) {
    static vask_font font(12, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                          wxFONTENCODING_DEFAULT);
    global_font = &font;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "popups");
    {
        vask_popup_manager popups(frame, -1);
        popups.create_window("stats\nStats\n20 4\nscore\n\n");
        vask_popup_window* first = popups.find_window("stats");
        ASSERT_NE(first, nullptr);
        // The window system destroys the window; its button and record stay.
        delete first;
        EXPECT_EQ(popups.find_window("stats"), nullptr);
        EXPECT_EQ(popups.find_display("stats"), nullptr);

        popups.create_window("stats\nStats\n20 4\nscore\nmenuonly");
        vask_popup_window* second = popups.find_window("stats");
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(popups.find_display("stats"), second->display);
        // A repeat finds that popup and makes no other.
        popups.create_window("stats\nStats\n30 8\nscore\n\n");
        EXPECT_EQ(popups.records.count(), 2);
        EXPECT_EQ(popups.find_window("stats"), second);
        popups.clear();
    }
    frame->Destroy();
}

}  // namespace
