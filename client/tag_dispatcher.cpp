/*
 * Turns each complete tag from the server's stream into a call on the main window's seams, and
 * sends plain text to whichever display currently takes it. process_tagged_data looks the name up
 * in a table that is sorted at compile time. The table joins the client's own rows with one
 * generated row per status bar kind and per status panel kind. Button names that no row holds are
 * recognised by their shape instead. Most handlers forward to a seam and log through
 * nothing_handles when that seam is absent, while the login, divert and channel handlers change
 * state on mw that apply_login and display_socket_data read later.
 */
#include "client/tag_dispatcher.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <iterator>
#include <utility>

#include "client/main_window_core.h"
#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "foundation/words.h"

namespace {

// Exit codes are two characters from 'A' up, five bits each.
const int exit_letter_span = 32;

// Tag data reaches the log only as an excerpt.
void bad_data_warning(const char* what, const char* data) {
    Buffer excerpt;
    debug_log_excerpt(excerpt, data);
    vask_client_debug_log_function("Warning in vask_mw::process_tagged_data(), %s '%s'.\n", what, excerpt.text());
}

int any_bar_on(vask_mw_settings_seam& settings) {
    // Nonzero when any of the three status panel bars is on in the settings; apply_login and
    // display_enemy_hp show or hide the whole panel by this.
    return settings.hpbar_enable() || settings.exp_display() || settings.enemy_hpbar_enable();
}

// As strcmp compares (byte by byte as unsigned, a prefix first), but inline:
// a tag's name is a few bytes, and a call of the library's for each step of
// the search cost more than the comparing. The table is sorted by it too.
constexpr int compare_names(const char* a, const char* b) {
    while (*a && *a == *b) a++, b++;
    // Negative, zero or positive as a sorts before, equal to or after b. A prefix is smaller
    // because its NUL meets a nonzero byte: "map" against "mapx" gives 0 - 'x'.
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

}  // namespace

// Logs only from debug level 2 up, and the name passes through debug_log_visible before it is
// written.
void vask_tag_dispatcher::nothing_handles(const char* name) {
    if (vask_client_debug_log_level >= 2) {
        Buffer shown;
        debug_log_visible(shown, name);
        vask_client_debug_log_function("Warning in vask_mw::process_tagged_data(), nothing handles tag '%s' yet.\n",
                                       shown.text());
    }
}

void vask_tag_dispatcher::display_socket_data(const char* text, int n) {
    vask_mw_seams& s = mw.seams;
    // While a channel divert is on and a channel seam exists, text goes to the channels first;
    // without that seam the divert flag alone changes nothing and text follows output_display.
    if (mw.channel_divert_active && s.channels) {
        s.channels->display_socket_data(text, n);
        // The main view gets a copy as well, except when the channel window setting is on and
        // channel duplication is off; with no channel window, for example, the text appears in
        // both places.
        if (!(s.settings->channel_window() && !s.settings->channel_dupe()))
            s.display->display_socket_data(mw.main_view, text, n);
        return;
    }
    // Otherwise the text goes to output_display, which a divert or append may have pointed at a
    // popup.
    s.display->display_socket_data(mw.output_display, text, n);
}

template <status_bar_tag tag>
void vask_tag_dispatcher::tag_status_bar(const char* data, int) {
    if (mw.seams.status_bar)
        mw.seams.status_bar->take_tag(tag, data);
    else
        nothing_handles(status_bar_tag_name(tag));
}

template <status_display_tag tag>
void vask_tag_dispatcher::tag_status_panel(const char* data, int) {
    if (mw.seams.status_display)
        status_panel_tag(tag, data);
    else
        nothing_handles(status_display_tag_name(tag));
}

namespace {

using tag_handler = void (vask_tag_dispatcher::*)(const char* data, int length);

struct tag_row {
    const char* name = "";
    tag_handler handler = nullptr;
};

// The tags that the client reads itself or hands to a panel through an
// operation of the panel's own.
constexpr tag_row own_rows[] = {
    {"login", &vask_tag_dispatcher::tag_login},
    {"map", &vask_tag_dispatcher::tag_map},
    {"walkfail", &vask_tag_dispatcher::tag_walkfail},
    {"dirs", &vask_tag_dispatcher::tag_dirs},
    {"areaname", &vask_tag_dispatcher::tag_areaname},
    {"combat", &vask_tag_dispatcher::tag_combat},
    {"ncombat", &vask_tag_dispatcher::tag_ncombat},
    {"uuid", &vask_tag_dispatcher::tag_uuid},
    {"group", &vask_tag_dispatcher::tag_group},
    {"event", &vask_tag_dispatcher::tag_event},
    {"sound", &vask_tag_dispatcher::tag_sound},
    {"bclear", &vask_tag_dispatcher::tag_bclear},
    {"window_create", &vask_tag_dispatcher::tag_window_create},
    {"append", &vask_tag_dispatcher::tag_append},
    {"unappend", &vask_tag_dispatcher::tag_unappend},
    {"chdiv", &vask_tag_dispatcher::tag_chdiv},
    {"chudiv", &vask_tag_dispatcher::tag_chudiv},
    {"divert", &vask_tag_dispatcher::tag_divert},
    {"undivert", &vask_tag_dispatcher::tag_undivert},
    {"config", &vask_tag_dispatcher::tag_config},
};

// One row for every kind that the status bar and the status panel name, by
// the panel's own name for it: a kind added to a panel has its row without
// a line here.
template <std::size_t... k>
constexpr std::array<tag_row, sizeof...(k)> status_bar_rows(std::index_sequence<k...>) {
    // Expands to one row per kind index 0..count-1, each named by status_bar_tag_name and bound to
    // the tag_status_bar instance for that kind.
    return {{{status_bar_tag_name(static_cast<status_bar_tag>(k)),
              &vask_tag_dispatcher::tag_status_bar<static_cast<status_bar_tag>(k)>}...}};
}

template <std::size_t... k>
constexpr std::array<tag_row, sizeof...(k)> status_panel_rows(std::index_sequence<k...>) {
    return {{{status_display_tag_name(static_cast<status_display_tag>(k)),
              &vask_tag_dispatcher::tag_status_panel<static_cast<status_display_tag>(k)>}...}};
}

constexpr bool name_before(const tag_row& a, const tag_row& b) { return compare_names(a.name, b.name) < 0; }

// Every row, sorted by name for a binary search: the prompt brings tags all
// the time, and the button tags, which no row names, would otherwise be
// compared with every row.
constexpr auto tag_table = [] {
    constexpr auto bar = status_bar_rows(std::make_index_sequence<status_bar_tag_count>());
    constexpr auto panel = status_panel_rows(std::make_index_sequence<status_display_tag_count>());
    // Sized for every row of the three sources; the three copies fill it completely, so no default
    // row with an empty name stays behind.
    std::array<tag_row, std::size(own_rows) + bar.size() + panel.size()> table{};
    auto end = std::copy(std::begin(own_rows), std::end(own_rows), table.begin());
    end = std::copy(bar.begin(), bar.end(), end);
    std::copy(panel.begin(), panel.end(), end);
    // Sorted with the same comparison the lookup in process_tagged_data searches by; if the two
    // disagreed, lower_bound could miss rows.
    std::sort(table.begin(), table.end(), name_before);
    return table;
}();

// Each name names one row (a second row of the same name could never be
// reached) and each row has a name: a count raised past the named kinds
// leaves a row without one.
constexpr bool names_apart() {
    // Each name must be nonempty and strictly greater than the one before it, which in a sorted
    // table also rules out duplicates.
    for (std::size_t i = 0; i < tag_table.size(); i++)
        if (!tag_table[i].name[0] || (i > 0 && !name_before(tag_table[i - 1], tag_table[i]))) return false;
    return true;
}
static_assert(names_apart(), "two tag rows share a name, or a panel's tag count exceeds its named kinds");

}  // namespace

void vask_tag_dispatcher::process_tagged_data(const char* name, const char* data, int length) {
    // A null name is ignored; null data becomes an empty string so that every handler may read it.
    if (!name) return;
    if (!data) data = "";
    // lower_bound yields the first row not before name; it is a match only when its name compares
    // equal, which the next test checks.
    const tag_row* row = std::lower_bound(tag_table.begin(), tag_table.end(), name,
                                          [](const tag_row& r, const char* n) { return compare_names(r.name, n) < 0; });
    if (row != tag_table.end() && compare_names(row->name, name) == 0) {
        (this->*row->handler)(data, length);
        return;
    }
    vask_mw_seams& s = mw.seams;
    // Names that no row holds: "bf" followed by a positive number, e.g. "bf3", is a function key
    // button; "b" followed by a positive number, e.g. "b12", is a hint button. "bclear" is found
    // in the table before this point is reached.
    if (name[0] == 'b' && name[1] == 'f' && clamped_atoi(name + 2) > 0) {
        if (s.fkeys)
            s.fkeys->setup_button(name, data);
        else
            nothing_handles(name);
    } else if (name[0] == 'b' && clamped_atoi(name + 1) > 0) {
        if (s.hint_buttons)
            s.hint_buttons->setup_button(name, data);
        else
            nothing_handles(name);
    } else if (vask_client_debug_log_level >= 2) {
        Buffer shown;
        debug_log_visible(shown, name);
        vask_client_debug_log_function("Warning in vask_mw::process_tagged_data(), no handler for tag '%s'.\n",
                                       shown.text());
    }
}

void vask_tag_dispatcher::tag_login(const char* data, int) { login(data); }

void vask_tag_dispatcher::tag_map(const char* data, int length) {
    if (mw.seams.automap)
        mw.seams.automap->display_socket_data(data, length);
    else
        nothing_handles("map");
}

void vask_tag_dispatcher::tag_walkfail(const char* data, int length) {
    if (mw.seams.automap)
        mw.seams.automap->walk_fail(data, length);
    else
        nothing_handles("walkfail");
}

void vask_tag_dispatcher::tag_dirs(const char* data, int) { dirs(data); }

void vask_tag_dispatcher::tag_areaname(const char* data, int) {
    if (mw.seams.automap)
        mw.seams.automap->set_area_name(data);
    else
        nothing_handles("areaname");
}

void vask_tag_dispatcher::tag_combat(const char* data, int) {
    if (mw.seams.automap)
        mw.seams.automap->set_combat_mode(data);
    else
        nothing_handles("combat");
}

void vask_tag_dispatcher::tag_ncombat(const char* data, int) {
    vask_mw_seams& s = mw.seams;
    // Logs when neither consumer exists but goes on regardless: the automap, if present, clears
    // its combat mode, and display_enemy_hp empties the enemy bar, returning at once when there is
    // no panel.
    if (!s.automap && !s.status_display) nothing_handles("ncombat");
    if (s.automap) s.automap->clear_combat_mode(data);
    display_enemy_hp("");
}

void vask_tag_dispatcher::tag_uuid(const char* data, int) { mw.seams.settings->set_uuid(data); }

void vask_tag_dispatcher::tag_group(const char* data, int) {
    if (mw.seams.group)
        display_group(data);
    else
        nothing_handles("group");
}

void vask_tag_dispatcher::tag_event(const char* data, int) { event(data); }

void vask_tag_dispatcher::tag_sound(const char* data, int) {
    vask_mw_seams& s = mw.seams;
    // With system audio off in the settings, sound tags are dropped without a log line.
    if (!s.settings->system_audio()) return;
    if (s.sound)
        s.sound->parse_audio_tag(data);
    else
        nothing_handles("sound");
}

void vask_tag_dispatcher::tag_bclear(const char*, int) {
    if (mw.seams.hint_buttons)
        mw.seams.hint_buttons->clear();
    else
        nothing_handles("bclear");
}

void vask_tag_dispatcher::tag_window_create(const char* data, int) {
    if (mw.seams.popups)
        mw.seams.popups->create_window(data);
    else
        nothing_handles("window_create");
}

void vask_tag_dispatcher::tag_append(const char* data, int) {
    if (mw.seams.popups)
        zq_append(data);
    else
        nothing_handles("append");
}

void vask_tag_dispatcher::tag_unappend(const char*, int) { zq_unappend(); }

void vask_tag_dispatcher::tag_chdiv(const char* data, int) {
    if (mw.seams.channels)
        channel_divert(data);
    else
        nothing_handles("chdiv");
}

void vask_tag_dispatcher::tag_chudiv(const char*, int) {
    if (mw.seams.channels)
        channel_undivert();
    else
        nothing_handles("chudiv");
}

void vask_tag_dispatcher::tag_divert(const char* data, int) {
    if (mw.seams.popups)
        zq_divert(data);
    else
        nothing_handles("divert");
}

void vask_tag_dispatcher::tag_undivert(const char*, int) { zq_undivert(); }

void vask_tag_dispatcher::tag_config(const char* data, int) {
    if (mw.seams.config_words)
        mw.seams.config_words->config_cmd_process(data);
    else
        nothing_handles("config");
}

// The state that the rest of the stream and the player's typing go by
// changes at once, in order with them; what only shows waits for the tick.
void vask_tag_dispatcher::login(const char* data) {
    vask_mw_seams& s = mw.seams;
    // An empty login tag leaves the title and config untouched but still does everything below.
    if (data[0]) {
        Buffer name;
        // Only the first line of the data is taken as the name, for both the title and the config
        // selection.
        name.append_first_line(data);
        mw.login_title.clear();
        mw.login_title.append("Quellmoor - Player ");
        mw.login_title.append(name.text());
        s.settings->select_config(name.text());
        // Tells apply_login to call apply_config; apply_login clears it whether or not a change
        // was reported.
        mw.login_settings_pending = 1;
    }
    mw.login_state = 2;
    s.input->swap_history(2);
    if (s.fkeys) s.fkeys->enable_buttons(true);
    s.input->enable_echo();
    // apply_login does its work only while login_view_pending is set, and clears it, so each run
    // follows at least one login.
    mw.login_view_pending = 1;
    mw.config_update_pending = 1;
}

void vask_tag_dispatcher::apply_login() {
    if (!mw.login_view_pending) return;
    mw.login_view_pending = 0;
    vask_mw_seams& s = mw.seams;
    // A server may log the same character in at every line: what the window
    // shows already is not applied again.
    bool changed = !mw.login_shown;
    // The title is set only when a login supplied one that differs from the one shown; shown_title
    // keeps the last title set, for this comparison.
    if (mw.login_title.length() && strcmp(mw.login_title.text(), mw.shown_title.text()) != 0) {
        s.frame->set_title(mw.login_title.text());
        mw.shown_title = mw.login_title;
        changed = true;
    }
    // Cleared on every pass, so a later login without a name sets no title; with two logins in one
    // tick the later name wins, since login overwrites it.
    mw.login_title.clear();
    // apply_config runs only after a named login, and a true result counts as a change.
    if (mw.login_settings_pending && s.settings->apply_config()) changed = true;
    mw.login_settings_pending = 0;
    // With nothing new to show there is no relayout; while login_shown is still zero, a pass
    // always goes on.
    if (!changed) return;
    mw.login_shown = 1;
    s.frame->enable_automap();
    if (s.status_bar) {
        s.status_bar->show(s.settings->status_bar() ? 1 : 0);
        s.status_bar->show_sky_bar(s.settings->sky_bar() ? 1 : 0);
    }
    if (s.status_display) {
        // Each part of the panel follows its current setting, and the panel as a whole is shown
        // when any of its three bars is on.
        s.status_display->show(any_bar_on(*s.settings) ? 1 : 0);
        s.status_display->set_show_enemy(s.settings->enemy_hpbar_enable() ? 1 : 0);
        s.status_display->set_show_exp(s.settings->exp_display() ? 1 : 0);
        s.status_display->set_show_hpbar(s.settings->hpbar_enable() ? 1 : 0);
    }
    s.frame->relayout();
}

void vask_tag_dispatcher::dirs(const char* data) {
    vask_mw_seams& s = mw.seams;
    if (!s.direction && !s.automap) {
        nothing_handles("dirs");
        return;
    }
    // The first word turns the direction panel on or off; the exit code that may follow is read in
    // every case, even after a bad first word.
    if (wordcmp(data, "on")) {
        if (s.direction) s.direction->enable();
    } else if (wordcmp(data, "off")) {
        if (s.direction) s.direction->disable();
    } else if (vask_client_debug_log_level >= 2) {
        bad_data_warning("bad dirs string", data);
    }
    const char* code = next_arg(data);
    if (!code) return;
    // Both characters must lie in the five-bit range, or the mask would carry
    // bits that name no exit.
    int x = static_cast<unsigned char>(code[0]) - 'A';
    // An empty or one-letter code gives a negative y (for "C", code[1] is the NUL) and is
    // rejected.
    int y = code[0] ? static_cast<unsigned char>(code[1]) - 'A' : -1;
    if (x < 0 || x >= exit_letter_span || y < 0 || y >= exit_letter_span) {
        if (vask_client_debug_log_level >= 2)
            bad_data_warning("bad dirs string", data);
        return;
    }
    // Two letters make a ten-bit mask, with the first letter in the high five bits: "CB" gives x =
    // 2, y = 1, exits = 2*32 | 1 = 65.
    int exits = (x * exit_letter_span) | y;
    if (s.direction) s.direction->enable_exits(exits);
    if (s.automap) s.automap->set_exit_mask(exits);
}

// A kind without its case stops the build.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
void vask_tag_dispatcher::status_panel_tag(status_display_tag tag, const char* data) {
    // Each status panel kind goes to its own display method, which decides whether to repaint and
    // what to show.
    switch (tag) {
    case status_display_tag::hp: display_hp(data); return;
    case status_display_tag::enemy_hp: display_enemy_hp(data); return;
    case status_display_tag::xp_percentages: display_xp_percentages(data); return;
    }
}
#pragma GCC diagnostic pop

void vask_tag_dispatcher::display_hp(const char* data) {
    vask_mw_status_display_seam* panel = mw.seams.status_display;
    if (!panel || !data) return;
    // The panel parses the data and reports whether its values are complete and whether they
    // changed; only a complete change repaints.
    status_tag_result r = panel->take_tag(status_display_tag::hp, data);
    if (r.complete && r.changed) panel->repaint();
}

void vask_tag_dispatcher::display_enemy_hp(const char* data) {
    vask_mw_status_display_seam* panel = mw.seams.status_display;
    if (!panel) return;
    vask_mw_settings_seam& settings = *mw.seams.settings;
    status_tag_result r = panel->take_tag(status_display_tag::enemy_hp, data);
    // Empty or null data means no enemy; the panel has already taken it above, and its changed
    // flag decides the repaint.
    if (!data || !*data) {
        // No enemy: a hidden enemy bar is switched off rather than repainted.
        if (settings.enemy_hpbar_enable()) {
            if (r.changed) panel->repaint();
        } else {
            panel->set_show_enemy(0);
        }
        return;
    }
    // Partial data neither repaints nor changes visibility.
    if (!r.complete) return;
    if (r.changed) panel->repaint();
    // A complete enemy reading shows the panel again when any bar setting is on, and hides it
    // otherwise.
    panel->show(any_bar_on(settings) ? 1 : 0);
}

void vask_tag_dispatcher::display_xp_percentages(const char* data) {
    vask_mw_status_display_seam* panel = mw.seams.status_display;
    if (!panel) return;
    status_tag_result r = panel->take_tag(status_display_tag::xp_percentages, data);
    // The values are always taken, so they stay current, but a repaint happens only when the exp
    // display setting is on.
    if (r.changed && mw.seams.settings->exp_display()) panel->repaint();
}

void vask_tag_dispatcher::display_group(const char* data) {
    if (mw.seams.group) mw.seams.group->update(data ? data : "");
}

void vask_tag_dispatcher::event(const char* data) {
    vask_mw_seams& s = mw.seams;
    // colorflash is matched as a first word with arguments after it, while the other events must
    // match the whole data.
    if (wordcmp(data, "colorflash")) {
        if (s.settings->color_flash()) {
            const char* rest = next_arg(data);
            s.display->parse_colorflash(mw.output_display, rest ? rest : "");
        }
    } else if (!strcmp(data, "zqpong")) {
        uint64_t sent_us = 0;
        // answered gives the send time of the outstanding ping and fails when none is outstanding.
        if (!mw.pings.answered(&sent_us)) {
            // Only a pong that answers our own ping says anything about the
            // time it took.
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function(
                    "Warning in vask_mw::process_tagged_data(), zqpong without a ping, ignored.\n");
            return;
        }
        if (!s.status_bar) {
            nothing_handles("event");
            return;
        }
        int64_t now = mw.clock_useconds();
        int64_t elapsed = now - static_cast<int64_t>(sent_us);
        // A clock reading earlier than the send time counts as zero.
        if (elapsed < 0) elapsed = 0;
        int64_t ms = elapsed / 1000;
        // Microseconds become milliseconds, clamped to int: a ping sent at 1,000,000 us and
        // answered at 1,045,500 us records 45.
        s.status_bar->record_ping_time(ms > INT_MAX ? INT_MAX : static_cast<int>(ms));
        s.status_bar->repaint();
    } else if (!strcmp(data, "newcreate") || !strcmp(data, "logoff")) {
        // newcreate sets login state 1 and logoff sets 3, while login sets 2.
        mw.login_state = data[0] == 'n' ? 1 : 3;
        // Out of play no keep-alive goes out, so none is waited for.
        mw.pings.clear();
    } else if (vask_client_debug_log_level >= 2) {
        bad_data_warning("got unhandled event", data);
    }
}

void vask_tag_dispatcher::popup_route(const char* name, int divert) {
    vask_mw_seams& s = mw.seams;
    // A null name looks up the empty name.
    vask_ansi_display* found = s.popups ? s.popups->find_display(name ? name : "") : nullptr;
    if (found) {
        mw.output_display = found;
        // Unlike an append, a divert starts the popup with empty scrollback and holds its updates
        // until zq_undivert resumes them.
        if (divert) {
            s.display->suspend_updates(found);
            s.display->clear_scrollback(found);
        }
        return;
    }
    // An unknown name sends output back to the main view, in its default colors, with a notice
    // framed by blank lines.
    mw.output_display = mw.main_view;
    s.display->reset_colors(mw.main_view);
    s.display->write(mw.main_view, "\n");
    s.display->write(mw.main_view, "Sorry, no popup window by that name has been defined.\n");
    s.display->write(mw.main_view, "\n");
    s.display->refresh_text(mw.main_view);
}

void vask_tag_dispatcher::zq_divert(const char* name) { popup_route(name, 1); }

void vask_tag_dispatcher::zq_append(const char* name) { popup_route(name, 0); }

void vask_tag_dispatcher::zq_undivert() {
    vask_mw_display_seam* d = mw.seams.display;
    vask_ansi_display* out = mw.output_display;
    d->refresh_text(out);
    // The position is read before updates resume and set again afterwards, so the resumed popup
    // keeps the place it had while held.
    mw.saved_scroll_position = d->get_scroll_position(out);
    d->resume_updates(out);
    d->disable_and_set_scroll_position(out, mw.saved_scroll_position);
    mw.output_display = mw.main_view;
}

void vask_tag_dispatcher::zq_unappend() {
    vask_mw_display_seam* d = mw.seams.display;
    d->refresh_text(mw.output_display);
    // An appended popup ends scrolled to its newest line, unlike a diverted one.
    d->scroll_to_bottom(mw.output_display);
    mw.output_display = mw.main_view;
}

void vask_tag_dispatcher::channel_divert(const char* name) {
    if (!mw.seams.channels) return;
    mw.seams.channels->set_divert_channel(name ? name : "");
    // The flag takes effect in display_socket_data from the next text on, and is set only after
    // the channel has been named.
    mw.channel_divert_active = 1;
}

void vask_tag_dispatcher::channel_undivert() {
    if (!mw.seams.channels) return;
    mw.seams.channels->clear_divert_channel();
    mw.channel_divert_active = 0;
}
