#pragma once

#include <memory>

#include "automap/automap_model.h"
#include "draw/embedded_window.h"

// The map drawing area of the automap panel: it owns the grid model, draws a
// whole map once into its map bitmap when it is first shown, and on every
// repaint copies that bitmap shifted by the running slide, with the player's
// diamond and, under the pointer, the exit arrows. A left click walks.
class vask_automap_renderer : public vask_embedded_window, public vask_automap_model_sink {
public:
    vask_automap_renderer(wxWindow* parent, int id, const wxString& name);
    ~vask_automap_renderer() override;

    // Map text and the other server inputs.
    void display_socket_data(const char* text, int length) { model.display_socket_data(text, length); }
    void parse_socket_data(const char* text) { model.parse_socket_data(text); }
    void walk_fail(const char* text, int length) { model.walk_fail(text, length); }
    void full_clear() { model.full_clear(); }
    int clear_map_data() { return model.clear_map_data(); }
    void clear_queued_data() { model.clear_queued_data(); }
    void queue_socket_data(const char* text, int length) { model.queue_socket_data(text, length); }
    int dequeue_socket_data() { return model.dequeue_socket_data(); }
    int map_in_transition() { return model.map_in_transition(); }
    void set_exit_mask(int mask) { model.exit_mask = mask; }

    // Animation and walking.
    void periodic_update() { model.periodic_update(); }
    int calc_mouseover_sector(int x, int y) { return model.calc_mouseover_sector(x, y); }
    void mouse_event_handler(wxMouseEvent& event);
    void focus_handler(wxFocusEvent& event);

    // Sizing: the cell size is kept in range, stored in the settings, and the
    // map picture is made again at the new size.
    void set_cell_size(int cell);
    int cell_size() const { return model.cell_size; }
    int view_size() const { return model.view_size; }

    // Drawing the map picture.
    static void get_terrain_color(vask_color& shadow, vask_color& base, vask_color& hilite, int terrain);
    void redraw() override;
    void redraw_draw_rooms();
    void redraw_draw_intersections();
    void redraw_draw_roads();
    void redraw_room_flags();
    void redraw_walls();

    // Painting the view.
    void resize(int) override {}
    void repaint_dc(vask_bitmap& bmp) override;
    void draw_exit_arrow(vask_bitmap& bmp, int x, int y, int label_half_width, int label_half_height, int direction,
                         int size, int hovered, int present, const char* label);
    void draw_arrow(vask_bitmap& bmp, int x, int y, int direction, int size, const vask_color& outline,
                    const vask_color& fill);

    void repaint() override { vask_embedded_window::repaint(); }
    void play_wall_bump() override;

    // The map picture, drawn first when a map came since it was last drawn.
    const vask_bitmap& get_map_bitmap();

    vask_automap_model model;

private:
    void draw_map();

    std::unique_ptr<vask_bitmap> map_bitmap;
    int map_stale = 0;
    // Whether a character played when the picture was asked for: rooms are
    // drawn only then.
    int map_drawn_playing = 0;

    wxDECLARE_EVENT_TABLE();
};

// The main window's login state through the automap host; 0 without one.
int automap_login_state();
