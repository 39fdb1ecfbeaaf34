#pragma once

// PortAudio probes for a JACK server at every start, and without one libjack
// prints "Cannot connect to server socket ...", "jack server is not running
// or cannot be started" and more on standard error. This sends libjack's
// error and information messages to the debug log instead, as lines
// "JACK: <message>" shown only at the verbose level (3).
//
// libjack is reached through the symbols of the copy already loaded for
// PortAudio; without one this does nothing. Safe to call more than once.
void route_jack_messages_to_debug_log();
