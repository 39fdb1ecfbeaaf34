#pragma once

// Starts the desktop's URL opener, xdg-open found on the program search
// path, with url as its only argument: no shell, nothing but the URL on its
// command line, and none of this process's descriptors above standard error.
// Returns 1 when the opener was started, 0 after a report. It does not wait:
// a detached thread reaps the opener and logs a non-zero exit.
int start_desktop_url_opener(const char* url);
