#pragma once

#include <wx/event.h>

#include "draw/image_button.h"
#include "draw/transparent_window.h"
#include "text/ansi_display.h"
#include "text/channel_list.h"

class vask_channel_window;

// The small page button: on a tab it moves that channel to the other page;
// the window's own one flips the page shown.
class vask_channel_paging_button : public vask_button {
public:
    vask_channel_paging_button(wxWindow* parent, int id, vask_channel_window* window);

    void redraw_bitmaps() override;
    void clicked_handler(wxMouseEvent& event);

    vask_channel_entry* channel = nullptr;
    vask_channel_window* channel_window;

private:
    wxDECLARE_EVENT_TABLE();
};

// One channel's tab. Its look follows its two flags only: the current
// channel's tab is normal, one with unread text pressed, others disabled.
class vask_channel_button : public vask_button {
public:
    vask_channel_button(vask_channel_window* window, wxWindow* parent, int id);

    void SetSize(int x, int y, int w, int h) override;
    void SetSize(int w, int h) override;
    void redraw_bitmaps() override;
    void set_notify(int on);
    void set_active(int on);
    void clicked_handler(wxMouseEvent& event);

    vask_channel_window* channel_window;
    // A child window of the tab, owned by it as the toolkit wants.
    vask_channel_paging_button* paging_button;
    int notify = 0;
    int active = 0;
    // The channel of the tab: clicks find their channel through it.
    vask_channel_entry* channel = nullptr;

private:
    void apply_state();

    wxDECLARE_EVENT_TABLE();
};

// One channel's text view, framed so that it opens towards its tab.
class vask_channel_display : public vask_ansi_display {
public:
    vask_channel_display(vask_channel_button* tab, wxWindow* parent, int id, wxString name);

    void repaint_dc(vask_bitmap& bmp) override;

    vask_channel_button* tab;
};

// The tabbed strip of chat channels above the main text view. Its tabs,
// text views and page button are child windows of the main window placed
// inside the group's rectangle.
class vask_channel_window : public vask_transparent_window {
public:
    explicit vask_channel_window(wxWindow* parent);
    ~vask_channel_window() override;

    void show_handler(int on) override;
    void resize() override;
    void change_theme() override;

    void set_divert_channel(const char* name);
    void clear_divert_channel();
    void display_socket_data(const char* text, int len);
    vask_channel_entry* find_or_create_channel(const char* name, int is_all);
    vask_channel_entry* find_channel(const char* name) { return list.find_channel(name); }
    void switch_tab(const char* name);
    void find_default_display_channel();
    void clear();
    void clear_all_displays_changed_flag();
    void update_all_displays_changed_flag();
    void change_font(vask_font* font);
    void change_button_font();
    int current_channel_scrolling_enabled();
    void set_current_channel_scrolling(int on);
    void clear_mouse_selection();
    void do_page_flip();
    // The least room for the tabs and a text view (for the main window's
    // least size).
    int get_min_xsize();
    int get_min_ysize();

    // The clicks of the tabs and page buttons.
    void tab_clicked(vask_channel_button* tab);
    void paging_clicked(vask_channel_paging_button* button);

    channel_list list;
    vask_channel_button* placeholder_tab;
    vask_ansi_display* placeholder_display;
    vask_channel_paging_button* page_button;

private:
    // The text view whose scrolling the keys act on.
    vask_ansi_display* current_view();
    // The tab and text view of a channel just made.
    void add_channel_windows(vask_channel_entry* e, int is_all);
};
