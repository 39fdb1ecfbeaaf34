#pragma once

#include <wx/event.h>

#include "draw/embedded_window.h"
#include "foundation/buffer.h"
#include "panels/status_bar_logic.h"

// Base of the status bar and the character status panel: the border with
// its attention flashing, the focus hand-over and the button-font change.
class vask_status_display_base : public vask_embedded_window {
public:
    vask_status_display_base(wxWindow* parent, int id, const wxString& name);

    int animation_callback(int ms) override;
    void change_theme();
    void change_button_font();
    void OnFocusGot(wxFocusEvent& event);
    void start_newbie_demo_mode_flashing();
    void draw_bottom_mode_border(vask_bitmap& bmp, int w, int h);
    void draw_large_bar(vask_bitmap& bmp, int x, int y, int w, int h, int fill, vask_color dark, vask_color bright);
    void draw_large_bar_bounds(vask_bitmap& bmp, int x, int y, int w, int h);

    int display_mode = 0;
    int border_edges = 0;

protected:
    // Sets the tooltip only when it changes; null removes it.
    void show_tooltip(const char* text);

private:
    const char* tooltip_shown = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// The small picture of the sky with sun, moon and stars at the game's time.
class vask_sky_bar : public vask_embedded_window {
public:
    vask_sky_bar(wxWindow* parent, int id, const wxString& name);

    void update_time(int open_sky, int sky_visible, int overcast, int terrain, int minute);
    void resize(int changed) override;
    void repaint_dc(vask_bitmap& bmp) override;
    int animation_callback(int ms) override;
    // A click takes no keys here: the focus goes back to the input line.
    void OnFocusGot(wxFocusEvent& event);

    int open_sky = 0;
    int sky_visible = 0;
    int overcast = 0;
    int terrain = 0;
    int minute = 0;
    sky_star stars[sky_star_count];

    wxDECLARE_EVENT_TABLE();

private:
    // The tooltip last given to the toolkit (texts of sky_tooltip).
    const char* tooltip_shown = nullptr;
};

// The strip with status icons, sky bar, game clock, ping time and padlock;
// the values its tags leave are its own (clock_text, icon_flags, the sky).
class vask_status_bar : public vask_status_display_base, public status_bar_values {
public:
    vask_status_bar(wxWindow* parent, int id, const wxString& name);

    virtual void reset();
    // The narrowest width the layout may give the bar.
    int get_min_xsize();
    void resize(int changed) override;
    void repaint_dc(vask_bitmap& bmp) override;
    void update_sky_display(const char* data);
    void update_icon_display(const char* data);
    // Reads a tag into the bar's values and draws what changed; the two
    // updates above come here with their kinds.
    void take_tag(status_bar_tag tag, const char* data);
    int record_ping_time(int ms);
    // How long the keep-alive has waited for its answer, shown in place of
    // the ping time; 0 shows the ping time again.
    void show_ping_wait(int seconds);
    void mouse_event_handler(wxMouseEvent& event);

    ping_ring pings;
    int ping_wait_seconds = 0;
    status_bar_geometry geometry;
    vask_color clock_color{191, 191, 191};
    vask_sky_bar* sky_bar;

    wxDECLARE_EVENT_TABLE();
};
