#pragma once

// The start of a benchmark that drives real windows: the toolkit on the X
// display and a temporary home for the settings, both ended when the object
// goes (windows made on it must be destroyed before).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

#include "foundation/config_dir.h"

class bench_window_app {
public:
    explicit bench_window_app(const char* bench_name) : name(bench_name) {
        wxApp::SetInstance(new wxApp);
        int wx_argc = 1;
        char* wx_argv[] = {name.data(), nullptr};
        if (!wxEntryStart(wx_argc, wx_argv)) {
            fprintf(stderr, "%s needs an X display; run it under xvfb-run -a.\n", bench_name);
            return;
        }
        started = true;
        wxImage::AddHandler(new wxPNGHandler);
        char dir[] = "/tmp/brindle-bench-XXXXXX";
        if (!mkdtemp(dir)) {
            fprintf(stderr, "%s: no temporary home.\n", bench_name);
            return;
        }
        home = dir;
        if (setenv("HOME", dir, 1) != 0 || !vask_client_set_up_config_directory("Quellmoor")) {
            fprintf(stderr, "%s: no configuration directory.\n", bench_name);
            return;
        }
        ok = true;
    }
    ~bench_window_app() {
        if (started) wxEntryCleanup();
        std::error_code ignored;
        if (!home.empty()) std::filesystem::remove_all(home, ignored);
    }
    bench_window_app(const bench_window_app&) = delete;
    bench_window_app& operator=(const bench_window_app&) = delete;

    bool ok = false;

private:
    std::string name;
    std::string home;
    bool started = false;
};
