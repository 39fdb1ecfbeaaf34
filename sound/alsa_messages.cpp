/*
 * Formats each ALSA library error message and writes it to the debug log, prefixed with the
 * reporting function when ALSA names one; route_alsa_messages_to_debug_log installs that handler.
 */
#include "sound/alsa_messages.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>

#include "foundation/debug_log.h"

namespace {

void alsa_error_to_debug_log(const char*, int, const char* function, int, const char* format, ...) {
    if (vask_client_debug_log_level < 3) return;
    char message[1024];
    va_list args;
    va_start(args, format);
    // A longer message is cut at 1023 characters, and a null format logs an empty message.
    vsnprintf(message, sizeof message, format ? format : "", args);
    va_end(args);
    if (function && *function)
        vask_client_debug_log_function("ALSA: %s: %s\n", function, message);
    else
        vask_client_debug_log_function("ALSA: %s\n", message);
}

}  // namespace

void route_alsa_messages_to_debug_log() { snd_lib_error_set_handler(alsa_error_to_debug_log); }
