#pragma once

#include "foundation/buffer.h"

class vask_font;

// The settings sit below the drawing code and the main window, so they reach
// the global fonts and the window through these two interfaces, which the
// application fills in at start-up. Until then the settings work on their
// own: records get the start-up font sizes and the setters only store.

// The three global fonts and the text font size.
class settings_fonts {
public:
    virtual ~settings_fonts() = default;

    // The toolkit's native description (7-bit text) and point size of a font;
    // null stands for the global text font.
    virtual void describe_font(const vask_font* font, Buffer& description, int* point_size) = 0;
    // The same for the small button font.
    virtual void describe_button_font(Buffer& description, int* point_size) = 0;

    virtual int text_font_size() = 0;
    virtual void set_text_font_size(int size) = 0;

    // The global text font takes the described font at size (only its point
    // size when the description is not accepted); 1 when the font changed,
    // 0 when it was that font already and nothing was done.
    virtual int apply_text_font(const char* description, int size) = 0;
    // The same for both button fonts, the large one at large_size; 1 when
    // either changed.
    virtual int apply_button_fonts(const char* description, int small_size, int large_size) = 0;
};

// The main window's side of the setters: menu marks, panels, layout, theme,
// fonts, audio and the settings-report flag.
class settings_window {
public:
    virtual ~settings_window() = default;

    // Menu items by their menu_id (config/menu_ids.h).
    virtual void check_menu_item(int id, int on) = 0;
    // Selects one item of a radio group.
    virtual void select_menu_item(int id) = 0;

    // 1 while a character is playing.
    virtual int playing() = 0;
    virtual void raise_config_update() = 0;

    // Lays the window out again and refreshes all of it.
    virtual void relayout() = 0;
    virtual void refresh() = 0;
    virtual void reset_scrollbars() = 0;
    virtual void menu_view_change_layout_helper() = 0;
    virtual void enable_menu_items() = 0;
    virtual void enable_automap() = 0;
    virtual void global_change_theme(int redraw) = 0;
    virtual void global_font_resync() = 0;
    virtual void button_font_resync() = 0;

    virtual void show_status_bar(int on) = 0;
    virtual void show_sky_bar(int on) = 0;
    virtual void show_status_panel(int on) = 0;
    // The character status panel's own copies of the three bar switches.
    virtual void set_status_exp_display(int on) = 0;
    virtual void set_status_hpbar(int on) = 0;
    virtual void set_status_enemy_hpbar(int on) = 0;
    virtual void show_group_panel(int on) = 0;
    virtual void show_channel_window(int on) = 0;
    virtual void set_automap_size(int size) = 0;

    // 1 when audio output started.
    virtual int start_audio() = 0;
    virtual void stop_audio() = 0;
};

// Both may be null (the default); the objects stay the caller's.
void set_settings_fonts(settings_fonts* fonts);
void set_settings_window(settings_window* window);
settings_fonts* get_settings_fonts();
settings_window* get_settings_window();
