/*
 * Keeps the channels in a singly linked list sorted by strcmp on their stored names, alongside
 * pointers into that list for the current, divert, "(all)" and other-page channels and the number
 * of the shown page. It also computes the channel window's pixel layout. find_or_create builds the
 * entries that set_divert, switch_to and the click handlers act on. route_text reads the divert
 * and "(all)" pointers that set_divert leaves, and take_all detaches the chain and nulls every
 * pointer at once.
 */
#include "text/channel_list.h"

#include <cstring>

#include "foundation/buffer.h"
#include "foundation/debug_log.h"

// Example: w 300, th 20, tw 100, tabs 3 gives space 275, tab width 275 / 3 - 2 = 89, below the cap
// of 120, and a tab step of 91.
channel_window_layout compute_channel_layout(int x, int y, int w, int h, int tw, int th, int tabs) {
    channel_window_layout l;
    // A count of zero or less is taken as one, so the division below never divides by zero.
    int n = tabs < 1 ? 1 : tabs;
    int space = w - (th + 4) - 1;
    if (space < 1) space = 1;
    int tabw = space / n - 2;
    if (tabw > tw + th) tabw = tw + th;
    // A strip too narrow for its tabs still gives every tab a pixel.
    if (tabw < 1) tabw = 1;
    l.tab_width = tabw;
    l.tab_height = th + 4;
    l.page_button = {x + space + 2, 2, th, th};
    l.placeholder_tab = {x + 1, y + 1, tabw, th + 4};
    // In a strip lower than its tabs the view still keeps a row of pixels.
    l.placeholder_display = {x, y + th + 5, w, h - th - 5 > 1 ? h - th - 5 : 1};
    l.display = l.placeholder_display;
    l.first_tab_x = x + 1;
    l.tab_y = y + 1;
    l.tab_step = tabw + 2;
    return l;
}

// Example: tw 100 and th 20 give 2 * 122 + 20 + 5 = 269 pixels.
int channel_window_min_width(int tw, int th) { return 2 * (tw + th + 2) + th + 5; }

// The th + 5 matches the offset at which compute_channel_layout places the view below the tabs.
int channel_window_min_height(int th, int view_h) { return th + 5 + view_h; }

channel_list::~channel_list() {
    // take_all nulls the list's pointers before any entry is freed, and each next is saved before
    // its entry is deleted.
    vask_channel_entry* e = take_all();
    while (e) {
        vask_channel_entry* next = e->next;
        delete e;
        e = next;
    }
}

vask_channel_entry* channel_list::find_channel(const char* name) const {
    if (!name) return nullptr;
    char stored[vask_channel_entry::name_size];
    // The lookup key is cut to 39 bytes, the length the header gives for stored names, so a longer
    // name matches its stored channel.
    size_t n = strnlen(name, sizeof stored - 1);
    memcpy(stored, name, n);
    stored[n] = 0;
    for (vask_channel_entry* e = channel_list_head; e; e = e->next)
        if (strcmp(e->name, stored) == 0) return e;
    return nullptr;
}

vask_channel_entry* channel_list::find_or_create(const char* name, int* created) {
    if (created) *created = 0;
    if (!name) return nullptr;
    if (vask_channel_entry* found = find_channel(name)) return found;
    // The limit counts "(all)" too, and count walks the whole list on each call.
    if (count() >= max_channels) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Warning in vask_channel_window::find_or_create_channel(), too many channels, '%s' not created.\n",
                                           name);
        return nullptr;
    }
    auto* e = new vask_channel_entry;
    safe_strcpy(e->name, name, sizeof e->name);
    e->page = current_page;
    vask_channel_entry** link = &channel_list_head;
    while (*link && strcmp((*link)->name, e->name) < 0) link = &(*link)->next;
    e->next = *link;
    *link = e;
    // Only the first entry ever created becomes current here.
    if (!current_channel) current_channel = e;
    if (created) *created = 1;
    return e;
}

vask_channel_entry* channel_list::set_divert(const char* name, const made_hook& made) {
    int created = 0;
    if (!all_channel) {
        all_channel = find_or_create(all_name, &created);
        if (created && made) made(all_channel, 1);
    }
    vask_channel_entry* e = find_or_create(name, &created);
    if (created && made) made(e, 0);
    // If the named channel cannot be made because the name is null or the list is full, the divert
    // falls back to "(all)".
    divert_channel = e ? e : all_channel;
    return divert_channel;
}

int channel_list::count() const {
    int n = 0;
    for (vask_channel_entry* e = channel_list_head; e; e = e->next) n++;
    return n;
}

int channel_list::count_on_page(int page) const {
    int n = 0;
    for (vask_channel_entry* e = channel_list_head; e; e = e->next)
        if (e->page == page) n++;
    return n;
}

vask_channel_entry* channel_list::first_on_page(int page) const {
    for (vask_channel_entry* e = channel_list_head; e; e = e->next)
        if (e->page == page) return e;
    return nullptr;
}

void channel_list::fix_current() {
    if (!current_channel || current_channel->page != current_page)
        if (vask_channel_entry* first = first_on_page(current_page)) current_channel = first;
}

void channel_list::find_default_display_channel() { fix_current(); }

void channel_list::update_active_flags() {
    for (vask_channel_entry* e = channel_list_head; e; e = e->next)
        e->active = e == current_channel && e->page == current_page ? 1 : 0;
}

channel_route channel_list::route_text() {
    channel_route r;
    if (!divert_channel || !all_channel) return r;
    r.first = divert_channel;
    // When the list was full, the divert fell back to "(all)": once is enough.
    if (all_channel != divert_channel) r.second = all_channel;
    if (r.first != current_channel) r.first->notify = 1;
    if (r.second && r.second != current_channel) r.second->notify = 1;
    return r;
}

void channel_list::clear_divert() {
    if (!divert_channel && vask_client_debug_log_level >= 1)
        debug_log_outside(outside_channel_tag,
                          "Error in vask_channel_window::clear_divert_channel(), null divert channel?\n");
    divert_channel = nullptr;
}

void channel_list::switch_to(const char* name) {
    if (vask_channel_entry* e = find_channel(name)) current_channel = e;
}

void channel_list::click_tab(vask_channel_entry* channel) {
    if (!channel) return;
    current_channel = channel;
    channel->notify = 0;
}

void channel_list::click_paging(vask_channel_entry* channel) {
    // This does not touch current_channel, which may now sit on the hidden page until fix_current
    // runs.
    if (channel) channel->page ^= 1;
}

int channel_list::page_flip() {
    current_page ^= 1;
    // The swap lets each page keep the channel it last showed; if the page has no entries, the
    // swapped-in value stays even when it is null or on the other page.
    vask_channel_entry* swap = current_channel;
    current_channel = other_page_channel;
    other_page_channel = swap;
    if (!current_channel || current_channel->page != current_page)
        if (vask_channel_entry* first = first_on_page(current_page)) current_channel = first;
    return current_page == 1 ? 1 : 0;
}

vask_channel_entry* channel_list::take_all() {
    vask_channel_entry* all = channel_list_head;
    channel_list_head = nullptr;
    current_channel = divert_channel = all_channel = other_page_channel = nullptr;
    return all;
}
