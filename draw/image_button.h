#pragma once

#include "draw/button_logic.h"
#include "draw/embedded_window.h"
#include "draw/font.h"

// A button that shows one of five prepared images by state and hover. It
// fires on the mouse press: it posts a wxEVT_BUTTON to itself (id 0) and
// plays the click.
class vask_image_button : public vask_embedded_window, public image_button_logic {
public:
    vask_image_button(wxWindow* parent, int id);

    void set_image_default(const vask_bitmap& bmp);
    void set_image_default_hover(const vask_bitmap& bmp);
    void set_image_clicked(const vask_bitmap& bmp);
    void set_image_clicked_hover(const vask_bitmap& bmp);
    void set_image_disabled(const vask_bitmap& bmp);
    void set_enabled(int on);
    void set_button_state(int new_state);

    bool Show(bool show = true) override;
    void mouse_event_handler(wxMouseEvent& event);
    void repaint_dc(vask_bitmap& bmp) override;
    void start_newbie_demo_mode_flashing();
    int animation_callback(int ms) override;

    // A change of label, highlight or state marks the images for drawing at
    // the next paint rather than drawing them at once, so that a run of
    // changes within one frame draws them once. update_images draws them now
    // when they are marked; the paint calls it first.
    void invalidate_images();
    void update_images();

    void draw_button_background(vask_bitmap& bmp, const vask_color& face, const vask_color& second, int bevel);
    void draw_shading(vask_bitmap& bmp, int w, int h, const vask_color& face, int bevel);
    static int get_max_char_count(vask_font* f, const char* text, int w, int h);

    vask_bitmap image_default;
    vask_bitmap image_default_hover;
    vask_bitmap image_clicked;
    vask_bitmap image_clicked_hover;
    vask_bitmap image_disabled;

protected:
    // Draws the five images; buttons that draw their own images override it.
    virtual void draw_images() {}
    // Asks for a paint to show images just drawn. Images drawn because they
    // were marked need none: marking them asked for the paint that draws and
    // shows them.
    void show_new_images();

private:
    int images_stale = 0;
    int drawing_marked_images = 0;

    wxDECLARE_EVENT_TABLE();
};

// An image button that draws its own five images from a label and the
// current button theme.
class vask_button : public vask_image_button {
public:
    static constexpr int name_max = 400;

    vask_button(wxWindow* parent, int id);

    // Both draw the images again only when they change something.
    void set_name(const char* text);
    void highlight(int on);
    void resize(int changed) override;
    // Draws the five images at once (into the kept ones when their size
    // still fits).
    virtual void redraw_bitmaps();
    void draw_button_text(vask_bitmap& bmp, const char* text, const vask_color& c);

    char name[name_max + 1];
    int highlighted = 1;

protected:
    void draw_images() override { redraw_bitmaps(); }
};

void draw_thin_border(vask_bitmap& bmp, const vask_color& c, int w, int h);
void draw_strong_border(vask_bitmap& bmp, int w, int h, int edges, const vask_color* c);
