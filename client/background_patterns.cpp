/*
 * Paints the main window's background patterns into pixel memory, and keeps the geometry of the
 * web-link corner. Each maze draws one short line per 5-pixel grid cell. The bubbles pattern draws
 * rings in four overlapping passes. Every row draws from background_prng after restarting it with
 * a value taken from that row, so the same row comes out the same however wide the area is.
 * background_cache_update decides whether the cached background must be redrawn or enlarged.
 * compute_web_link_corner places the logo and the host name for one of three layouts.
 */
#include "client/background_patterns.h"

#include <algorithm>
#include <cstdint>

Random background_prng;

namespace {

constexpr int maze_step = 5;
constexpr int bubble_step = 16;

// Called once at the start of each row, so the draws of a row depend only on the stir value and
// not on how many cells came before it.
void restart_row(int stir) {
    background_prng.reset();
    background_prng.stir(stir);
}

// The three short-line mazes share their walk; pick draws one cell.
template <typename Pick>
void paint_maze(const pixel_view& v, int width, int height, Pick pick) {
    pixel_view_clear(v, vask_BLACK);
    // Rows and cells both step by maze_step, so a 984-pixel width gives 197 cells per row, x being
    // 0, 5 and so on up to 980.
    for (int y = 0; y < height; y += maze_step) {
        restart_row(y);
        for (int x = 0; x < width; x += maze_step) pick(x, y, background_prng.rnd());
    }
}

void short_line(const pixel_view& v, int x, int y, uint32_t r, const vask_color& c) {
    // The two low bits of r choose the direction: right, down, left or up, each line maze_step
    // long from the grid point.
    switch (r & 3) {
    case 0:
        pixel_view_line(v, x, y, x + maze_step, y, c);
        break;
    case 1:
        pixel_view_line(v, x, y, x, y + maze_step, c);
        break;
    case 2:
        pixel_view_line(v, x, y, x - maze_step, y, c);
        break;
    default:
        pixel_view_line(v, x, y, x, y - maze_step, c);
        break;
    }
}

}  // namespace

void paint_maze1_pattern(const pixel_view& v, int width, int height, const vask_color* theme) {
    paint_maze(v, width, height, [&](int x, int y, uint32_t r) { short_line(v, x, y, r, theme[1]); });
}

void paint_maze2_pattern(const pixel_view& v, int width, int height, const vask_color* theme) {
    paint_maze(v, width, height,
               [&](int x, int y, uint32_t r) { short_line(v, x, y, r, (r & 28) ? theme[1] : theme[0]); });
}

void paint_maze3_pattern(const pixel_view& v, int width, int height, const vask_color* theme) {
    paint_maze(v, width, height, [&](int x, int y, uint32_t r) {
        // Bit 1 of r picks the colour and bit 0 picks which of the two diagonals crosses the cell.
        const vask_color& c = (r & 2) ? theme[1] : theme[0];
        if (r & 1)
            pixel_view_line(v, x, y, x + maze_step, y + maze_step, c);
        else
            pixel_view_line(v, x + maze_step, y, x, y + maze_step, c);
    });
}

void paint_circles_pattern(const pixel_view& v, int width, int height, const vask_color* theme) {
    pixel_view_clear(v, vask_BLACK);
    // Two passes in c2 come first, then one in c1 and then one in c0, so the later colours are
    // drawn over the earlier ones.
    const vask_color* pass_colors[4] = {&theme[2], &theme[2], &theme[1], &theme[0]};
    for (int p = 0; p < 4; p++) {
        for (int y = 0; y < height; y += bubble_step) {
            // The pass number is multiplied in, so the four passes of one row draw different
            // positions. The product is unsigned, so it wraps instead of overflowing.
            uint32_t stir = static_cast<uint32_t>(y + 137) * static_cast<uint32_t>(p + 1234567);
            restart_row(static_cast<int>(stir));
            // The cells start one step left of 0. A bubble moved right by up to 15 pixels can then
            // still cover the left edge.
            for (int x = -bubble_step; x < width; x += bubble_step) {
                int dx = background_prng.rnd() & 15;
                int dy = background_prng.rnd() & 15;
                int k = (background_prng.rnd() >> 2) & 3;
                // A filled circle of radius k+2 with a black one of radius k+1 on top leaves a
                // ring one pixel wide. k is 0 to 3, so the outer radius is 2 to 5.
                pixel_view_filled_circle(v, x + dx, y + dy, k + 2, *pass_colors[p]);
                pixel_view_filled_circle(v, x + dx, y + dy, k + 1, vask_BLACK);
            }
        }
    }
}

void paint_background_pattern(const pixel_view& v, int style, int width, int height, const vask_color* theme) {
    switch (style) {
    case background_style_none:
        pixel_view_clear(v, vask_BLACK);
        break;
    case background_style_solid:
        pixel_view_clear(v, theme[2]);
        break;
    case background_style_maze1:
        paint_maze1_pattern(v, width, height, theme);
        break;
    case background_style_bubbles:
        paint_circles_pattern(v, width, height, theme);
        break;
    case background_style_maze3:
        paint_maze3_pattern(v, width, height, theme);
        break;
    default:
        paint_maze2_pattern(v, width, height, theme);
        break;
    }
}

// Adding 256 and clearing the low eight bits: 1000 becomes 1256, which becomes 1024.
int background_cache_round_up(int n) { return (n + 256) & ~255; }

bool background_cache_update(background_cache_state& state, bool have_cache, int force, int w, int h, int style,
                             int color) {
    // Nothing changes when the cache exists, covers the window, and neither style nor colour
    // changed, unless force is set.
    if (!force && have_cache && w <= state.width && h <= state.height && style == state.last_style &&
        color == state.last_color)
        return false;
    // A cache that already covers the window is redrawn at its own size:
    // rounding up on every redraw would let each theme change grow it by
    // another 256 pixels each way.
    if (!have_cache || w > state.width || h > state.height) {
        // The state starts at -1, so the first call takes the window's own size. A window of 984
        // by 728 gives a cache of 1024 by 768.
        state.width = background_cache_round_up(std::max(w, state.width));
        state.height = background_cache_round_up(std::max(h, state.height));
    }
    state.last_style = style;
    state.last_color = color;
    return true;
}

web_link_corner_geometry compute_web_link_corner(int layout, int W, int H, int text_w, int text_h, int logo_w,
                                                 int logo_h) {
    web_link_corner_geometry g{};
    int wide = std::max(text_w, logo_w);
    int half = wide / 2;
    g.width = wide;
    // The logo and the text overlap by 5 pixels in the height of the click rectangle.
    g.height = text_h + logo_h - 5;
    switch (layout) {
    // Layout 2 is the top left corner, layout 1 the bottom left, and every other layout the bottom
    // right.
    case 2:
        g.logo_x = half - logo_w / 2;
        g.logo_y = 0;
        g.text_x = half - text_w / 2;
        g.text_y = logo_h - 5;
        g.x = 0;
        g.y = 0;
        break;
    case 1:
        g.logo_x = half - logo_w / 2;
        g.logo_y = 10 - logo_h + H - text_h;
        g.text_x = half - text_w / 2;
        g.text_y = H - text_h;
        g.x = 0;
        g.y = H - g.height;
        break;
    default:
        // Everything is centred on a column half the wider item's width in from the right edge.
        // With W=1000, a 120-pixel text and an 80-pixel logo, the text starts at 880, the logo at
        // 900, and the rectangle at x 880.
        g.logo_x = W - half - logo_w / 2;
        g.logo_y = 10 - logo_h + H - text_h;
        g.text_x = W - half - text_w / 2;
        g.text_y = H - text_h;
        g.x = W - g.width;
        g.y = H - g.height;
        break;
    }
    return g;
}

bool web_link_corner_hit(const web_link_corner_geometry& c, int x, int y) {
    return x > c.x && x < c.x + c.width && y > c.y && y < c.y + c.height;
}
