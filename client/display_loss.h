#pragma once

// The display's end (an X server that ends or crashes, an `ssh -X`
// connection that drops) is a quit: the settings are saved as at a quit
// signal, standard error says why the program ended, and it ends with
// status 1. Installed once the toolkit has opened the display.
void watch_for_display_loss();
