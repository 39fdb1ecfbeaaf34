#pragma once

class wxWindow;

// Base of the button groups that sit straight on the main window: it keeps
// the rectangle and visibility that the layout gives the group and passes
// them on, so that the group can place and show its buttons.
class vask_transparent_window {
public:
    explicit vask_transparent_window(wxWindow* parent);
    virtual ~vask_transparent_window();

    virtual void show_handler(int shown) = 0;
    virtual void resize() = 0;
    virtual void change_theme() = 0;

    void SetSize(int x, int y, int w, int h);
    void Show(int on);

    int x = 0;
    int y = 0;
    int w = 10;
    int h = 10;
    int shown = 1;
    wxWindow* parent;
};
