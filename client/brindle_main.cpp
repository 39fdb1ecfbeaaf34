/*
 * Starts the toolkit application and ends the program with its exit status.
 */
#include "client/gui_app.h"
#include "foundation/program_end.h"

wxIMPLEMENT_APP_NO_MAIN(vask_gui_app);

int main(int argc, char** argv) {
    wxDISABLE_DEBUG_SUPPORT();
    end_program(vask_gui_app::run(argc, argv));
}
