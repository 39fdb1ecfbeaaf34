#include "draw/pixel_view.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/debug_log.h"

namespace {

inline void put_rgb(const pixel_view& v, uint8_t* p, long long r, long long g, long long b) {
    p[v.red_offset] = (uint8_t)r;
    p[v.green_offset] = (uint8_t)g;
    p[v.blue_offset] = (uint8_t)b;
}

// The part of a w x h source placed at (x, y) that lands inside the
// destination: destination columns [x0, x1), rows [y0, y1), entered in the
// source at (sx, sy). False when nothing overlaps.
struct blit_clip {
    int x0, y0, x1, y1, sx, sy;
};

bool clip_blit(const pixel_view& dst, int w, int h, int x, int y, blit_clip& c) {
    long long x0 = std::max<long long>(x, 0);
    long long y0 = std::max<long long>(y, 0);
    long long x1 = std::min<long long>((long long)x + w, dst.width);
    long long y1 = std::min<long long>((long long)y + h, dst.height);
    if (x0 >= x1 || y0 >= y1) return false;
    c = {(int)x0, (int)y0, (int)x1, (int)y1, (int)(x0 - x), (int)(y0 - y)};
    return true;
}

bool usable(const pixel_view& v) { return v.base && v.width > 0 && v.height > 0; }

// Coordinates beyond this never reach a pixel; bounding them keeps the
// arithmetic of far-off shapes defined.
constexpr long long coordinate_limit = 1LL << 30;

int bound_coordinate(long long c) {
    return (int)std::clamp(c, -coordinate_limit, coordinate_limit);
}

void draw_row_span(const pixel_view& v, int y, int xa, int xb, const vask_color& c) {
    if (y < 0 || y >= v.height) return;
    int lo = std::max(std::min(xa, xb), 0);
    int hi = std::min(std::max(xa, xb), v.width - 1);
    for (int x = lo; x <= hi; x++) put_rgb(v, v.pixel(x, y), c.red, c.green, c.blue);
}

}  // namespace

void pixel_view_set_alpha(const pixel_view& v, uint8_t alpha) {
    if (!usable(v)) return;
    for (int y = 0; y < v.height; y++) {
        uint8_t* p = v.pixel(0, y);
        for (int x = 0; x < v.width; x++, p += 4) p[v.alpha_offset] = alpha;
    }
}

void pixel_view_clear(const pixel_view& v, const vask_color& c) {
    if (!usable(v)) return;
    uint8_t pattern[4];
    pattern[v.red_offset] = (uint8_t)c.red;
    pattern[v.green_offset] = (uint8_t)c.green;
    pattern[v.blue_offset] = (uint8_t)c.blue;
    pattern[v.alpha_offset] = 255;
    // The first row by doubling what is filled already, then row by row.
    uint8_t* first = v.pixel(0, 0);
    size_t row = static_cast<size_t>(v.width) * 4;
    memcpy(first, pattern, 4);
    for (size_t done = 4; done < row;) {
        size_t n = done < row - done ? done : row - done;
        memcpy(first + done, first, n);
        done += n;
    }
    for (int y = 1; y < v.height; y++) memcpy(v.pixel(0, y), first, row);
}

void pixel_view_draw_pixel(const pixel_view& v, int x, int y, int r, int g, int b) {
    if (!usable(v) || x < 0 || y < 0 || x >= v.width || y >= v.height) return;
    put_rgb(v, v.pixel(x, y), r, g, b);
}

void pixel_view_draw_glyph(const pixel_view& dst, const pixel_view& glyph, int x, int y,
                           const vask_color& fg, const vask_color& bg) {
    blit_clip c;
    if (!usable(dst) || !usable(glyph) || !clip_blit(dst, glyph.width, glyph.height, x, y, c)) return;
    for (int row = c.y0; row < c.y1; row++) {
        uint8_t* d = dst.pixel(c.x0, row);
        const uint8_t* s = glyph.pixel(c.sx, c.sy + row - c.y0);
        for (int col = c.x0; col < c.x1; col++, d += 4, s += 4) {
            long long a = s[glyph.green_offset];
            if (a == 0) {
                put_rgb(dst, d, bg.red, bg.green, bg.blue);
            } else {
                put_rgb(dst, d, (fg.red * a + bg.red * (255 - a)) >> 8, (fg.green * a + bg.green * (255 - a)) >> 8,
                        (fg.blue * a + bg.blue * (255 - a)) >> 8);
            }
        }
    }
}

void pixel_view_draw_glyph_transparent(const pixel_view& dst, const pixel_view& glyph, int x, int y,
                                       const vask_color& fg) {
    blit_clip c;
    if (!usable(dst) || !usable(glyph) || !clip_blit(dst, glyph.width, glyph.height, x, y, c)) return;
    // In locals: a byte written through d could otherwise be the offsets.
    const int ro = dst.red_offset, go = dst.green_offset, bo = dst.blue_offset, coverage = glyph.green_offset;
    const long long fr = fg.red, fgreen = fg.green, fb = fg.blue;
    for (int row = c.y0; row < c.y1; row++) {
        uint8_t* d = dst.pixel(c.x0, row);
        const uint8_t* s = glyph.pixel(c.sx, c.sy + row - c.y0);
        for (int col = c.x0; col < c.x1; col++, d += 4, s += 4) {
            long long a = s[coverage];
            if (a == 0) continue;
            long long r = d[ro], g = d[go], b = d[bo];
            d[ro] = static_cast<uint8_t>((fr * a + r * (255 - a)) >> 8);
            d[go] = static_cast<uint8_t>((fgreen * a + g * (255 - a)) >> 8);
            d[bo] = static_cast<uint8_t>((fb * a + b * (255 - a)) >> 8);
        }
    }
}

void pixel_view_copy_ignore_alpha(const pixel_view& dst, const pixel_view& src, int x, int y) {
    blit_clip c;
    if (!usable(dst) || !usable(src) || !clip_blit(dst, src.width, src.height, x, y, c)) return;
    for (int row = c.y0; row < c.y1; row++) {
        uint8_t* d = dst.pixel(c.x0, row);
        const uint8_t* s = src.pixel(c.sx, c.sy + row - c.y0);
        for (int col = c.x0; col < c.x1; col++, d += 4, s += 4) {
            put_rgb(dst, d, s[src.red_offset], s[src.green_offset], s[src.blue_offset]);
            d[dst.alpha_offset] = 255;
        }
    }
}

void pixel_view_to_xrgb(const pixel_view& src, uint32_t* dst, int dst_stride, int x, int y, int w, int h) {
    if (!usable(src) || !dst) return;
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = (int)std::min<long long>((long long)x + w, src.width);
    int y1 = (int)std::min<long long>((long long)y + h, src.height);
    // Red, green, blue, alpha in memory order swaps red and blue.
    bool rgba = std::endian::native == std::endian::little && src.red_offset == 0 && src.green_offset == 1 &&
                src.blue_offset == 2;
    for (int row = y0; row < y1; row++) {
        const uint8_t* s = src.pixel(x0, row);
        uint32_t* d = dst + (long long)row * dst_stride + x0;
        int n = x1 - x0;
        if (n <= 0) return;
        if (rgba) {
            // Shifts and masks rather than a byte swap: the compiler does
            // these four pixels at a time, and the main view copies half a
            // million pixels a frame.
            for (int i = 0; i < n; i++) {
                uint32_t v;
                memcpy(&v, s + 4 * i, 4);
                d[i] = 0xFF000000u | (v & 0x0000FF00u) | ((v << 16) & 0x00FF0000u) | ((v >> 16) & 0x000000FFu);
            }
        } else {
            for (int i = 0; i < n; i++, s += 4)
                d[i] = 0xFF000000u | (uint32_t)s[src.red_offset] << 16 | (uint32_t)s[src.green_offset] << 8 |
                       s[src.blue_offset];
        }
    }
}

void pixel_view_copy_use_alpha(const pixel_view& dst, const pixel_view& src, int x, int y) {
    blit_clip c;
    if (!usable(dst) || !usable(src) || !clip_blit(dst, src.width, src.height, x, y, c)) return;
    for (int row = c.y0; row < c.y1; row++) {
        uint8_t* d = dst.pixel(c.x0, row);
        const uint8_t* s = src.pixel(c.sx, c.sy + row - c.y0);
        for (int col = c.x0; col < c.x1; col++, d += 4, s += 4) {
            int a = s[src.alpha_offset];
            put_rgb(dst, d, (s[src.red_offset] * a) >> 8, (s[src.green_offset] * a) >> 8,
                    (s[src.blue_offset] * a) >> 8);
        }
    }
}

void pixel_view_filled_rectangle(const pixel_view& v, int x1, int y1, int x2, int y2, const vask_color& c) {
    if (!usable(v)) return;
    int xmin = std::min(x1, x2), xmax = std::max(x1, x2);
    int ymin = std::min(y1, y2), ymax = std::max(y1, y2);
    if (xmax < 0 || ymax < 0 || xmin >= v.width || ymin >= v.height) return;
    int left = std::max(xmin, 0), right = std::min(xmax, v.width - 1);
    int top = std::max(ymin, 0), bottom = std::min(ymax, v.height - 1);
    for (int y = top; y <= bottom; y++) {
        uint8_t* p = v.pixel(left, y);
        for (int x = left; x <= right; x++, p += 4) put_rgb(v, p, c.red, c.green, c.blue);
    }
}

void pixel_view_filled_circle(const pixel_view& v, int cx, int cy, int r, const vask_color& c) {
    if (!usable(v)) return;
    long long rr = std::max(r, 0);
    long long top = (long long)cy - rr, bottom = (long long)cy + rr;
    if (top >= v.height || bottom < 0) return;
    long long first = std::max<long long>(top, 0), last = std::min<long long>(bottom, v.height - 1);
    for (long long y = first; y <= last; y++) {
        long long d = y - cy;
        long long half = (long long)std::sqrt((float)(rr * rr + rr - d * d));
        long long left = std::max<long long>((long long)cx - half, 0);
        long long right = std::min<long long>((long long)cx + half, v.width - 1);
        uint8_t* p = v.pixel(0, (int)y);
        for (long long x = left; x <= right; x++) put_rgb(v, p + x * 4, c.red, c.green, c.blue);
    }
}

namespace {

// 8.8 fixed-point gradient along one axis. The value is advanced before every
// drawn line, so the first line already differs from c1 by one step and the
// last never reaches c2; lines cut off before the start do not advance it.
void gradient_rectangle(const pixel_view& v, bool along_x, int x1, int y1, int x2, int y2, const vask_color& c1,
                        const vask_color& c2) {
    if (!usable(v)) return;
    long long xmin = std::min(x1, x2), xmax = std::max(x1, x2);
    long long ymin = std::min(y1, y2), ymax = std::max(y1, y2);
    if (xmax < 0 || ymax < 0 || xmin >= v.width || ymin >= v.height) return;
    long long span = along_x ? xmax - xmin + 2 : ymax - ymin + 2;
    long long r = (long long)c1.red * 256, g = (long long)c1.green * 256, b = (long long)c1.blue * 256;
    long long dr = ((long long)c2.red * 256 - r) / span;
    long long dg = ((long long)c2.green * 256 - g) / span;
    long long db = ((long long)c2.blue * 256 - b) / span;
    long long left = std::max<long long>(xmin, 0), right = std::min<long long>(xmax, v.width - 1);
    long long top = std::max<long long>(ymin, 0), bottom = std::min<long long>(ymax, v.height - 1);
    if (along_x) {
        for (long long x = left; x <= right; x++) {
            r += dr, g += dg, b += db;
            for (long long y = top; y <= bottom; y++) put_rgb(v, v.pixel((int)x, (int)y), r >> 8, g >> 8, b >> 8);
        }
    } else {
        for (long long y = top; y <= bottom; y++) {
            r += dr, g += dg, b += db;
            uint8_t* p = v.pixel((int)left, (int)y);
            for (long long x = left; x <= right; x++, p += 4) put_rgb(v, p, r >> 8, g >> 8, b >> 8);
        }
    }
}

}  // namespace

void pixel_view_x_gradient(const pixel_view& v, int x1, int y1, int x2, int y2, const vask_color& c1,
                           const vask_color& c2) {
    gradient_rectangle(v, true, x1, y1, x2, y2, c1, c2);
}

void pixel_view_y_gradient(const pixel_view& v, int x1, int y1, int x2, int y2, const vask_color& c1,
                           const vask_color& c2) {
    gradient_rectangle(v, false, x1, y1, x2, y2, c1, c2);
}

namespace {

// Bresenham's error after k steps of a line that starts with error e0 and
// subtracts minor per step, adding major whenever it drops below 0: the error
// stays in [0, major), so the number of minor steps m follows directly.
// Lets a line that starts far outside the bitmap begin at its edge with the
// very pixels that walking there would give.
long long steps_taken(long long e0, long long k, long long minor, long long major) {
    __int128 n = (__int128)k * minor - e0;
    return n <= 0 ? 0 : (long long)((n + major - 1) / major);
}

}  // namespace

void pixel_view_line(const pixel_view& v, int x1, int y1, int x2, int y2, const vask_color& c) {
    if (x1 == x2 && y1 == y2) {
        pixel_view_draw_pixel(v, x1, y1, c.red, c.green, c.blue);
        return;
    }
    long long dx = std::llabs((long long)x1 - x2), dy = std::llabs((long long)y1 - y2);
    // The line is walked along its major axis from that axis's smaller end.
    bool x_major = dy < dx;
    long long major = x_major ? dx : dy, minor = x_major ? dy : dx;
    bool reversed = x_major ? x2 < x1 : y2 < y1;
    long long x = reversed ? x2 : x1, y = reversed ? y2 : y1;
    long long x_end = reversed ? x1 : x2, y_end = reversed ? y1 : y2;
    long long& along = x_major ? x : y;
    long long& across = x_major ? y : x;
    long long along_end = x_major ? x_end : y_end, across_end = x_major ? y_end : x_end;
    long long step = across_end < across ? -1 : 1;
    long long error = major / 2;
    if (along < 0) {
        long long k = -along, m = steps_taken(error, k, minor, major);
        error = (long long)(error + (__int128)m * major - (__int128)k * minor);
        across += step * m;
        along = 0;
    }
    // Steps beyond the far edge can never be drawn.
    long long last = std::min<long long>(along_end, (x_major ? v.width : v.height) - 1);
    for (; along <= last; along++) {
        if (x >= 0 && x < v.width && y >= 0 && y < v.height)
            pixel_view_draw_pixel(v, (int)x, (int)y, c.red, c.green, c.blue);
        error -= minor;
        if (error < 0) error += major, across += step;
    }
}

void pixel_view_gradient_line(const pixel_view& v, int x1, int y1, int x2, int y2, const vask_color& c1,
                              const vask_color& c2) {
    long long dx = std::llabs((long long)x2 - x1), dy = std::llabs((long long)y2 - y1);
    bool y_major = dx <= dy;
    long long major = y_major ? dy : dx, minor = y_major ? dx : dy;
    long long r = (long long)c1.red * 256, g = (long long)c1.green * 256, b = (long long)c1.blue * 256;
    long long dr = ((long long)c2.red * 256 - r) / (major + 1);
    long long dg = ((long long)c2.green * 256 - g) / (major + 1);
    long long db = ((long long)c2.blue * 256 - b) / (major + 1);
    long long x = x1, y = y1;
    long long sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
    long long error = -(major / 2);
    long long& along = y_major ? y : x;
    long long& across = y_major ? x : y;
    long long along_step = y_major ? sy : sx, across_step = y_major ? sx : sy;
    long long along_size = y_major ? v.height : v.width;
    long long i = 0;
    // Steps before the bitmap's edge are taken at once: on a line of two or
    // more steps the error stays in [-major, 0), which fixes how often the
    // minor coordinate has moved by then.
    long long before = along_step > 0 ? -along : along - (along_size - 1);
    if (before > 0 && major >= 2) {
        long long k = std::min(before, major + 1);
        __int128 n = (__int128)error + (__int128)k * minor + major;
        long long m = (long long)(n / major);
        error = (long long)(n - major - (__int128)m * major);
        along += along_step * k;
        across += across_step * m;
        r += k * dr, g += k * dg, b += k * db;
        i = k;
    }
    for (; i <= major; i++) {
        // Once past the far edge nothing more can be drawn.
        if (along_step > 0 ? along >= along_size : along < 0) break;
        if (x >= 0 && y >= 0 && x < v.width && y < v.height)
            pixel_view_draw_pixel(v, (int)x, (int)y, (int)(r >> 8), (int)(g >> 8), (int)(b >> 8));
        if (error + minor >= 0) {
            error += minor - major;
            across += across_step;
        } else {
            error += minor;
        }
        along += along_step;
        r += dr, g += dg, b += db;
    }
}

namespace {

struct polygon_edge {
    int ymin;
    int ymax;
    int active;
    double slope;
    double x;
};

void sort_edges(polygon_edge* e, int count) {
    for (int pass = 0; pass + 1 < count; pass++) {
        bool swapped = false;
        for (int i = 0; i + 1 < count - pass; i++) {
            if (e[i].x > e[i + 1].x) {
                std::swap(e[i], e[i + 1]);
                swapped = true;
            }
        }
        if (!swapped) break;
    }
}

int truncate_x(double x) {
    return (int)std::clamp(x, (double)-coordinate_limit, (double)coordinate_limit);
}

}  // namespace

void pixel_view_polygon(const pixel_view& v, int n, const vask_point* pts, int xoff, int yoff,
                        const vask_color& outline, const vask_color& fill) {
    if (n < 3) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function(
                "Error in vask_bitmap::DrawPolygon(), only got %d points, need a minimum of 3.\n", n);
        return;
    }
    if (n >= vask_polygon_max_points) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("Error in vask_bitmap::DrawPolygon(), got %d points, max is %d.\n", n,
                                           vask_polygon_max_points);
        return;
    }
    auto px = [&](int i) { return bound_coordinate((long long)pts[i].x + xoff); };
    auto py = [&](int i) { return bound_coordinate((long long)pts[i].y + yoff); };

    polygon_edge edges[vask_polygon_max_points - 1];
    int count = 0;
    int scan_top = 0, scan_bottom = -1;
    for (int i = 0; i < n; i++) {
        int prev = i == 0 ? n - 1 : i - 1;
        int ax = px(prev), ay = py(prev), bx = px(i), by = py(i);
        if (ay == by) continue;
        if (by < ay) std::swap(ax, bx), std::swap(ay, by);
        edges[count] = {ay, by, 0, (double)(bx - ax) / (double)(by - ay), (double)ax};
        if (count == 0 || ay < scan_top) scan_top = ay;
        if (count == 0 || by > scan_bottom) scan_bottom = by;
        count++;
    }

    // Rows above the bitmap are not walked: each edge is moved straight to
    // the state it would have on the first visible row.
    int first_row = std::max(scan_top, 0);
    int last_row = std::min(scan_bottom, v.height - 1);
    if (count > 0 && first_row <= last_row && usable(v)) {
        if (first_row > scan_top) {
            int kept = 0;
            for (int i = 0; i < count; i++) {
                polygon_edge e = edges[i];
                if (e.ymax < first_row) continue;
                if (e.ymin < first_row) {
                    e.x += e.slope * (double)(first_row - e.ymin);
                    e.ymin = first_row;
                    e.active = 1;
                }
                edges[kept++] = e;
            }
            count = kept;
        }
        sort_edges(edges, count);
        for (int y = first_row; y <= last_row && count > 0; y++) {
            int have_left = 0, left = 0;
            for (int i = 0; i < count; i++) {
                polygon_edge& e = edges[i];
                if (e.ymin > y) continue;
                if (!e.active) {
                    e.active = 1;
                    continue;
                }
                if (!have_left) {
                    left = truncate_x(e.x);
                    have_left = 1;
                } else {
                    draw_row_span(v, y, left, truncate_x(e.x), fill);
                    have_left = 0;
                }
            }
            int kept = 0;
            for (int i = 0; i < count; i++) {
                if (y >= edges[i].ymax) continue;
                edges[kept++] = edges[i];
            }
            count = kept;
            for (int i = 0; i < count; i++) {
                if (edges[i].ymin <= y) {
                    edges[i].ymin = y + 1;
                    edges[i].x += edges[i].slope;
                }
            }
            sort_edges(edges, count);
        }
    }

    for (int i = 0; i < n; i++) {
        int prev = i == 0 ? n - 1 : i - 1;
        pixel_view_line(v, px(i), py(i), px(prev), py(prev), outline);
    }
}

namespace {

// The angle of (dx, dy) from a, the angle of (|dx|, |dy|) in degrees from 0
// to 90: mirrored into the vector's quadrant, between -180 and 180.
template <typename T>
T angle_in_quadrant(T a, bool dx_negative, bool dy_negative) {
    if (dy_negative) return dx_negative ? a - 180 : -a;
    return dx_negative ? 180 - a : a;
}

}  // namespace

// Two forms on purpose. The automap turns a click into one of eight
// directions with the whole-degree form, whose rounding (half up, with an
// approximate two pi and a thousandth added to dx) decides the direction of
// a click near a boundary; the exact form has no rounding and keeps 360.
int vask_calc_angle(int dx, int dy) {
    if (dx == 0 && dy == 0) return 90;
    int a = (int)std::floor(std::atan(std::fabs((double)dy / ((double)dx + 0.001))) * 360.0 / 6.2832 + 0.5);
    int result = angle_in_quadrant(a, dx < 0, dy < 0);
    return result < 0 ? result + 360 : result;
}

double vask_calc_angle(double dx, double dy) {
    if (dx == 0) return dy >= 0 ? 90.0 : 270.0;
    double result = angle_in_quadrant(std::atan(std::fabs(dy / dx)) * 180.0 / 3.141592654, dx < 0, dy < 0);
    while (result < 0) result += 360.0;
    while (result > 360.0) result -= 360.0;
    return result;
}
