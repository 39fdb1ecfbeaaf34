/*
 * Turns one map text into a 23 by 23 grid and runs the animations that move between maps. Rooms
 * sit at odd coordinates, links between rooms at one odd and one even coordinate, and diagonal
 * corners at even pairs. display_socket_data parses a text at once while the map is still, or
 * queues it behind a running slide, bump or square animation. Each periodic_update tick shrinks
 * the offsets. Once nothing moves, it parses the next queued map and adjusts speed_up to the size
 * of the backlog.
 */
#include "automap/automap_model.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "draw/pixel_view.h"
#include "foundation/debug_log.h"
#include "foundation/random.h"
#include "foundation/words.h"

namespace {

using M = vask_automap_model;

enum class section_kind { link, diagonal_low, diagonal_high, rooms };

// A section's lines fill rows first_y, first_y+2 and so on, and each line's items fill columns
// first_x, first_x+2 and so on. Section "1", for example, covers x 1 to 21 on the even rows 0 to
// 22.
struct map_section {
    const char* name;
    section_kind kind;
    int lines;
    int first_y;
    int items;
    int first_x;
};

// The map text after its slide letter: five sections of lines, each line one
// row of cells of one kind. Rooms take four characters per cell.
const map_section map_sections[] = {
    {"1", section_kind::link, 12, 0, 11, 1},
    {"2", section_kind::link, 11, 1, 12, 0},
    {"2a", section_kind::diagonal_low, 12, 0, 12, 0},
    {"2b", section_kind::diagonal_high, 12, 0, 12, 0},
    {"3", section_kind::rooms, 11, 1, 11, 1},
};

struct slide_start {
    int letter;
    int dx;
    int dy;
};

// Offsets in rooms (2C pixels) for the slide letters A to H.
const slide_start slide_starts[] = {
    {'A', 0, 1}, {'B', -1, 0}, {'C', 0, -1}, {'D', 1, 0},
    {'E', -1, 1}, {'F', -1, -1}, {'G', 1, -1}, {'H', 1, 1},
};

// Bump offsets in thirds of a room for the directions 0 to 7 of "walkfail".
const int bump_offsets[8][2] = {
    {0, -1}, {1, 0}, {0, 1}, {-1, 0}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1},
};

// Sector 0, the centre square, has no word.
const char* const sector_words[11] = {
    nullptr, "east", "southeast", "south", "southwest", "west", "northwest", "north", "northeast", "down", "up",
};

// Reads one map text within its length; a NUL ends it too.
class map_text_reader {
public:
    map_text_reader(const char* text, int length) : text(text), length(length) {}

    bool at_end() const { return pos >= length; }
    int peek() const { return static_cast<unsigned char>(text[pos]); }
    void skip() { pos++; }
    void skip_line_feeds() {
        while (!at_end() && peek() == '\n') pos++;
    }
    // Characters before the next line feed or the end.
    int line_left() const {
        int n = 0;
        while (pos + n < length && text[pos + n] != '\n') n++;
        return n;
    }

    // The value of one map character, or 0 for a byte outside the alphabet.
    int value(const char* section) {
        int c = peek();
        pos++;
        // Each byte stands for its code minus 64, so '@' is 0, 'A' is 1 and the top value is 63.
        if (c >= M::alphabet_first && c <= M::alphabet_last) return c - M::alphabet_first;
        if (!bad_logged && vask_client_debug_log_level >= 2)
            vask_client_debug_log_function(
                "Error in vask_automap_renderer::parse_socket_data() - char '%d' outside the map alphabet in "
                "section %s, read as empty.\n",
                c, section);
        bad_logged = true;
        return 0;
    }

private:
    const char* text;
    int length;
    // Reading starts past the first byte, the slide letter, which parse_socket_data reads
    // separately.
    int pos = 1;
    bool bad_logged = false;
};

void log_bogus(int code, const char* section) {
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function(
            "Error in vask_automap_renderer::display_socket_data() - bogus char '%d' found in section %s.\n", code,
            section);
}

// One line of a section; false when the text ended before the line began.
bool parse_line(map_text_reader& in, M& m, const map_section& s, int y) {
    // Blank lines are skipped, so they never count as a line of the section.
    in.skip_line_feeds();
    if (in.at_end()) return false;
    const int width = s.kind == section_kind::rooms ? 4 : 1;
    int item = 0;
    // A line shorter than the section leaves the rest of its cells at 0, as clear_map_data left
    // them.
    while (item < s.items && in.line_left() >= width) {
        const int x = s.first_x + 2 * item;
        switch (s.kind) {
        case section_kind::link:
            m.grid[x][y][M::field_link] = in.value(s.name);
            break;
        case section_kind::diagonal_low:
            m.grid[x][y][M::field_link] = in.value(s.name) & 63;
            break;
        case section_kind::diagonal_high:
            // The high half lands in bits 16 to 21. This must run after section "2a", whose plain
            // assignment would otherwise wipe it.
            m.grid[x][y][M::field_link] |= (in.value(s.name) & 63) << 16;
            break;
        case section_kind::rooms:
            // The four characters of a room go to terrain, flags, value and extra, in that order.
            for (int f = 0; f < 4; f++) m.grid[x][y][f] = in.value(s.name);
            break;
        }
        item++;
    }
    // A room group cut short ends its line quietly; anything else left over
    // is one character too many.
    if (in.line_left() > 0 && (item == s.items || s.kind != section_kind::rooms)) log_bogus(in.peek(), s.name);
    while (!in.at_end() && in.peek() != '\n') in.skip();
    // A line that runs to the end of the text without a line feed is logged with code 0.
    if (in.at_end()) log_bogus(0, s.name);
    return true;
}

}  // namespace

vask_automap_model::vask_automap_model(vask_automap_model_sink* sink, int configured_cell_size) : sink(sink) {
    set_cell_size(bounded_cell_size(configured_cell_size) | 1);
}

int vask_automap_model::bounded_cell_size(int cell) {
    if (cell < min_cell_size) return min_cell_size;
    if (cell > max_cell_size) return max_cell_size;
    return cell;
}

void vask_automap_model::set_cell_size(int cell) {
    cell_size = bounded_cell_size(cell);
    // With cell size 11 the view is 201 pixels and the whole map picture is 253, so the view shows
    // only the middle of the picture.
    view_size = 18 * cell_size + 3;
    map_size = grid_size * cell_size;
}

void vask_automap_model::request_redraw() {
    if (sink) sink->redraw();
    animating = 1;
}

void vask_automap_model::display_socket_data(const char* text, int length) {
    if (!text || length < 0) return;
    // A map that arrives during an animation waits, so the animation finishes on the old map.
    if (map_in_transition())
        queue_socket_data(text, length);
    else
        parse_socket_data(text, length);
}

void vask_automap_model::parse_socket_data(const char* text) {
    if (text) parse_socket_data(text, static_cast<int>(strlen(text)));
}

void vask_automap_model::parse_socket_data(const char* text, int length) {
    if (!text || length < 0) return;
    length = static_cast<int>(strnlen(text, static_cast<size_t>(length)));
    clear_map_data();
    map_text_reader in(text, length);
    // Empty text parses nothing, and its slide letter 0 matches no entry, so the map ends cleared
    // and still.
    bool ended = length == 0;
    for (const map_section& s : map_sections) {
        for (int line = 0; line < s.lines && !ended; line++)
            ended = !parse_line(in, *this, s, s.first_y + 2 * line);
    }
    if (!ended) {
        in.skip_line_feeds();
        if (!in.at_end()) {
            const int letter = in.peek();
            // A letter after the sections starts the square animation. 'B' sets direction 2 and
            // step 9, counting down, and 'A' sets direction 1 and step 1, counting up. Any other
            // letter sets only a direction.
            square_direction = letter - 64;
            if (letter == 'B') square_step = 9;
            if (letter == 'A') square_step = 1;
        }
    }
    request_redraw();
    start_slide(length > 0 ? static_cast<unsigned char>(text[0]) : 0);
}

void vask_automap_model::start_slide(int letter) {
    for (const slide_start& s : slide_starts) {
        if (s.letter != letter) continue;
        // A slide covers one room, which is two cells. Letter 'A' with cell size 11 gives slide_y
        // 22, which periodic_update then shrinks back to 0.
        slide_x = s.dx * 2 * cell_size;
        slide_y = s.dy * 2 * cell_size;
        return;
    }
    slide_x = 0;
    slide_y = 0;
}

void vask_automap_model::queue_socket_data(const char* text, int length) {
    if (!text || length < 0) return;
    length = static_cast<int>(strnlen(text, static_cast<size_t>(length)));
    if (length > queued_text_max) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("queue_socket_data() - automap too big, got len %d.\n", length);
        length = queued_text_max;
    }
    if (queue_size >= queue_cap) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function(
                "queue_socket_data() - %d automaps waiting, dropping the oldest.\n", queue_cap);
        queue_first = (queue_first + 1) % queue_cap;
        queue_size--;
    }
    if (!queue) queue = std::make_unique<queued_map[]>(queue_cap);
    // The next free slot follows the last queued one: with first at 14 and 5 waiting, the slot is
    // (14 + 5) % 16 = 3.
    queued_map& q = queue[(queue_first + queue_size) % queue_cap];
    memcpy(q.text, text, static_cast<size_t>(length));
    q.text[length] = 0;
    q.length = length;
    queue_size++;
}

int vask_automap_model::dequeue_socket_data() {
    if (queue_size == 0) return 0;
    // Parsing never queues, so the slot stays as it is while it is read.
    const queued_map& q = queue[queue_first];
    queue_first = (queue_first + 1) % queue_cap;
    queue_size--;
    parse_socket_data(q.text, q.length);
    return 1;
}

void vask_automap_model::clear_queued_data() {
    queue_first = 0;
    queue_size = 0;
}

int vask_automap_model::clear_map_data() {
    slide_x = 0;
    slide_y = 0;
    square_direction = 0;
    square_step = 0;
    memset(grid, 0, sizeof grid);
    return grid_size;
}

void vask_automap_model::full_clear() {
    clear_map_data();
    clear_queued_data();
    request_redraw();
    speed_up = 0;
}

int vask_automap_model::map_in_transition() const { return slide_x || slide_y || square_step ? 1 : 0; }

void vask_automap_model::periodic_update() {
    if (!animating) return;
    // The step grows with the cell size and with speed_up. Cell size 11 with a random part of 1
    // gives (1 + 11) >> 2 = 3 pixels per tick.
    int step = ((xrand(4) + cell_size) >> 2) + speed_up;
    if (step < 1) step = 1;
    for (int* offset : {&slide_x, &slide_y}) {
        // Positive offsets fall toward 0 and negative ones rise toward it without crossing. With
        // step 3, -5 goes to -2 and then to 0.
        if (*offset > 0)
            *offset = *offset - step < 0 ? 0 : *offset - step;
        else if (*offset < 0)
            *offset = *offset + step < 1 ? *offset + step : 0;
    }
    if (square_step) {
        // Direction 2 counts 9 down to 0. Direction 1 counts up to 9 and then ends at 0.
        if (square_direction == 2)
            square_step--;
        else if (square_direction == 1)
            square_step = square_step < 9 ? square_step + 1 : 0;
    }
    if (sink) sink->repaint();
    // The next queued map waits until every offset and the square are back at rest.
    if (map_in_transition()) return;
    if (dequeue_socket_data()) {
        const int waiting = queued_count();
        // Two or more maps still waiting speed up the following slides. With one left, the speed
        // drops by one, but only from 2 or more.
        if (waiting >= 2)
            speed_up++;
        else if (waiting == 1 && speed_up >= 2)
            speed_up--;
    } else {
        // With nothing left, the speed decays and ticks do no work until request_redraw or a bump
        // sets animating again.
        if (speed_up > 0) speed_up--;
        animating = 0;
    }
}

int vask_automap_model::walk_fail(const char* text, int length) {
    if (!text || length < 0 || map_in_transition()) return 0;
    std::string word(text, strnlen(text, static_cast<size_t>(length)));
    int d = 0;
    if (!is_int(word.c_str(), &d) || d < 0 || d > 7) return 0;
    // A room is two cells, so p is a third of a room: cell size 11 gives 7 pixels.
    const int p = (2 * cell_size) / 3;
    slide_x = bump_offsets[d][0] * p;
    slide_y = bump_offsets[d][1] * p;
    if (sink) sink->play_wall_bump();
    animating = 1;
    return 1;
}

int vask_automap_model::calc_mouseover_sector(int x, int y) const {
    const int S = view_size;
    // The right-hand corners make up the down and up sectors. With view 201 that means x from 168,
    // with y from 168 for down or up to 32 for up.
    if (x >= S * 84 / 100) {
        if (y >= S * 84 / 100) return 9;
        if (y <= S * 16 / 100) return 10;
    }
    const int dx = x - S / 2;
    const int dy = y - S / 2;
    const int r = cell_size + 1;
    // Any point within one cell plus a pixel of the centre is sector 0.
    if (dx >= -r && dx <= r && dy >= -r && dy <= r) return 0;
    // Angles round to the nearest 45 degrees: 22 gives sector 1, 23 gives sector 2, and 338 wraps
    // back to 1.
    return ((vask_calc_angle(dx, dy) + 22) / 45) % 8 + 1;
}

const char* vask_automap_model::sector_word(int sector) {
    return sector >= 1 && sector <= 10 ? sector_words[sector] : nullptr;
}

const char* vask_automap_model::mouse_event(int kind, int x, int y, int playing, bool* repaint) {
    const int s = calc_mouseover_sector(x, y);
    const char* word = nullptr;
    bool redraw = false;
    // Entering or leaving resets the hover and always asks for a repaint, since the renderer draws
    // arrows only while the mouse is inside.
    if (kind == mouse_enter || kind == mouse_leave) {
        mouse_inside = kind == mouse_enter;
        hovered_sector = 0;
        redraw = true;
    } else if (kind == mouse_left_down && playing) {
        word = sector_word(s);
    }
    if (s != hovered_sector) {
        hovered_sector = s;
        redraw = true;
    }
    if (repaint) *repaint = redraw;
    return word;
}
