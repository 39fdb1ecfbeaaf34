#pragma once

#include <unistd.h>

#include <functional>
#include <string>

#include "foundation/debug_log.h"
#include "support/temp_dir.h"

// Points the debug log at a fresh file at the given level for the life of
// the object and reads it back; restores the level and lets go of the file
// afterwards.
class log_capture {
public:
    explicit log_capture(int level = 2) : path_(dir_.file("debug.log")), saved_level_(vask_client_debug_log_level) {
        if (vask_client_is_debug_logfile_open()) vask_client_debug_logfile_close();
        vask_client_set_debug_logfile_name(path_.c_str());
        vask_client_debug_log_level = level;
    }
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;
    ~log_capture() {
        // Forget the file name too, so that a line logged later cannot bring
        // the file back; closing forgets it.
        if (vask_client_is_debug_logfile_open())
            vask_client_debug_logfile_close();
        else
            vask_client_set_debug_logfile_name(nullptr);
        vask_client_debug_log_level = saved_level_;
    }

    const std::string& path() const { return path_; }

    std::string text() const {
        std::string text = read_file(path_);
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
    temp_dir dir_;
    std::string path_;
    int saved_level_;
};

// Runs fn with the debug log captured at the given level and returns what
// was logged.
inline std::string logged_by(int level, const std::function<void()>& fn) {
    log_capture log(level);
    fn();
    return log.text();
}
