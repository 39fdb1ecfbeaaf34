#pragma once

#include <wx/frame.h>
#include <wx/iconbndl.h>

#include <optional>

#include "draw/bitmap.h"

// Where a frame stands and how big its own area is, in the terms that give
// them back: Move takes the corner, SetClientSize the size.
struct frame_placement {
    // The frame's top left, a window manager's decorations included.
    wxPoint corner;
    wxSize client;
};

// Base of the client's top-level windows. Its window name is "vask frame "
// followed by the title, and it carries the process-wide frame icons when
// there are any. A place the program gives a frame while it is off the
// screen is where the frame shows, under a window manager too.
class vask_frame : public wxFrame {
public:
    vask_frame(wxWindow* parent, int id, const wxString& title, const wxPoint& pos, const wxSize& size, long style);

    bool Show(bool show = true) override;
    // On the screen, as the window system has it; off it, as it stood when
    // it was last hidden, with what the program gave it since.
    frame_placement placement() const;
    // The frame's rectangle with a window manager's decorations: the window
    // system's while the frame is on the screen, the toolkit's otherwise.
    wxRect outer_rect() const;
    // The window system's map and unmap events of this frame.
    void mapped_handler();
    void unmapped_handler();
    // Shown by the program and not hidden since, but taken off the screen by
    // another program: a window manager's minimise.
    bool minimised() const;
    // Brings a minimised frame back where it stood, above the others.
    void restore();
    // The window system's news that another program destroyed this frame's
    // window.
    void destroyed_handler();

protected:
    void DoSetSize(int x, int y, int width, int height, int size_flags) override;
    void DoSetClientSize(int width, int height) override;
    // Runs each time the window system maps the frame: every show, and a
    // restore from minimised under a window manager. outer is where the
    // frame stands then with its decorations: the place given while it was
    // off the screen, asked for again just now; at a restore, where it stood
    // before; or else the window system's.
    virtual void on_mapped(const wxRect& outer);
    // Runs soon after another program destroyed the frame's window, once the
    // frame has forgotten it: closes the frame as its close box does.
    virtual void on_destroyed_outside();
    // Shown, and mapped by the window system since it was last shown.
    bool on_screen() const;
    // The size of the frame's own window as the window system has it: when
    // it maps, the toolkit's client size may not yet follow what a window
    // manager gave it. The menu bar, if any, is part of it.
    wxSize window_system_size() const;
    // Asks the window system to put the frame's top left corner there, also
    // when the toolkit's own figures say it stands there already (they may
    // be where a window manager first put it).
    void move_corner(const wxPoint& corner);

    // What fit_to_work_area did: where the corner now stands, the client
    // size the frame now asks for, and whether it moved or shrank.
    struct work_area_fit {
        wxPoint corner;
        wxSize client;
        bool moved = false;
        bool shrunk = false;
    };
    // Fits the frame, standing at outer with its decorations and with client
    // as its own area, into a display's work area as a window manager fits
    // a new window: outer no smaller than least, the client shrunk by what
    // outer loses, the corner moved onto the area. Nothing when the area is
    // empty (no display known).
    std::optional<work_area_fit> fit_to_work_area(const wxRect& outer, const wxSize& client, const wxSize& least,
                                                  const wxRect& area);

private:
    wxSize client_size() const;
    void resize_lost_window();

    // Set while a place given off the screen still has to be put right.
    bool place_pending = false;
    wxPoint pending_place;
    // Mapped since the last show; cleared on hide, kept while minimised.
    bool mapped = false;
    // Unmapped by another program since the last map.
    bool taken_off = false;
    bool kept_valid = false;
    frame_placement kept;
    // The size of the frame's window when another program destroyed it,
    // until it is shown again or the program sizes it.
    wxSize lost_window_size;
};

// The work area of a display, by the number that wxDisplay::GetFromWindow
// and GetFromPoint give: the first display's for wxNOT_FOUND.
wxRect display_work_area(int number);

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
