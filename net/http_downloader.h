#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <cstdio>

#include "foundation/buffer.h"
#include "net/http_engine.h"
#include "net/tcp_socket.h"

// Fetches one resource with a blocking HTTP GET into a file or through a data
// callback. Every wait is bounded, and so are the whole transfer, the time
// without progress and the body size. One downloader serves one download.
class vask_http_downloader {
public:
    typedef vask_http_data_processor<vask_http_downloader> engine_type;
    static constexpr int block_size = 8192;
    static constexpr int wait_ms = 5000;

    int use_tls = 0;
    int port = 0;
    sockaddr_in server_address{};
    Buffer file_name;
    FILE* output_file = nullptr;
    int expected_length = -1;
    int bytes_received = 0;
    vask_tcp_socket connection;
    int (*data_callback)(void* user, const unsigned char* data, int size) = nullptr;
    void (*progress_callback)(void* user, int received, int expected) = nullptr;
    void* user = nullptr;
    // Set when the engine has completed the response body as framed.
    int response_complete = 0;
    // Limits: no data moving for stall_timeout_ms, the whole download taking
    // longer than transfer_timeout_ms, or a body above max_body_bytes fails.
    int stall_timeout_ms = 30000;
    int transfer_timeout_ms = 30 * 60 * 1000;
    int64_t max_body_bytes = 256LL * 1024 * 1024;

    vask_http_downloader() = default;
    vask_http_downloader(const vask_http_downloader&) = delete;
    vask_http_downloader& operator=(const vask_http_downloader&) = delete;
    ~vask_http_downloader() = default;

    int set_connection(const char* host, int port, int use_tls);
    int download(const char* host, const char* path, const char* file_name);
    int download(const char* host, const char* path);

    static void callback_connection_close(engine_type* engine, vask_http_downloader* self);
    static int callback_message_received(engine_type* engine, vask_http_downloader* self);
    static int callback_content_body_received(engine_type* engine, vask_http_downloader* self);
    static int callback_content_data_received(engine_type* engine, vask_http_downloader* self,
                                              const unsigned char* data, int size);
    static int callback_content_body_get_tx_data(engine_type* engine, vask_http_downloader* self,
                                                 unsigned char* buffer, int size);

private:
    // This download opened (and so truncated) the destination file.
    int opened_output_file = 0;
    int64_t deadline_us = 0;
    int64_t last_progress_us = 0;

    int run(const char* host, const char* path);
    int receive(engine_type& engine);
    int next_wait_ms(const char* operation);
    int close_output_file();
    void discard_output_file();
};
