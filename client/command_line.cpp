/*
 * Walks the start-up arguments once, in order. launcher_flag carries a "-l" over to the next
 * argument, which is taken as the launcher version. "-n" writes a fixed text instead, and
 * whichever of the two comes later overwrites the earlier one.
 */
#include "client/command_line.h"

#include <cstring>

#include "client/help_texts.h"
#include "foundation/debug_log.h"
#include "foundation/words.h"

void read_command_line(int argc, const char* const* argv) {
    int launcher_flag = 0;
    for (int i = 0; i < argc; i++) {
        // A null argv entry is treated as empty text, so neither the log nor wordcmp gets a null
        // pointer.
        const char* arg = argv[i] ? argv[i] : "";
        if (i == 0) {
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function("DEBUG - Command line executable name:  %s\n", arg);
        } else if (launcher_flag) {
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function("DEBUG - Command line launcher version: %s\n", arg);
            // strnlen caps n at one less than sizeof bootloader_version, so the terminator written
            // at index n stays inside; a longer version is cut short. A "-l" given as the last
            // argument copies nothing and leaves bootloader_version as it was.
            size_t n = strnlen(arg, sizeof bootloader_version - 1);
            memcpy(bootloader_version, arg, n);
            bootloader_version[n] = 0;
            launcher_flag = 0;
        } else if (wordcmp(arg, "-l")) {
            launcher_flag = 1;
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function("DEBUG - Command line launcher flag:    %s\n", arg);
        } else if (wordcmp(arg, "-n")) {
            if (vask_client_debug_log_level >= 2)
                vask_client_debug_log_function("DEBUG - Command line old launcher:     %s\n", arg);
            strcpy(bootloader_version, "(old style launcher)");
        } else if (vask_client_debug_log_level >= 2) {
            vask_client_debug_log_function("DEBUG - Unknown command line arg:      %s\n", arg);
        }
    }
}
