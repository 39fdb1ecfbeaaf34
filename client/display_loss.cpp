#include "client/display_loss.h"

#include <unistd.h>

#include <cstdio>

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include "config/brindle_config.h"
#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "foundation/program_end.h"

namespace {

// Xlib calls this when the connection to the display has failed; it must not
// return (Xlib would end the process at once). Nothing here may reach the
// display again: the save writes files only, and the program ends without
// running the toolkit's clean-up, which would talk to the X server.
int on_display_lost(Display* display) {
    static int ending = 0;
    if (ending) _exit(1);
    ending = 1;
    Buffer name;
    name.append(display ? DisplayString(display) : "");
    if (vask_client_debug_log_level >= 1)
        vask_client_debug_log_function("vask_mw - the connection to the display '%s' was lost; saving and ending.\n",
                                       name.text());
    fprintf(stderr,
            "brindle: the connection to the display %s was lost (its X server ended, or the network to it broke): "
            "saving the settings and ending\n",
            name.text());
    fflush(stderr);
    // A save that fails says so on standard error itself.
    save_system_config();
    end_program(1);
}

XErrorHandler toolkit_error_handler = nullptr;

// A window that another program destroyed (as some desktops do to a stuck
// window) makes the toolkit's next requests on it fail; the toolkit's own
// handler would end the program on such an error, without a save. Those two
// errors only say that the window is gone, and the frame makes a new one.
int on_x_error(Display* display, XErrorEvent* error) {
    if (error && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("vask_mw - an X request on a window that is gone failed (error %d, request "
                                           "%d); the window is made again.\n",
                                           error->error_code, error->request_code);
        return 0;
    }
    return toolkit_error_handler ? toolkit_error_handler(display, error) : 0;
}

}  // namespace

void watch_for_display_loss() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) return;
    // In place of the toolkit's own handler, which ends the program at once.
    XSetIOErrorHandler(on_display_lost);
    toolkit_error_handler = XSetErrorHandler(on_x_error);
}
