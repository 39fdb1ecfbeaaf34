/*
 * Draws the automap model in two stages. When the model reports a change, redraw only marks the
 * map picture stale. The next paint or read then runs draw_map, which clears the picture and draws
 * rooms, diagonal corners, roads, room flags and walls in that order, each pass over the last.
 * repaint_dc copies the picture into the view shifted by the model's slide offsets, adds the
 * centre marker, and adds exit arrows while the mouse is over the map. The host pointer that the
 * other automap code reads also lives here.
 */
#include "automap/automap_renderer.h"

#include <cmath>

#include "automap/automap_host.h"
#include "automap/automap_rules.h"
#include "config/brindle_config.h"
#include "draw/font.h"
#include "foundation/random.h"
#include "sound/audio_sources.h"

namespace {

// The caller owns this pointer. It stays null until set_automap_host, and every use here checks
// it.
vask_automap_host* automap_host = nullptr;

constexpr vask_color white = {255, 255, 255};
constexpr vask_color black = {0, 0, 0};

using M = vask_automap_model;

}  // namespace

void set_automap_host(vask_automap_host* host) { automap_host = host; }

vask_automap_host* get_automap_host() { return automap_host; }

// With no host this reads 0, which every caller treats as not playing.
int automap_login_state() { return automap_host ? automap_host->login_state() : 0; }

wxBEGIN_EVENT_TABLE(vask_automap_renderer, vask_embedded_window)
    EVT_SET_FOCUS(vask_automap_renderer::focus_handler)
    VASK_EVT_MOUSE_GROUP(vask_automap_renderer::mouse_event_handler)
wxEND_EVENT_TABLE()

vask_automap_renderer::vask_automap_renderer(wxWindow* parent, int id, const wxString& name)
    : vask_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      model(this, BrindleConfig::GetAutomapSize()) {
    // The model rounds the configured size to an odd one; the settings keep
    // the size in use, as after every later change.
    BrindleConfig::SetAutomapSize(model.cell_size);
    pace_by_frames();
    // The picture is sized from the model's map_size, so it must be remade whenever the cell size
    // changes, as set_cell_size does.
    map_bitmap = std::make_unique<vask_bitmap>(model.map_size + 1, model.map_size + 1);
    map_bitmap->Clear(black);
}

vask_automap_renderer::~vask_automap_renderer() = default;

void vask_automap_renderer::set_cell_size(int cell) {
    model.set_cell_size(cell);
    // The settings store the bounded size, not the one asked for.
    BrindleConfig::SetAutomapSize(model.cell_size);
    map_bitmap = std::make_unique<vask_bitmap>(model.map_size + 1, model.map_size + 1);
    map_bitmap->Clear(black);
    redraw();
    model.animating = 1;
}

void vask_automap_renderer::play_wall_bump() { vask_audio_object::create<vask_audio_wall_bump>(); }

void vask_automap_renderer::mouse_event_handler(wxMouseEvent& event) {
    int kind = M::mouse_other;
    if (event.Entering())
        kind = M::mouse_enter;
    else if (event.Leaving())
        kind = M::mouse_leave;
    else if (event.LeftDown())
        kind = M::mouse_left_down;
    bool repaint_needed = false;
    const char* word =
        model.mouse_event(kind, event.GetX(), event.GetY(), automap_login_state() == 2, &repaint_needed);
    // The word goes to the command dispatcher like a typed line, with echo on.
    if (word && automap_host) automap_host->handle_async_control_command(word, 1);
    if (repaint_needed) repaint();
}

void vask_automap_renderer::focus_handler(wxFocusEvent& event) {
    if (!automap_host || !automap_host->transfer_focus_main(this)) event.Skip();
}

void vask_automap_renderer::get_terrain_color(vask_color& shadow, vask_color& base, vask_color& hilite, int terrain) {
    automap_terrain_color(shadow, base, hilite, terrain);
}

void vask_automap_renderer::redraw() {
    // The picture is made when it is next painted or read: maps that come
    // faster than frames draw once. It is drawn as things stand now.
    map_stale = 1;
    // A picture drawn while no character plays stays blank until the next redraw, even after
    // login.
    map_drawn_playing = automap_login_state() == 2;
    model.animating = 1;
}

void vask_automap_renderer::draw_map() {
    // The flag is cleared first, so each redraw causes at most one drawing.
    map_stale = 0;
    map_bitmap->Clear(black);
    // Later passes draw over earlier ones, so walls drawn last cover roads and room edges.
    if (map_drawn_playing) {
        redraw_draw_rooms();
        redraw_draw_intersections();
        redraw_draw_roads();
        redraw_room_flags();
        redraw_walls();
    }
}

const vask_bitmap& vask_automap_renderer::get_map_bitmap() {
    if (map_stale) draw_map();
    return *map_bitmap;
}

namespace {

// Absent rooms give black, so gradients toward a missing neighbour fade into the background.
vask_color base_of(const vask_automap_model& m, int x, int y) {
    if (!m.room_present(x, y)) return black;
    vask_color shadow, base, hilite;
    automap_terrain_color(shadow, base, hilite, m.cell(x, y, M::field_terrain));
    return base;
}

// A passage link counts when it lies inside the grid and is not empty.
bool link_counts(const vask_automap_model& m, int x, int y) {
    return x >= 0 && y >= 0 && x < M::grid_size && y < M::grid_size && m.cell(x, y, M::field_link) != 0;
}

bool has_road(const vask_automap_model& m, int x, int y) {
    return m.room_present(x, y) && (m.cell(x, y, M::field_flags) & (M::flag_road | M::flag_trail));
}

// A road is thick only when both rooms carry the road flag. A trail on either side makes it thin.
bool thick_road(const vask_automap_model& m, int x1, int y1, int x2, int y2) {
    return (m.cell(x1, y1, M::field_flags) & M::flag_road) && (m.cell(x2, y2, M::field_flags) & M::flag_road);
}

int room_value(const vask_automap_model& m, int x, int y) {
    return m.room_present(x, y) ? m.cell(x, y, M::field_value) : 0;
}

}  // namespace

// Cell (x, y) starts at pixel C*x, C*y. Rooms sit at odd coordinates, and the even cells between
// them are the seams that the next loops fill.
void vask_automap_renderer::redraw_draw_rooms() {
    vask_bitmap& b = *map_bitmap;
    const int C = model.cell_size;
    const int h = C / 2;
    const int n = M::grid_size;

    for (int y = 1; y < n; y += 2) {
        for (int x = 1; x < n; x += 2) {
            if (!model.room_present(x, y)) continue;
            const int L = C * x, T = C * y;
            b.DrawFilledRectangle(L - h + 1, T - h + 1, L - h + 2 * C, T - h + 2 * C, base_of(model, x, y));
        }
    }
    // The seam between a room and the one below takes a vertical gradient from the upper room's
    // colour to the lower's. It is skipped only when both rooms are absent.
    for (int y = 2; y <= 20; y += 2) {
        for (int x = 1; x < n; x += 2) {
            if (!model.room_present(x, y - 1) && !model.room_present(x, y + 1)) continue;
            const int L = C * x, T = C * y;
            b.DrawYGradientRectangle(L + h + 3 - C, (T | 1) + h - 1, L + h + C - 1, (T | 1) + h + 1,
                                     base_of(model, x, y - 1), base_of(model, x, y + 1));
        }
    }
    // The seams between rooms side by side work the same way, with a horizontal gradient.
    for (int y = 1; y < n; y += 2) {
        for (int x = 2; x <= 20; x += 2) {
            if (!model.room_present(x - 1, y) && !model.room_present(x + 1, y)) continue;
            const int L = C * x, T = C * y;
            b.DrawXGradientRectangle((L | 1) + h - 1, T + h + 3 - C, (L | 1) + h + 1, T + h + C - 1,
                                     base_of(model, x - 1, y), base_of(model, x + 1, y));
        }
    }
    // Where four rooms meet, a 3 by 3 block blends the four colours. It is skipped only when all
    // four are absent.
    for (int y = 2; y <= 20; y += 2) {
        for (int x = 2; x <= 20; x += 2) {
            if (!model.room_present(x - 1, y - 1) && !model.room_present(x + 1, y - 1) &&
                !model.room_present(x - 1, y + 1) && !model.room_present(x + 1, y + 1))
                continue;
            const vask_color tl = base_of(model, x - 1, y - 1), tr = base_of(model, x + 1, y - 1);
            const vask_color bl = base_of(model, x - 1, y + 1), br = base_of(model, x + 1, y + 1);
            const int L = C * x, T = C * y;
            for (int r = 1; r <= 3; r++)
                for (int k = 1; k <= 3; k++)
                    b.DrawPixel(L + h + k - 1, T + h + r - 1, automap_corner_blend(tl, tr, bl, br, r, k));
        }
    }
    // Speckles come from a generator seeded with the room's value, so a room
    // looks the same every time it is drawn.
    const int count = automap_speckle_count(C);
    Random generator;
    for (int y = 1; y < n; y += 2) {
        for (int x = 1; x < n; x += 2) {
            if (!model.room_present(x, y)) continue;
            vask_color shadow, base, hilite;
            automap_terrain_color(shadow, base, hilite, model.cell(x, y, M::field_terrain));
            generator.seed(model.cell(x, y, M::field_value));
            const int L = C * x, T = C * y;
            // Each room gets count highlight speckles and then count shadow ones, all drawn from
            // the same seeded sequence.
            for (const vask_color* c : {&hilite, &shadow}) {
                for (int i = 0; i < count; i++) {
                    const int dx = automap_speckle_offset(C, generator.rnd());
                    const int dy = automap_speckle_offset(C, generator.rnd());
                    b.DrawPixel(L - h + 2 + dx, T - h + 2 + dy, *c);
                }
            }
        }
    }
}

// A corner cell at even x and even y holds two diagonal passages in its link field. The low six
// bits are the passage between north-west and south-east, and bits 16 to 21 the one between
// north-east and south-west. A passage is drawn when it is not a wall and at least one of its two
// rooms exists. When neither is drawn, the straight links meeting at the corner are joined
// instead.
void vask_automap_renderer::redraw_draw_intersections() {
    vask_bitmap& b = *map_bitmap;
    const int C = model.cell_size;
    const int h = C / 2;
    const int q = C / 4;
    const int n = M::grid_size;

    for (int y = 0; y < n; y += 2) {
        for (int x = 0; x < n; x += 2) {
            const int L = C * x, T = C * y;
            const int X0 = L + h, X1 = X0 + 1;
            const int Y0 = T + h, Y1 = Y0 + 1, Y2 = Y0 + 2;
            const int B1 = T + 2 * h + 1, B2 = T + 2 * h + 2;
            const bool nw = model.room_present(x - 1, y - 1), ne = model.room_present(x + 1, y - 1);
            const bool sw = model.room_present(x - 1, y + 1), se = model.room_present(x + 1, y + 1);
            const bool upper = link_counts(model, x, y - 1), lower = link_counts(model, x, y + 1);
            const bool left = link_counts(model, x - 1, y), right = link_counts(model, x + 1, y);
            const int value = model.cell(x, y, M::field_link);
            const int a = value & 63;
            const int bb = (value >> 16) & 63;
            const bool nwse = a != M::link_wall && (nw || se);
            const bool nesw = bb != M::link_wall && (ne || sw);

            if (nwse) {
                const vask_color c1 = base_of(model, x - 1, y - 1), c2 = base_of(model, x + 1, y + 1);
                // The white edge on the north-east side is drawn when that room is absent, or when
                // the links above and to the right both exist.
                const bool ne_edge = !ne || (upper && right);
                const bool sw_edge = !sw || (lower && left);
                if (ne_edge) {
                    b.DrawLine(X1, T + 1, X1 + h, Y1, white);
                    b.DrawLine(X0 + 2, T + 1, X1 + h, Y0, white);
                    b.DrawLine(X0 + 3, T + 1, X1 + h, Y0 - 1, white);
                    b.DrawLine(X0 + 3, T, X1 + h + 1, Y0 - 1, white);
                    // Here h gradient lines, shading from the north-west room's colour to the
                    // south-east's, fill this side of the passage.
                    for (int k = 0; k < h; k++) b.DrawGradientLine(X0, T + 1 + k, X1 + h - k, Y2, c1, c2);
                }
                if (sw_edge) {
                    b.DrawLine(L + 1, Y1, X1, B1, white);
                    b.DrawLine(L + 1, Y2, X0, B1, white);
                    b.DrawLine(L + 1, Y0 + 3, X0 - 1, B1, white);
                    b.DrawLine(L, Y0 + 3, X0 - 1, B2, white);
                    for (int k = 0; k < h; k++) b.DrawGradientLine(L + 1 + k, Y0, X0 + 2, B1 - k, c1, c2);
                    // A door mark crosses the passage only when both of its edges were drawn.
                    if (ne_edge && (a == M::link_red_door || a == M::link_green_door)) {
                        const vask_color& door = a == M::link_red_door ? automap_door_red : automap_door_green;
                        b.DrawLine(X0 + q, Y0 + 2 - q, X1 - q + 1, Y0 + q, door);
                        b.DrawLine(X1 + q, Y0 + 2 - q, X1 - q + 1, Y0 + q + 1, door);
                    }
                }
            }
            if (nesw) {
                const vask_color c1 = base_of(model, x - 1, y + 1), c2 = base_of(model, x + 1, y - 1);
                // For the other diagonal, the edges lie on the north-west and south-east sides,
                // under the same rules.
                const bool nw_edge = !nw || (upper && left);
                const bool se_edge = !se || (lower && right);
                if (nw_edge) {
                    b.DrawLine(L + 1, Y1, X1, T + 1, white);
                    b.DrawLine(L + 1, Y0, X0, T + 1, white);
                    b.DrawLine(L + 1, Y0 - 1, X0 - 1, T + 1, white);
                    b.DrawLine(L, Y0 - 1, X0 - 1, T, white);
                    for (int k = 0; k < h; k++) b.DrawGradientLine(L + 1 + k, Y2, X0 + 2, T + 1 + k, c1, c2);
                }
                if (se_edge) {
                    b.DrawLine(X1, B1, X1 + h, Y1, white);
                    b.DrawLine(X0 + 2, B1, X1 + h, Y2, white);
                    b.DrawLine(X0 + 3, B1, X1 + h, Y0 + 3, white);
                    b.DrawLine(X0 + 3, B2, X1 + h + 1, Y0 + 3, white);
                    for (int k = 0; k < h; k++) b.DrawGradientLine(X0, B1 - k, X1 + h - k, Y0, c1, c2);
                    if (nw_edge && (bb == M::link_red_door || bb == M::link_green_door)) {
                        const vask_color& door = bb == M::link_red_door ? automap_door_red : automap_door_green;
                        b.DrawLine(X1 - q + 1, Y0 + 2 - q, X0 + q, Y0 + q, door);
                        b.DrawLine(X1 - q + 1, Y0 + 1 - q, X1 + q, Y0 + q, door);
                    }
                }
            }
            // A diagonal passage replaces the straight joins at this corner.
            if (nwse || nesw) continue;
            // No diagonal passage here: join the walls of the links that meet.
            if (upper && y > 0) {
                b.DrawLine(X0, T + 1, X0, Y1, white);
                b.DrawLine(X1, T, X1, Y2, white);
                b.DrawLine(X0 + 2, T + 1, X0 + 2, Y1, white);
            }
            if (lower && y < 22) {
                b.DrawLine(X0, Y1, X0, B1, white);
                b.DrawLine(X1, Y0, X1, B2, white);
                b.DrawLine(X0 + 2, Y1, X0 + 2, B1, white);
            }
            if (left && x > 0) {
                b.DrawLine(L + 1, Y0, X1, Y0, white);
                b.DrawLine(L, Y1, X0 + 2, Y1, white);
                b.DrawLine(L + 1, Y2, X1, Y2, white);
            }
            if (right && x < 22) {
                b.DrawLine(X1, Y0, X1 + h, Y0, white);
                b.DrawLine(X0, Y1, X1 + h + 1, Y1, white);
                b.DrawLine(X1, Y2, X1 + h, Y2, white);
            }
        }
    }
}

namespace {

// One straight road along x (horizontal) or y, drawn in its own axis order:
// `along` is the coordinate that advances, `across` the fixed one.
void draw_straight_road(vask_bitmap& b, bool horizontal, int A, int B, int C, bool thick, bool lead_pixel,
                        Random& generator) {
    // The lambda swaps the axes so one loop serves both horizontal and vertical roads.
    auto pixel = [&](int along, int across, const vask_color& c) {
        if (horizontal)
            b.DrawPixel(along, across, c);
        else
            b.DrawPixel(across, along, c);
    };
    // The wobble shifts the road across its axis as the loop goes, stepped by the same generator.
    automap_wobble wobble;
    if (thick) {
        // Only horizontal roads get the extra dark pixel before the start.
        if (lead_pixel) pixel(A - C - 1, B, automap_road_dark);
        // A thick road covers 2C pixels from A-C: a dark centre with a light pixel on either side,
        // all shifted by the wobble. The end column at A+C sits unshifted on B and gets one more
        // dark pixel beyond it.
        for (int p = A - C; p <= A + C - 1; p++) {
            const int o = B + 1 - wobble.offset();
            pixel(p, o - 1, automap_road_light);
            pixel(p, o + 1, automap_road_light);
            pixel(p, o, automap_road_dark);
            wobble.step(generator.rnd());
        }
        const int p = A + C;
        pixel(p, B - 1, automap_road_light);
        pixel(p, B + 1, automap_road_light);
        pixel(p, B, automap_road_dark);
        pixel(p + 1, B, automap_road_dark);
        return;
    }
    for (int p = A - C; p <= A + C - 1; p++) {
        // A thin road keeps its first two and last two pixels on B and follows the wobble between
        // them.
        const int o = (p <= A - C + 1 || p >= A + C - 2) ? B : B + 1 - wobble.offset();
        // A pixel is left out whenever those four bits of the random value are all zero, which
        // breaks the line into a dotted track.
        if (generator.rnd() & 240) pixel(p, o, automap_road_dark);
        wobble.step(generator.rnd());
    }
}

// A diagonal road from (px, py) in steps of (dx, -1): dx 1 runs south-west to
// north-east, dx -1 south-east to north-west.
void draw_diagonal_road(vask_bitmap& b, int cx, int cy, int C, int dx, Random& generator) {
    // The road starts C pixels below and C across from the corner centre and walks 2C diagonal
    // steps.
    int px = cx - dx * C;
    int py = cy + C;
    for (int i = 0; i < 2 * C; i++) {
        // A random choice puts a second pixel either above or beside each step, roughening the
        // line.
        if (generator.rnd() & 1)
            b.DrawPixel(px, py - 1, automap_road_dark);
        else
            b.DrawPixel(px + dx, py, automap_road_dark);
        b.DrawPixel(px, py, automap_road_dark);
        px += dx;
        py -= 1;
    }
    // The last pixel lands on the far end point, C up and C across from the centre.
    b.DrawPixel(cx + dx * C, cy - C, automap_road_dark);
}

}  // namespace

void vask_automap_renderer::redraw_draw_roads() {
    vask_bitmap& b = *map_bitmap;
    const int C = model.cell_size;
    const int h = C / 2;
    Random generator;

    // Horizontal roads cross the seams at even x between two road rooms. A wall in the seam's link
    // stops the road.
    for (int y = 1; y < M::grid_size; y += 2) {
        for (int x = 2; x <= 20; x += 2) {
            if (model.cell(x, y, M::field_link) == M::link_wall) continue;
            if (!has_road(model, x - 1, y) || !has_road(model, x + 1, y)) continue;
            // Seeding from both room values gives the road the same wobble on every redraw. XOR
            // gives the same seed whichever room is named first.
            generator.seed(room_value(model, x + 1, y) ^ room_value(model, x - 1, y));
            const int L = C * x, T = C * y;
            draw_straight_road(b, true, (L | 1) + h, T + 1 + h, C, thick_road(model, x - 1, y, x + 1, y), true,
                               generator);
        }
    }
    for (int y = 2; y <= 20; y += 2) {
        for (int x = 1; x < M::grid_size; x += 2) {
            if (model.cell(x, y, M::field_link) == M::link_wall) continue;
            if (!has_road(model, x, y - 1) || !has_road(model, x, y + 1)) continue;
            // Doubling the upper room's value makes a vertical road's seed depend on which room is
            // above.
            generator.seed(room_value(model, x, y + 1) ^ (room_value(model, x, y - 1) * 2));
            const int L = C * x, T = C * y;
            draw_straight_road(b, false, (T | 1) + h, L + 1 + h, C, thick_road(model, x, y - 1, x, y + 1), false,
                               generator);
        }
    }
    // A diagonal road is closed by the wall of the diagonal passage it runs
    // along: the one between north-east and south-west by the corner's high
    // half, the one between north-west and south-east by its low half.
    for (int y = 2; y <= 20; y += 2) {
        for (int x = 2; x <= 20; x += 2) {
            const int L = C * x, T = C * y;
            // cx, cy is the centre pixel of the corner cell.
            const int cx = (L | 1) + h, cy = (T | 1) + h;
            const int value = model.cell(x, y, M::field_link);
            const int a = value & 63;
            const int bb = (value >> 16) & 63;
            // Absent rooms give value 0 here.
            const int ne = room_value(model, x + 1, y - 1), sw = room_value(model, x - 1, y + 1);
            if (bb != M::link_wall && has_road(model, x + 1, y - 1) && has_road(model, x - 1, y + 1)) {
                generator.seed(sw ^ (ne * 2));
                // A thick diagonal road gets two light lines alongside the dark one.
                if (thick_road(model, x + 1, y - 1, x - 1, y + 1)) {
                    b.DrawLine(cx - C - 1, cy + C, cx + C, cy - C - 1, automap_road_light);
                    b.DrawLine(cx - C, cy + C + 1, cx + C + 1, cy - C, automap_road_light);
                }
                draw_diagonal_road(b, cx, cy, C, 1, generator);
            }
            if (a != M::link_wall && has_road(model, x - 1, y - 1) && has_road(model, x + 1, y + 1)) {
                generator.seed((ne * 2) ^ sw);
                if (thick_road(model, x - 1, y - 1, x + 1, y + 1)) {
                    b.DrawLine(cx + C + 1, cy + C, cx - C, cy - C - 1, automap_road_light);
                    b.DrawLine(cx + C, cy + C + 1, cx - C - 1, cy - C, automap_road_light);
                }
                draw_diagonal_road(b, cx, cy, C, -1, generator);
            }
        }
    }
}

void vask_automap_renderer::redraw_room_flags() {
    vask_bitmap& b = *map_bitmap;
    const int C = model.cell_size;
    const int h = C / 2;
    // Markings reach r = C-2 from the room centre, and chevron arms are C/3 long, so cell size 11
    // gives 9 and 3.
    const int r = C - 2;
    const int d = C / 3;
    for (int y = 1; y < M::grid_size; y += 2) {
        for (int x = 1; x < M::grid_size; x += 2) {
            if (!model.room_present(x, y)) continue;
            const int flags = model.cell(x, y, M::field_flags);
            const int cx = C * x + h + 1, cy = C * y + h + 1;
            if (flags & M::flag_star) {
                int px = cx, py = cy - r;
                double angle = 0;
                for (int i = 0; i < 8; i++) {
                    // Each step turns 135 degrees, so eight steps make three full turns and close
                    // an eight-pointed star back at the top point.
                    angle += 2.3561944901925;
                    const int nx = cx - static_cast<int>(std::sin(angle) * r);
                    const int ny = cy - static_cast<int>(std::cos(angle) * r);
                    b.DrawLine(px, py, nx, ny, black);
                    px = nx;
                    py = ny;
                }
                // A starred room shows no up or down chevrons.
                continue;
            }
            if (flags & M::flag_up) {
                // The up chevron at the top of the room is drawn twice, one row apart, to make a
                // two-pixel line.
                b.DrawLine(cx, cy - r, cx - d, cy - r + d, black);
                b.DrawLine(cx, cy - r, cx + d, cy - r + d, black);
                b.DrawLine(cx, cy - r + 1, cx - d, cy - r + 1 + d, black);
                b.DrawLine(cx, cy - r + 1, cx + d, cy - r + 1 + d, black);
            }
            if (flags & M::flag_down) {
                b.DrawLine(cx, cy + r, cx - d, cy + r - d, black);
                b.DrawLine(cx, cy + r, cx + d, cy + r - d, black);
                b.DrawLine(cx, cy + r - 1, cx - d, cy + r - 1 - d, black);
                b.DrawLine(cx, cy + r - 1, cx + d, cy + r - 1 - d, black);
            }
        }
    }
}

void vask_automap_renderer::redraw_walls() {
    vask_bitmap& b = *map_bitmap;
    const int C = model.cell_size;
    const int h = C / 2;
    for (int y = 0; y < M::grid_size; y++) {
        for (int x = 0; x < M::grid_size; x++) {
            // A link at odd x and even y separates the rooms above and below, so its wall runs
            // across. One at even x and odd y separates rooms side by side, so its wall runs down.
            const bool north_south = (x & 1) && !(y & 1);
            const bool east_west = !(x & 1) && (y & 1);
            if (!north_south && !east_west) continue;
            const int v = model.cell(x, y, M::field_link);
            const int L = C * x, T = C * y;
            if (north_south) {
                const int Z = (T | 1) + h;
                // A wall is three lines thick and a door is a single line in its colour. Any other
                // value draws nothing.
                if (v == M::link_wall) {
                    b.DrawLine(L + 1, Z - 1, L + C, Z - 1, white);
                    b.DrawLine(L, Z, L + C + 1, Z, white);
                    b.DrawLine(L + 1, Z + 1, L + C, Z + 1, white);
                } else if (v == M::link_red_door || v == M::link_green_door) {
                    b.DrawLine(L + 1, Z, L + C, Z, v == M::link_red_door ? automap_door_red : automap_door_green);
                }
            } else {
                const int Z = (L | 1) + h;
                if (v == M::link_wall) {
                    b.DrawLine(Z - 1, T + 1, Z - 1, T + C, white);
                    b.DrawLine(Z, T, Z, T + C + 1, white);
                    b.DrawLine(Z + 1, T + 1, Z + 1, T + C, white);
                } else if (v == M::link_red_door || v == M::link_green_door) {
                    b.DrawLine(Z, T + 1, Z, T + C, v == M::link_red_door ? automap_door_red : automap_door_green);
                }
            }
        }
    }
}

void vask_automap_renderer::repaint_dc(vask_bitmap& bmp) {
    const int C = model.cell_size;
    const int S = model.view_size;
    const int c = S / 2;
    // With no character playing, the view is plain black.
    if (automap_login_state() != 2) {
        bmp.Clear(black);
        return;
    }
    // The square animation replaces the map with three nested square outlines, one pixel apart, of
    // half size C times square_step around the centre. With cell size 11 and step 9, they reach
    // from 1 to 199 in the 201-pixel view.
    if (model.square_step) {
        bmp.Clear(black);
        const int k = C * model.square_step;
        for (int i = 0; i < 3; i++) {
            const int a = c - k + i, e = c + k - i;
            bmp.DrawLine(a, a, e, a, white);
            bmp.DrawLine(a, a, a, e, white);
            bmp.DrawLine(a, e, e + 1, e, white);
            bmp.DrawLine(e, a, e, e + 1, white);
        }
        return;
    }
    const int half = model.map_size / 2;
    // The map is centred in the view and moved against the slide. With cell size 11, the 253-pixel
    // picture sits at -27 when still, and slide_y 22 moves it up to -49.
    bmp.DrawBitmapIgnoreAlpha(get_map_bitmap(), c - half - model.slide_x - 1, c - half - model.slide_y - 1);

    // The centre room (11, 11) gets a two-pixel diamond whose colour depends on whether that room
    // exists and on its base colour.
    const bool centre = model.room_present(11, 11);
    vask_color shadow, base, hilite;
    automap_terrain_color(shadow, base, hilite, model.cell(11, 11, M::field_terrain));
    const vask_color marker = automap_marker_color(centre, base);
    for (int r = C / 2; r >= C / 2 - 1; r--) {
        bmp.DrawLine(c, c - r, c + r, c, marker);
        bmp.DrawLine(c + r, c, c, c + r, marker);
        bmp.DrawLine(c, c + r, c - r, c, marker);
        bmp.DrawLine(c - r, c, c, c - r, marker);
    }

    // Exit arrows appear only while the mouse is over the map.
    if (!model.mouse_inside) return;
    automap_exit_arrow arrows[10];
    automap_exit_arrows(S, arrows);
    int w = 0, h = 0;
    for (int i = 0; i < 10; i++) {
        // The label size is measured with "W" for arrows 0 to 5 and again with "NW" from arrow 6
        // on, and reused in between.
        if (i == 0) bmp.GetTextSize(global_font, "W", &w, &h);
        if (i == 6) bmp.GetTextSize(global_font, "NW", &w, &h);
        const automap_exit_arrow& a = arrows[i];
        // An arrow is highlighted when its sector is hovered and shown as present when its bit is
        // set in exit_mask.
        draw_exit_arrow(bmp, a.x, a.y, w / 2, h / 2, a.direction, a.size, model.hovered_sector == a.sector,
                        (model.exit_mask & a.bit) != 0, a.label);
    }
}

void vask_automap_renderer::draw_exit_arrow(vask_bitmap& bmp, int x, int y, int label_half_width,
                                            int label_half_height, int direction, int size, int hovered, int present,
                                            const char* label) {
    // Hover and presence together pick the outline, fill and label colours.
    const automap_arrow_colors colors = automap_arrow_state_colors(hovered != 0, present != 0);
    draw_arrow(bmp, x, y, direction, size, colors.outline, colors.fill);
    bmp.RenderTextTransparent(global_font, label, x - label_half_width, y - label_half_height, colors.label);
}

void vask_automap_renderer::draw_arrow(vask_bitmap& bmp, int x, int y, int direction, int size,
                                       const vask_color& outline, const vask_color& fill) {
    vask_point p[7];
    automap_arrow_points(direction, size, p);
    // Drawing each edge shifted by the eight neighbouring offsets gives the arrow a one-pixel
    // black halo.
    static const int halo[8][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (int i = 0; i < 7; i++) {
        const vask_point& from = p[i];
        const vask_point& to = p[(i + 1) % 7];
        for (const auto& o : halo)
            bmp.DrawLine(x + from.x + o[0], y + from.y + o[1], x + to.x + o[0], y + to.y + o[1], black);
    }
    wxPoint points[7];
    for (int i = 0; i < 7; i++) points[i] = wxPoint(p[i].x, p[i].y);
    // The points are relative, and x and y place the polygon.
    bmp.DrawPolygon(7, points, x, y, outline, fill);
}
