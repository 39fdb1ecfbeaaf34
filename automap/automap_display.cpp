/*
 * Shows the automap as a panel with a black title bar, a one-pixel frame and the renderer child
 * placed at renderer_top below the title. Every size change sets the renderer's cell size and then
 * calls recalc_size, which fits the panel around the renderer's square view. Each animation tick
 * first calls the renderer's periodic_update and then steps the frame flashing. repaint_dc uses
 * the flash phase to pick the frame colour.
 */
#include "automap/automap_display.h"

#include "automap/automap_host.h"
#include "draw/font.h"
#include "draw/themes.h"

// The destructor clears this only while it still points at that panel.
vask_automap_display* global_automap_display = nullptr;

namespace {

constexpr vask_color white = {255, 255, 255};
constexpr vask_color black = {0, 0, 0};
constexpr vask_color combat_red = {255, 128, 128};

}  // namespace

wxBEGIN_EVENT_TABLE(vask_automap_display, vask_embedded_window)
    EVT_SET_FOCUS(vask_automap_display::focus_handler)
wxEND_EVENT_TABLE()

vask_automap_display::vask_automap_display(wxWindow* parent, int id, const wxString& name)
    : vask_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      renderer(new vask_automap_renderer(this, id, name)) {
    pace_by_frames();
    renderer->SetName(name + " renderer");
    recalc_size();
    start_animation();
}

vask_automap_display::~vask_automap_display() {
    if (global_automap_display == this) global_automap_display = nullptr;
}

int vask_automap_display::get_x_size() { return GetSize().GetWidth(); }

int vask_automap_display::get_y_size() { return GetSize().GetHeight(); }

void vask_automap_display::set_size(int cell) {
    // The size is bounded first and then made odd so the view has a centre cell: 12 becomes 13, 40
    // becomes 41, and 41 stays 41.
    renderer->set_cell_size(vask_automap_model::bounded_cell_size(cell) | 1);
    recalc_size();
}

void vask_automap_display::incr_size() {
    // Adding 2 keeps the size odd, and the model clamps anything past its maximum back to it.
    renderer->set_cell_size(renderer->cell_size() + 2);
    recalc_size();
}

void vask_automap_display::decr_size() {
    const int cell = renderer->cell_size() - 2;
    renderer->set_cell_size(cell < vask_automap_model::min_cell_size ? vask_automap_model::min_cell_size : cell);
    recalc_size();
}

void vask_automap_display::recalc_size() {
    const int S = renderer->view_size();
    // There is one frame pixel on each side and at the bottom, with the title band on top. With
    // cell size 11 the view is 201, so the panel is 203 by 224.
    SetSize(S + 2, S + renderer_top + 1);
    renderer->SetSize(1, renderer_top, S, S);
    repaint();
}

void vask_automap_display::full_clear() {
    combat = 0;
    area_name.clear();
    renderer->full_clear();
    repaint();
}

void vask_automap_display::set_combat_mode(const char*) {
    combat = 1;
    repaint();
}

void vask_automap_display::clear_combat_mode(const char*) {
    combat = 0;
    repaint();
}

void vask_automap_display::set_area_name(const char* name) {
    area_name.clear();
    area_name.append(name);
    repaint();
}

void vask_automap_display::start_newbie_demo_mode_flashing() {
    if (flash.start()) repaint();
}

// The repaint for a new flash phase comes on the tick after the phase changed.
int vask_automap_display::animation_callback(int ms) {
    renderer->periodic_update();
    if (flash.shown_phase != flash.phases_left) {
        flash.shown_phase = flash.phases_left;
        repaint();
    }
    if (flash.phases_left > 0) {
        // Time builds up across ticks. With an interval of 250 and 100 ms ticks, the phase drops
        // on the third tick and 50 ms carries over.
        flash.elapsed += ms;
        if (flash.elapsed >= flash.interval) {
            // When one tick lasts as long as the interval or longer, the carry is dropped, so at
            // most one phase passes per tick.
            flash.elapsed = flash.interval > ms ? flash.elapsed - flash.interval : 0;
            flash.phases_left--;
        }
    }
    return 1;
}

void vask_automap_display::repaint_dc(vask_bitmap& bmp) {
    const int w = bmp.GetWidth();
    const int h = bmp.GetHeight();
    bmp.DrawFilledRectangle(1, 1, w - 2, title_height, black);

    int tw = 0, th = 0;
    // The width of "Combat!" sets the centred position for both the map label and the combat text.
    // The area name starts at x 4 instead.
    bmp.GetTextSize(global_button_large_font, "Combat!", &tw, &th);
    const int y = (title_height - th) / 2 + 1;
    int x = w / 2 - tw / 2;
    if (x < 5) x = 5;
    // Login state 2 means a character is playing. With no host it reads 0, and the panel shows the
    // map label.
    if (automap_login_state() != 2)
        bmp.RenderTextTransparent(global_button_large_font, "  Map  ", x, y, white);
    else if (combat)
        bmp.RenderTextTransparent(global_button_large_font, "Combat!", x, y, combat_red);
    else
        bmp.RenderTextTransparent(global_button_large_font, area_name.text(), 4, y, white);

    vask_color frame = current_button_theme ? current_button_theme[0] : white;
    // While flashing, odd phases paint the frame white and even ones black. Once the count reaches
    // zero, the theme colour returns.
    if (flash.phases_left > 0) frame = (flash.phases_left & 1) ? white : black;
    bmp.DrawLine(0, 0, w - 1, 0, frame);
    bmp.DrawLine(0, 0, 0, h - 1, frame);
    bmp.DrawLine(0, h - 1, w - 1, h - 1, frame);
    bmp.DrawLine(w - 1, 0, w - 1, h - 1, frame);
    // This line separates the title from the map, one row above where the renderer starts.
    bmp.DrawLine(0, renderer_top - 1, w - 1, renderer_top - 1, frame);
    bmp.DrawPixel(0, 0, black);
    bmp.DrawPixel(w - 1, 0, black);
    bmp.DrawPixel(0, h - 1, black);
    bmp.DrawPixel(w - 1, h - 1, black);
}

void vask_automap_display::change_theme() { repaint(); }

void vask_automap_display::change_button_font() { repaint(); }

// The arrow labels of the map use the text font too.
void vask_automap_display::change_font() {
    repaint();
    renderer->repaint();
}

void vask_automap_display::focus_handler(wxFocusEvent& event) {
    vask_automap_host* host = get_automap_host();
    // When the host moves focus to the input line, the event is consumed. Otherwise, or without a
    // host, default focus handling runs.
    if (!host || !host->transfer_focus_main(this)) event.Skip();
}
