#include "client/gui_app.h"

wxIMPLEMENT_APP(vask_gui_app);
