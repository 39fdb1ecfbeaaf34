/*
 * Turns mouse events into a button's state and hover, and names which of its five images it shows.
 * It also holds the pixel drawing for bevels and borders, and the text centring. mouse() compares
 * state and hover before and after the event and returns a reaction: whether to post the button's
 * event, play the click, and repaint. image() reads those same two fields, so a caller repaints
 * with the image that matches the reaction it just got.
 */
#include "draw/button_logic.h"

button_reaction image_button_logic::mouse(button_mouse event) {
    button_reaction r;
    // A disabled button ignores every event, hover included, and asks for nothing.
    if (state == 2) return r;
    int old_state = state, old_hover = hover;
    if (event == button_mouse::leave) hover = 0;
    if (event == button_mouse::enter) hover = 1;
    // In toggle mode any button press counts. Otherwise only a left press does, and other_down
    // changes nothing.
    bool down = event == button_mouse::left_down || event == button_mouse::other_down;
    if (toggle_mode) {
        if (down) {
            // Each press flips between 0 and 1; a release leaves the state alone, so the button
            // stays on until the next press.
            state = state == 0 ? 1 : 0;
            r.post_event = r.play_click = 1;
        }
    } else {
        // Leaving while held releases the button without posting a second event.
        if (event == button_mouse::leave) state = 0;
        if (event == button_mouse::left_down) {
            state = 1;
            r.post_event = r.play_click = 1;
        }
        if (event == button_mouse::left_up) state = 0;
    }
    // A plain motion event (other) changes neither field, so it asks for no repaint.
    r.repaint = state != old_state || hover != old_hover;
    return r;
}

button_image image_button_logic::image() const {
    // A hover image is used only when the button has one; otherwise the hovered button shows its
    // plain image.
    if (state == 1) return has_clicked_hover && hover ? button_image_clicked_hover : button_image_clicked;
    if (state == 0) return has_default_hover && hover ? button_image_default_hover : button_image_default;
    return button_image_disabled;
}

vask_color shading_light(const vask_color& face) {
    // About 1.5c + 48, capped at 255. For example, 128 gives (384 + 96) / 2 = 240, and every
    // channel from 138 up gives 255.
    auto light = [](int c) { return 3 * c + 96 >= 512 ? 255 : (3 * c + 96) / 2; };
    return {light(face.red), light(face.green), light(face.blue)};
}

// For example, a face of 192 gives 96 in that channel.
vask_color shading_dark(const vask_color& face) { return {face.red / 2, face.green / 2, face.blue / 2}; }

void draw_shading_lines(const pixel_view& v, int w, int h, const vask_color& face, int bevel) {
    if (bevel == 0) return;
    vask_color light = shading_light(face), dark = shading_dark(face);
    // Raised is light above and left, dark below and right; sunken swaps them.
    const vask_color& top_left = bevel == 1 ? light : dark;
    const vask_color& bottom_right = bevel == 1 ? dark : light;
    // The two-pixel bevel: outer lines on column and row 0, inner ones on 1. The inner bottom and
    // right lines start at 2, leaving row 1 and column 1 to the top-left colour.
    pixel_view_line(v, 0, 1, 0, h - 1, top_left);
    pixel_view_line(v, 1, 1, 1, h - 2, top_left);
    pixel_view_line(v, 1, 0, w - 1, 0, top_left);
    pixel_view_line(v, 1, 1, w - 2, 1, top_left);
    pixel_view_line(v, w - 1, 1, w - 1, h - 1, bottom_right);
    pixel_view_line(v, w - 2, 2, w - 2, h - 2, bottom_right);
    pixel_view_line(v, 1, h - 1, w - 1, h - 1, bottom_right);
    pixel_view_line(v, 2, h - 2, w - 2, h - 2, bottom_right);
}

void draw_thin_border_lines(const pixel_view& v, const vask_color& c, int w, int h) {
    pixel_view_line(v, 0, 1, 0, h - 1, c);
    pixel_view_line(v, 1, 0, w - 1, 0, c);
    pixel_view_line(v, w - 1, 1, w - 1, h - 1, c);
    pixel_view_line(v, 1, h - 1, w - 1, h - 1, c);
    // The corners are drawn after the lines, so these four pixels take pixel_view_draw_pixel's
    // values rather than c.
    pixel_view_draw_pixel(v, 0, 0, 0, 0, 0);
    pixel_view_draw_pixel(v, w - 1, 0, 0, 0, 0);
    pixel_view_draw_pixel(v, 0, h - 1, 0, 0, 0);
    pixel_view_draw_pixel(v, w - 1, h - 1, 0, 0, 0);
}

void draw_strong_border_lines(const pixel_view& v, int w, int h, int edges, const vask_color* c) {
    // With a colour, both left columns use it; only a null colour gives the grey inner column.
    const vask_color main = c ? *c : vask_color{255, 255, 255};
    const vask_color second = c ? *c : vask_color{128, 128, 128};
    if (edges & 8) {
        pixel_view_line(v, 0, 0, 0, h, main);
        pixel_view_line(v, 1, 0, 1, h, second);
    }
    if (edges & 2) {
        // Both right columns use main, grey never.
        pixel_view_line(v, w - 1, 0, w - 1, h, main);
        pixel_view_line(v, w - 2, 0, w - 2, h, main);
    }
    if (edges & 1) pixel_view_line(v, 0, 0, w, 0, main);
    if (edges & 4) pixel_view_line(v, 0, h - 1, w, h - 1, main);
}

void button_text_position(int w, int h, int tw, int th, int* x, int* y) {
    // For example, w 100 and tw 31 give 50 - 15 = 35. Text larger than the button is clamped to 0,
    // so it starts at the edge instead of before it.
    int tx = w / 2 - tw / 2, ty = h / 2 - th / 2;
    *x = tx < 0 ? 0 : tx;
    *y = ty < 0 ? 0 : ty;
}
