/*
 * Tests vask_http_downloader against one LocalHttpServer shared by the suite, covering every kind
 * of answer, the exact request bytes, progress reports, time bounds, header and body limits, and
 * refusals. Each test builds a fresh downloader, calls set_connection (through connect()) and then
 * download, which returns 1 on success and 0 on failure. Downloads go either to a named file or,
 * with no file name, through data_callback. SetUp truncates the server's request log, and
 * log_capture gathers log text for the message checks.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/log_capture.h"
#include "local_http_server.h"
#include "net/http_downloader.h"

namespace {

// Hex-encodes the EVP_Digest SHA-256 result: n is 32, giving 64 lowercase hex characters.
std::string sha256(const std::string& data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < n; i++) {
        snprintf(two, sizeof two, "%02x", md[i]);
        hex += two;
    }
    return hex;
}

// Repeats the digits and cuts to length, so pattern(12) is "012345678901"; n of 0 gives "".
std::string pattern(int n) {
    std::string s;
    while ((int)s.size() < n) s += "0123456789";
    return s.substr(0, n);
}

// One server for the suite; each test starts with an empty request log.
class HttpDownloaderTest : public ::testing::Test {
protected:
    static inline LocalHttpServer* shared = nullptr;
    // Binds when each test object is constructed, which happens after SetUpTestSuite has created
    // shared.
    LocalHttpServer& server = *shared;
    log_capture log{2};

    static void SetUpTestSuite() { shared = new LocalHttpServer; }
    static void TearDownTestSuite() {
        delete shared;
        shared = nullptr;
    }
    void SetUp() override {
        ASSERT_GT(server.port(), 0) << "the local HTTP server did not start";
        std::ofstream(server.log_path(), std::ios::trunc);
    }

    std::string dest(const char* name) { return server.dir() + "/" + name; }

    void connect(vask_http_downloader& d) { ASSERT_EQ(d.set_connection("127.0.0.1", server.port(), 0), 1); }
};

struct AnswerCase {
    const char* path;
    int result;
    bool file_expected;
    std::string content;
};

TEST_F(HttpDownloaderTest, EveryAnswerKindIntoAFile) {
    // Each server path yields one kind of answer; the last three must fail and leave no file
    // behind.
    const std::vector<AnswerCase> cases = {
        {"/length/20", 1, true, pattern(20)},
        {"/length/0", 1, true, ""},
        {"/chunked", 1, true, "hello world"},
        {"/close", 1, true, pattern(1000)},
        {"/continue", 1, true, "ok"},
        {"/redirect", 0, false, ""},
        {"/missing", 0, false, ""},
        {"/cut", 0, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string file = dest("out.bin");
        // Removing the file first makes the exists check reflect only this case.
        std::filesystem::remove(file);
        vask_http_downloader d;
        connect(d);
        EXPECT_EQ(d.download("127.0.0.1", c.path, file.c_str()), c.result);
        EXPECT_EQ(std::filesystem::exists(file), c.file_expected);
        if (c.file_expected) {
            EXPECT_EQ(read_file(file), c.content);
        }
        // Whether the download succeeds or fails, the connection must end closed and the output
        // file released.
        EXPECT_EQ(d.connection.state, vask_tcp_unconnected);
        EXPECT_EQ(d.output_file, nullptr);
    }
    // Together the failing cases must log both of these messages.
    EXPECT_NE(log.text().find("Warning in vask_http_downloader::callback_message_received(), download failed for file '" +
                              dest("out.bin") + "'.  Aborting download."),
              std::string::npos);
    EXPECT_NE(log.text().find("Error in vask_http_downloader::download(), blocking read failed, unknown file state.  "
                              "Deleting file."),
              std::string::npos);
}

TEST_F(HttpDownloaderTest, ExactRequestBytesOnTheWire) {
    vask_http_downloader d;
    connect(d);
    ASSERT_EQ(d.download("quellmoor.test", "/length/3", dest("r.bin").c_str()), 1);
    EXPECT_EQ(server.requests(),
              "GET /length/3 HTTP/1.1\r\n"
              "Host: quellmoor.test\r\n"
              "Content-Length: 0\r\n"
              "Accept-Encoding: identity\r\n"
              "Connection: close\r\n"
              "\r\n");
}

TEST_F(HttpDownloaderTest, FailedAnswerLeavesAnExistingFileAlone) {
    std::string file = dest("keep.txt");
    std::ofstream(file) << "good";
    vask_http_downloader d;
    connect(d);
    EXPECT_EQ(d.download("127.0.0.1", "/missing", file.c_str()), 0);
    EXPECT_EQ(read_file(file), "good");
}

TEST_F(HttpDownloaderTest, FiveMegabytesArriveIntact) {
    // The 5 MiB body is random bytes from a fixed seed, so runs repeat; file and callback modes
    // are each compared by digest.
    std::string big(5 * 1024 * 1024, 0);
    std::mt19937 gen(12345);
    for (auto& ch : big) ch = (char)(gen() & 0xff);
    std::ofstream(server.root() + "/big.bin", std::ios::binary) << big;

    vask_http_downloader to_file;
    connect(to_file);
    ASSERT_EQ(to_file.download("127.0.0.1", "/files/big.bin", dest("big.bin").c_str()), 1);
    EXPECT_EQ(sha256(read_file(dest("big.bin"))), sha256(big));

    std::string received;
    vask_http_downloader to_callback;
    connect(to_callback);
    to_callback.user = &received;
    to_callback.data_callback = [](void* user, const unsigned char* data, int n) {
        static_cast<std::string*>(user)->append((const char*)data, n);
        return 1;
    };
    // With no file name, the body goes to data_callback.
    ASSERT_EQ(to_callback.download("127.0.0.1", "/files/big.bin"), 1);
    EXPECT_EQ(sha256(received), sha256(big));
}

// Both modes report (0, expected) before the first data and then the
// growing count after each block, up to the whole length.
TEST_F(HttpDownloaderTest, ProgressStartsAtZeroAndGrows) {
    std::ofstream(server.root() + "/p.bin", std::ios::binary) << pattern(100000);
    // Both modes must report the same sequence of progress calls.
    for (bool callback_mode : {false, true}) {
        SCOPED_TRACE(callback_mode ? "data callback" : "file");
        std::vector<std::pair<int, int>> calls;
        vask_http_downloader d;
        connect(d);
        d.user = &calls;
        d.progress_callback = [](void* user, int received, int expected) {
            static_cast<std::vector<std::pair<int, int>>*>(user)->emplace_back(received, expected);
        };
        if (callback_mode) {
            d.data_callback = [](void*, const unsigned char*, int) { return 1; };
            ASSERT_EQ(d.download("127.0.0.1", "/files/p.bin"), 1);
        } else {
            ASSERT_EQ(d.download("127.0.0.1", "/files/p.bin", dest("p.bin").c_str()), 1);
        }
        ASSERT_GE(calls.size(), 2u);
        // The first call reports (0, 100000), before any data arrives.
        EXPECT_EQ(calls.front(), std::make_pair(0, 100000));
        for (size_t i = 1; i < calls.size(); i++) {
            EXPECT_GT(calls[i].first, calls[i - 1].first);
            EXPECT_EQ(calls[i].second, 100000);
        }
        EXPECT_EQ(calls.back().first, 100000);
    }
}

TEST_F(HttpDownloaderTest, StallAndSlowTransferFailWithinTheirBounds) {
    // stall=1 gives a 1000 ms stall bound under a 60000 ms transfer bound; stall=0 gives a 1500 ms
    // transfer bound under a 60000 ms stall bound. Either must fail within 10 s.
    for (int stall : {1, 0}) {
        SCOPED_TRACE(stall ? "stall bound" : "transfer bound");
        vask_http_downloader d;
        connect(d);
        d.stall_timeout_ms = stall ? 1000 : 60000;
        d.transfer_timeout_ms = stall ? 60000 : 1500;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(d.download("127.0.0.1", "/stall", dest("stall.bin").c_str()), 0);
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::seconds(10));
        EXPECT_FALSE(std::filesystem::exists(dest("stall.bin")));
        EXPECT_EQ(d.connection.state, vask_tcp_unconnected);
    }
    EXPECT_NE(log.text().find("Error in vask_http_downloader::download(), receive stalled."), std::string::npos);
    EXPECT_NE(log.text().find("Error in vask_http_downloader::download(), receive took too long."), std::string::npos);
}

// A web host that answers with endless questionable header lines once wrote
// each of them whole into the log, escape sequences and all: gigabytes within
// a minute. Now at most ten such lines a minute reach the log, escaped, and
// an answer whose header passes its bound fails the download with a reason.
TEST_F(HttpDownloaderTest, HostileHeaderLinesAreBoundedAndEscaped) {
    size_t count_questionable = 0;
    auto questionable = [&] {
        const std::string text = log.text();
        size_t n = 0;
        // at++ steps past each match so the search cannot find it again.
        for (size_t at = 0; (at = text.find("got questionable Connection: line", at)) != std::string::npos; at++) n++;
        return n;
    };
    {
        vask_http_downloader d;
        connect(d);
        // Fifty questionable lines still succeed, but only debug_log_outside_per_minute of them
        // may be logged.
        EXPECT_EQ(d.download("127.0.0.1", "/header-lines/50", dest("fifty.bin").c_str()), 1);
        EXPECT_EQ(read_file(dest("fifty.bin")), "ok");
        count_questionable = questionable();
        EXPECT_EQ(count_questionable, static_cast<size_t>(debug_log_outside_per_minute));
    }
    {
        vask_http_downloader d;
        connect(d);
        // 20000 header lines pass the 100-line bound, so the download fails and leaves no file.
        EXPECT_EQ(d.download("127.0.0.1", "/header-lines/20000", dest("endless.bin").c_str()), 0);
        EXPECT_FALSE(std::filesystem::exists(dest("endless.bin")));
    }
    const std::string text = log.text();
    // The quota for the minute is already spent, so the second download adds no such lines.
    EXPECT_EQ(questionable(), count_questionable);
    EXPECT_NE(text.find("message header longer than 100 lines or 65536 bytes; giving up."), std::string::npos);
    // Control and non-ASCII bytes must appear as \x escapes, and never raw.
    EXPECT_NE(text.find("Connection: zzz\\x1b[31m\\xe2\\x80\\xae"), std::string::npos);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\xe2'), std::string::npos);
    EXPECT_LT(text.size(), 8000u) << text.substr(0, 3000);
}

// The cap must apply both with a Content-Length and with a body that ends only when the connection
// closes.
TEST_F(HttpDownloaderTest, BodySizeIsCapped) {
    for (const char* path : {"/length/1000", "/close"}) {
        SCOPED_TRACE(path);
        vask_http_downloader d;
        connect(d);
        d.max_body_bytes = 100;
        EXPECT_EQ(d.download("127.0.0.1", path, dest("cap.bin").c_str()), 0);
        EXPECT_FALSE(std::filesystem::exists(dest("cap.bin")));
    }
}

TEST_F(HttpDownloaderTest, RefusalsAndConnectFailure) {
    // d never connects: each call below must be refused before any network use.
    vask_http_downloader d;
    d.data_callback = [](void*, const unsigned char*, int) { return 1; };
    EXPECT_EQ(d.download("127.0.0.1", "/length/1", dest("x").c_str()), 0);
    EXPECT_EQ(d.download(nullptr, "/", dest("x").c_str()), 0);
    EXPECT_EQ(d.set_connection(nullptr, 80, 0), 0);
    std::string text = log.text();
    EXPECT_NE(text.find("Error in vask_http_downloader::download(), attempt to do file based download after setting "
                        "data callback."),
              std::string::npos);
    EXPECT_NE(text.find("Error in vask_http_downloader::download(), NULL host."), std::string::npos);
    EXPECT_NE(text.find("Error in vask_http_downloader::set_connection(), NULL host name."), std::string::npos);
    EXPECT_EQ(server.requests(), "") << "refused without touching the network";

    vask_http_downloader none;
    // Neither a file name nor a data callback is given, so the download is refused.
    EXPECT_EQ(none.download("127.0.0.1", "/"), 0);
    EXPECT_NE(log.text().find("Error in vask_http_downloader::download(), NULL destination file name and NULL download "
                              "data callback."),
              std::string::npos);

    vask_http_downloader in_callback_mode;
    connect(in_callback_mode);
    in_callback_mode.data_callback = [](void*, const unsigned char*, int) { return 1; };
    EXPECT_EQ(in_callback_mode.download("127.0.0.1", "/missing"), 0);
    EXPECT_NE(log.text().find(
                  "Warning in vask_http_downloader::callback_message_received(), download failed in callback mode."),
              std::string::npos);

    vask_http_downloader refused;
    // Nothing listens on a free port, so set_connection succeeds but download fails at connect.
    ASSERT_EQ(refused.set_connection("127.0.0.1", test_servers::free_port(), 0), 1);
    EXPECT_EQ(refused.download("127.0.0.1", "/", dest("r").c_str()), 0);
    EXPECT_NE(log.text().find("Error in vask_http_downloader::download(), connect failed."), std::string::npos);
}

}  // namespace
