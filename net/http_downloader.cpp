/*
 * Performs one blocking HTTP GET over a TCP connection, with TLS when enabled, and delivers the
 * body either to a file or to a data callback. set_connection resolves the server address and
 * stores the port that run() connects to. download() resets the per-transfer state and sets the
 * overall deadline. run() connects, has the HTTP engine build the request and sends it, then
 * receive() feeds incoming blocks to the engine, whose static callbacks open, write and close the
 * output file and count bytes. Every blocking call takes its timeout from next_wait_ms, which
 * fails once the overall deadline or the stall limit has passed.
 */
#include "net/http_downloader.h"

#include <unistd.h>

#include <chrono>
#include <memory>

#include "foundation/debug_log.h"
#include "net/network_socket.h"

namespace {

constexpr int downloader_source = 11;

// Uses the monotonic steady_clock, so deadline and stall arithmetic is not affected when the wall
// clock is changed.
int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Joins prefix, name and suffix for messages that quote a file name.
void notify_with_name(const char* prefix, const char* name, const char* suffix, int kind) {
    Buffer msg(prefix);
    msg += name;
    msg += suffix;
    library_code_notify(msg.text(), kind, downloader_source);
}

}  // namespace

// Port and TLS flag are stored even when the lookup fails. The result is 1 only when the blocking
// DNS lookup filled server_address.
int vask_http_downloader::set_connection(const char* host, int port_, int use_tls_) {
    if (!host) {
        library_code_notify("Error in vask_http_downloader::set_connection(), NULL host name.", notify_misuse,
                            downloader_source);
        return 0;
    }
    port = port_;
    use_tls = use_tls_;
    return vask_dns_blocking_lookup(host, &server_address) ? 1 : 0;
}

// File mode and callback mode exclude each other, so a file download is refused once a data
// callback is set. Otherwise the destination name is recorded and the shared overload does the
// work.
int vask_http_downloader::download(const char* host, const char* path, const char* name) {
    const char* refusal = nullptr;
    if (!host)
        refusal = "Error in vask_http_downloader::download(), NULL host.";
    else if (!path)
        refusal = "Error in vask_http_downloader::download(), NULL path.";
    else if (!name)
        refusal = "Error in vask_http_downloader::download(), NULL destination file name.";
    else if (data_callback)
        refusal =
            "Error in vask_http_downloader::download(), attempt to do file based download after setting data "
            "callback.";
    if (refusal) {
        library_code_notify(refusal, notify_misuse, downloader_source);
        return 0;
    }
    file_name.assign(name);
    return download(host, path);
}

// Either a destination name or a data callback must exist, or there is nowhere to put the body.
int vask_http_downloader::download(const char* host, const char* path) {
    if (file_name.len == 0 && !data_callback) {
        library_code_notify(
            "Error in vask_http_downloader::download(), NULL destination file name and NULL download data callback.",
            notify_misuse, downloader_source);
        return 0;
    }
    // These flags and counters decide success and cleanup below, so they are reset before every
    // transfer.
    response_complete = 0;
    opened_output_file = 0;
    bytes_received = 0;
    expected_length = -1;
    last_progress_us = now_us();
    // The product is taken in 64 bits so that a large timeout cannot overflow int. With the
    // default of 1,800,000 ms, the deadline is 1.8e9 µs after the start.
    deadline_us = last_progress_us + int64_t{transfer_timeout_ms} * 1000;

    int result = run(host, path);

    // Everything written must be on disk before the caller reads or renames
    // the file, and a failed download must not leave a torn file behind.
    if (output_file && !close_output_file()) result = 0;
    // The file is deleted only if this download opened, and so truncated, it. receive() clears the
    // flag when it keeps a file whose byte count matched.
    if (!result && opened_output_file) discard_output_file();
    // Error returns can leave the connection open partway through a transfer, so it is closed here
    // on every path.
    if (connection.state != vask_tcp_unconnected) connection.disconnect_close();
    return result;
}

// Returns the smallest of wait_ms, the time left to the deadline and the time left before a stall,
// rounded up to whole milliseconds. On expiry it notifies and returns -1. Example: with the
// deadline far off and 2,000,400 µs of stall time left, (2,000,400 + 999) / 1000 = 2001 ms.
// Rounding up keeps a positive remainder from becoming 0 ms.
int vask_http_downloader::next_wait_ms(const char* operation) {
    int64_t now = now_us();
    int64_t left = deadline_us - now;
    int64_t stall_left = last_progress_us + int64_t{stall_timeout_ms} * 1000 - now;
    if (left <= 0 || stall_left <= 0) {
        Buffer msg("Error in vask_http_downloader::download(), ");
        msg += operation;
        msg += left <= 0 ? " took too long." : " stalled.";
        library_code_notify(msg.text(), notify_failed, downloader_source);
        return -1;
    }
    int64_t wait = wait_ms * int64_t{1000};
    if (left < wait) wait = left;
    if (stall_left < wait) wait = stall_left;
    return (int)((wait + 999) / 1000);
}

int vask_http_downloader::run(const char* host, const char* path) {
    // The TLS mode must be chosen before connecting. With TLS on, the host name is also handed to
    // the socket as the peer name.
    if (use_tls) {
        connection.enable_ssl();
        connection.set_peer_host_name(host);
    } else {
        connection.disable_ssl();
    }
    int wait = next_wait_ms("connect");
    if (wait < 0) return 0;
    if (connection.blocking_connect(&server_address, port, wait) < 1) {
        library_code_notify("Error in vask_http_downloader::download(), connect failed.", notify_questionable,
                            downloader_source);
        return 0;
    }

    // The engine lives for one download, and unique_ptr frees it on every return. Setting
    // close_requested before the request is built makes the request say "Connection: close" and
    // arms the engine to close once the response is done.
    auto engine = std::make_unique<engine_type>(this, callback_connection_close, callback_message_received,
                                                callback_content_body_received, callback_content_data_received,
                                                callback_content_body_get_tx_data);
    engine->close_requested = 1;
    if (!engine->start_http_GET(host, path)) {
        library_code_notify("Error in vask_http_downloader::download(), unable to start HTTP GET?", notify_failed,
                            downloader_source);
        return 0;
    }

    unsigned char block[block_size];
    // Pulls request bytes from the engine until it reports none left (0) or an error (negative).
    // Partial writes are retried with a freshly bounded wait.
    while (connection.state & vask_tcp_connected) {
        int n = engine->get_tx_data_block(block, block_size);
        if (n <= 0) break;
        for (int sent = 0; sent < n;) {
            wait = next_wait_ms("send");
            if (wait < 0) return 0;
            int w = connection.blocking_write((const char*)block + sent, n - sent, wait);
            if (w < 0) {
                library_code_notify("Error in vask_http_downloader::download(), blocking write failed.",
                                    notify_failed, downloader_source);
                return 0;
            }
            // Only bytes that were actually written reset the stall clock. A write that moves
            // nothing lets the stall limit keep running.
            if (w > 0) last_progress_us = now_us();
            sent += w;
        }
    }
    return receive(*engine);
}

// Reads and feeds blocks to the engine until the response ends. After complete_message the engine
// closes the connection through callback_connection_close, so the next pass finds it unconnected
// and returns response_complete.
int vask_http_downloader::receive(engine_type& engine) {
    unsigned char block[block_size];
    for (;;) {
        if (connection.state == vask_tcp_unconnected) return response_complete;
        int wait = next_wait_ms("receive");
        if (wait < 0) return 0;
        int n = connection.blocking_read((char*)block, block_size, wait);
        // A read that times out without data loops, and the next next_wait_ms call enforces the
        // stall and overall limits.
        if (n == 0) continue;
        if (n < 0) {
            // An orderly close completes only a body that the close delimits.
            if (connection.receive_error == 0) {
                engine.indicate_connection_closed();
                if (response_complete) return 1;
            }
            // all is true only when the byte count equals a known Content-Length. With no length,
            // expected_length stays -1 and the byte count cannot match it.
            bool all = bytes_received == expected_length;
            if (!data_callback) {
                if (all) {
                    library_code_notify(
                        "Error in vask_http_downloader::download(), blocking read failed but file seems ok.  Keeping "
                        "file.",
                        notify_failed, downloader_source);
                    // Kept as it is, and not counted as a success.
                    opened_output_file = 0;
                } else {
                    library_code_notify(
                        "Error in vask_http_downloader::download(), blocking read failed, unknown file state.  "
                        "Deleting file.",
                        notify_failed, downloader_source);
                }
            } else {
                library_code_notify(all ? "Error in vask_http_downloader::download(), blocking read failed but all "
                                          "data received."
                                        : "Error in vask_http_downloader::download(), blocking read failed, not all "
                                          "bytes read.",
                                    notify_failed, downloader_source);
            }
            return 0;
        }
        // Any received bytes count as progress, including header bytes.
        last_progress_us = now_us();
        int r = engine.process_rx_data_block(block, n);
        if (r < 0) {
            library_code_notify("Error in vask_http_downloader::download(), http data fetch failed.", notify_failed,
                                downloader_source);
            return 0;
        }
        // The engine returns 0 only once it has stopped, and that is taken as success.
        if (r == 0) return 1;
    }
}

// fclose flushes buffered data, so its failure means written data may be lost. The pointer is
// nulled so that download() does not close again after the body callback has closed it.
int vask_http_downloader::close_output_file() {
    int ok = fclose(output_file) == 0;
    output_file = nullptr;
    if (!ok)
        notify_with_name("Warning in vask_http_downloader::download(), unable to close output file '", file_name.text(),
                         "'.", notify_failed);
    return ok;
}

void vask_http_downloader::discard_output_file() {
    unlink(file_name.text());
    opened_output_file = 0;
}

// Called by the engine when the response is finished and the connection should end. Disconnecting
// lets receive() leave its loop.
void vask_http_downloader::callback_connection_close(engine_type*, vask_http_downloader* self) {
    self->connection.disconnect_close();
}

// Runs once the response header block ends. The file is opened, which truncates it, only after the
// status and declared size pass, so a refused response leaves an existing file untouched. A
// Content-Length of -1 passes the size check here; the size is enforced as bytes arrive.
int vask_http_downloader::callback_message_received(engine_type* engine, vask_http_downloader* self) {
    if (self->file_name.len == 0 && !self->data_callback) {
        library_code_notify(
            "Error in vask_http_downloader::callback_message_received(), NULL destination file name and NULL download "
            "data callback.",
            notify_misuse, downloader_source);
        return 0;
    }
    self->bytes_received = 0;
    self->expected_length = engine->content_length;
    if (engine->status != 200) {
        if (self->data_callback)
            library_code_notify(
                "Warning in vask_http_downloader::callback_message_received(), download failed in callback mode.",
                notify_failed, downloader_source);
        else
            notify_with_name("Warning in vask_http_downloader::callback_message_received(), download failed for file '",
                             self->file_name.text(), "'.  Aborting download.", notify_failed);
        return 0;
    }
    if (self->expected_length > self->max_body_bytes) {
        library_code_notify("Warning in vask_http_downloader::callback_message_received(), download too large.",
                            notify_failed, downloader_source);
        return 0;
    }
    if (!self->data_callback) {
        self->output_file = fopen(self->file_name.text(), "wb");
        if (!self->output_file) {
            notify_with_name("Warning in vask_http_downloader::callback_message_received(), unable to open output file '",
                             self->file_name.text(), "'.  Aborting download.", notify_failed);
            return 0;
        }
        self->opened_output_file = 1;
    }
    return 1;
}

// The cumulative size is checked in 64 bits. Example: with the 268,435,456-byte cap and
// 268,431,360 bytes already received, an 8192-byte block would reach 268,439,552 and is refused.
int vask_http_downloader::callback_content_data_received(engine_type*, vask_http_downloader* self,
                                                         const unsigned char* data, int size) {
    if (size < 1) return 0;
    if (self->bytes_received + int64_t{size} > self->max_body_bytes) {
        library_code_notify("Warning in vask_http_downloader::callback_content_data_received(), download too large.",
                            notify_failed, downloader_source);
        return 0;
    }
    // A 0 progress report is sent once, just before the first body bytes are delivered.
    if (self->bytes_received == 0 && self->progress_callback)
        self->progress_callback(self->user, 0, self->expected_length);
    if (self->data_callback) {
        if (!self->data_callback(self->user, data, size)) return 0;
        self->bytes_received += size;
        if (self->progress_callback)
            self->progress_callback(self->user, self->bytes_received, self->expected_length);
        return 1;
    }
    if (!self->output_file) {
        library_code_notify(
            "Warning in vask_http_downloader::callback_content_data_received(), attempt to download data via callback, "
            "only no callback set.",
            notify_failed, downloader_source);
        return 0;
    }
    // A short write fails the download, and download() then deletes the partly written file.
    if (fwrite(data, 1, size, self->output_file) != (size_t)size) {
        library_code_notify(
            "Warning in vask_http_downloader::callback_content_data_received(), unable to write all data to disk.  "
            "Bailing.",
            notify_failed, downloader_source);
        return 0;
    }
    self->bytes_received += size;
    if (self->progress_callback) self->progress_callback(self->user, self->bytes_received, self->expected_length);
    return 1;
}

// The file is closed before response_complete is set, so a failed close keeps the download from
// counting as complete.
int vask_http_downloader::callback_content_body_received(engine_type*, vask_http_downloader* self) {
    if (self->output_file && !self->close_output_file()) return 0;
    self->response_complete = 1;
    return 1;
}

// A GET sends no body, so there is no body data to supply; -1 reports a failure to the engine.
int vask_http_downloader::callback_content_body_get_tx_data(engine_type*, vask_http_downloader*, unsigned char*,
                                                            int) {
    library_code_notify(
        "Error in vask_http_downloader::callback_content_body_get_tx_data(), this callback should never be invoked.",
        notify_misuse, downloader_source);
    return -1;
}
