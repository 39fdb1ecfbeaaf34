#pragma once

#include <wx/frame.h>
#include <wx/iconbndl.h>

#include "draw/bitmap.h"

// Base of the client's top-level windows. Its window name is "vask frame "
// followed by the title, and it carries the process-wide frame icons when
// there are any. A place the program gives a frame while it is off the
// screen is where the frame shows, under a window manager too.
class vask_frame : public wxFrame {
public:
    vask_frame(wxWindow* parent, int id, const wxString& title, const wxPoint& pos, const wxSize& size, long style);

protected:
    void DoSetSize(int x, int y, int width, int height, int size_flags) override;

private:
    void show_handler(wxShowEvent& event);

    // Set while a place given off the screen still has to be put right.
    bool place_pending = false;
    wxPoint pending_place;
};

// The frame icons of the application object. The application class mixes
// this in next to wxApp, so that they are reached as vask_gui_app::...; they
// live here because every frame reads them.
class vask_gui_app_services {
public:
    static wxIconBundle global_frame_icons;
    static int global_frame_icons_built;

    static wxIconBundle* vask_gui_app_get_frame_icon_bundle();
    static void vask_gui_app_set_frame_icon(wxIcon& icon);
};

// The embedded images, decoded once at start-up and kept for the whole run.
extern vask_bitmap* quellmoor_logo_bitmap;
extern vask_bitmap* lock_bitmap;
extern vask_bitmap* icon_bitmaps[5];

// Needs the toolkit's PNG handler registered first. 1 when every image
// decoded; one that does not is logged and left null.
int construct_all_images();
// One embedded PNG as a bitmap, or null (logged under its name) when the
// bytes do not decode.
vask_bitmap* decode_embedded_png(const char* name, const unsigned char* data, int len);
