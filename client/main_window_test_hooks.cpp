// Test builds only: what the player sees, written where end-to-end tests
// can read it.
#ifdef BRINDLE_TEST_HOOKS

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <gtk/gtk.h>
#include <wx/menu.h>

#include "client/main_window.h"
#include "client/panels_link.h"
#include "client/quit_dialogs.h"
#include "config/menu_ids.h"
#include "panels/command_buttons.h"
#include "panels/direction_buttons.h"
#include "panels/fkey_buttons.h"
#include "panels/status_bar.h"
#include "text/channel_window.h"
#include "text/input_window.h"
#include "text/main_text_view.h"
#include "text/popup_button.h"
#include "text/popup_manager.h"
#include "text/popup_window.h"
#include "text/popups_menu.h"
#include "text/render_list.h"

namespace {

// What the view dump holds: byte n of the file is byte n of the view's text
// since its history began at generation; the text that left the view's start
// reads as NUL bytes (a hole where the file system makes one), the text the
// view gained since is not in it yet.
struct view_dump_state {
    const ansi_display_core* view = nullptr;
    long long generation = -1;
    // The file's end, and the run that ends there (alive while not all the
    // text up to it has left the view).
    long long written = 0;
    const vask_render_list* node = nullptr;
    // The text before here has been taken out of the file.
    long long gone = 0;
};
view_dump_state view_dump;

// Writes the runs from node on at the file's end; the text's length.
long long write_runs(FILE* file, const vask_render_list* node, const vask_render_list** last) {
    long long n = 0;
    for (; node; node = node->next) {
        render_text_slices(node->text, Buffer::capacity - 1, [file, &n](const char* text, int length, bool) {
            fwrite(text, 1, static_cast<size_t>(length), file);
            n += length;
        });
        *last = node;
    }
    return n;
}

// Takes bytes from .. to of the file out: a hole, or NUL bytes written over
// them where the file system makes none.
bool take_out(FILE* file, long long from, long long to) {
    if (to <= from) return true;
    const int fd = fileno(file);
    if (fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, from, to - from) == 0) return true;
    static const char zeros[4096] = {};
    while (from < to) {
        const size_t n = to - from < static_cast<long long>(sizeof zeros) ? static_cast<size_t>(to - from) : sizeof zeros;
        if (pwrite(fd, zeros, n, from) != static_cast<ssize_t>(n)) return false;
        from += static_cast<long long>(n);
    }
    return true;
}

}  // namespace

// Test builds only: the main view's plain-text export in the file that
// BRINDLE_TEST_VIEW_DUMP names, so that end-to-end tests can read what the
// player sees. Every ten ticks the text the view gained since is appended
// and the text that left its start since is taken out of the file in place;
// only a clear (or a view filled anew) writes the file anew, so that the
// dump costs what changed.
void vask_mw::write_test_view_dump() {
    const char* path = getenv("BRINDLE_TEST_VIEW_DUMP");
    if (!path || !*path) return;
    ansi_display_core* view = main_view;
    if (!view->pending_text.empty()) view->rerender_flush();
    view_dump_state& d = view_dump;
    if (d.view == view && d.generation == view->history_generation()) {
        const long long dropped = view->dropped_bytes();
        // The run last written is gone once all the text up to its end left.
        const vask_render_list* from = dropped < d.written ? (d.node ? d.node->next : view->render_list)
                                                           : view->render_list;
        const long long at = dropped < d.written ? d.written : dropped;
        if (from || dropped > d.gone) {
            FILE* file = fopen(path, "r+");
            bool ok = file && fseek(file, at, SEEK_SET) == 0;
            if (ok) {
                const vask_render_list* last = d.node;
                d.written = at + write_runs(file, from, &last);
                d.node = last;
                ok = fflush(file) == 0 && take_out(file, d.gone, dropped < d.written ? dropped : d.written);
                d.gone = dropped;
            }
            if (file && fclose(file) != 0) ok = false;
            // A dump that failed is written anew at the next turn.
            if (!ok) d.view = nullptr;
        }
    } else {
        std::string temporary = std::string(path) + ".tmp";
        FILE* file = fopen(temporary.c_str(), "w");
        if (!file) return;
        // The file's bytes stand where the view's text stands since its
        // history began; what already left is a hole.
        const long long dropped = view->dropped_bytes();
        const vask_render_list* last = nullptr;
        bool ok = fseek(file, dropped, SEEK_SET) == 0;
        const long long n = ok ? write_runs(file, view->render_list, &last) : 0;
        if (fclose(file) == 0 && ok && rename(temporary.c_str(), path) == 0) {
            d.view = view;
            d.generation = view->history_generation();
            d.written = dropped + n;
            d.node = last;
            d.gone = dropped;
        }
    }
    write_test_panel_dump(std::string(path) + ".panels");
}

// Test builds only: for the benchmark, the worst gap between two ticks in
// each second or more, appended as "<CLOCK_MONOTONIC us> <gap us>" to the
// file that BRINDLE_TEST_TICK_GAPS names (a stall shows at the tick that
// ends it).
void vask_mw::record_test_tick_gap() {
    static FILE* file = [] {
        const char* path = getenv("BRINDLE_TEST_TICK_GAPS");
        return path && *path ? fopen(path, "ae") : nullptr;
    }();
    if (!file) return;
    static long long last_us = 0, worst_us = 0, since_us = 0;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long now_us = static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    if (last_us && now_us - last_us > worst_us) worst_us = now_us - last_us;
    last_us = now_us;
    if (!since_us) since_us = now_us;
    if (now_us - since_us < 1000000) return;
    fprintf(file, "%lld %lld\n", now_us, worst_us);
    fflush(file);
    worst_us = 0;
    since_us = now_us;
}

namespace {

// A view's text on one line, line feeds written as "\n".
std::string one_line_text(vask_ansi_display* view) {
    char* data = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&data, &size);
    if (!memory) return "";
    view->render_text_to_file(memory);
    fclose(memory);
    std::string out;
    for (size_t i = 0; i < size; i++) out += data[i] == '\n' ? std::string("\\n") : std::string(1, data[i]);
    free(data);
    return out;
}

}  // namespace

// The channel tabs and the popup buttons with their places, looks and text,
// one tab-separated line each.
void vask_mw::write_test_panel_dump(const std::string& path) {
    std::string temporary = path + ".tmp";
    FILE* file = fopen(temporary.c_str(), "w");
    if (!file) return;
    // Where the client area starts inside the frame's own window (below a
    // menu bar). The frame's position would count a window manager's title
    // bar as well, so the window's own origin comes from GDK.
    wxPoint client = ClientToScreen(wxPoint(0, 0)) - GetScreenPosition();
    if (GdkWindow* own = gtk_widget_get_window(static_cast<GtkWidget*>(GetHandle()))) {
        int x = 0, y = 0;
        gdk_window_get_origin(own, &x, &y);
        client = ClientToScreen(wxPoint(0, 0)) - wxPoint(x, y);
    }
    fprintf(file, "CLIENT\t%d\t%d\n", client.x, client.y);
    wxRect view = main_view->GetRect();
    fprintf(file, "MAINVIEW\t%d\t%d\t%d\t%d\n", view.x, view.y, view.width, view.height);
    wxRect input = input_window->GetRect();
    fprintf(file, "INPUT\t%d\t%d\t%d\t%d\n", input.x, input.y, input.width, input.height);
    // The ping time as the status bar draws it, and its colour.
    if (vask_status_bar* bar = panels->status_bar) {
        char ping[32] = "";
        vask_color colour{0, 0, 0};
        if (!status_ping_text(bar->pings, bar->ping_wait_seconds, ping, sizeof ping, &colour)) ping[0] = 0;
        fprintf(file, "PING\t%s\t%d\t%d\t%d\t%d\n", ping, bar->IsShown() ? 1 : 0, colour.red, colour.green,
                colour.blue);
    }
    fprintf(file, "CHANNELS\t%d\t%d\t%d\t%d\t%d\n", channel_window->shown, channel_window->x, channel_window->y,
            channel_window->w, channel_window->h);
    for (vask_channel_entry* e = channel_window->list.channel_list_head; e; e = e->next) {
        wxPoint at = e->tab->GetPosition();
        wxSize size = e->tab->GetSize();
        fprintf(file, "TAB\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s\n", e->name, e->tab->notify, e->tab->active,
                e->tab->state, e->tab->IsShown() ? 1 : 0, at.x, at.y, size.GetWidth(), size.GetHeight(),
                one_line_text(e->display).c_str());
    }
    // The hint buttons, the pad and the function keys by their labels (the
    // function keys by their key names), where a player clicks them.
    auto button_row = [&](const char* name, wxWindow* b) {
        wxRect r = b->GetRect();
        fprintf(file, "BUTTON\t%s\t%d\t%d\t%d\t%d\t%d\n", name, r.x, r.y, r.width, r.height, b->IsShown() ? 1 : 0);
    };
    for (vask_command_button* b : panels->hint_buttons->buttons) button_row(b->name, b);
    for (vask_command_button* b : panels->direction_buttons->buttons) button_row(b->name, b);
    for (vask_fkey_button* b : panels->fkey_manager->buttons) button_row(b->key_name.text(), b);
    for (auto* list : {&popup_manager->records.button_list, &popup_manager->records.menu_only_list})
        for (popup_record& r : *list) {
            wxPoint at = r.button->GetPosition();
            wxSize size = r.button->GetSize();
            vask_popup_window* w = r.button->window;
            fprintf(file, "POPUP\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s\n", r.name.c_str(), r.button->state,
                    r.button->IsShown() ? 1 : 0, at.x, at.y, size.GetWidth(), size.GetHeight(),
                    w && w->IsShown() ? 1 : 0, w ? one_line_text(w->display).c_str() : "");
        }
    // The question of a quit whose save failed, its line feeds as "\n".
    if (unsaved_quit_dialog) {
        std::string message;
        for (char c : unsaved_quit_dialog->message) message += c == '\n' ? std::string("\\n") : std::string(1, c);
        fprintf(file, "UNSAVED\t%d\t%s\n", unsaved_quit_dialog->IsShown() ? 1 : 0, message.c_str());
    }
    for (int k = 0; k < popup_menu_entries.popup_menu_count; k++) {
        int id = menu_id::popup_menu_1 + k;
        wxMenu* menu = popups_menu();
        wxMenuItem* item = menu ? menu->FindChildItem(id) : nullptr;
        fprintf(file, "MENU\t%d\t%s\t%d\n", id, item ? item->GetItemLabel().utf8_str().data() : "",
                item && item->IsChecked() ? 1 : 0);
    }
    if (fclose(file) == 0) rename(temporary.c_str(), path.c_str());
}

#endif
