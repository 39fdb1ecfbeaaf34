#pragma once

#include <wx/event.h>

#include "draw/image_button.h"
#include "draw/transparent_window.h"
#include "foundation/buffer.h"
#include "panels/button_logic.h"

// One square button of the function-key row: the key's name and a two-line
// label set by the server; a click sends the key's word while playing.
class vask_fkey_button : public vask_image_button {
public:
    static constexpr int label_max = 400;

    vask_fkey_button(wxWindow* parent, int number);

    void setup(const char* text, int enabled);
    void clear();
    void set_enable(int on);
    void resize(int changed) override;
    void clicked_handler(wxCommandEvent& event);
    void construct_formatted_display_string(const char* text);
    void redraw_bitmaps();
    int draw_button_fkey_string(vask_bitmap& bmp);
    void draw_button_text(vask_bitmap& bmp, int y, const vask_color& c);

    char label[label_max + 1];
    char command[8];
    int enabled = 0;
    int number;
    Buffer key_name;
    Buffer line1;
    Buffer line2;

protected:
    void draw_images() override { redraw_bitmaps(); }

private:
    wxDECLARE_EVENT_TABLE();
};

// The row of eight function-key buttons.
class vask_fkey_manager : public vask_transparent_window {
public:
    vask_fkey_manager(wxWindow* parent, int id);

    void setup_button(const char* tag, const char* data);
    void enable_buttons(bool on);
    void clear_buttons();
    void show_handler(int on) override;
    void resize() override;
    void change_theme() override;
    int calc_min_xsize(int h) { return fkey_row_width(h); }

    vask_fkey_button* buttons[fkey_button_tag::button_count];
};
