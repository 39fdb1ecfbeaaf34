/*
 * Names the debug log once. The test build may take a path from the environment; otherwise the
 * fixed auto-open name is used.
 */
#include "client/debug_log_name.h"

#include "foundation/debug_log.h"

#ifdef BRINDLE_TEST_HOOKS
#include <cstdlib>
#endif

void name_the_debug_log() {
#ifdef BRINDLE_TEST_HOOKS
    const char* path = getenv("BRINDLE_TEST_DEBUG_LOG");
    if (path && *path) {
        vask_client_set_debug_logfile_name(path);
        return;
    }
#endif
    vask_client_set_autoopen_debug_logfile_name("quellmoor_brindle.txt");
}
