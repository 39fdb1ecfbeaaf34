#pragma once

#include "draw/color.h"
#include "draw/pixel_view.h"

// What a button does with one mouse event, and which of its five images it
// shows; the window class only translates toolkit events and draws.
enum class button_mouse {
    left_down,
    left_up,
    other_down,
    enter,
    leave,
    other,
};

enum button_image {
    button_image_default,
    button_image_default_hover,
    button_image_clicked,
    button_image_clicked_hover,
    button_image_disabled,
};

struct button_reaction {
    int post_event = 0;
    int play_click = 0;
    int repaint = 0;
};

struct image_button_logic {
    int has_default_hover = 0;
    int has_clicked_hover = 0;
    int toggle_mode = 0;
    int state = 0;  // 0 normal, 1 pressed or toggled on, 2 disabled
    int hover = 0;

    button_reaction mouse(button_mouse event);
    button_image image() const;
};

// The two-pixel bevel colours of a face.
vask_color shading_light(const vask_color& face);
vask_color shading_dark(const vask_color& face);

// bevel 0 none, 1 raised, any other value sunken.
void draw_shading_lines(const pixel_view& v, int w, int h, const vask_color& face, int bevel);
void draw_thin_border_lines(const pixel_view& v, const vask_color& c, int w, int h);
// Edge bits: 1 top, 2 right, 4 bottom, 8 left. A null colour draws white with
// a grey inner column on the left.
void draw_strong_border_lines(const pixel_view& v, int w, int h, int edges, const vask_color* c);

// Top left corner of a text of tw x th centred on a w x h button.
void button_text_position(int w, int h, int tw, int th, int* x, int* y);
