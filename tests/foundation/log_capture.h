#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/debug_log.h"

// Points the debug log at a fresh temporary file for one test and reads it
// back; restores the level and closes the log afterwards.
class LogCapture {
public:
    explicit LogCapture(int level = 2) : saved_level_(vask_client_debug_log_level) {
        char name[] = "/tmp/brindle_log_XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path_ = name;
        if (vask_client_is_debug_logfile_open()) vask_client_debug_logfile_close();
        vask_client_set_debug_logfile_name(path_.c_str());
        vask_client_debug_log_level = level;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture() {
        if (vask_client_is_debug_logfile_open()) vask_client_debug_logfile_close();
        vask_client_debug_log_level = saved_level_;
        unlink(path_.c_str());
    }

    std::string text() const {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        // At level 3 the log announces itself first.
        const std::string opened = "vask_client_try_open_debug_logfile() opened logfile";
        if (text.compare(0, opened.size(), opened) == 0) text.erase(0, text.find('\n') + 1);
        return text;
    }

    // Polls the log for up to ten seconds; for lines written by other
    // threads or processes.
    bool wait_for(const std::string& needle) const {
        for (int i = 0; i < 1000; i++) {
            if (text().find(needle) != std::string::npos) return true;
            usleep(10000);
        }
        return false;
    }

private:
    std::string path_;
    int saved_level_;
};
