// brindle_test_ports, under which CTest runs every test program: each
// program gets three ports that it holds while it runs, so that two test
// runs on one machine never share a server.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/test_servers.h"

namespace {

// Whether some process holds port for a test program.
bool held(int port) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    int n = snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "brindle-test-port-%d", port);
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    bool taken = bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0;
    close(fd);
    return taken;
}

int first_outgoing_port() {
    int low = 0, high = 0;
    std::istringstream(test_servers::read_file("/proc/sys/net/ipv4/ip_local_port_range")) >> low >> high;
    return low;
}

// Starts a program under brindle_test_ports with none of its variables set
// but those in set; the program prints the three ports and waits.
std::vector<int> start(test_servers::child_process& child, const std::vector<std::string>& set = {}) {
    std::vector<std::string> argv = {"env", "-u", "BRINDLE_TEST_GAME_PORT", "-u", "BRINDLE_TEST_WEB_PORT",
                                     "-u", "BRINDLE_TEST_INFO_PORT"};
    argv.insert(argv.end(), set.begin(), set.end());
    argv.insert(argv.end(), {BRINDLE_TEST_PORTS, "sh", "-c",
                             "echo $BRINDLE_TEST_GAME_PORT $BRINDLE_TEST_WEB_PORT $BRINDLE_TEST_INFO_PORT; exec cat"});
    std::string line;
    std::vector<int> ports;
    if (!child.start(argv) || !child.read_line(line, 10000)) return ports;
    std::istringstream in(line);
    for (int port; in >> port;) ports.push_back(port);
    return ports;
}

TEST(test_ports, programs_side_by_side_get_ports_of_their_own_held_while_they_run) {
    test_servers::child_process a, b;
    std::vector<int> first = start(a);
    std::vector<int> second = start(b);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    std::set<int> all(first.begin(), first.end());
    all.insert(second.begin(), second.end());
    EXPECT_EQ(all.size(), 6u);
    for (int port : all) {
        EXPECT_TRUE(held(port)) << port;
        EXPECT_GE(port, 1024);
        EXPECT_LT(port, first_outgoing_port()) << "servers on any free port may land there";
    }

    a.stop();
    for (int port : first) EXPECT_FALSE(held(port)) << port;
    for (int port : second) EXPECT_TRUE(held(port)) << port;
}

TEST(test_ports, a_port_already_given_is_kept) {
    test_servers::child_process child;
    std::vector<int> ports = start(child, {"BRINDLE_TEST_WEB_PORT=4321"});
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[1], 4321);
    EXPECT_NE(ports[0], 4321);
}

}  // namespace
