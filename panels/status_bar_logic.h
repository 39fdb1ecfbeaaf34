#pragma once

#include "draw/color.h"
#include "foundation/buffer.h"

// The status bar's and sky bar's data and arithmetic without the toolkit.

// The tags that feed the bar: "skystate" and "icons".
enum class status_bar_tag { sky_state, icons };
constexpr int status_bar_tag_count = 2;
// The tag's name in the server's stream; "" past the last kind. The
// dispatcher builds its rows for the bar from these names when it compiles.
// A kind without its case here or in status_bar_values::take_tag stops the
// build.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
constexpr const char* status_bar_tag_name(status_bar_tag tag) {
    switch (tag) {
    case status_bar_tag::sky_state: return "skystate";
    case status_bar_tag::icons: return "icons";
    }
    return "";
}
#pragma GCC diagnostic pop
// A kind named past the count would be read by nothing, and a count past the
// named kinds would give the dispatcher a row without a name.
static_assert(!status_bar_tag_name(static_cast<status_bar_tag>(status_bar_tag_count))[0],
              "status_bar_tag_count leaves a named kind out");
static_assert(status_bar_tag_name(static_cast<status_bar_tag>(status_bar_tag_count - 1))[0],
              "status_bar_tag_count runs past the named kinds");

// The sky of a "skystate" tag: its three flags, the terrain and the minute
// of the game day.
struct sky_values {
    int open_sky = 0;
    int sky_visible = 0;
    int overcast = 0;
    int terrain = 0;
    int minute = 0;
};

// The "skystate" tag: a flags word, the terrain, the minute and the clock
// text. ok is 0 when the tag is to be dropped; error then holds the log line.
struct sky_state : sky_values {
    int ok = 0;
    const char* error = nullptr;
    Buffer clock_text;
};
void parse_sky_state(const char* data, sky_state& out);
// parse_sky_state as the status bar takes the tag: false when it is dropped,
// after its error line went to the debug log (at level 2).
bool read_sky_state(const char* data, sky_state& out);

constexpr int status_icon_count = 5;
// The "icons" tag: icon i is shown when character i is "1".
void parse_icon_flags(const char* data, int flags[status_icon_count]);

// What the bar's tags leave: the sky state, the clock text and the icons.
// take_tag reads one tag and says what it touched, so that the window draws
// only for those.
struct status_bar_change {
    int sky = 0;    // a "skystate" tag was taken: the sky bar gets its values
    int clock = 0;  // the clock text differs from the one before
    int icons = 0;  // an "icons" tag showed other icons than the one before
};
struct status_bar_values {
    sky_values sky;
    Buffer clock_text;
    int icon_flags[status_icon_count] = {};

    // A "skystate" tag that read_sky_state drops changes nothing.
    status_bar_change take_tag(status_bar_tag tag, const char* data);
    // The clock and the icons go; the sky stays as it was until the next tag.
    void reset();
};

// The last four keep-alive round trips and their average.
struct ping_ring {
    static constexpr int size = 4;
    // Longer answers are shown as this many milliseconds.
    static constexpr int max_ms = 99999;

    int average = 0;
    int count = 0;
    int index = 0;
    int samples[size] = {};

    int record(int ms);
    void reset() { *this = ping_ring(); }
};

// The ping time's text and colour: the average in green, or, while a
// keep-alive has gone unanswered long enough to say so (wait_seconds above
// 0), how long it has waited, in red. 0 when there is nothing to show yet.
int status_ping_text(const ping_ring& pings, int wait_seconds, char* text, int size, vask_color* colour);

// The bar's layout from the widths of its texts and images.
struct status_bar_geometry {
    static constexpr int sky_x = 100;
    static constexpr int min_clock_x = 131;

    int text_y = 0;
    int ping_x = 0;
    int ping_right = 0;
    int clock_x = 0;
    int clock_right = 0;
    int lock_x = 0;
    int width = 0;
    // The sky bar's place.
    int sky_w = 1;
    int sky_h = 1;
};
status_bar_geometry status_bar_layout(int W, int H, int lock_w, int ping_text_w, int ping_text_h, int clock_text_w);
// The narrowest bar whose clock, ping time and padlock stay inside it, right
// of the icons and the sky.
int status_bar_min_width(int lock_w, int ping_text_w, int clock_text_w);

enum class status_bar_zone {
    unlock,  // a left press on the padlock ends the scroll lock
    icon,
    ping,
    clock,
    lock,
    none,
};
// Which part of the bar x lies in; icon gets the icon number.
status_bar_zone status_bar_hit(const status_bar_geometry& g, int x, int scroll_locked, int left_down, int* icon);

extern const char* const status_icon_tooltips[status_icon_count];
extern const char* const ping_tooltip;
extern const char* const clock_tooltip;
extern const char* const lock_tooltip;
extern const char* const sky_bar_tooltip;

// The sky tooltip of a sky state.
const char* sky_tooltip(int open_sky, int sky_visible, int overcast);

// The sky's colours and positions at one minute of the game day.
struct sky_picture {
    int dim = 0;
    int full = 255;  // M
    int brightness = 0;  // B
    vask_color sky{0, 0, 0};
    int offset = 0;  // O
    // 0 none, 1 dawn glow at the left, 2 dusk glow at the right.
    int glow = 0;
    vask_color glow_color{0, 0, 0};
    int star_factor = 0;
    int sun_x = 0;
    int moon_x = 0;
    int body_y = 0;
    int outer_radius = 1;
    int inner_radius = 0;
};
sky_picture sky_at(int minute, int open_sky, int overcast, int W, int H);

struct sky_star {
    float x = 0;
    float y = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
};
constexpr int sky_star_count = 200;
// Draws the 200 stars from the global generator.
void make_sky_stars(sky_star stars[sky_star_count]);
// A star's pixel position and colour in a picture W wide, H high; 0 when it
// lies beyond the right edge.
int sky_star_pixel(const sky_star& s, const sky_picture& p, int W, int H, int* x, int* y, vask_color* c);
