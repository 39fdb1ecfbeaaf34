/*
 * Redirects the shared debug log to a fresh temporary file for the life of one object. The
 * constructor saves the level, closes any open logfile, names the new one and sets the level. text
 * reads the whole file back. The destructor restores the level, closes the file and deletes it.
 */
#pragma once

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/debug_log.h"

// Points the debug log at a fresh file for one test and reads it back.
class log_capture {
public:
    explicit log_capture(int level) {
        char name[] = "/tmp/brindle_draw_log_XXXXXX";
        // mkstemp fills in the Xs and creates the file; only the name is needed, so the descriptor
        // is closed at once.
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path_ = name;
        old_level_ = vask_client_debug_log_level.load();
        if (vask_client_is_debug_logfile_open()) vask_client_debug_logfile_close();
        vask_client_set_debug_logfile_name(path_.c_str());
        vask_client_debug_log_level = level;
    }
    ~log_capture() {
        vask_client_debug_log_level = old_level_;
        if (vask_client_is_debug_logfile_open()) vask_client_debug_logfile_close();
        unlink(path_.c_str());
    }
    std::string text() const {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string path_;
    int old_level_;
};
