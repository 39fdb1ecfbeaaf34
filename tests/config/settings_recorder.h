/*
 * Two recording test doubles for the settings' seams. window_recorder turns each window call into
 * one short text event, and font_recorder answers font questions from its public fields while
 * logging each font it is asked to set. A test sets the public fields first, for example
 * playing_now, audio_works, text_font or changes, then acts on the settings and compares the
 * events afterwards. The recorders hold no state beyond these fields, so whatever a test reads
 * back is exactly what the settings asked for, in the order they asked.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/settings_seams.h"

// Stands in for the main window: records every effect as one short line.
class window_recorder : public settings_window {
public:
    std::vector<std::string> events;
    int playing_now = 0;
    int audio_works = 1;

    // Joins the events in order with "; " between them, so {"relayout", "refresh"} gives
    // "relayout; refresh", and an empty list gives "". It then clears the list, so each call
    // returns only what happened since the previous one.
    std::string take() {
        std::string all;
        for (const std::string& e : events) all += (all.empty() ? "" : "; ") + e;
        events.clear();
        return all;
    }

    void check_menu_item(int id, int on) override { add("check " + std::to_string(id) + " " + std::to_string(on)); }
    void select_menu_item(int id) override { add("select " + std::to_string(id)); }
    // Answers with playing_now, as the test set it, and records no event, so asking does not show
    // up in take().
    int playing() override { return playing_now; }
    void raise_config_update() override { add("pending"); }
    void relayout() override { add("relayout"); }
    void refresh() override { add("refresh"); }
    void reset_scrollbars() override { add("reset_scrollbars"); }
    void menu_view_change_layout_helper() override { add("layout_helper"); }
    void enable_menu_items() override { add("enable_menu_items"); }
    void enable_automap() override { add("enable_automap"); }
    void global_change_theme(int redraw) override { add("theme " + std::to_string(redraw)); }
    void global_font_resync() override { add("font_resync"); }
    void button_font_resync() override { add("button_font_resync"); }
    void show_status_bar(int on) override { add("status_bar " + std::to_string(on)); }
    void show_sky_bar(int on) override { add("sky_bar " + std::to_string(on)); }
    void show_status_panel(int on) override { add("status_panel " + std::to_string(on)); }
    void set_status_exp_display(int on) override { add("status_exp " + std::to_string(on)); }
    void set_status_hpbar(int on) override { add("status_hpbar " + std::to_string(on)); }
    void set_status_enemy_hpbar(int on) override { add("status_enemy " + std::to_string(on)); }
    void show_group_panel(int on) override { add("group_panel " + std::to_string(on)); }
    void show_channel_window(int on) override { add("channel " + std::to_string(on)); }
    void set_automap_size(int size) override { add("automap_size " + std::to_string(size)); }
    // Records the attempt before answering, so a test that sets audio_works to 0 sees both the
    // failed start and that it was tried.
    int start_audio() override {
        add("start_audio");
        return audio_works;
    }
    void stop_audio() override { add("stop_audio"); }

private:
    void add(const std::string& e) { events.push_back(e); }
};

// Stands in for the global fonts. A font is an opaque token here: the
// settings never look inside one.
class font_recorder : public settings_fonts {
public:
    // Keyed by token pointers. describe_font looks a token up with operator[], so a token that was
    // never added reads as an empty name with size 0 and is added to the map.
    std::map<const vask_font*, std::pair<std::string, int>> fonts;
    std::string text_font = "Mono 10";
    std::string button_font = "Sans 7";
    int button_size = 7;
    int text_size = 10;
    // What the applies give: 1 a font changed, 0 it was that font already.
    int changes = 1;
    std::vector<std::string> events;

    // Turns the address of an int the test owns into a font pointer that is only compared, never
    // dereferenced, so two distinct ints give two distinct fonts.
    static const vask_font* token(const int& where) { return reinterpret_cast<const vask_font*>(&where); }

    void describe_font(const vask_font* font, Buffer& description, int* point_size) override {
        // A null font stands for the text font, described by text_font and text_size rather than
        // by the map.
        if (!font) {
            description.append(text_font.c_str());
            *point_size = text_size;
            return;
        }
        description.append(fonts[font].first.c_str());
        *point_size = fonts[font].second;
    }
    void describe_button_font(Buffer& description, int* point_size) override {
        description.append(button_font.c_str());
        *point_size = button_size;
    }
    int text_font_size() override { return text_size; }
    // Also updates text_size, so a later text_font_size() or describe_font(nullptr) reports the
    // new size.
    void set_text_font_size(int size) override {
        text_size = size;
        events.push_back("font_size " + std::to_string(size));
    }
    // Each apply records its arguments and returns changes, which the test sets to 0 to mean the
    // font was already in use.
    int apply_text_font(const char* description, int size) override {
        events.push_back("text_font '" + std::string(description) + "' " + std::to_string(size));
        return changes;
    }
    int apply_button_fonts(const char* description, int small_size, int large_size) override {
        events.push_back("button_fonts '" + std::string(description) + "' " + std::to_string(small_size) + " " +
                         std::to_string(large_size));
        return changes;
    }
};
