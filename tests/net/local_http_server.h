#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Runs tests/fixtures/http_test_server.py on 127.0.0.1 for one test and
// stops it afterwards. Files placed in root() are served under /files/.
class LocalHttpServer {
public:
    LocalHttpServer() {
        char tmpl[] = "/tmp/brindle-http-XXXXXX";
        dir_ = mkdtemp(tmpl);
        std::filesystem::create_directory(root());
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::string script = std::string(BRINDLE_FIXTURES_DIR) + "/http_test_server.py";
            std::string log = log_path();
            std::string r = root();
            execlp("python3", "python3", script.c_str(), "--log", log.c_str(), "--root", r.c_str(), "--lifetime", "120",
                   (char*)nullptr);
            _exit(127);
        }
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[64] = {};
        if (f && fgets(line, sizeof line, f)) sscanf(line, "PORT %d", &port_);
        if (f) fclose(f);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;
    ~LocalHttpServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    int port() const { return port_; }
    std::string dir() const { return dir_; }
    std::string root() const { return dir_ + "/root"; }
    std::string log_path() const { return dir_ + "/requests.log"; }
    std::string requests() const {
        std::ifstream in(log_path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
