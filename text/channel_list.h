#pragma once

// The channel window's list of channels without the toolkit: the sorted
// list, the current, divert and "(all)" channels, the two tab pages, the
// unread marks, the clicks and the layout arithmetic. The window owns one
// and makes the tab and text view of every entry it creates.

#include <functional>

class vask_channel_button;
class vask_channel_display;

// One channel.
struct vask_channel_entry {
    static constexpr int name_size = 40;

    char name[name_size] = {};
    vask_channel_button* tab = nullptr;
    vask_channel_display* display = nullptr;
    vask_channel_entry* next = nullptr;
    // The tab page, 0 or 1.
    int page = 0;
    // The tab's look: unread text, and being the current channel.
    int notify = 0;
    int active = 0;
};

struct channel_rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Where the parts of the window go inside the rectangle x, y, w, h.
struct channel_window_layout {
    channel_rect page_button;
    channel_rect placeholder_tab;
    channel_rect placeholder_display;
    // Every channel's text view, on both pages.
    channel_rect display;
    // Tab i of the shown page is at first_tab_x + i * tab_step.
    int first_tab_x = 0;
    int tab_y = 0;
    int tab_step = 0;
    int tab_width = 1;
    int tab_height = 1;
};

// tw and th: the size of "123456789012345678" in the large button font;
// tabs: the number of tabs on the shown page.
channel_window_layout compute_channel_layout(int x, int y, int w, int h, int tw, int th, int tabs);

// The least room the window needs, with tw and th as above: two tabs at
// their full width beside the page button (the "(all)" tab and the first
// channel's; more tabs share the room or go to the other page), and under
// the tabs a text view of view_h.
int channel_window_min_width(int tw, int th);
int channel_window_min_height(int th, int view_h);

// Where one run of diverted text goes.
struct channel_route {
    vask_channel_entry* first = nullptr;
    vask_channel_entry* second = nullptr;
};

class channel_list {
public:
    // "(all)" included; a server cannot make more tabs than this.
    static constexpr int max_channels = 32;
    static constexpr const char* all_name = "(all)";

    channel_list() = default;
    channel_list(const channel_list&) = delete;
    channel_list& operator=(const channel_list&) = delete;
    ~channel_list();

    // Names are compared as they are stored, cut to 39 characters, so that a
    // long name always finds its own channel.
    vask_channel_entry* find_channel(const char* name) const;
    // The existing entry, or a new one on the shown page inserted in name
    // order (*created 1), which becomes current when none is. Null for a
    // null name and when the list is full.
    vask_channel_entry* find_or_create(const char* name, int* created);
    // "chdiv": the first divert makes "(all)"; then the named channel, made
    // when it is new, receives the diverted text, or "(all)" alone when no
    // more channels can be made. made(entry, is_all) hears of every entry
    // made here, so that the window gives it a tab and a view.
    using made_hook = std::function<void(vask_channel_entry*, int)>;
    vask_channel_entry* set_divert(const char* name, const made_hook& made);
    int count() const;
    int count_on_page(int page) const;
    vask_channel_entry* first_on_page(int page) const;
    // The current channel moves to the shown page's first when it is
    // missing or on the other page.
    void fix_current();
    void find_default_display_channel();
    // The current channel becomes the active one, every other inactive.
    void update_active_flags();

    // The targets of one run of diverted text; marks the ones that are not
    // current as unread. Both null when there is no divert or no "(all)".
    channel_route route_text();
    // "chudiv": the divert ends, and the list routes no text until the
    // next. A divert that was not there is logged (level 1).
    void clear_divert();
    // The channel of that name becomes current; an unknown name changes
    // nothing.
    void switch_to(const char* name);
    // A click on a channel's tab: it becomes current and its mark goes.
    void click_tab(vask_channel_entry* channel);
    // A click on a tab's paging button.
    void click_paging(vask_channel_entry* channel);
    // The window's page button; returns the page button's state (1 on page 1).
    int page_flip();

    // Hands every entry to the caller (linked through next) and starts over.
    vask_channel_entry* take_all();

    vask_channel_entry* channel_list_head = nullptr;
    vask_channel_entry* current_channel = nullptr;
    vask_channel_entry* divert_channel = nullptr;
    vask_channel_entry* all_channel = nullptr;
    vask_channel_entry* other_page_channel = nullptr;
    int current_page = 0;
};
