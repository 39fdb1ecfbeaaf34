/*
 * Keeps a wxMenu in step with a popups_menu_model, where the model holds the id-to-button table
 * and these functions add, check and remove the matching items by id. The menu starts and ends as
 * the lone "Not Connected" entry, which the first added popup replaces with a separator and the
 * reset entry.
 */
#include "text/popups_menu.h"

#include <wx/menu.h>

#include "foundation/debug_log.h"

void vask_popups_menu_fill_disconnected(wxMenu* menu) {
    if (!menu) return;
    menu->Append(popups_menu_model::not_connected_id, "Not Connected");
    menu->Enable(popups_menu_model::not_connected_id, false);
}

int vask_popups_menu_add(wxMenu* menu, popups_menu_model& model, vask_popup_button* button, const char* name) {
    if (!menu) return 0;
    // Both steps check first, so every add can run them unchanged.
    if (wxMenuItem* item = menu->FindChildItem(popups_menu_model::not_connected_id)) menu->Destroy(item);
    if (!menu->FindChildItem(popups_menu_model::reset_id)) {
        menu->AppendSeparator();
        menu->Append(popups_menu_model::reset_id, "&Reset Window Positions");
    }
    if (model.popup_menu_count > popups_menu_model::capacity - 1) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("vask_mw::add_popup_menu_item : too many popup windows!\n");
        return 0;
    }
    int id = model.add(button);
    std::string label = popups_menu_model::menu_label(name ? name : "");
    // Each entry goes in at position 0, so popups are listed newest first above the separator.
    menu->Insert(0, new wxMenuItem(menu, id, wxString::From8BitData(label.c_str()), wxEmptyString, wxITEM_CHECK));
    return id;
}

void vask_popups_menu_check(wxMenu* menu, const popups_menu_model& model, const vask_popup_button* button, int on) {
    if (!menu) return;
    int id = model.id_for_button(button);
    if (!id) return;
    if (wxMenuItem* item = menu->FindChildItem(id); item && item->IsCheckable()) item->Check(on != 0);
}

void vask_popups_menu_clear(wxMenu* menu, popups_menu_model& model) {
    // The model is cleared even when there is no menu.
    model.clear();
    if (!menu) return;
    while (menu->GetMenuItemCount() > 0) menu->Destroy(menu->FindItemByPosition(0));
    vask_popups_menu_fill_disconnected(menu);
}
