/*
 * Holds the panel's arithmetic apart from the toolkit: take_tag parses the "hp", "enemyhp" and
 * "xpp" tags into status_values, status_display_layout picks a text level and bar widths for a
 * panel size, status_display_min_width finds the narrowest width by running that layout over many
 * widths, and the text, hit and tooltip helpers read the geometry the layout left. The window
 * calls take_tag as tags arrive, the layout on resize, and the rest while painting or on mouse
 * moves. Fills and marks are computed in 64 bits and clamped to the bar.
 */
#include "panels/status_display_logic.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "foundation/words.h"

int bar_fill(long long value, long long max, int w) {
    // For example value 150, max 200, w 80 gives 60; a max of 0 counts as 1, so value 5 gives 400
    // and is limited to 80; a negative value gives 0.
    if (w < 1) return 0;
    if (max < 1) max = 1;
    // Both factors are ints, so the product fits in 64 bits.
    long long f = value * w / max;
    return static_cast<int>(std::clamp<long long>(f, 0, w));
}

int bar_marks_drawn(long long max, int w) {
    // The first mark is at 100 and must lie below max, so a max of 100 or less has none; with w
    // 100 and max 5000 the marks are exactly 2 pixels apart and are still drawn.
    if (max < 101 || w < 1) return 0;
    // Neighbouring marks lie w * 100 / max pixels apart.
    return 100LL * w >= 2 * max;
}

// Each later layer is lighter, up to 192 and no further.
vask_color exp_layer_fill(int i) {
    // For example layer 0 is 48, layer 4 is 176 and layer 5 would be 208, so it stops at 192.
    int c = std::min(48 + 32 * i, 192);
    return {c, 0, c};
}

vask_color exp_layer_edge(int i) {
    int c = exp_layer_fill(i).red;
    // The edge is the fill plus 96 rounded down to a multiple of 16, or 255 once that passes 255:
    // 48 gives 144, 80 gives 176, 176 gives 255.
    int c2 = c + 96 > 255 ? 255 : (c + 96) & 240;
    return {c2, 0, c2};
}

void status_values::reset() {
    // A value of -1 over a maximum of 1 makes bar_fill draw an empty bar.
    hp = mana = move = -1;
    hp_max = mana_max = move_max = 1;
    std::fill(std::begin(exp_values), std::end(exp_values), 0);
    enemy_name.assign("(no enemy)");
    enemy_percent = -1;
}

void status_values::sort_exp_array() {
    // Sorts largest first by swapping; zeros collect at the end, where the painter stops, and
    // negative values sort behind them.
    for (int i = 0; i < exp_count - 1; i++)
        for (int j = i + 1; j < exp_count; j++)
            if (exp_values[j] > exp_values[i]) std::swap(exp_values[i], exp_values[j]);
}

int* status_values::hp_field(int index) {
    // This order is the order of the six words of an "hp" tag, so it must stay in step with
    // take_tag.
    int* fields[] = {&hp, &hp_max, &mana, &mana_max, &move, &move_max};
    return index >= 0 && index < static_cast<int>(std::size(fields)) ? fields[index] : nullptr;
}

int* status_values::exp_field(int index) { return index >= 0 && index < exp_count ? &exp_values[index] : nullptr; }

// A kind without its case stops the build.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"
status_tag_result status_values::take_tag(status_display_tag tag, const char* data) {
    // Null reads as empty, so the cases below may dereference data.
    if (!data) data = "";
    status_tag_result r;
    switch (tag) {
    case status_display_tag::hp: {
        // Stored as read; a short list stops where it ends.
        const char* word = skip_word_separators(data);
        // Fields filled before the data ran out keep their new values; "10 20 30" sets hp, hp_max
        // and mana and returns complete 0 with changed reporting those three.
        for (int i = 0; i < 6; i++) {
            if (!word || !*word) {
                r.complete = 0;
                return r;
            }
            int value = clamped_atoi(word);
            int* field = hp_field(i);
            if (*field != value) r.changed = 1;
            *field = value;
            word = next_arg(word);
        }
        return r;
    }
    case status_display_tag::enemy_hp: {
        // Empty data clears the enemy, reporting a change only when an enemy was set.
        if (!*data) {
            r.changed = enemy_percent != -1 || strcmp(enemy_name.text(), "(no enemy)") != 0;
            enemy_percent = -1;
            enemy_name.assign("(no enemy)");
            return r;
        }
        // The percent is stored even when the name is missing, so a missing name still reports a
        // changed percent alongside complete 0.
        int percent = clamped_atoi(data);
        r.changed = enemy_percent != percent;
        enemy_percent = percent;
        const char* rest = next_arg(data);
        if (!rest) {
            r.complete = 0;
            return r;
        }
        // Compared as it will be stored, cut to a buffer's length.
        Buffer name(rest);
        if (strcmp(name.text(), enemy_name.text()) != 0) {
            enemy_name.assign(name.text());
            r.changed = 1;
        }
        return r;
    }
    case status_display_tag::xp_percentages: {
        const char* word = skip_word_separators(data);
        // Words are compared position by position before sorting, so the same values in a
        // different order report a change although the sorted list ends up the same.
        for (int& field : exp_values) {
            int value = 0;
            if (word && *word) {
                value = clamped_atoi(word);
                word = next_arg(word);
            }
            if (field != value) r.changed = 1;
            field = value;
        }
        sort_exp_array();
        return r;
    }
    }
    // Reached only by a value outside the listed kinds; nothing is changed and the result is
    // complete.
    return r;
}
#pragma GCC diagnostic pop

namespace {

// Rows are text levels 0 to 2, columns hp, mana, move and experience; widths come from these
// four-digit templates, not from the values on show, so the layout holds steady as the numbers
// change.
const char* const level_texts[3][4] = {
    {" hp:0000/0000   ", " mana:0000/0000   ", " move:0000/0000   ", " exp: FULL "},
    {" hp:0000/0000 ", " mn:0000/0000 ", " mv:0000/0000 ", " xp: FULL"},
    {" hp:0000  ", " mn:0000  ", " mv:0000  ", " xp: FULL"},
};

}  // namespace

void status_display_layout(status_display_geometry& g, int W, int H, int text_h, int show_hpbar, int show_exp,
                           int show_enemy, const text_width_fn& width) {
    // With the experience bar alone it takes two thirds of the width at x 10, and the text level
    // is left as it was.
    if (!show_enemy && !show_hpbar && show_exp) {
        g.exp_x = 10;
        g.bar_width = 2 * W / 3;
    } else {
        // With the experience bar beside the hit-point bars there are four
        // columns, else three.
        const int columns = (show_hpbar && show_exp && !show_enemy) ? 4 : 3;
        bool found = false;
        auto try_level = [&](int level, int limit) {
            int widths[4] = {};
            int sum = 0;
            for (int c = 0; c < columns; c++) sum += widths[c] = width(level_texts[level][c]);
            // 20 pixels are kept for the margins, with the first bar at 10; e.g. W 600 with texts
            // summing to 300 over three columns gives 93, above the limit 600 / 7 = 85, so level 0
            // is taken.
            int bw = (W - 20 - sum) / columns;
            if (bw <= limit) return;
            found = true;
            g.text_level = level;
            g.bar_width = bw;
            g.hp_x = 10;
            g.mana_x = 10 + bw + widths[0];
            g.move_x = g.mana_x + bw + widths[1];
            // With three columns the experience bar only shows beside an enemy, and sits on the
            // top row above the move bar.
            g.exp_x = columns == 4 ? g.move_x + bw + widths[2] : g.move_x;
        };
        const int limit = columns == 4 ? W / 10 : W / 7;
        for (int level = 0; level < 3 && !found; level++) try_level(level, limit);
        // Where even the shortest texts leave the bars less than their share
        // (a large button font), the figures matter more than long bars:
        // the shortest texts stay while the bars keep the narrowest width
        // the panel draws.
        if (!found) try_level(2, status_display_narrowest_bar - 1);
        if (!found) {
            g.text_level = 3;
            int minimum = columns == 4 ? 60 : 45;
            // Without texts the bars are 10 apart; e.g. three columns at W 100 give (100 - 50) / 3
            // = 16, while at W 90 the remaining 40 is below 45 and the bars fall to 15.
            g.bar_width = W - 50 < minimum ? status_display_narrowest_bar : (W - 50) / columns;
            g.hp_x = 10;
            g.mana_x = g.bar_width + 20;
            g.move_x = 2 * g.bar_width + 30;
            g.exp_x = columns == 4 ? 3 * g.bar_width + 40 : g.move_x;
        }
    }
    // Two rows share the height: e.g. H 40 gives bars 10 high, the top row at 5 and the lower at
    // 25; a single row is centred with bars half the height.
    if (show_enemy && show_hpbar) {
        g.bar_height = H / 4;
        g.top_y = H / 8;
        g.bar_y = H / 2 + H / 8;
        g.top_text_y = (H / 2 - text_h) / 2;
        g.text_y = g.top_text_y + H / 2;
    } else {
        g.bar_height = H / 2;
        g.bar_y = g.top_y = H / 4;
        g.text_y = g.top_text_y = (H - text_h) / 2;
    }
}

int status_display_min_width(int show_hpbar, int show_exp, int show_enemy, int widest, const text_width_fn& width) {
    if (!show_hpbar && !show_exp && !show_enemy) return 0;
    widest = std::max(widest, 1);
    // The layout measures the same few texts for every width tried.
    std::vector<std::pair<const char*, int>> measured;
    // Entries are keyed by pointer, which works because the layout only measures the level_texts
    // strings.
    text_width_fn cached = [&](const char* text) {
        for (const auto& m : measured)
            if (m.first == text) return m.second;
        measured.emplace_back(text, width(text));
        return measured.back().second;
    };
    auto fits = [&](int W, bool bars_alone) {
        status_display_geometry g;
        // Height plays no part in the width test, so 0 is passed for it and for the text height.
        status_display_layout(g, W, 0, 0, show_hpbar, show_exp, show_enemy, cached);
        if (!show_enemy && !show_hpbar)
            return 10 + g.bar_width + 1 + (bars_alone ? 1 : cached(level_texts[0][3])) <= W - 2;
        // Levels 0 to 2 already passed the layout's own test that the texts fit.
        if (g.text_level <= 2) return true;
        // An enemy's name needs the texts, so without them this width only counts in the
        // bars-alone pass.
        if (show_enemy && !bars_alone) return false;
        const int last_column = show_exp && !show_enemy && show_hpbar ? g.exp_x : g.move_x;
        return last_column + g.bar_width + 2 <= W - 2;
    };
    // Widths round down in the layout, so a width that fits may have a
    // narrower neighbour that does not: the minimum is where every wider
    // width fits.
    constexpr int settle = 64;
    // The first pass demands texts; only when no width up to widest plus 64 keeps them does the
    // second accept bars alone. If every width from 200 up fits, the run reaches 65 at 264 and 200
    // is returned.
    for (bool bars_alone : {false, true}) {
        int run = 0;
        for (int W = 1; W <= widest + settle; W++) {
            run = fits(W, bars_alone) ? run + 1 : 0;
            if (run > settle) return W - settle;
        }
    }
    // Nothing settled within the range, so the panel is given all it can get.
    return widest;
}

void status_hp_text(int level, int column, int value, int max, Buffer& out) {
    static const char* const long_names[3] = {"hp", "mana", "move"};
    static const char* const short_names[3] = {"hp", "mn", "mv"};
    // An out-of-range column is treated as the nearest one.
    column = std::clamp(column, 0, 2);
    const char* name = level == 0 ? long_names[column] : short_names[column];
    char text[64];
    // Level 2 drops the maximum; e.g. level 1, column 1, value 42, max 120 gives " mn:  42/120".
    if (level >= 2)
        snprintf(text, sizeof text, " %s:%4d", name, value);
    else
        snprintf(text, sizeof text, " %s:%4d/%d", name, value, max);
    out.assign(text);
}

void status_exp_text(int level, int first_exp_value, Buffer& out) {
    const char* name = level == 0 ? "exp" : "xp";
    // The value is in tenths of a percent: 995 gives 99%, 1000 and above give FULL, and a negative
    // value shows 0%.
    long long p = static_cast<long long>(first_exp_value) * 100 / status_values::exp_full;
    if (p < 0) p = 0;
    char text[64];
    if (p >= 100)
        snprintf(text, sizeof text, " %s: FULL", name);
    else
        snprintf(text, sizeof text, " %s: %lld%%", name, p);
    out.assign(text);
}

status_display_zone status_display_hit(const status_display_geometry& g, int show_hpbar, int show_enemy,
                                       int show_exp, int x, int y) {
    auto in = [&](int left, int top) {
        // Both edges count, so a bar answers over bar_width + 1 pixels.
        return x >= left && x <= left + g.bar_width && y >= top && y <= top + g.bar_height;
    };
    if (show_hpbar) {
        if (in(g.hp_x, g.bar_y)) return status_display_zone::health;
        if (in(g.mana_x, g.bar_y)) return status_display_zone::mana;
        if (in(g.move_x, g.bar_y)) return status_display_zone::movement;
    }
    if (show_enemy && in(g.hp_x, g.top_y)) return status_display_zone::enemy;
    if (show_exp && in(g.exp_x, g.top_y)) return status_display_zone::experience;
    return status_display_zone::none;
}

const char* status_display_tooltip(status_display_zone zone) {
    switch (zone) {
    case status_display_zone::health: return "Your current health.";
    case status_display_zone::mana: return "Your current mana.";
    case status_display_zone::movement: return "Your current movement.";
    case status_display_zone::enemy: return "Your current enemy's health.";
    case status_display_zone::experience: return "Your accumulated experience towards your next level.";
    case status_display_zone::none: break;
    }
    return nullptr;
}

int progress_fill(double percent, int W) {
    if (W < 1) return 0;
    // The negated test also sends NaN to 0; e.g. 50 over 200 pixels gives 100, and 150 is limited
    // to the full 200.
    if (!(percent > 0)) return 0;
    double f = W * percent / 100.0;
    if (f >= W) return W;
    return static_cast<int>(f);
}
