/*
 * Turns the status bar's two tags, sky state and icon flags, into status_bar_values and reports
 * which parts changed so the window repaints only those. It keeps the ping average and its display
 * text, lays the bar out from right to left, and maps an x position to the zone under it. It also
 * computes the sky picture for a minute of the day: brightness, horizon glow, and the positions of
 * the sun, moon and stars on a band twice the bar's width that slides with the time. The sky bar
 * draws that picture and asks sky_star_pixel where each star falls.
 */
#include "panels/status_bar_logic.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "foundation/debug_log.h"
#include "foundation/random.h"
#include "foundation/words.h"

// The first word holds up to three flags: an optional leading 0 or 1 for open_sky, then the
// visibility and overcast characters, each true only when it is '1'. Example: "101" gives open 1,
// visible 0, overcast 1. A first character that is neither 0 nor 1 is read as the visibility flag.
// Terrain and minute are required; a clock text after them is optional.
void parse_sky_state(const char* data, sky_state& out) {
    // Field by field: a fresh record assigned whole would copy its text
    // buffer's full capacity at every tag.
    static_cast<sky_values&>(out) = sky_values();
    // On failure ok stays 0 and error names the field; values read before the failure remain in
    // out.
    out.ok = 0;
    out.error = nullptr;
    out.clock_text.clear();
    if (!data) data = "";
    // The flags are read only within the first word.
    const char* p = data;
    auto in_word = [](char c) { return c && !is_word_separator(c); };
    if (*p == '0' || *p == '1') out.open_sky = *p++ - '0';
    if (in_word(*p)) {
        out.sky_visible = *p == '1';
        p++;
        if (in_word(*p)) out.overcast = *p == '1';
    }
    const char* terrain = next_arg(data);
    if (!terrain || !is_int(terrain, &out.terrain)) {
        out.error = "vask_status_bar::update_sky_display() - bad value for terrain field.\n";
        return;
    }
    const char* minute = next_arg(terrain);
    if (!minute || !is_int(minute, &out.minute)) {
        out.error = "vask_status_bar::update_sky_display() - bad value for current_minute.\n";
        return;
    }
    out.minute = std::clamp(out.minute, 0, 1439);
    const char* clock = next_arg(minute);
    if (clock) {
        out.clock_text.append_first_line(clock);
        // Drops trailing carriage returns so CRLF text does not count as a clock change.
        while (out.clock_text.len > 0 && out.clock_text.data[out.clock_text.len - 1] == '\r')
            out.clock_text.data[--out.clock_text.len] = 0;
    }
    out.ok = 1;
}

// The message goes through "%s", so its text is never read as a format.
bool read_sky_state(const char* data, sky_state& out) {
    parse_sky_state(data, out);
    if (out.ok) return true;
    if (vask_client_debug_log_level >= 2) vask_client_debug_log_function("%s", out.error);
    return false;
}

// Each flag is 1 only for the character '1'. Once the terminator is reached nothing further is
// read and the rest are 0. Example: "01" gives 0, 1, 0, 0, 0.
void parse_icon_flags(const char* data, int flags[status_icon_count]) {
    bool ended = !data;
    for (int i = 0; i < status_icon_count; i++) {
        if (!ended && !data[i]) ended = true;
        flags[i] = !ended && data[i] == '1';
    }
}

// A kind without its case stops the build.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
status_bar_change status_bar_values::take_tag(status_bar_tag tag, const char* data) {
    // A bad sky tag changes nothing and reports no change. A good one always sets sky, even with
    // the same values, and sets clock only when the text differs. The icon flags are compared with
    // the old ones before they are copied over.
    status_bar_change c;
    switch (tag) {
    case status_bar_tag::sky_state: {
        sky_state s;
        if (!read_sky_state(data, s)) return c;
        c.sky = 1;
        sky = s;
        if (strcmp(clock_text.text(), s.clock_text.text()) != 0) {
            clock_text.assign(s.clock_text.text());
            c.clock = 1;
        }
        return c;
    }
    case status_bar_tag::icons: {
        int flags[status_icon_count];
        parse_icon_flags(data, flags);
        c.icons = !std::equal(std::begin(flags), std::end(flags), std::begin(icon_flags));
        std::copy(std::begin(flags), std::end(flags), std::begin(icon_flags));
        return c;
    }
    }
    return c;
}
#pragma GCC diagnostic pop

// The sky values are left as they are; only the clock text and the icon flags are cleared.
void status_bar_values::reset() {
    clock_text.clear();
    std::fill(std::begin(icon_flags), std::end(icon_flags), 0);
}

// Each sample is clamped to [0, max_ms] and written at index, which wraps at size. The average
// covers the filled samples with integer division: 100, 150 and 200 give 150. count is at least 1
// by the time of the division.
int ping_ring::record(int ms) {
    samples[index] = std::clamp(ms, 0, max_ms);
    if (count < size) count++;
    index = (index + 1) % size;
    long long sum = 0;
    for (int i = 0; i < count; i++) sum += samples[i];
    average = static_cast<int>(sum / count);
    return average;
}

// A wait is shown in red as seconds, capped at 99999. With no samples the function returns 0 and
// nothing is drawn; otherwise the average is shown in green.
int status_ping_text(const ping_ring& pings, int wait_seconds, char* text, int size, vask_color* colour) {
    if (wait_seconds > 0) {
        // Fits where "00000 ms" does.
        snprintf(text, static_cast<size_t>(size), "%5d s", std::min(wait_seconds, 99999));
        *colour = vask_RED;
        return 1;
    }
    if (!pings.count) return 0;
    snprintf(text, static_cast<size_t>(size), "%5d ms", pings.average);
    *colour = vask_GREEN;
    return 1;
}

// The same 10-pixel gaps as status_bar_layout, with the clock starting at min_clock_x.
int status_bar_min_width(int lock_w, int ping_text_w, int clock_text_w) {
    return status_bar_geometry::min_clock_x + clock_text_w + 10 + ping_text_w + 10 + lock_w;
}

// Places the parts from the right: padlock at the edge, ping 10 pixels left of it, clock 10 pixels
// left of the ping. Example: W 400, lock 16, ping 60, clock 70 gives lock_x 384, ping 314 to 374,
// clock 234 to 304, and the sky ending at 224. When the clock would start left of min_clock_x,
// every part moves right by the shortfall, width grows past W, and the sky's right edge is fixed
// at 121.
status_bar_geometry status_bar_layout(int W, int H, int lock_w, int ping_text_w, int ping_text_h, int clock_text_w) {
    status_bar_geometry g;
    g.width = W;
    g.lock_x = W - lock_w;
    g.text_y = (H - ping_text_h) / 2;
    g.ping_right = g.lock_x - 10;
    g.ping_x = g.ping_right - ping_text_w;
    g.clock_right = g.ping_x - 10;
    g.clock_x = g.clock_right - clock_text_w;
    int sky_right;
    if (g.clock_x < status_bar_geometry::min_clock_x) {
        int shift = status_bar_geometry::min_clock_x - g.clock_x;
        g.width += shift;
        g.lock_x += shift;
        g.ping_right += shift;
        g.ping_x += shift;
        g.clock_right += shift;
        g.clock_x += shift;
        sky_right = 121;
    } else {
        sky_right = g.clock_x - 10;
    }
    g.sky_w = std::max(sky_right - status_bar_geometry::sky_x, 1);
    g.sky_h = std::max(H - 2, 1);
    return g;
}

// Unlock is tested first, so a left press on the padlock unlocks instead of showing its tip.
// Ranges include both ends, and each icon slot runs from 2+18i to 19+18i.
status_bar_zone status_bar_hit(const status_bar_geometry& g, int x, int scroll_locked, int left_down, int* icon) {
    if (scroll_locked && left_down && x >= g.lock_x && x <= g.width) return status_bar_zone::unlock;
    for (int i = 0; i < status_icon_count; i++)
        if (x >= 2 + 18 * i && x <= 19 + 18 * i) {
            if (icon) *icon = i;
            return status_bar_zone::icon;
        }
    if (x >= g.ping_x && x <= g.ping_right) return status_bar_zone::ping;
    if (x >= g.clock_x && x <= g.clock_right) return status_bar_zone::clock;
    if (scroll_locked && x >= g.lock_x && x <= g.width) return status_bar_zone::lock;
    return status_bar_zone::none;
}

// In the same order as icon_flags.
const char* const status_icon_tooltips[status_icon_count] = {
    "You are not wielding anything.", "You are asleep.", "Spell 'burning hands'", "Spell 'shocking grasp'",
    "Spell 'sickening touch'",
};
const char* const ping_tooltip =
    "This is the round trip server ping time.\nValues above 500 ms indicate network lag.";
const char* const clock_tooltip = "This is the in-game time of day.";
const char* const lock_tooltip = "Scrolling is locked (click to unlock).";
const char* const sky_bar_tooltip = "The current view of the sky is displayed here.";

const char* sky_tooltip(int open_sky, int sky_visible, int overcast) {
    if (!sky_visible) return "You can't see the sky from here.";
    if (overcast) return open_sky ? "It is cloudy and overcast." : "You can see the overcast sky from here.";
    return open_sky ? "The sky is clear." : "You can see the clear sky from here.";
}

namespace {

// Raises the sky's channels to at least g, g/2 and g/3.
vask_color glow_of(int g, const vask_color& s) {
    return {std::max(g, s.red), std::max(g / 2, s.green), std::max(g / 3, s.blue)};
}

}  // namespace

// Brightness B is 0 before minute 360, climbs to M over 75 minutes, stays at M until 1125 and
// falls back to 0 by 1200. Example: minute 390 under a clear open sky gives B = 30*255/75 = 102
// and sky {34, 68, 102}. Stars fade as B rises, and by half as much again when dim.
sky_picture sky_at(int minute, int open_sky, int overcast, int W, int H) {
    sky_picture p;
    minute = std::clamp(minute, 0, 1439);
    W = std::max(W, 1);
    H = std::max(H, 1);
    p.dim = overcast || !open_sky;
    const int M = p.dim ? 208 : 255;
    p.full = M;
    int B;
    if (minute < 360)
        B = 0;
    else if (minute < 435)
        B = (minute - 360) * M / 75;
    else if (minute < 1125)
        B = M;
    else if (minute < 1200)
        B = (1200 - minute) * M / 75;
    else
        B = 0;
    p.brightness = B;
    p.sky = {B / 3, 2 * B / 3, B};
    const long long W2 = 2LL * W;
    // The band shifts by minute*2W/1440 pixels: W = 100 at minute 720 gives 100.
    p.offset = static_cast<int>(minute * W2 / 1440);
    // The morning glow rises t/150 and then falls. At minute 405, t = 38250 < 38400, so g = 255;
    // at minute 330 and near 479 it is close to 0.
    if (minute >= 330 && minute <= 479) {
        int t = (minute - 330) * 510;
        int g = t < 38400 ? t / 150 : 510 - t / 150;
        p.glow = 1;
        p.glow_color = glow_of(g, p.sky);
    } else if (minute >= 1050 && minute <= 1229) {
        int t = (1230 - minute) * 510;
        int g = t < 46080 ? t / 180 : 510 - t / 180;
        p.glow = 2;
        p.glow_color = glow_of(g, p.sky);
    }
    p.star_factor = M - B;
    if (p.dim) p.star_factor /= 2;
    // The band is 2W wide: x = 2W is the band's start again, x = 0.
    auto wrap = [&](long long x) { return static_cast<int>(x >= W2 ? x - W2 : x); };
    // 2052 - 612 = 1440, so the sun and moon are always W apart, half the band, and at most one of
    // them lies in the visible first W.
    p.sun_x = wrap(W * 2052LL / 1440 + p.offset);
    p.moon_x = wrap(W * 612LL / 1440 + p.offset);
    p.body_y = H / 2;
    p.inner_radius = H / 5;
    p.outer_radius = H / 5 + 1;
    return p;
}

// Positions fall in [0, 1). Each star's lead channel c lies from 192 up. When xrand() & 3 is
// nonzero, blue leads and green and red each step down from the channel before, weighted 3:1
// toward it; otherwise red leads and green and blue are weighted toward the random part.
void make_sky_stars(sky_star stars[sky_star_count]) {
    for (int i = 0; i < sky_star_count; i++) {
        sky_star& s = stars[i];
        s.x = frand();
        s.y = frand();
        // Rounding to float can give exactly 1.0; keep every star inside.
        if (s.x >= 1.0f) s.x = 0.0f;
        if (s.y >= 1.0f) s.y = 0.0f;
        int c = 192 + xrand(64);
        if (xrand() & 3) {
            s.blue = c;
            s.green = (xrand(c) + 3 * c) / 4;
            s.red = (xrand(s.green) + 3 * s.green) / 4;
        } else {
            s.red = c;
            s.green = (3 * xrand(c) + c) / 4;
            s.blue = (3 * xrand(s.green) + s.green) / 4;
        }
    }
}

// x is the star's place on the 2W band plus the offset, wrapped once; only the first W is on
// screen, so stars in the other half return 0. y also scales by 2H. Each channel is the star's
// colour times star_factor/full but never below the sky's, so at full daylight (factor 0) a star
// takes the sky colour.
int sky_star_pixel(const sky_star& s, const sky_picture& p, int W, int H, int* x, int* y, vask_color* c) {
    const int W2 = 2 * W;
    int sx = static_cast<int>(s.x * static_cast<float>(W) * 2.0f) + p.offset;
    if (sx >= W2) sx -= W2;
    if (sx >= W) return 0;
    *x = sx;
    *y = static_cast<int>(s.y * static_cast<float>(H) * 2.0f);
    const int f = p.star_factor;
    const int M = p.full;
    *c = {std::max(s.red * f / M, p.sky.red), std::max(s.green * f / M, p.sky.green),
          std::max(s.blue * f / M, p.sky.blue)};
    return 1;
}
