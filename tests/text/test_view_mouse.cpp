// A player's mouse on the text views, driven with xdotool: the popup's
// scroll bar and selecting text. This binary runs on a display of its own,
// so that the pointer and the clipboard are nobody else's.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/frame.h>

#include "draw/animation.h"
#include "draw/font.h"
#include "support/private_display.h"
#include "support/temp_dir.h"
#include "support/window_testing.h"
#include "text/ansi_display.h"
#include "text/popup_manager.h"
#include "text/popup_window.h"
#include "x_clipboard.h"

namespace {

// Started while the program starts up, before the toolkit opens DISPLAY.
const own_display test_display("mouse tests");

vask_font* test_font() {
    static vask_font* font = new vask_font(12, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false,
                                           wxEmptyString, wxFONTENCODING_DEFAULT);
    return font;
}

// Runs xdotool to its end while this process keeps answering the X server.
void xdotool(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"xdotool"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    ASSERT_EQ(run_pumping(argv.data(), ""), 0) << args[0];
}

std::string at(int v) { return std::to_string(v); }

void click(wxPoint p) { xdotool({"mousemove", at(p.x), at(p.y), "click", "1"}); }

// A press at one point of the screen, a move to another, a release there.
void drag(wxPoint from, wxPoint to) {
    xdotool({"mousemove", at(from.x), at(from.y), "mousedown", "1", "mousemove", at(to.x), at(to.y), "mouseup", "1"});
}

// The screen point x pixels into a row of the text store's view: rows count
// from the top in a top-anchored view, from the bottom in the others.
wxPoint row_point(vask_textctrl* t, int row, int x) {
    int h = t->line_height;
    int top = t->anchor_top ? row * h : t->view_height() - 1 - (row + 1) * h;
    return t->ClientToScreen(wxPoint(x, top + h / 2));
}

// Whether the screen shows something drawn along a row of the view: more
// than one colour there. A view shown a moment ago may not stand on the
// screen yet; a press there would reach the frame beneath, not the view.
bool row_drawn(vask_textctrl* t, int row) {
    wxPoint left = row_point(t, row, 0);
    rgb_image shot;
    if (!read_screen(left.x, left.y - t->line_height / 2, t->view_width(), t->line_height, shot)) return false;
    for (size_t i = 3; i + 2 < shot.pixels.size(); i++)
        if (shot.pixels[i] != shot.pixels[i % 3]) return true;
    return false;
}

// Drags along a row of the view; the selected text, or "" when no selection
// came of it.
std::string drag_along_row(vask_textctrl* t, int row) {
    t->clear_mouse_selection();
    drag(row_point(t, row, 2), row_point(t, row, t->view_width() - 4));
    std::string text;
    if (pump_until([&] { return t->has_mouse_selection() && !t->dragging; }, 10000)) t->selection_text(text);
    return text;
}

// What another program pastes, waiting up to ten seconds for want.
std::string clipboard_until(const temp_dir& dir, const std::string& want) {
    const char* argv[] = {"xclip", "-o", "-selection", "clipboard", nullptr};
    std::string got;
    for (int i = 0; i < 50 && got != want; i++) {
        run_pumping(argv, dir.file("clip.txt"));
        got = read_file(dir.file("clip.txt"));
        if (got != want) pump_for(200);
    }
    return got;
}

class view_mouse_test : public ::testing::Test {
protected:
    void SetUp() override {
        global_font = test_font();
        frame = new wxFrame(nullptr, wxID_ANY, "views", wxPoint(360, 240), wxSize(280, 200));
        frame->Show();
        ASSERT_TRUE(pump_until([&] { return frame->IsShownOnScreen(); }));
    }
    void TearDown() override {
        frame->Destroy();
        take_selections_away();
        pump_for(50);
    }

    // A bottom-anchored text view on the frame, laid out and holding text.
    vask_textctrl* text_view(const char* text) {
        auto* view = new vask_ansi_display(frame, wxID_ANY, "view");
        view->set_initial_font(test_font());
        view->SetSize(0, 0, 260, 160);
        EXPECT_TRUE(pump_until([&] { return view->textctrl->IsShownOnScreen(); }));
        vask_animated::animation_update(20);
        view->write(text);
        view->refresh_text();
        // The player sees the last two lines before the mouse reaches them.
        vask_textctrl* t = view->textctrl;
        EXPECT_TRUE(pump_until([&] { return row_drawn(t, 0) && row_drawn(t, 1); }, 10000)) << "the text never showed";
        return t;
    }

    wxFrame* frame = nullptr;
};

TEST_F(view_mouse_test, ThePopupScrollBarStopsWhereTheLastLineIsTheBottomRow) {
    vask_popup_manager popups(frame, -1);
    popups.create_window("list\nList\n30 9\nlook\n\n");
    vask_popup_window* window = popups.find_window("list");
    ASSERT_NE(window, nullptr);
    window->Show();
    vask_ansi_display* view = window->display;
    vask_textctrl* text = view->textctrl;
    ASSERT_TRUE(pump_until([&] { return window->IsShownOnScreen() && text->get_visible_line_count() == 9; }));
    vask_animated::animation_update(20);

    // Six lines in nine rows: a click on the track below the thumb leaves
    // them where they are.
    view->write("line 0");
    for (int i = 1; i < 6; i++) view->write(("\nline " + std::to_string(i)).c_str());
    view->refresh_text();
    ASSERT_TRUE(pump_until([&] { return view->scrollbar->GetThumbSize() == 9; }));
    wxRect bar = view->scrollbar->GetScreenRect();
    click({bar.x + bar.width / 2, bar.y + bar.height - 4});
    EXPECT_EQ(drag_along_row(text, 0), "line 0");

    // Twenty lines: clicks below the thumb go no further than the last line
    // on the bottom row.
    for (int i = 6; i < 20; i++) view->write(("\nline " + std::to_string(i)).c_str());
    view->refresh_text();
    ASSERT_TRUE(pump_until([&] { return view->scrollbar->GetRange() >= 20; }));
    for (int i = 0; i < 3; i++) click({bar.x + bar.width / 2, bar.y + bar.height - 4});
    EXPECT_EQ(drag_along_row(text, 8), "line 19");
    EXPECT_EQ(drag_along_row(text, 0), "line 11");
    popups.clear();
}

TEST_F(view_mouse_test, SelectingTheSameLineAgainCopiesItAgain) {
    temp_dir dir;
    vask_textctrl* text = text_view("alpha beta gamma\nsecond line");
    // Along the first line; what shows is the clipboard, nothing else.
    auto select_line = [&] { drag(row_point(text, 1, 2), row_point(text, 1, text->view_width() - 4)); };

    select_line();
    EXPECT_EQ(clipboard_until(dir, "alpha beta gamma"), "alpha beta gamma");
    // Another program copies something; the player selects the same line.
    {
        FILE* f = fopen(dir.file("other.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("from another program", f);
        fclose(f);
    }
    x_selection_owner other("clipboard", dir.file("other.txt"));
    ASSERT_TRUE(other.started());
    ASSERT_EQ(clipboard_until(dir, "from another program"), "from another program");
    select_line();
    EXPECT_EQ(clipboard_until(dir, "alpha beta gamma"), "alpha beta gamma");
}

TEST_F(view_mouse_test, APressSoonAfterAClickStartsItsOwnSelection) {
    vask_textctrl* text = text_view("alpha beta gamma\nsecond line");
    // A click in the first character, then, within the double-click time and
    // distance, a press in the second and a drag to the end of the line.
    int cw = text->char_width[static_cast<unsigned char>('s')];
    ASSERT_GT(cw, 3);
    wxPoint first = row_point(text, 0, cw - 1), second = row_point(text, 0, cw + 2);
    wxPoint end = row_point(text, 0, text->view_width() - 4);
    xdotool({"mousemove", at(first.x), at(first.y), "click", "1", "mousemove", at(second.x), at(second.y),
             "mousedown", "1", "mousemove", at(end.x), at(end.y), "mouseup", "1"});
    ASSERT_TRUE(pump_until([&] { return text->has_mouse_selection() && !text->dragging; }, 10000));
    std::string selected;
    text->selection_text(selected);
    EXPECT_EQ(selected, "econd line");
}

}  // namespace
