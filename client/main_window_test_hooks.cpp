// Test builds only: what the player sees, written where end-to-end tests
// can read it.
#ifdef BRINDLE_TEST_HOOKS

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

// What the view dump holds: the view's text up to the end of node, as it
// stood at generation.
struct view_dump_state {
    const ansi_display_core* view = nullptr;
    long long generation = -1;
    const vask_render_list* node = nullptr;
};
view_dump_state view_dump;

void write_runs(FILE* file, const vask_render_list* node) {
    for (; node; node = node->next)
        render_text_slices(node->text, Buffer::capacity - 1, [file](const char* text, int length, bool) {
            fwrite(text, 1, static_cast<size_t>(length), file);
        });
}

const vask_render_list* last_run(const vask_render_list* node) {
    while (node && node->next) node = node->next;
    return node;
}

}  // namespace

// Test builds only: the main view's plain-text export in the file that
// BRINDLE_TEST_VIEW_DUMP names, so that end-to-end tests can read what the
// player sees. Every ten ticks the text the view gained since is appended;
// only when text left the view (a clear, a drop of the oldest lines) is the
// file written anew, so that a flood costs the dump what it adds.
void vask_mw::write_test_view_dump() {
    const char* path = getenv("BRINDLE_TEST_VIEW_DUMP");
    if (!path || !*path) return;
    ansi_display_core* view = main_view;
    if (!view->pending_text.empty()) view->rerender_flush();
    if (view_dump.view == view && view_dump.generation == view->history_generation()) {
        const vask_render_list* from = view_dump.node ? view_dump.node->next : view->render_list;
        if (from) {
            FILE* file = fopen(path, "a");
            if (file) {
                write_runs(file, from);
                if (fclose(file) == 0) view_dump.node = last_run(from);
                else view_dump.view = nullptr;
            }
        }
    } else {
        std::string temporary = std::string(path) + ".tmp";
        FILE* file = fopen(temporary.c_str(), "w");
        if (!file) return;
        write_runs(file, view->render_list);
        if (fclose(file) == 0 && rename(temporary.c_str(), path) == 0) {
            view_dump.view = view;
            view_dump.generation = view->history_generation();
            view_dump.node = last_run(view->render_list);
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
