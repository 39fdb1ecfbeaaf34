#pragma once

// What every fuzz target shares: the debug log goes to an unlinked file at
// the most verbose level, so that the logging paths are exercised too, and
// the file is emptied after each input so that it never fills the disk.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "foundation/debug_log.h"

inline void fuzz_log_start(int level = 3) {
    const char* dir = getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/brindle_fuzz_" + std::to_string(getpid()) + ".log";
    unlink(path.c_str());
    vask_client_set_debug_logfile_name(path.c_str());
    vask_client_debug_log_level = 3;
    vask_client_debug_log_function("fuzz target log\n");
    unlink(path.c_str());
    vask_client_debug_log_level = level;
}

// Empties the log; returns how many bytes the input made it grow by.
inline long fuzz_log_trim() {
    int fd = vask_client_get_debug_logfile_pointer()->fd;
    if (fd < 0) return 0;
    off_t size = lseek(fd, 0, SEEK_END);
    if (ftruncate(fd, 0) != 0) return 0;
    return static_cast<long>(size);
}
