#pragma once

#include <functional>

#include "draw/color.h"
#include "foundation/buffer.h"

// The character status panel's values and arithmetic without the toolkit.

// fill = value * w / max in 64 bits, a max below 1 counting as 1, limited to
// 0 .. w.
int bar_fill(long long value, long long max, int w);

// The hundreds marks along a bar w wide for a maximum: x offsets of k = 100,
// 200, ... below max, and whether k lies above the value. Marks closer than
// two pixels are not drawn at all, so a huge maximum costs nothing.
struct bar_mark {
    int x;
    int above_value;
};
int bar_marks_drawn(long long max, int w);
template <typename F>
void for_each_bar_mark(long long value, long long max, int w, F f) {
    if (!bar_marks_drawn(max, w)) return;
    for (long long k = 100; k < max; k += 100) f(bar_mark{static_cast<int>(w * k / max), k > value ? 1 : 0});
}

// Colours of experience layer i (0 to 7): the fill and its top and bottom lines.
vask_color exp_layer_fill(int i);
vask_color exp_layer_edge(int i);

// The tags that feed the panel: "hp", "enemyhp" and "xpp".
enum class status_display_tag { hp, enemy_hp, xp_percentages };
constexpr int status_display_tag_count = 3;
// The tag's name in the server's stream; "" past the last kind. The
// dispatcher builds its rows for the panel from these names when it compiles.
// A kind without its case here, in status_values::take_tag or in the
// dispatcher's status_panel_tag stops the build.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
constexpr const char* status_display_tag_name(status_display_tag tag) {
    switch (tag) {
    case status_display_tag::hp: return "hp";
    case status_display_tag::enemy_hp: return "enemyhp";
    case status_display_tag::xp_percentages: return "xpp";
    }
    return "";
}
#pragma GCC diagnostic pop
// A kind named past the count would be read by nothing, and a count past the
// named kinds would give the dispatcher a row without a name.
static_assert(!status_display_tag_name(static_cast<status_display_tag>(status_display_tag_count))[0],
              "status_display_tag_count leaves a named kind out");
static_assert(status_display_tag_name(static_cast<status_display_tag>(status_display_tag_count - 1))[0],
              "status_display_tag_count runs past the named kinds");

// What a tag did to the values. complete is 0 when the data ended before the
// panel has more to do: fewer than six hit-point numbers, or an enemy's
// health without a name.
struct status_tag_result {
    int changed = 0;
    int complete = 1;
};

// The values the tags store, kept within range.
struct status_values {
    static constexpr int exp_count = 8;
    // Tenths of a percent.
    static constexpr int exp_full = 1000;

    int hp = -1, hp_max = 1, mana = -1, mana_max = 1, move = -1, move_max = 1;
    int exp_values[exp_count] = {};
    Buffer enemy_name{"(no enemy)"};
    int enemy_percent = -1;

    void reset();
    void sort_exp_array();
    // The six bar values by index, in the order hp, hp_max, mana, mana_max,
    // move, move_max; the experience values by index. Null out of range.
    int* hp_field(int index);
    int* exp_field(int index);

    // Reads a tag's data (null reads as empty) into the values. Numbers are
    // clamped to the int range; "xpp" values the data does not reach become
    // 0 and the list is sorted; empty "enemyhp" data means no enemy.
    status_tag_result take_tag(status_display_tag tag, const char* data);
};

// Text widths measured in the large button font.
using text_width_fn = std::function<int(const char*)>;

struct status_display_geometry {
    int text_level = 0;  // 0 long texts, 1 short, 2 shortest, 3 none
    int text_y = 0;
    int hp_x = 0;
    int mana_x = 0;
    int move_x = 0;
    int bar_height = 0;
    int bar_width = 0;
    int bar_y = 0;
    int exp_x = 0;
    int top_y = 0;
    int top_text_y = 0;
};
// The narrowest bar the panel draws.
constexpr int status_display_narrowest_bar = 15;
// The layout of mode 0; g keeps its text level where the layout leaves it.
// The texts drop to shorter forms as the panel narrows; where even the
// shortest leave the bars less than a tenth (a seventh with three columns)
// of the panel, they stay while the bars keep the narrowest width, and only
// then go.
void status_display_layout(status_display_geometry& g, int W, int H, int text_h, int show_hpbar, int show_exp,
                           int show_enemy, const text_width_fn& width);

// The narrowest panel (mode 0) whose texts stand clear of the bars: its
// columns keep their texts, or, with no enemy's name to show, drop them and
// still fit their bars inside the border. widest is the most the panel can
// be given (what the screen leaves it); a font so large that the texts fit
// in no width up to that leaves the panel its bars alone, and the narrowest
// width that holds those is the answer. Never more than widest.
int status_display_min_width(int show_hpbar, int show_exp, int show_enemy, int widest, const text_width_fn& width);

// The texts of the lower row and the experience column at a text level.
void status_hp_text(int level, int column, int value, int max, Buffer& out);
void status_exp_text(int level, int first_exp_value, Buffer& out);

enum class status_display_zone { none, health, mana, movement, enemy, experience };
status_display_zone status_display_hit(const status_display_geometry& g, int show_hpbar, int show_enemy,
                                       int show_exp, int x, int y);
const char* status_display_tooltip(status_display_zone zone);

// The progress bar's fill over W pixels.
int progress_fill(double percent, int W);
