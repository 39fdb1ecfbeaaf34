// brindle_test_ports <program> [arguments...]
//
// Runs a test program of the test build with ports of its own for the
// built-in game, web and information servers, in BRINDLE_TEST_GAME_PORT,
// BRINDLE_TEST_WEB_PORT and BRINDLE_TEST_INFO_PORT. Every program the test
// build makes connects to these ports as it starts (the game connection, the
// sound-pack updater), and some tests serve them: with ports of its own, no
// test reaches a server of another test, whether it runs beside it in this
// run or in another clone's run on the same machine.
//
// A port is taken only when nothing is bound to it and no other test holds
// it. The hold is a local socket in the abstract namespace named after the
// port, which the program inherits and keeps until it and its children end.
// Ports are drawn below the kernel's range for outgoing connections, where
// the servers that tests start on any free port never land. A variable that
// is already set is kept.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// The first port of the kernel's range for outgoing connections.
int first_outgoing_port() {
    int low = 32768, high = 60999;
    if (FILE* f = fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (fscanf(f, "%d %d", &low, &high) != 2) low = 32768;
        fclose(f);
    }
    return low;
}

// Holds port for this process and its children; the descriptor stays open
// across exec. Returns -1 when another process holds it.
int hold(int port) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    int n = snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "brindle-test-port-%d", port);
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether a server could listen on 127.0.0.1:port now.
bool unbound(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s <program> [arguments...]\n", argv[0]);
        return 2;
    }
    int low = 10000, high = first_outgoing_port() - 1;
    if (high - low < 1000) {
        low = 1024;
        high = 9999;
    }
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pick(low, high);
    for (const char* name : {"BRINDLE_TEST_GAME_PORT", "BRINDLE_TEST_WEB_PORT", "BRINDLE_TEST_INFO_PORT"}) {
        if (getenv(name)) continue;
        int port = 0;
        for (int attempt = 0; attempt < 1000 && !port; attempt++) {
            int candidate = pick(random);
            int held = hold(candidate);
            if (held < 0) continue;
            if (unbound(candidate))
                port = candidate;
            else
                close(held);
        }
        if (!port) {
            fprintf(stderr, "brindle_test_ports: no free port for %s in %d..%d\n", name, low, high);
            return 1;
        }
        setenv(name, std::to_string(port).c_str(), 1);
    }
    execvp(argv[1], argv + 1);
    fprintf(stderr, "brindle_test_ports: cannot run %s: %s\n", argv[1], strerror(errno));
    return 127;
}
