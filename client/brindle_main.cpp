#include "client/gui_app.h"

wxIMPLEMENT_APP_NO_MAIN(vask_gui_app);

int main(int argc, char** argv) {
    wxDISABLE_DEBUG_SUPPORT();
    return vask_gui_app::run(argc, argv);
}
