/*
 * A recorder stands in for each seam interface of vask_mw_core, and mw_world puts them together
 * into a core that tests drive directly. Every fake holds a reference to the one fake_calls owned
 * by the world, so calls to different panels fall into a single sequence and their relative order
 * can be checked. Some fakes also keep their own state (a title, echo mode, preset values), and
 * that state decides what the core reads back. The world replaces the core's clock and URL opener
 * with static fakes, which are shared by every world in the process and reset by each new world.
 * test_log separately sends the client's debug log to a per-test file that tests read by offset.
 */
#pragma once

// Recording stand-ins for every seam of the main window's logic. Panel calls
// go into one ordered list of strings; text into a transcript per display in
// which colour changes show as {attribute;colour}, a colour reset as {0} and
// a refresh as {R}.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/main_window_core.h"

// Entries are whole strings compared exactly, so has("scroll_up 3") does not match "scroll_up 4
// main"; checks must include the display suffix that fake_display::op adds.
struct fake_calls {
    std::vector<std::string> list;
    void add(const std::string& s) { list.push_back(s); }
    bool has(const std::string& s) const { return std::find(list.begin(), list.end(), s) != list.end(); }
    int count(const std::string& s) const { return static_cast<int>(std::count(list.begin(), list.end(), s)); }
    void clear() { list.clear(); }
};

inline vask_ansi_display* display_handle(int n) {
    static char tokens[8];
    return reinterpret_cast<vask_ansi_display*>(&tokens[n]);
}

// The world hands this handle to the core as its main view. fake_popups::find_display returns
// popup_handle for "stats", so those two are the only displays the fakes can tell apart.
inline vask_ansi_display* const main_view_handle = display_handle(0);
inline vask_ansi_display* const popup_handle = display_handle(1);

// Any handle other than the two known ones is labelled "?", which still shows up in call strings.
inline std::string display_name(vask_ansi_display* d) {
    if (d == main_view_handle) return "main";
    if (d == popup_handle) return "popup";
    return "?";
}

// Text goes to per-display transcripts and socket_text. Scrolling, update and selection operations
// go to the shared call list. The int fields are both what the core reads back and what tests
// preset.
class fake_display : public vask_mw_display_seam {
public:
    explicit fake_display(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    std::map<vask_ansi_display*, std::string> transcript;
    std::map<vask_ansi_display*, std::string> socket_text;
    // Returned by changed() and zeroed by clear_changed(), so a test sets it to 1 to see whether
    // the core clears it.
    int changed_flag = 0;
    // Returned by trigger_pending() and zeroed by force_trigger_line().
    int pending = 0;
    // Starts as following the bottom; enable_scrolling and disable_scrolling flip it, and
    // scrolling_enabled reports it.
    int following = 1;
    int lines_visible = 30;
    // An arbitrary nonzero value, so that a later disable_and_set_scroll_position 17 in the call
    // list shows the saved position was passed back.
    int scroll_position = 17;

    // operator[] creates an empty transcript on first use, so reading the main view before any
    // write gives "" rather than failing.
    std::string& main() { return transcript[main_view_handle]; }
    // For example, op(main_view_handle, "scroll_up 3") records "scroll_up 3 main".
    void op(vask_ansi_display* d, const std::string& what) { calls.add(what + " " + display_name(d)); }

    // Kept apart from the write transcript and appended by length, so raw socket data with
    // embedded NULs stays whole.
    void display_socket_data(vask_ansi_display* d, const char* text, int n) override {
        socket_text[d].append(text, static_cast<size_t>(n));
    }
    void write(vask_ansi_display* d, const char* text) override {
        // A null text adds nothing.
        if (text) transcript[d] += text;
    }
    void set_color(vask_ansi_display* d, int attribute, int colour) override {
        char t[32];
        // The colour is printed in hex: set_color(d, 1, 0x1f) appends "{1;1f}".
        snprintf(t, sizeof t, "{%d;%x}", attribute, colour);
        transcript[d] += t;
    }
    void reset_colors(vask_ansi_display* d) override { transcript[d] += "{0}"; }
    // A refresh is marked both in the transcript, where it shows its position among the text, and
    // in the call list.
    void refresh_text(vask_ansi_display* d) override {
        transcript[d] += "{R}";
        op(d, "refresh_text");
    }
    void enable_scrolling(vask_ansi_display* d) override {
        following = 1;
        op(d, "enable_scrolling");
    }
    void disable_scrolling(vask_ansi_display* d) override {
        following = 0;
        op(d, "disable_scrolling");
    }
    int scrolling_enabled(vask_ansi_display*) override { return following; }
    void scroll_up(vask_ansi_display* d, int lines) override { op(d, "scroll_up " + std::to_string(lines)); }
    void scroll_down(vask_ansi_display* d, int lines) override { op(d, "scroll_down " + std::to_string(lines)); }
    int visible_lines(vask_ansi_display*) override { return lines_visible; }
    void scroll_to_bottom(vask_ansi_display* d) override { op(d, "scroll_to_bottom"); }
    int get_scroll_position(vask_ansi_display* d) override {
        op(d, "get_scroll_position");
        return scroll_position;
    }
    void disable_and_set_scroll_position(vask_ansi_display* d, int position) override {
        op(d, "disable_and_set_scroll_position " + std::to_string(position));
    }
    void suspend_updates(vask_ansi_display* d) override { op(d, "suspend_updates"); }
    void resume_updates(vask_ansi_display* d) override { op(d, "resume_updates"); }
    void clear_scrollback(vask_ansi_display* d) override { op(d, "clear_scrollback"); }
    void generate_debug_fill_data(vask_ansi_display* d) override { op(d, "generate_debug_fill_data"); }
    void parse_colorflash(vask_ansi_display* d, const char* text) override {
        op(d, std::string("parse_colorflash '") + text + "'");
    }
    int trigger_pending(vask_ansi_display*) override { return pending; }
    void force_trigger_line(vask_ansi_display* d) override {
        pending = 0;
        op(d, "force_trigger_line");
    }
    int changed(vask_ansi_display*) override { return changed_flag; }
    void clear_changed(vask_ansi_display*) override { changed_flag = 0; }
    // Always claims a selection, so code that clears one when present always reaches
    // clear_mouse_selection.
    int has_mouse_selection(vask_ansi_display*) override { return 1; }
    void clear_mouse_selection(vask_ansi_display* d) override { op(d, "clear_mouse_selection"); }
};

class fake_input : public vask_mw_input_seam {
public:
    explicit fake_input(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    // Set by disable_echo and cleared by enable_echo and leave_password_mode; local_echo_enabled
    // reports its inverse.
    int password_mode = 0;
    void swap_history(int set) override { calls.add("swap_history " + std::to_string(set)); }
    void enable_echo() override {
        password_mode = 0;
        calls.add("enable_echo");
    }
    void disable_echo() override {
        password_mode = 1;
        calls.add("disable_echo");
    }
    int local_echo_enabled() override { return !password_mode; }
    void leave_password_mode() override {
        password_mode = 0;
        calls.add("leave_password_mode");
    }
    void history_display() override { calls.add("history_display"); }
};

class fake_frame : public vask_mw_frame_seam {
public:
    explicit fake_frame(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    // Holds only the latest title; the full history of titles stays in the call list.
    std::string title;
    void set_title(const char* t) override {
        title = t;
        calls.add(std::string("set_title '") + t + "'");
    }
    void relayout() override { calls.add("relayout"); }
    void enable_automap() override { calls.add("enable_automap"); }
    void focus_input_and_raise() override { calls.add("focus_input_and_raise"); }
    void animation_update(int ms) override { calls.add("animation_update " + std::to_string(ms)); }
    void ring_bell() override { calls.add("ring_bell"); }
    void paint_now() override { calls.add("paint_now"); }
    void menu_help_kb_shortcuts() override { calls.add("menu_help_kb_shortcuts"); }
    void menu_help_about() override { calls.add("menu_help_about"); }
    void destroy_window() override { calls.add("destroy_window"); }
    void exit_process(int status) override { calls.add("exit_process " + std::to_string(status)); }
    // Each unsaved name is quoted in order: {"a","b"} records "ask_quit_unsaved 'a' 'b'".
    void ask_quit_unsaved(const std::vector<std::string>& unsaved) override {
        std::string line = "ask_quit_unsaved";
        for (const std::string& u : unsaved) line += " '" + u + "'";
        calls.add(line);
    }
};

class fake_connection : public vask_mw_connection_seam {
public:
    explicit fake_connection(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    // Returned by connected(); tests set it to 1 to take the connected paths.
    int up = 0;
    std::vector<std::string> sent;
    int connected() override { return up; }
    // Sent lines go to sent rather than the call list, and sending always reports success.
    int socket_send_command(const char* line) override {
        sent.push_back(line);
        return 1;
    }
    void socket_connect(int port) override { calls.add("socket_connect " + std::to_string(port)); }
    void socket_disconnect(const char* message) override { calls.add(std::string("socket_disconnect ") + message); }
    void socket_handler() override { calls.add("socket_handler"); }
    int socket_continue() override {
        calls.add("socket_continue");
        return more;
    }
    // -1 means no descriptor is offered for polling.
    int readable_fd() override { return -1; }
    int socket_readable() override {
        calls.add("socket_readable");
        return more;
    }
    // Returned by both socket_continue and socket_readable, so one field controls whether the core
    // keeps reading.
    int more = 0;
};

class fake_settings : public vask_mw_settings_seam {
public:
    explicit fake_settings(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    // Each v_ field is returned unchanged by its matching getter. Local echo and system audio
    // start at 1 and all the others at 0.
    int v_local_echo = 1, v_command_separator = 0, v_channel_window = 0, v_channel_dupe = 0, v_color_flash = 0,
        v_system_audio = 1, v_direction_button = 0, v_hint_button = 0, v_fkey_button = 0, v_status_bar = 0,
        v_sky_bar = 0, v_exp_display = 0, v_hpbar_enable = 0, v_enemy_hpbar_enable = 0, v_popup_display = 0,
        v_group_status = 0, v_layout = 0, v_automap_enable = 0, v_automap_docked = 0, v_font_colors = 0,
        v_button_theme = 0, v_background_color = 0, v_background_style = 0, v_voting_reminder_enable = 0;
    int local_echo() override { return v_local_echo; }
    int command_separator() override { return v_command_separator; }
    int channel_window() override { return v_channel_window; }
    int channel_dupe() override { return v_channel_dupe; }
    int color_flash() override { return v_color_flash; }
    int system_audio() override { return v_system_audio; }
    int direction_button() override { return v_direction_button; }
    int hint_button() override { return v_hint_button; }
    int fkey_button() override { return v_fkey_button; }
    int status_bar() override { return v_status_bar; }
    int sky_bar() override { return v_sky_bar; }
    int exp_display() override { return v_exp_display; }
    int hpbar_enable() override { return v_hpbar_enable; }
    int enemy_hpbar_enable() override { return v_enemy_hpbar_enable; }
    int popup_display() override { return v_popup_display; }
    int group_status() override { return v_group_status; }
    int layout() override { return v_layout; }
    int automap_enable() override { return v_automap_enable; }
    int automap_docked() override { return v_automap_docked; }
    int font_colors() override { return v_font_colors; }
    int button_theme() override { return v_button_theme; }
    int background_color() override { return v_background_color; }
    int background_style() override { return v_background_style; }
    int voting_reminder_enable() override { return v_voting_reminder_enable; }
    void select_config(const char* name) override { calls.add(std::string("select_config '") + name + "'"); }
    // Records the call, then returns applies, so a test chooses between the "already shown" answer
    // 0 and a fresh apply.
    int apply_config() override {
        calls.add("apply_config");
        return applies;
    }
    void set_uuid(const char* id) override { calls.add(std::string("set_uuid '") + id + "'"); }
    // Every tick asks; the times asked, apart from the calls, which it would fill.
    void save_pending_uuid(int64_t now_us) override { pending_uuid_asked.push_back(now_us); }
    std::vector<int64_t> pending_uuid_asked;
    // What apply_config gives: 0 stands for the record the window shows already.
    int applies = 1;
    // A fixed id, so lines the core builds from it are predictable.
    const char* client_id() override { return "abc"; }
    void save_system_config() override { calls.add("save_system_config"); }
    void save_during_play() override { calls.add("save_during_play"); }
    // Left out of the call list entirely.
    void save_owed() override {}
    std::vector<std::string> unsaved_files() override { return unsaved; }
    // What unsaved_files gives.
    std::vector<std::string> unsaved;
};

class fake_status_bar : public vask_mw_status_bar_seam {
public:
    explicit fake_status_bar(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    // The name of every kind the bar was handed, in order.
    std::vector<std::string> taken;
    // For example, an icons tag with "x" adds "icons"'s name to taken and "update_icon_display
    // 'x'" to calls, while a tag without its own operation appears under its name in both.
    void take_tag(status_bar_tag tag, const char* d) override {
        taken.push_back(status_bar_tag_name(tag));
        // Under the bar's own operation for the tag, else under its name.
        const char* op = tag == status_bar_tag::icons       ? "update_icon_display"
                         : tag == status_bar_tag::sky_state ? "update_sky_display"
                                                            : status_bar_tag_name(tag);
        calls.add(std::string(op) + " '" + d + "'");
    }
    void record_ping_time(int ms) override { calls.add("record_ping_time " + std::to_string(ms)); }
    void show_ping_wait(int seconds) override { calls.add("show_ping_wait " + std::to_string(seconds)); }
    void repaint() override { calls.add("status_bar repaint"); }
    void show(int on) override { calls.add("status_bar show " + std::to_string(on)); }
    void show_sky_bar(int on) override { calls.add("show_sky_bar " + std::to_string(on)); }
    void reset() override { calls.add("status_bar reset"); }
};

class fake_status_display : public vask_mw_status_display_seam {
public:
    explicit fake_status_display(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    // The panel's real values behind views the tests read and preset.
    static constexpr int hp_value_count = 6;
    static constexpr int exp_value_count = status_values::exp_count;
    status_values values;
    // A preset alternating pattern. Once take_tag runs, all six entries are overwritten from
    // values.hp_field, so a field left at its preset shows that no tag was parsed.
    int hp_values[hp_value_count] = {-1, 1, -1, 1, -1, 1};
    // A reference into values rather than a copy, so it reflects every parsed tag at once and
    // writes to it also change the parser's own array.
    int (&exp_values)[exp_value_count] = values.exp_values;
    int percent = -1;
    std::string name = "(no enemy)";
    // The name of every kind the panel was handed, in order.
    std::vector<std::string> taken;
    status_tag_result take_tag(status_display_tag tag, const char* d) override {
        taken.push_back(status_display_tag_name(tag));
        // The parser's result is passed back untouched; only the copies below and the extra sort
        // record are added.
        status_tag_result r = values.take_tag(tag, d);
        for (int i = 0; i < hp_value_count; i++) hp_values[i] = *values.hp_field(i);
        percent = values.enemy_percent;
        name = values.enemy_name.text();
        // Records the sort the real panel is expected to do after a percentages tag, so its order
        // against other calls can be checked.
        if (tag == status_display_tag::xp_percentages) calls.add("sort_exp_array");
        return r;
    }
    void set_show_enemy(int on) override { calls.add("set_show_enemy " + std::to_string(on)); }
    void set_show_exp(int on) override { calls.add("set_show_exp " + std::to_string(on)); }
    void set_show_hpbar(int on) override { calls.add("set_show_hpbar " + std::to_string(on)); }
    void show(int on) override { calls.add("status_display show " + std::to_string(on)); }
    void repaint() override { calls.add("status_display repaint"); }
    void reset() override { calls.add("status_display reset"); }
};

class fake_group : public vask_mw_group_seam {
public:
    explicit fake_group(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    void update(const char* d) override { calls.add(std::string("group update '") + d + "'"); }
    void reset() override { calls.add("group reset"); }
};

class fake_hint_buttons : public vask_mw_hint_buttons_seam {
public:
    explicit fake_hint_buttons(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    void setup_button(const char* n, const char* d) override {
        calls.add(std::string("hint setup_button ") + n + " '" + d + "'");
    }
    void clear() override { calls.add("hint clear"); }
    void disable_cmd_buttons() override { calls.add("disable_cmd_buttons"); }
    void enable_disconnected_buttons() override { calls.add("enable_disconnected_buttons"); }
};

class fake_fkeys : public vask_mw_fkey_seam {
public:
    explicit fake_fkeys(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    void setup_button(const char* n, const char* d) override {
        calls.add(std::string("fkey setup_button ") + n + " '" + d + "'");
    }
    void enable_buttons(bool on) override { calls.add(std::string("fkey enable_buttons ") + (on ? "1" : "0")); }
};

class fake_direction : public vask_mw_direction_seam {
public:
    explicit fake_direction(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    void enable() override { calls.add("direction enable"); }
    void disable() override { calls.add("direction disable"); }
    void enable_exits(int exits) override { calls.add("direction exits " + std::to_string(exits)); }
};

class fake_automap : public vask_mw_automap_seam {
public:
    explicit fake_automap(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    void display_socket_data(const char* d, int n) override {
        calls.add(std::string("automap map '") + d + "' " + std::to_string(n));
    }
    void walk_fail(const char* d, int n) override {
        calls.add(std::string("automap walk_fail '") + d + "' " + std::to_string(n));
    }
    void set_exit_mask(int exits) override { calls.add("automap exits " + std::to_string(exits)); }
    void set_area_name(const char* n) override { calls.add(std::string("automap area '") + n + "'"); }
    void set_combat_mode(const char* d) override { calls.add(std::string("automap combat '") + d + "'"); }
    void clear_combat_mode(const char* d) override { calls.add(std::string("automap ncombat '") + d + "'"); }
    void full_clear() override { calls.add("automap full_clear"); }
};

class fake_popups : public vask_mw_popup_seam {
public:
    explicit fake_popups(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    void create_window(const char* d) override { calls.add(std::string("popup create '") + d + "'"); }
    // Only "stats" finds a display; every other name gives null, which lets tests take the path
    // for a missing popup.
    vask_ansi_display* find_display(const char* name) override {
        return std::string(name) == "stats" ? popup_handle : nullptr;
    }
    void toggle_window(int n) override { calls.add("popup toggle " + std::to_string(n)); }
    void clear() override { calls.add("popup clear"); }
    void save_positions() override { calls.add("popup save_positions"); }
};

class fake_channels : public vask_mw_channel_seam {
public:
    explicit fake_channels(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    std::string text;
    // Channel text is collected by length, apart from the call list.
    void display_socket_data(const char* t, int n) override { text.append(t, static_cast<size_t>(n)); }
    void set_divert_channel(const char* n) override { calls.add(std::string("chdiv '") + n + "'"); }
    void clear_divert_channel() override { calls.add("chudiv"); }
    void clear() override { calls.add("channel clear"); }
    void clear_all_displays_changed_flag() override { calls.add("channel clear_changed"); }
    void update_all_displays_changed_flag() override { calls.add("channel update_changed"); }
    void clear_mouse_selection() override { calls.add("channel clear_mouse_selection"); }
    void set_current_channel_scrolling(int on) override { calls.add("channel scrolling " + std::to_string(on)); }
    // Always reports scrolling on.
    int current_channel_scrolling_enabled() override { return 1; }
};

class fake_sound : public vask_mw_sound_seam {
public:
    explicit fake_sound(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    void parse_audio_tag(const char* d) override { calls.add(std::string("sound '") + d + "'"); }
    // Every tick asks; counted apart from the calls, which it would fill.
    void play_decoded_sounds() override { decoded_sounds_asked++; }
    void release_audio() override { calls.add("release_audio"); }
    int decoded_sounds_asked = 0;
};

class fake_config_words : public vask_mw_config_words_seam {
public:
    explicit fake_config_words(fake_calls& calls) : calls(calls) {}
    fake_calls& calls;
    void config_cmd_process(const char* d) override { calls.add(std::string("config '") + d + "'"); }
};

// A main window's logic with every seam filled by a recorder.
struct mw_world {
    // Declared before every fake because each fake binds a reference to it during its own
    // construction.
    fake_calls calls;
    fake_display display{calls};
    fake_input input{calls};
    fake_frame frame{calls};
    fake_connection connection{calls};
    fake_settings settings{calls};
    fake_status_bar status_bar{calls};
    fake_status_display status_display{calls};
    fake_group group{calls};
    fake_hint_buttons hint_buttons{calls};
    fake_fkeys fkeys{calls};
    fake_direction direction{calls};
    fake_automap automap{calls};
    fake_popups popups{calls};
    fake_channels channels{calls};
    fake_sound sound{calls};
    fake_config_words config_words{calls};
    // Declared last, so it is destroyed first, while the fakes it points to still exist.
    std::unique_ptr<vask_mw_core> mw;

    // Shared by every world in the process because the core takes plain function pointers with no
    // context. A test advances time by assigning now_us after the world is built.
    static inline int64_t now_us = 0;
    static int64_t fake_clock() { return now_us; }
    static inline std::vector<std::string> opened_urls;
    static inline int opener_works = 1;
    // Records every URL, and the result is whatever opener_works holds, so a test can make opening
    // fail by setting it to 0.
    static int fake_opener(const char* url) {
        opened_urls.push_back(url);
        return opener_works;
    }

    // panels 0 leaves every panel seam null: the logic without its panels.
    explicit mw_world(int panels = 1) {
        vask_mw_seams s;
        s.display = &display;
        s.input = &input;
        s.frame = &frame;
        s.connection = &connection;
        s.settings = &settings;
        if (panels) {
            s.status_bar = &status_bar;
            s.status_display = &status_display;
            s.group = &group;
            s.hint_buttons = &hint_buttons;
            s.fkeys = &fkeys;
            s.direction = &direction;
            s.automap = &automap;
            s.popups = &popups;
            s.channels = &channels;
            s.sound = &sound;
            s.config_words = &config_words;
        }
        // The core is built over the seams and the main view handle before its clock and opener
        // are replaced, so only calls made after this constructor returns use the fakes.
        mw = std::make_unique<vask_mw_core>(s, main_view_handle);
        mw->clock_useconds = fake_clock;
        mw->url_opener = fake_opener;
        // Reset here because the statics survive from any earlier world in the same process; tests
        // must change them only after constructing the world.
        now_us = 0;
        opened_urls.clear();
        opener_works = 1;
    }
};

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "foundation/debug_log.h"
#include "support/temp_dir.h"

// Points the debug log at a file of the test's own at level 2, in a folder
// that is removed when the program ends; since reads what was written after
// a mark.
struct test_log {
    // One path for the whole process; each start replaces it, and read, mark and since always use
    // the current one.
    static std::string& path() {
        static std::string p;
        return p;
    }
    static void start(const char* name) {
        // Created on the first start and kept, so every log of the run lives in one folder.
        static temp_dir dir;
        path() = dir.file(std::string(name) + ".log");
        // Removes a log left by an earlier start with the same name, so a new test reads only its
        // own output.
        unlink(path().c_str());
        // Any open log is closed before the name changes.
        if (vask_client_is_debug_logfile_open()) vask_client_debug_logfile_close();
        vask_client_set_debug_logfile_name(path().c_str());
        vask_client_debug_log_level = 2;
    }
    // Reads the whole file each time; if nothing has been written yet the file is absent and the
    // result is empty.
    static std::string read() {
        std::ifstream in(path());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The current length is the mark. For example, if the file is 120 bytes, mark() returns 120
    // and since(120) later returns only what was appended after that point.
    static size_t mark() { return read().size(); }
    // substr throws std::out_of_range if the mark is larger than the file, as after a new start
    // has emptied the log.
    static std::string since(size_t mark) { return read().substr(mark); }
};
