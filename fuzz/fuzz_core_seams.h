#pragma once

// The main window's panel seams filled with the toolkit-free models of
// fuzz_models.h instead of recorders, so that the whole inbound path runs the
// real tag-data parsers, the automap model, the popup records, the channel
// list and the configuration words behind the dispatcher. The status-display
// seam hands the tags to the panel's own values, as the real one does.

#include "client/config_words.h"
#include "client/main_window_seams.h"
#include "config/brindle_config.h"
#include "config/character_config.h"
#include "fuzz/fuzz_models.h"

// Tags, ping times, repaint and reset reach the model; show, the ping-wait indicator and the sky
// bar do nothing here.
class fuzz_status_bar_seam final : public vask_mw_status_bar_seam {
public:
    fuzz_status_bar_model model;
    void take_tag(status_bar_tag tag, const char* data) override { model.take_tag(tag, data); }
    void record_ping_time(int ms) override { model.record_ping_time(ms); }
    void show_ping_wait(int) override {}
    void repaint() override { model.paint(); }
    void show(int) override {}
    void show_sky_bar(int) override {}
    void reset() override { model.reset(); }
};

class fuzz_status_display_seam final : public vask_mw_status_display_seam {
public:
    fuzz_status_display_model model;
    // The model's values are checked right after each tag, so a value broken by a tag is caught by
    // the call that set it; the parser's result is still returned unchanged.
    status_tag_result take_tag(status_display_tag tag, const char* data) override {
        status_tag_result r = model.values.take_tag(tag, data);
        model.check_values();
        return r;
    }
    // These three only set model flags; whatever painting does with them happens in the model's
    // paint.
    void set_show_enemy(int on) override { model.show_enemy = on; }
    void set_show_exp(int on) override { model.show_exp = on; }
    void set_show_hpbar(int on) override { model.show_hpbar = on; }
    void show(int) override {}
    void repaint() override { model.paint(); }
    void reset() override { model.values.reset(); }
};

class fuzz_group_seam final : public vask_mw_group_seam {
public:
    fuzz_group_model model;
    void update(const char* data) override { model.update(data); }
    void reset() override { model.reset(); }
};

class fuzz_hint_buttons_seam final : public vask_mw_hint_buttons_seam {
public:
    fuzz_hint_model model;
    void setup_button(const char* name, const char* data) override { model.setup_button(name, data); }
    void clear() override { model.clear(); }
    // Disabling the command buttons is modelled as clearing them, the same as clear.
    void disable_cmd_buttons() override { model.clear(); }
    void enable_disconnected_buttons() override { model.enable_disconnected_buttons(); }
};

class fuzz_fkey_seam final : public vask_mw_fkey_seam {
public:
    fuzz_fkey_model model;
    void setup_button(const char* name, const char* data) override { model.setup_button(name, data); }
    void enable_buttons(bool) override {}
};

class fuzz_automap_seam final : public vask_mw_automap_seam {
public:
    fuzz_automap_model map;
    // Each call that changes the map runs the map's check at once, so a broken map is caught at
    // the step that made it.
    void display_socket_data(const char* data, int length) override {
        map.model.display_socket_data(data, length);
        map.check();
    }
    void walk_fail(const char* data, int length) override {
        map.model.walk_fail(data, length);
        map.check();
    }
    // The exit mask is written straight into the model and only repainted, not checked.
    void set_exit_mask(int exits) override {
        map.model.exit_mask = exits;
        map.repaint();
    }
    void set_area_name(const char* name) override {
        map.area_name.clear();
        map.area_name.append(name);
    }
    void set_combat_mode(const char*) override { map.combat = 1; }
    void clear_combat_mode(const char*) override { map.combat = 0; }
    // Combat and the area name are kept in this seam's map, outside the inner model, so they are
    // reset here by hand.
    void full_clear() override {
        map.combat = 0;
        map.area_name.clear();
        map.model.full_clear();
        map.check();
    }
};

class fuzz_popup_seam final : public vask_mw_popup_seam {
public:
    fuzz_popup_model model;
    void create_window(const char* data) override { model.create_window(data); }
    vask_ansi_display* find_display(const char* name) override { return model.find_display(name); }
    void toggle_window(int n) override { model.toggle_window(n); }
    void clear() override { model.clear(); }
    void save_positions() override { model.save_positions(); }
};

class fuzz_channel_seam final : public vask_mw_channel_seam {
public:
    fuzz_channel_model model;
    void display_socket_data(const char* text, int n) override { model.display_socket_data(text, n); }
    void set_divert_channel(const char* name) override { model.set_divert_channel(name); }
    void clear_divert_channel() override { model.clear_divert_channel(); }
    void clear() override { model.clear(); }
    // Flag, selection and scrolling calls are ignored, and scrolling always reports enabled,
    // whatever set_current_channel_scrolling was given.
    void clear_all_displays_changed_flag() override {}
    void update_all_displays_changed_flag() override {}
    void clear_mouse_selection() override {}
    void set_current_channel_scrolling(int) override {}
    int current_channel_scrolling_enabled() override { return 1; }
};

// What the server's configuration words switch: plain switches, flashes
// counted.
class fuzz_config_words_target final : public vask_config_words_target {
public:
    // Each switch holds the last value set; automap_enable reads back automap, so the words see
    // their own setting. flashes counts all six flash calls together.
    int automap = 0, hint = 0, fkey = 0, hpbar = 0, popup = 0, direction = 0, exp = 0, flashes = 0;
    int automap_enable() override { return automap; }
    void set_automap_display_enable(int on) override { automap = on; }
    void set_hint_button(int on) override { hint = on; }
    void set_fkey_button(int on) override { fkey = on; }
    void set_hpbar_enable(int on) override { hpbar = on; }
    void set_popup_display(int on) override { popup = on; }
    void set_direction_button(int on) override { direction = on; }
    void set_exp_display(int on) override { exp = on; }
    void flash_automap() override { flashes++; }
    void flash_hint_buttons() override { flashes++; }
    void flash_status_display() override { flashes++; }
    void flash_popup_buttons() override { flashes++; }
    void flash_main_view() override { flashes++; }
    void flash_input_window() override { flashes++; }
};

// The models behind the panel seams, and a character whose settings keep the
// popups' placements while they live.
struct fuzz_core_panels {
    // Declared first, the character is built before and destroyed after every seam that may read
    // it through the global config.
    character_config character;
    fuzz_status_bar_seam status_bar;
    fuzz_status_display_seam status_display;
    fuzz_group_seam group;
    fuzz_hint_buttons_seam hint_buttons;
    fuzz_fkey_seam fkeys;
    fuzz_automap_seam automap;
    fuzz_popup_seam popups;
    fuzz_channel_seam channels;
    fuzz_config_words_target config_target;
    // Must stay after config_target: members are built in declaration order and config_words takes
    // config_target when it is built.
    vask_config_words config_words{config_target};

    // The one sizes byte becomes one fuzz_panel_sizes copied into five models; the popups, hint
    // and automap models take none.
    explicit fuzz_core_panels(unsigned char sizes) {
        BrindleConfig::Instance()->current_char_cfg = &character;
        fuzz_panel_sizes s(sizes);
        status_bar.model.sizes = status_display.model.sizes = group.model.sizes = fkeys.model.sizes =
            channels.model.sizes = s;
    }
    fuzz_core_panels(const fuzz_core_panels&) = delete;
    fuzz_core_panels& operator=(const fuzz_core_panels&) = delete;
    // The global pointer is cleared only while it still points here, so a character installed
    // later by another owner is left alone.
    ~fuzz_core_panels() {
        if (BrindleConfig::Instance()->current_char_cfg == &character)
            BrindleConfig::Instance()->current_char_cfg = nullptr;
    }

    // Sets nine seam pointers to members of this object; they stay owned here, so this object must
    // outlive every use of s.
    void fill(vask_mw_seams& s) {
        s.status_bar = &status_bar;
        s.status_display = &status_display;
        s.group = &group;
        s.hint_buttons = &hint_buttons;
        s.fkeys = &fkeys;
        s.automap = &automap;
        s.popups = &popups;
        s.channels = &channels;
        s.config_words = &config_words;
    }

    // What the animation timer does between two reads.
    void tick(int ticks) { automap.map.run_animation(ticks); }

    // Only the automap, popup and channel models are checked here; the status display checks its
    // values on each tag.
    void check() {
        automap.map.check();
        popups.model.check();
        channels.model.check();
    }
};
