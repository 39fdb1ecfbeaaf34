#include "foundation/program_end.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/debug_log.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

void end_program(int status) {
    vask_client_debug_logfile_end();
    fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    // The check that exit would have run in the sanitizer build.
    __lsan_do_leak_check();
#endif
    std::quick_exit(status);
}
