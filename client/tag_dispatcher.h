#pragma once

#include "panels/status_bar_logic.h"
#include "panels/status_display_logic.h"

class vask_mw_core;

// Hands every tag of the server's stream to its consumer and routes plain
// server text to the main view, a popup window or the channel window.
class vask_tag_dispatcher {
public:
    explicit vask_tag_dispatcher(vask_mw_core& mw) : mw(mw) {}
    vask_tag_dispatcher(const vask_tag_dispatcher&) = delete;
    vask_tag_dispatcher& operator=(const vask_tag_dispatcher&) = delete;

    // data may be null (the test commands without an argument): read as empty.
    void process_tagged_data(const char* name, const char* data, int length);
    void display_socket_data(const char* text, int n);
    // What the logins since the last tick show: the last name's title,
    // themes, preferences and fonts, the panels its settings name, and a
    // layout. Once per tick; nothing when no login came.
    void apply_login();

    void display_hp(const char* data);
    void display_enemy_hp(const char* data);
    void display_xp_percentages(const char* data);
    void display_group(const char* data);
    void zq_divert(const char* name);
    void zq_undivert();
    void zq_append(const char* name);
    void zq_unappend();
    void channel_divert(const char* name);
    void channel_undivert();

    // The rows of the tag table, one per tag name; data is never null.
    void tag_login(const char* data, int length);
    void tag_map(const char* data, int length);
    void tag_walkfail(const char* data, int length);
    void tag_dirs(const char* data, int length);
    void tag_areaname(const char* data, int length);
    void tag_combat(const char* data, int length);
    void tag_ncombat(const char* data, int length);
    void tag_uuid(const char* data, int length);
    void tag_group(const char* data, int length);
    void tag_event(const char* data, int length);
    void tag_sound(const char* data, int length);
    void tag_bclear(const char* data, int length);
    void tag_window_create(const char* data, int length);
    void tag_append(const char* data, int length);
    void tag_unappend(const char* data, int length);
    void tag_chdiv(const char* data, int length);
    void tag_chudiv(const char* data, int length);
    void tag_divert(const char* data, int length);
    void tag_undivert(const char* data, int length);
    void tag_config(const char* data, int length);
    // A tag the status bar reads and draws by itself.
    template <status_bar_tag tag>
    void tag_status_bar(const char* data, int length);
    // A tag of the character status panel, to status_panel_tag.
    template <status_display_tag tag>
    void tag_status_panel(const char* data, int length);

private:
    // What a status panel tag repaints or shows, by its kind: the panel's
    // values say what the tag changed; for some kinds the settings decide
    // what is shown.
    void status_panel_tag(status_display_tag tag, const char* data);
    void login(const char* data);
    void dirs(const char* data);
    void event(const char* data);
    void popup_route(const char* name, int divert);
    void nothing_handles(const char* name);

    vask_mw_core& mw;
};
