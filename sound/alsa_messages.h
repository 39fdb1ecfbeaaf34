#pragma once

// ALSA prints its own errors on standard error; PortAudio's probing of
// devices that this machine does not have produces a screenful of them at
// every start. This sends them to the debug log instead, as lines
// "ALSA: <function>: <message>" shown only at the verbose level (3).
// Safe to call more than once.
void route_alsa_messages_to_debug_log();
