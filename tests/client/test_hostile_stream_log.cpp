// A hostile server at debug level 3: what it sends may add only a bounded
// amount to the debug log. The scripted game server sends the streams that
// used to write megabytes (lines of stray semicolons, each of which dumped
// the whole read block; tags whose long data was logged whole) through the
// real connection, framing and tag dispatcher, and the test measures the
// log file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

#include "client/game_connection.h"
#include "fixtures/test_servers.h"
#include "foundation/debug_log.h"
#include "mw_fakes.h"
#include "net/ssl_context.h"
#include "support/game_stream_text.h"

namespace {

long file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

TEST(HostileStreamLog, GrowthIsBoundedAtDebugLevelThree) {
    test_servers::ignore_sigpipe();
    test_servers::test_certificates certs;
    ASSERT_TRUE(certs.ok);
    certs.trust_only_test_ca();
    ASSERT_EQ(vask_ssl_startup(), 1);

    // The whole script is one argument of the server, which the kernel
    // limits to 128 KB.
    std::string stream;
    for (int i = 0; i < 8; i++) {
        for (int k = 0; k < 2048; k++) stream += "x;";
        stream += "\n";
    }
    const std::string long_data(14000, 'e');
    for (int i = 0; i < 2; i++) {
        stream += ";sevent;" + long_data + ";eevent;";
        stream += ";sdirs;" + long_data + ";edirs;";
        stream += ";s" + std::string(70, 'n') + ";";
    }
    stream += "END\n";
    ASSERT_GT(stream.size(), 80000u);

    test_servers::scripted_game_server::options o;
    o.cert = "server";
    o.script = "[{\"send\": " + json_text(stream) + "}]";
    test_servers::scripted_game_server server(certs, o);
    ASSERT_GT(server.port, 0);

    mw_world w;
    w.connection.up = 1;
    vask_game_connection game{*w.mw, w.mw->framing};
    connect_address = "127.0.0.1";
    connect_port = server.port;
    socket_write_offset = 0;

    test_log::start("hostile_stream");
    vask_client_debug_log_level = 3;
    vask_client_debug_log_function("start\n");
    long before = file_size(test_log::path());
    ASSERT_GE(before, 0);

    auto& main_text = w.display.socket_text[main_view_handle];
    for (int i = 0; i < 2000 && main_text.find("END\n") == std::string::npos; i++) {
        game.socket_handler();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(main_text.find("END\n"), std::string::npos);
    long grown = file_size(test_log::path()) - before;
    std::string log = test_log::since(static_cast<size_t>(before));
    game.socket_disconnect("Disconnecting.");
    vask_client_debug_log_level = 2;

    // Each warning is there, with its data cut and its length noted.
    EXPECT_NE(log.find("semicolon found?"), std::string::npos);
    EXPECT_NE(log.find("got unhandled event '" + std::string(80, 'e') + "... (14000 bytes)'"), std::string::npos);
    EXPECT_NE(log.find("bad dirs string '" + std::string(80, 'e') + "... (14000 bytes)'"), std::string::npos);
    // Without the bound, the semicolon lines alone wrote megabytes.
    EXPECT_LT(grown, static_cast<long>(stream.size() / 4)) << log.substr(0, 2000);
}

}  // namespace
