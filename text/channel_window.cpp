/*
 * Builds the channel strip from one tab, one paging button and one text view per entry of list,
 * plus a shared page button and a placeholder tab and view that stand in while the current page
 * has no channels. An entry's windows are made hidden when the entry is first made. After each
 * change, resize lays out the current page's tabs in list order and gives every view one
 * rectangle, and show_handler shows only that page's tabs and the active entry's view. Clicks on
 * tabs and paging buttons call back into the window, which updates list before relaying out.
 * Incoming text goes to up to two entries chosen by list, and their tabs are marked unread unless
 * current.
 */
#include "text/channel_window.h"

#include <algorithm>
#include <string>

#include "draw/themes.h"
#include "foundation/debug_log.h"

namespace {

// Mid grey for the frames of tabs that are not current and for the inner frame line of a view that
// follows its text.
const vask_color grey128{128, 128, 128};

// The three looks of a tab and its page button: 0 current, 1 unread, 2 other.
int derived_state(int notify, int active) { return active ? 0 : notify ? 1 : 2; }

wxString tooltip_for(const char* name) { return wxString::Format("Tabbed display for channel '%s'.", name); }

// The size of the 18 characters that a tab at its full width holds.
void full_tab_text_size(int* tw, int* th) {
    *tw = *th = 0;
    // With no button font yet, both sizes stay 0, and layout and minimum sizes are computed from
    // zero text.
    if (global_button_large_font) global_button_large_font->GetTextSize("123456789012345678", tw, th);
}

}  // namespace

wxBEGIN_EVENT_TABLE(vask_channel_paging_button, vask_embedded_window)
    VASK_EVT_MOUSE_GROUP(vask_channel_paging_button::clicked_handler)
wxEND_EVENT_TABLE()

vask_channel_paging_button::vask_channel_paging_button(wxWindow* parent, int id, vask_channel_window* window)
    : vask_button(parent, id), channel_window(window) {}

// Draws the paging button's looks. The default images get the theme's t[3] face with a white
// border and a falling diagonal. One look on t[18], with a light grey border and a rising
// diagonal, serves the clicked and disabled images.
void vask_channel_paging_button::redraw_bitmaps() {
    const vask_color* t = current_button_theme;
    // With no theme loaded, nothing is drawn and the images set before stay.
    if (!t) return;
    wxSize size = GetSize();
    // Clamped to 1 so that a window not yet laid out still gets a 1 by 1 bitmap rather than an
    // empty one.
    int w = std::max(size.GetWidth(), 1), h = std::max(size.GetHeight(), 1);
    vask_bitmap normal(w, h);
    normal.Clear(t[3]);
    draw_thin_border(normal, vask_WHITE, w, h);
    normal.DrawLine(3, 3, w - 4, h - 4, vask_WHITE);
    set_image_default(normal);
    set_image_default_hover(normal);
    vask_bitmap other(w, h);
    other.Clear(t[18]);
    draw_thin_border(other, vask_LIGHT_GREY, w, h);
    other.DrawLine(3, h - 4, w - 4, 3, vask_LIGHT_GREY);
    set_image_clicked(other);
    set_image_clicked_hover(other);
    set_image_disabled(other);
}

// Acts on the left button's press, not its release; the window tells its own page button apart
// from a tab's.
void vask_channel_paging_button::clicked_handler(wxMouseEvent& event) {
    if (event.LeftDown() && channel_window) channel_window->paging_clicked(this);
}

wxBEGIN_EVENT_TABLE(vask_channel_button, vask_embedded_window)
    VASK_EVT_MOUSE_GROUP(vask_channel_button::clicked_handler)
wxEND_EVENT_TABLE()

vask_channel_button::vask_channel_button(vask_channel_window* window, wxWindow* parent, int id)
    : vask_button(parent, id),
      channel_window(window),
      paging_button(new vask_channel_paging_button(this, -1, window)) {
    // Both flags start at 0, so a new tab and its paging button take state 2, the other-channel
    // look.
    apply_state();
}

// The paging button is a child of the tab, so it is placed within the tab: a square at the right
// end, 3 pixels down. For w=120 and h=24 it sits at x=98 with side 21, covering x 98 to 118.
void vask_channel_button::SetSize(int x, int y, int w, int h) {
    vask_button::SetSize(x, y, w, h);
    int side = h - 3;
    paging_button->SetSize(w + 2 - h, 3, side, side);
}

// Same position with a smaller square: for w=120 and h=24 the side is 18, still at x=98.
void vask_channel_button::SetSize(int w, int h) {
    vask_button::SetSize(w, h);
    int side = h - 6;
    paging_button->SetSize(w + 2 - h, 3, side, side);
}

void vask_channel_button::apply_state() {
    // The tab and its paging button always share one state, so both show current, unread or other
    // together.
    int state = derived_state(notify, active);
    set_button_state(state);
    paging_button->set_button_state(state);
}

void vask_channel_button::set_notify(int on) {
    // Returns early when nothing changes, so repeated notices do not set the button state again.
    if (notify == on) return;
    notify = on;
    apply_state();
}

void vask_channel_button::set_active(int on) {
    if (active == on) return;
    active = on;
    apply_state();
}

// Builds the tab's three looks with one lambda, so they differ only in colors. Unread gets a red
// label on t[18], current gets t[4] on t[3] with a white frame, and other tabs get a light grey
// label.
void vask_channel_button::redraw_bitmaps() {
    const vask_color* t = current_button_theme;
    if (!t) return;
    wxSize size = GetSize();
    int w = std::max(size.GetWidth(), 1), h = std::max(size.GetHeight(), 1);
    // Left, right and top edges: the tab stays open towards its text view.
    const int edges = 11;
    // Draws the background and the name and frames the left, right and top sides. It then sets a
    // frame-colored pixel one row down inside each top corner and blackens the two top corner
    // pixels, which cuts the corners.
    auto draw = [&](const vask_color& face, const vask_color& label, const vask_color& frame) {
        vask_bitmap bmp(w, h);
        draw_button_background(bmp, face, face, 0);
        draw_button_text(bmp, name, label);
        draw_strong_border(bmp, w, h, edges, &frame);
        bmp.DrawPixel(2, 1, frame);
        bmp.DrawPixel(w - 3, 1, frame);
        bmp.DrawPixel(0, 0, vask_BLACK);
        bmp.DrawPixel(w - 1, 0, vask_BLACK);
        return bmp;
    };
    // The clicked images carry the unread look and the default images the current look.
    vask_bitmap unread = draw(t[18], vask_RED, grey128);
    set_image_clicked(unread);
    set_image_clicked_hover(unread);
    vask_bitmap current = draw(t[3], t[4], vask_WHITE);
    set_image_default(current);
    set_image_default_hover(current);
    set_image_disabled(draw(t[18], vask_LIGHT_GREY, grey128));
}

void vask_channel_button::clicked_handler(wxMouseEvent& event) {
    if (event.LeftDown() && channel_window) channel_window->tab_clicked(this);
}

vask_channel_display::vask_channel_display(vask_channel_button* tab, wxWindow* parent, int id, wxString name)
    : vask_ansi_display(parent, id, name), tab(tab) {}

// Paints a two-line frame around the view, with a gap in the top edge under its tab. During a
// flash both lines alternate white and black by the parity of phases_left. A view not following
// its text gets red lines; otherwise the inner line is grey and the outer white.
void vask_channel_display::repaint_dc(vask_bitmap& bmp) {
    bmp.Clear(vask_BLACK);
    wxSize size = GetSize();
    // The scrollbar column is left outside the frame.
    int W = size.GetWidth() - get_scrollbar_width();
    int H = size.GetHeight();
    vask_color inner = grey128, outer = vask_WHITE;
    if (flash.phases_left > 0) {
        inner = outer = (flash.phases_left & 1) ? vask_WHITE : vask_BLACK;
    } else if (!following) {
        inner = vask_color{192, 0, 0};
        outer = vask_color{255, 0, 0};
    }
    // tl and tr are the tab's left and right edges in this view's coordinates. With the view at
    // x=10 and a 100-wide tab at x=40, tl=30 and tr=130, so the inner top line runs 1 to 31 and
    // 129 to W-1. With no tab, tl=tr=1 and the two pieces join into one full line.
    int tl = 1, tr = 1;
    if (tab) {
        wxPoint mine = GetPosition();
        wxPoint at = tab->GetPosition();
        tl = at.x - mine.x;
        tr = tl + tab->GetSize().GetWidth();
    }
    bmp.DrawLine(1, 1, tl + 1, 1, inner);
    bmp.DrawLine(tr - 1, 1, W - 1, 1, inner);
    bmp.DrawLine(1, 1, 1, H - 1, inner);
    bmp.DrawLine(1, H - 2, W - 1, H - 2, inner);
    bmp.DrawLine(W - 2, 1, W - 2, H - 1, inner);
    bmp.DrawLine(0, 0, tl + 2, 0, outer);
    bmp.DrawLine(tr - 2, 0, W, 0, outer);
    bmp.DrawLine(0, 0, 0, H, outer);
    bmp.DrawLine(0, H - 1, W, H - 1, outer);
    bmp.DrawLine(W - 1, 0, W - 1, H, outer);
}

vask_channel_window::vask_channel_window(wxWindow* parent) : vask_transparent_window(parent) {
    // shown starts at 0, so the show_handler(shown) calls made as channels arrive keep everything
    // hidden until it changes.
    shown = 0;
    page_button = new vask_channel_paging_button(parent, -1, this);
    page_button->toggle_mode = 1;
    page_button->Hide();

    // The placeholder tab has no channel, so tab_clicked ignores its clicks. It is made active so
    // that it takes the current-tab look, and its paging button stays hidden.
    placeholder_tab = new vask_channel_button(this, parent, -1);
    placeholder_tab->set_name("(no channel)");
    placeholder_tab->set_active(1);
    placeholder_tab->paging_button->Hide();
    placeholder_tab->SetToolTip(
        "There are no channels to display yet. When there are,\nuse the buttons here to switch between channels.");
    placeholder_tab->Hide();

    placeholder_display = new vask_ansi_display(parent, -1, "Blank Channel Tab");
    placeholder_display->set_initial_font(global_font);
    placeholder_display->write(" \n(Tabbed channel window - messages from other players will appear here.)\n");
    placeholder_display->SetToolTip(
        "There are no channels to display yet. When\nthere are, they will be displayed here.");
    placeholder_display->Hide();
}

vask_channel_window::~vask_channel_window() {
    // The windows belong to the main window, which may already be tearing
    // them down; only the entries are ours.
    vask_channel_entry* e = list.take_all();
    while (e) {
        vask_channel_entry* next = e->next;
        delete e;
        e = next;
    }
}

vask_ansi_display* vask_channel_window::current_view() {
    // Falls back to the placeholder view when list has no current channel.
    if (vask_channel_entry* c = list.current_channel) return c->display;
    return placeholder_display;
}

vask_channel_entry* vask_channel_window::find_or_create_channel(const char* name, int is_all) {
    int created = 0;
    // Windows are added only when list made a new entry, so asking again for a known name returns
    // that entry without a second tab. A null entry gets no windows.
    vask_channel_entry* e = list.find_or_create(name, &created);
    if (e && created) add_channel_windows(e, is_all);
    return e;
}

void vask_channel_window::add_channel_windows(vask_channel_entry* e, int is_all) {
    auto* tab = new vask_channel_button(this, parent, -1);
    tab->Hide();
    // Both the tab and its paging button point at the entry, so their clicks can find it.
    tab->channel = e;
    tab->paging_button->channel = e;
    tab->set_name(e->name);
    auto* display = new vask_channel_display(tab, parent, -1, e->name);
    display->Hide();
    display->change_font(global_font);
    e->tab = tab;
    e->display = display;
    if (is_all) {
        tab->SetToolTip("Display of all channels combined.");
        display->SetToolTip("Display of all channels combined.");
        display->write(" \nTabbed display for all channels combined.\n");
    } else {
        tab->SetToolTip(tooltip_for(e->name));
        display->SetToolTip(tooltip_for(e->name));
        display->write(" \nTabbed display for channel '");
        display->write(e->name);
        display->write("'\n");
    }
    // The windows start hidden; resize and show_handler(shown) then place them and show them only
    // if they fall on the current page.
    resize();
    show_handler(shown);
}

void vask_channel_window::set_divert_channel(const char* name) {
    // Passes add_channel_windows as the callback that gives its tab and view to an entry list
    // makes for the divert name.
    list.set_divert(name, [this](vask_channel_entry* e, int is_all) { add_channel_windows(e, is_all); });
}

void vask_channel_window::clear_divert_channel() { list.clear_divert(); }

void vask_channel_window::display_socket_data(const char* text, int len) {
    channel_route r = list.route_text();
    // route_text gives up to two entries. A missing first entry means there is nowhere to show the
    // text, so it is logged at level 1 and dropped.
    if (!r.first) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("Error in vask_channel_window::display_socket_data(), null divert channel?\n");
        return;
    }
    for (vask_channel_entry* e : {r.first, r.second}) {
        if (!e) continue;
        e->display->display_socket_data(text, len);
        // Only non-current channels are marked unread and highlighted.
        if (e != list.current_channel) {
            e->tab->set_notify(1);
            e->tab->highlight(1);
        }
    }
}

void vask_channel_window::show_handler(int on) {
    // fix_current and update_active_flags run first so that e->active is settled before it is read
    // below.
    list.fix_current();
    list.update_active_flags();
    int on_page = 0;
    for (vask_channel_entry* e = list.channel_list_head; e; e = e->next) {
        // Entries off the current page are hidden whatever on is.
        if (e->page != list.current_page) {
            e->display->Hide();
            e->tab->Hide();
            continue;
        }
        on_page++;
        const int current = e->active;
        e->tab->set_active(current);
        // Of the entries on the page, only the active one shows its view, while every tab on the
        // page shows when on is nonzero.
        e->display->Show(current && on);
        e->tab->Show(on != 0);
        e->tab->repaint();
    }
    // The placeholders appear only when the page has no entries. The page button shows whenever
    // the window does, so an empty page can still be flipped.
    placeholder_tab->Show(on_page == 0 && on);
    placeholder_display->Show(on_page == 0 && on);
    page_button->Show(on != 0);
}

void vask_channel_window::resize() {
    int tw = 0, th = 0;
    full_tab_text_size(&tw, &th);
    int n = list.count_on_page(list.current_page);
    // Every view's text is refreshed, not only the views on the current page.
    for (vask_channel_entry* e = list.channel_list_head; e; e = e->next) e->display->refresh_text();
    channel_window_layout l = compute_channel_layout(x, y, w, h, tw, th, n);
    page_button->SetSize(l.page_button.x, l.page_button.y, l.page_button.w, l.page_button.h);
    placeholder_tab->SetSize(l.placeholder_tab.x, l.placeholder_tab.y, l.placeholder_tab.w, l.placeholder_tab.h);
    placeholder_display->SetSize(l.placeholder_display.x, l.placeholder_display.y, l.placeholder_display.w,
                                 l.placeholder_display.h);
    int tab_x = l.first_tab_x;
    // Tabs of the current page go left to right in list order: with first_tab_x=10 and
    // tab_step=110, three tabs land at x 10, 120 and 230. Every view, on any page, gets the same
    // rectangle.
    for (vask_channel_entry* e = list.channel_list_head; e; e = e->next) {
        if (e->page == list.current_page) {
            e->tab->SetSize(tab_x, l.tab_y, l.tab_width, l.tab_height);
            tab_x += l.tab_step;
        }
        e->display->SetSize(l.display.x, l.display.y, l.display.w, l.display.h);
    }
}

int vask_channel_window::get_min_xsize() {
    int tw = 0, th = 0;
    full_tab_text_size(&tw, &th);
    return channel_window_min_width(tw, th);
}

int vask_channel_window::get_min_ysize() {
    int tw = 0, th = 0;
    full_tab_text_size(&tw, &th);
    return channel_window_min_height(th, placeholder_display->get_min_ysize());
}

void vask_channel_window::change_theme() {
    // Theme colors are drawn into the bitmaps, so every tab and its paging button, the placeholder
    // tab and the page button are redrawn.
    for (vask_channel_entry* e = list.channel_list_head; e; e = e->next) {
        e->tab->redraw_bitmaps();
        e->tab->paging_button->redraw_bitmaps();
    }
    placeholder_tab->redraw_bitmaps();
    page_button->redraw_bitmaps();
}

void vask_channel_window::switch_tab(const char* name) {
    list.switch_to(name);
    show_handler(shown);
}

void vask_channel_window::find_default_display_channel() { list.find_default_display_channel(); }

void vask_channel_window::clear() {
    // Unlike the destructor, this also destroys each channel's windows; destroying a tab takes its
    // paging button child with it. take_all empties the list first, so show_handler then shows the
    // placeholders when on.
    vask_channel_entry* e = list.take_all();
    while (e) {
        vask_channel_entry* next = e->next;
        e->tab->Destroy();
        e->display->Destroy();
        delete e;
        e = next;
    }
    show_handler(shown);
}

void vask_channel_window::clear_all_displays_changed_flag() {
    // Resets every view's changed flag. The update method below refreshes only views whose flag is
    // set and leaves the flags as they are.
    for (vask_channel_entry* e = list.channel_list_head; e; e = e->next) e->display->changed = 0;
}

void vask_channel_window::update_all_displays_changed_flag() {
    for (vask_channel_entry* e = list.channel_list_head; e; e = e->next)
        if (e->display->changed) e->display->refresh_text();
}

void vask_channel_window::change_font(vask_font* font) {
    for (vask_channel_entry* e = list.channel_list_head; e; e = e->next) e->display->change_font(font);
    placeholder_display->change_font(font);
}

void vask_channel_window::change_button_font() {
    // Tab size comes from the button font and the tab bitmaps hold their text, so both the layout
    // and the bitmaps are redone.
    resize();
    change_theme();
}

int vask_channel_window::current_channel_scrolling_enabled() {
    vask_ansi_display* view = current_view();
    return view ? view->following : 0;
}

void vask_channel_window::set_current_channel_scrolling(int on) {
    // Acts on the current channel's view or, with none, on the placeholder.
    vask_ansi_display* view = current_view();
    if (!view) return;
    if (on)
        view->enable_scrolling();
    else
        view->disable_scrolling();
}

void vask_channel_window::clear_mouse_selection() {
    if (vask_ansi_display* view = current_view()) view->textctrl->clear_mouse_selection();
}

void vask_channel_window::do_page_flip() {
    int state = list.page_flip();
    // page_flip's result becomes the page button's look.
    page_button->set_button_state(state);
}

void vask_channel_window::tab_clicked(vask_channel_button* tab) {
    // Clicks on the placeholder tab, which has no channel, are ignored. The notify flag is cleared
    // after show_handler has made the tab active.
    if (!tab->channel) return;
    list.click_tab(tab->channel);
    show_handler(shown);
    tab->set_notify(0);
}

void vask_channel_window::paging_clicked(vask_channel_paging_button* button) {
    // The window's page button flips the page, and a tab's paging button hands its channel to
    // list.click_paging. A button with no channel changes nothing and skips the relayout;
    // otherwise resize follows because the tabs on the current page may have changed.
    if (button == page_button)
        do_page_flip();
    else if (button->channel)
        list.click_paging(button->channel);
    else
        return;
    resize();
    show_handler(shown);
}
