#include "draw/frame.h"

#include <wx/mstream.h>

#include "draw/embedded_images.h"
#include "foundation/debug_log.h"

vask_frame::vask_frame(wxWindow* parent, int id, const wxString& title, const wxPoint& pos, const wxSize& size,
                       long style)
    : wxFrame(parent, id, title, pos, size, style, title) {
    SetName("vask frame " + title);
    if (wxIconBundle* icons = vask_gui_app_services::vask_gui_app_get_frame_icon_bundle()) SetIcons(*icons);
}

wxIconBundle vask_gui_app_services::global_frame_icons;
int vask_gui_app_services::global_frame_icons_built = 0;

wxIconBundle* vask_gui_app_services::vask_gui_app_get_frame_icon_bundle() {
    return global_frame_icons_built ? &global_frame_icons : nullptr;
}

void vask_gui_app_services::vask_gui_app_set_frame_icon(wxIcon& icon) {
    global_frame_icons.AddIcon(icon);
    global_frame_icons_built = 1;
}

vask_bitmap* quellmoor_logo_bitmap = nullptr;
vask_bitmap* lock_bitmap = nullptr;
vask_bitmap* icon_bitmaps[5] = {};

vask_bitmap* decode_embedded_png(const char* name, const unsigned char* data, int len) {
    wxMemoryInputStream stream(data, len);
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG) || !image.IsOk()) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("Error in construct_all_images(), embedded image '%s' does not decode.\n",
                                           name);
        return nullptr;
    }
    return new vask_bitmap(image);
}

int construct_all_images() {
    quellmoor_logo_bitmap = decode_embedded_png("quellmoor_text_transparent_white",
                                                quellmoor_text_transparent_white_png,
                                                quellmoor_text_transparent_white_png_len);
    lock_bitmap = decode_embedded_png("lock", lock_png, lock_png_len);
    for (vask_bitmap*& icon : icon_bitmaps) icon = nullptr;
    icon_bitmaps[0] = decode_embedded_png("unwield", unwield_png, unwield_png_len);
    icon_bitmaps[1] = decode_embedded_png("sleep", sleep_png, sleep_png_len);
    icon_bitmaps[2] = decode_embedded_png("burn2", burn2_png, burn2_png_len);
    icon_bitmaps[3] = decode_embedded_png("shock2", shock2_png, shock2_png_len);
    icon_bitmaps[4] = decode_embedded_png("sicken2", sicken2_png, sicken2_png_len);
    if (!quellmoor_logo_bitmap || !lock_bitmap) return 0;
    for (vask_bitmap* icon : icon_bitmaps)
        if (!icon) return 0;
    return 1;
}
