#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixtures/test_servers.h"

// Runs tests/fixtures/http_test_server.py on 127.0.0.1 for one test and
// stops it afterwards. Files placed in root() are served under /files/, and
// files anywhere below tree() under their path there. A port of 0 takes a
// free one. Requests for paths that begin with hold are held unanswered.
class LocalHttpServer {
public:
    explicit LocalHttpServer(int port = 0, const std::string& hold = "") {
        dir_ = test_servers::make_temp_dir("http");
        if (dir_.empty()) return;
        std::filesystem::create_directory(root());
        std::filesystem::create_directory(tree());
        std::string line;
        if (process_.start({"python3", test_servers::fixtures_dir() + "/http_test_server.py", "--log", log_path(),
                            "--root", root(), "--tree", tree(), "--port", std::to_string(port), "--lifetime",
                            "120", "--hold", hold}) &&
            process_.read_line(line, test_servers::start_timeout_ms) && line.rfind("PORT ", 0) == 0)
            port_ = atoi(line.c_str() + 5);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;
    ~LocalHttpServer() {
        process_.stop();
        test_servers::remove_tree(dir_);
    }

    int port() const { return port_; }
    std::string dir() const { return dir_; }
    std::string root() const { return dir_ + "/root"; }
    std::string tree() const { return dir_ + "/tree"; }
    std::string log_path() const { return dir_ + "/requests.log"; }
    std::string requests() const { return read_file(log_path()); }

private:
    std::string dir_;
    test_servers::child_process process_;
    int port_ = 0;
};
