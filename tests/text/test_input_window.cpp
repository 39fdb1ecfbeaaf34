#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "draw/pixels.h"
#include "input_line_fakes.h"
#include "support/private_display.h"
#include "support/window_testing.h"
#include "text/clipboard.h"
#include "text/input_window.h"

// Last: Xlib defines macros that clash with the toolkit's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// This binary types and copies on a display of its own. It is started while
// the program starts up, so it is there before the shared toolkit environment
// opens DISPLAY, and stopped when the program exits, after the toolkit ended.
const own_display test_display("window tests");

// A frame with an input panel that fills it, talking to a recording host.
class input_window_test : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "input", wxPoint(0, 0), wxSize(400, 60));
        // The frame would stretch a single child over its client area.
        auto* holder = new wxWindow(frame, wxID_ANY);
        panel = new vask_input_window(holder, 7, "command");
        panel->SetSize(0, 0, 400, 40);
        line = &panel->line_edit;
        line->set_host(&host);
        line->set_initial_font(nullptr);
        frame->Show();
        frame->Raise();
        pump_until([&] { return line->IsShownOnScreen(); });
        panel->SetFocus();
        pump_for(200);
    }
    void TearDown() override {
        frame->Destroy();
        pump_for(50);
    }

    void key(int code, int modifiers = 0) {
        for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP}) {
            wxKeyEvent event(type);
            event.m_keyCode = code;
            event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
            event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
            event.SetEventObject(line);
            line->GetEventHandler()->ProcessEvent(event);
        }
    }

    // How many of the line's pixels on the screen differ from the input
    // background (64, 64, 64). Read straight from the X server: the
    // toolkit's screen context keeps serving its first snapshot.
    int foreign_pixels() {
        pump_for(150);
        wxPoint at = line->GetScreenPosition();
        wxSize size = line->GetSize();
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            ADD_FAILURE() << "no X display";
            return -1;
        }
        XImage* img = XGetImage(display, DefaultRootWindow(display), at.x, at.y, static_cast<unsigned>(size.GetWidth()),
                                static_cast<unsigned>(size.GetHeight()), AllPlanes, ZPixmap);
        int n = -1;
        if (img) {
            n = 0;
            for (int y = 0; y < size.GetHeight(); y++)
                for (int x = 0; x < size.GetWidth(); x++) {
                    unsigned long p = XGetPixel(img, x, y);
                    if (channel(p, img->red_mask) != 64 || channel(p, img->green_mask) != 64 ||
                        channel(p, img->blue_mask) != 64)
                        n++;
                }
            XDestroyImage(img);
        }
        XCloseDisplay(display);
        return n;
    }

    static int channel(unsigned long pixel, unsigned long mask) {
        if (!mask) return 0;
        while (!(mask & 1)) {
            mask >>= 1;
            pixel >>= 1;
        }
        return static_cast<int>((pixel & mask) * 255 / mask);
    }

    scoped_settings settings;
    recording_host host;
    wxFrame* frame = nullptr;
    vask_input_window* panel = nullptr;
    vask_line_edit* line = nullptr;
};

TEST_F(input_window_test, TheLineIsNamedAndPlacedInsideThePanelsBorder) {
    EXPECT_EQ(line->GetName(), "command input window");
    EXPECT_EQ(line->GetId(), 7);
    EXPECT_EQ(line->GetPosition(), wxPoint(2, 1));
    wxSize client = panel->GetClientSize();
    EXPECT_EQ(line->GetSize(), wxSize(client.GetWidth() - 4, client.GetHeight() - 2));
    EXPECT_EQ(line->GetBackgroundColour(), wxColour(64, 64, 64));
    EXPECT_EQ(line->GetForegroundColour(), wxColour(255, 255, 255));
}

TEST_F(input_window_test, TypedKeysReachTheLineAndReturnHandsItToTheDispatcher) {
    wxUIActionSimulator sim;
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == line; }));
    sim.Text("look");
    ASSERT_TRUE(pump_until([&] { return line->GetValue() == "look"; })) << line->GetValue();
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(pump_until([&] { return !host.commands.empty(); }));
    EXPECT_EQ(host.commands, std::vector<std::string>{"look|1"});
    EXPECT_EQ(line->GetValue(), "");
}

TEST_F(input_window_test, HistoryKeysBrowseTheActiveSet) {
    line->swap_history(2);
    for (const char* text : {"look", "north"}) {
        line->ChangeValue(text);
        line->SetInsertionPointEnd();
        key(WXK_RETURN);
    }
    EXPECT_EQ(host.commands, (std::vector<std::string>{"look|1", "north|1"}));
    line->ChangeValue("draft");
    line->SetInsertionPointEnd();
    key(WXK_UP);
    EXPECT_EQ(line->GetValue(), "north");
    key(WXK_UP);
    EXPECT_EQ(line->GetValue(), "look");
    key(WXK_DOWN);
    key(WXK_DOWN);
    EXPECT_EQ(line->GetValue(), "draft");
    EXPECT_EQ(line->GetInsertionPoint(), 5);

    // The wheel scrolls the main view, not the line.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = -120;
    wheel.m_wheelDelta = 120;
    line->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(host.calls.back(), "scroll_down 3");
    // Pushthrough while playing leaves the sent line wholly selected.
    settings.record.cmd_pushthrough = 1;
    host.state = 2;
    key(WXK_RETURN);
    EXPECT_EQ(line->GetValue(), "draft");
    long from = -1, to = -1;
    line->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 5);
}

TEST_F(input_window_test, APasswordIsNeverVisibleAndNeverStored) {
    line->swap_history(1);
    wxUIActionSimulator sim;
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == line; }));
    // The capture sees typed text in normal mode.
    sim.Text("WWWW");
    ASSERT_TRUE(pump_until([&] { return line->GetValue() == "WWWW"; }));
    EXPECT_GT(foreign_pixels(), 20);
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(pump_until([&] { return line->GetValue().empty(); }));
    EXPECT_GT(foreign_pixels(), 0) << "the caret at least";

    line->disable_echo();
    EXPECT_EQ(line->local_echo_enabled(), 0);
    sim.Text("HUNTER");
    ASSERT_TRUE(pump_until([&] { return line->GetValue() == "HUNTER"; }));
    EXPECT_EQ(foreign_pixels(), 0);

    // A font change and history keys keep it hidden; browsing never saves it.
    line->change_font(nullptr);
    EXPECT_EQ(foreign_pixels(), 0);
    key(WXK_UP);
    EXPECT_EQ(line->GetValue(), "WWWW");
    EXPECT_EQ(foreign_pixels(), 0);
    key(WXK_DOWN);
    EXPECT_EQ(line->GetValue(), "");
    sim.Text("HUNTER");
    ASSERT_TRUE(pump_until([&] { return line->GetValue() == "HUNTER"; }));

    // Sent with pushthrough on while playing: it still leaves the line.
    settings.record.cmd_pushthrough = 1;
    host.state = 2;
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(pump_until([&] { return host.commands.size() == 2; }));
    EXPECT_EQ(host.commands.back(), "HUNTER|1");
    EXPECT_EQ(line->GetValue(), "");
    EXPECT_EQ(foreign_pixels(), 0);

    line->enable_echo();
    line->history_display();
    EXPECT_EQ(host.display.find("HUNTER"), std::string::npos);
    EXPECT_NE(host.display.find("WWWW"), std::string::npos);
}

TEST_F(input_window_test, APasswordCannotBeSelected) {
    wxUIActionSimulator sim;
    ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == line; }));
    auto selected = [&] {
        long from = 0, to = 0;
        line->GetSelection(&from, &to);
        return from != to;
    };
    wxPoint at = line->GetScreenPosition();
    auto double_click = [&] {
        sim.MouseMove(at.x + 10, at.y + 8);
        pump_for(50);
        sim.MouseDblClick();
        pump_for(100);
    };
    // The simulated keys and clicks select while echo is on.
    sim.Text("HUNTER");
    ASSERT_TRUE(pump_until([&] { return line->GetValue() == "HUNTER"; }));
    double_click();
    ASSERT_TRUE(pump_until(selected));
    line->SetInsertionPointEnd();
    sim.Char('A', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until(selected));
    line->Clear();

    line->disable_echo();
    sim.Text("HUNTER");
    ASSERT_TRUE(pump_until([&] { return line->GetValue() == "HUNTER"; }));
    sim.Char(WXK_LEFT, wxMOD_SHIFT);
    sim.Char(WXK_LEFT, wxMOD_SHIFT | wxMOD_CONTROL);
    sim.Char('A', wxMOD_CONTROL);
    pump_for(100);
    EXPECT_FALSE(selected());
    double_click();
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    pump_for(100);
    EXPECT_FALSE(selected());
    EXPECT_EQ(foreign_pixels(), 0);
    EXPECT_EQ(line->GetValue(), "HUNTER");
}

TEST_F(input_window_test, CopyAndPasteGoThroughThePlainTextClipboard) {
    line->ChangeValue("say hello");
    line->SetSelection(4, 9);
    long caret = line->GetInsertionPoint();
    key('C', wxMOD_CONTROL);
    wxString copied;
    ASSERT_EQ(get_clipboard_data(copied), 1);
    EXPECT_EQ(copied, "hello");
    EXPECT_EQ(line->GetInsertionPoint(), caret);
    EXPECT_FALSE(line->HasSelection());
    EXPECT_TRUE(host.calls.empty());

    // Pasted text arrives as 7-bit text and replaces the selection.
    wxString accented = wxString::FromUTF8("caf\xc3\xa9 \xe2\x82\xac");
    set_clipboard_data(accented);
    line->SetSelection(4, 9);
    key('V', wxMOD_CONTROL);
    EXPECT_EQ(line->GetValue(), "say caf. .");
    // The control's own paste (Shift+Insert) takes the same road.
    wxString plain("!");
    set_clipboard_data(plain);
    line->SetInsertionPoint(0);
    wxClipboardTextEvent paste(wxEVT_TEXT_PASTE, line->GetId());
    paste.SetEventObject(line);
    line->GetEventHandler()->ProcessEvent(paste);
    EXPECT_EQ(line->GetValue(), "!say caf. .");

    // The toolkit frees what it offered only from its event loop.
    ASSERT_TRUE(wxTheClipboard->Open());
    for (bool primary : {false, true}) {
        wxTheClipboard->UsePrimarySelection(primary);
        wxTheClipboard->Clear();
    }
    wxTheClipboard->UsePrimarySelection(false);
    wxTheClipboard->Close();
    pump_for(100);
}

TEST_F(input_window_test, TheFrameIsAStrongBorderThatFlashesOnRequest) {
    wxSize client = panel->GetClientSize();
    int w = client.GetWidth(), h = client.GetHeight();
    vask_bitmap bmp(w, h);
    panel->repaint_dc(bmp);
    const rgba white{255, 255, 255, 255}, grey{128, 128, 128, 255}, black{0, 0, 0, 255};
    EXPECT_EQ(pixel_at(bmp, 0, h / 2), white);
    EXPECT_EQ(pixel_at(bmp, 1, h / 2), grey);
    EXPECT_EQ(pixel_at(bmp, w - 1, h / 2), white);
    EXPECT_EQ(pixel_at(bmp, w - 2, h / 2), white);
    EXPECT_EQ(pixel_at(bmp, w / 2, 0), white);
    EXPECT_EQ(pixel_at(bmp, w / 2, h - 1), white);
    EXPECT_EQ(pixel_at(bmp, w / 2, h / 2), black);

    // 16 phases of 200 ms, black first, then white on odd phases left.
    panel->start_newbie_demo_mode_flashing();
    panel->repaint_dc(bmp);
    EXPECT_EQ(pixel_at(bmp, 0, h / 2), black);
    EXPECT_EQ(pixel_at(bmp, 1, h / 2), black);
    EXPECT_EQ(panel->animation_callback(100), 1);
    panel->repaint_dc(bmp);
    EXPECT_EQ(pixel_at(bmp, 0, h / 2), black);
    EXPECT_EQ(panel->animation_callback(100), 1);
    panel->repaint_dc(bmp);
    EXPECT_EQ(pixel_at(bmp, 1, h / 2), white);
    EXPECT_EQ(pixel_at(bmp, w / 2, h - 1), white);
    int calls = 0;
    while (panel->animation_callback(200)) calls++;
    EXPECT_EQ(calls, 14);
    panel->repaint_dc(bmp);
    EXPECT_EQ(pixel_at(bmp, 1, h / 2), grey);
}

}  // namespace
