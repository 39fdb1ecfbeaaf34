#pragma once

#include <wx/app.h>

#include "draw/frame.h"

// Size of the display that shows the main window, taken once at start-up.
extern int global_display_xsize;
extern int global_display_ysize;
// Point size of the global text font.
extern int global_font_size;

// Everything the application prepares before its main window exists: TLS,
// the settings folder, themes, the embedded images, the fonts and the saved
// settings. False (logged) when the program cannot start. Window tests call
// it too, so that they start the way the program does; the program itself
// makes the settings folder before the toolkit starts (run).
bool prepare_application_start_up();

// The three global fonts at their start-up sizes: the text font and the
// small and large button fonts.
void make_global_fonts();

// The application object: start-up before the event loop, and the log line
// when the loop ends. The orderly quit ends the process before that.
class vask_gui_app : public wxApp, public vask_gui_app_services {
public:
    // The program: names the debug log, starts TLS and makes the settings
    // folder, then runs the toolkit, whose status it returns. Without a
    // settings folder it returns 1 before the toolkit starts.
    static int run(int argc, char** argv);
    // Ignores broken pipes and starts the process-wide TLS context; 0 when
    // TLS could not be started (logged), 1 otherwise.
    static int vask_gui_app_network_startup();
    bool OnInit() override;
    int OnExit() override;
};
