#pragma once

#include <memory>
#include <string_view>

// The automap without the toolkit: the 23 x 23 cell grid that one map text
// fills, the maps that wait while a move is animated, the slide, bump and
// square animations and the click sectors. The renderer panel owns one and
// draws it; everything that leaves the model (redrawing the map picture,
// repainting, the wall-bump sound) goes through vask_automap_model_sink.

class vask_automap_model_sink {
public:
    virtual ~vask_automap_model_sink() = default;
    // The model changed completely: draw the map picture again.
    virtual void redraw() = 0;
    // Only the view (offsets, square, arrows) changed.
    virtual void repaint() = 0;
    virtual void play_wall_bump() = 0;
};

class vask_automap_model {
public:
    static constexpr int grid_size = 23;
    static constexpr int cell_fields = 5;
    // The map text of one queued map is cut to this many bytes.
    static constexpr int queued_text_max = 4079;
    // Maps that may wait behind a running animation; older ones are dropped.
    static constexpr int queue_cap = 16;
    // Cell sizes outside this range make no usable picture (or a huge one).
    static constexpr int min_cell_size = 5;
    static constexpr int max_cell_size = 41;

    // Bytes of the map text: each stands for its code minus 64.
    static constexpr int alphabet_first = 64;
    static constexpr int alphabet_last = 127;

    enum { field_terrain, field_flags, field_value, field_extra, field_link };
    enum room_flag { flag_star = 1, flag_road = 2, flag_trail = 4, flag_up = 8, flag_down = 16 };
    enum link_value { link_green_door = 2, link_red_door = 3, link_wall = 4 };
    enum exit_bit {
        exit_north = 1,
        exit_northeast = 2,
        exit_east = 4,
        exit_southeast = 8,
        exit_south = 16,
        exit_southwest = 32,
        exit_west = 64,
        exit_northwest = 128,
        exit_up = 256,
        exit_down = 512
    };
    enum mouse_kind { mouse_enter, mouse_leave, mouse_left_down, mouse_other };

    explicit vask_automap_model(vask_automap_model_sink* sink = nullptr, int configured_cell_size = 11);

    // Map text.
    void display_socket_data(const char* text, int length);
    void parse_socket_data(const char* text);
    void parse_socket_data(const char* text, int length);
    void queue_socket_data(const char* text, int length);
    int dequeue_socket_data();
    void clear_queued_data();
    int clear_map_data();
    void full_clear();
    int map_in_transition() const;
    int queued_count() const { return queue_size; }
    std::string_view queued_text(int i) const {
        const queued_map& q = queue[(queue_first + i) % queue_cap];
        return std::string_view(q.text, static_cast<size_t>(q.length));
    }

    // Animation and walking.
    void periodic_update();
    // Only the arithmetic of a bump: 1 when the bump started.
    int walk_fail(const char* text, int length);
    int calc_mouseover_sector(int x, int y) const;
    // The walk word of a sector 1 to 10, else null.
    static const char* sector_word(int sector);
    // What a mouse event does to the hover state; returns the word a click
    // sends (or null) and sets repaint when the view must be painted again.
    // Enter and leave are always tracked; clicks only count while playing.
    const char* mouse_event(int kind, int x, int y, int playing, bool* repaint);

    // Sizing: set_cell_size keeps the value in range; rounding it to an odd
    // size is left to the callers that need a centre cell.
    static int bounded_cell_size(int cell);
    void set_cell_size(int cell);

    int cell(int x, int y, int field) const { return grid[x][y][field]; }
    void set_cell(int x, int y, int field, int value) { grid[x][y][field] = value; }
    int room_present(int x, int y) const {
        return x >= 0 && y >= 0 && x < grid_size && y < grid_size && grid[x][y][field_value] != 0;
    }

    vask_automap_model_sink* sink;

    int speed_up = 0;
    int cell_size;
    int view_size;
    int map_size;
    int animating = 0;
    int slide_x = 0;
    int slide_y = 0;
    int exit_mask = 0;
    int mouse_inside = 0;
    int hovered_sector = 0;
    int square_direction = 0;
    int square_step = 0;
    int grid[grid_size][grid_size][cell_fields] = {};

private:
    void request_redraw();
    void start_slide(int letter);

    // A map waiting behind the running animation.
    struct queued_map {
        int length;
        char text[queued_text_max + 1];
    };
    // A ring of queue_cap slots, made the first time a map has to wait and
    // kept: a flood of maps allocates nothing per map.
    std::unique_ptr<queued_map[]> queue;
    int queue_first = 0;
    int queue_size = 0;
};
