/*
 * Wraps an HTTP engine so fuzz targets can feed it bytes and capture everything it reports. The
 * recorder's static callbacks log one letter per event, collect body bytes and, on the server
 * side, answer each message by streaming tx_source out through on_tx. http_fuzz_engine builds the
 * engine around its own recorder. feed splits the input into pieces, and after each piece drain
 * moves every outgoing block into sent. rec is declared before e, so the recorder is constructed
 * before the engine and destroyed after it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "net/http_engine.h"

// An owner of an HTTP engine that records what the engine reports.
struct http_recorder {
    std::string events;
    std::string body;
    std::string tx_source;
    size_t tx_offset = 0;
    int answer = 0;

    static void on_close(vask_http_data_processor<http_recorder>*, http_recorder* r) { r->events += "C"; }
    static int on_message(vask_http_data_processor<http_recorder>* e, http_recorder* r) {
        // Each message adds M and its status, so two readings can be compared as strings such as
        // "M200M404".
        r->events += "M" + std::to_string(e->status);
        // The server side answers each request the way the test servers do.
        if (r->answer && !e->client_mode) {
            // Rewinding lets on_tx hand out the whole tx_source again for every response.
            r->tx_offset = 0;
            e->send_response(200, 1, static_cast<int>(r->tx_source.size()), "OK");
        }
        return 1;
    }
    static int on_body(vask_http_data_processor<http_recorder>*, http_recorder* r) {
        r->events += "B";
        return 1;
    }
    static int on_data(vask_http_data_processor<http_recorder>*, http_recorder* r, const unsigned char* d, int n) {
        // A negative length would wrap when cast to size_t, so it aborts the run instead.
        if (n < 0) __builtin_trap();
        r->body.append(reinterpret_cast<const char*>(d), static_cast<size_t>(n));
        return 1;
    }
    static int on_tx(vask_http_data_processor<http_recorder>*, http_recorder* r, unsigned char* buf, int n) {
        // Returns -1 once every byte of tx_source has been handed out; with an empty tx_source the
        // first call already does.
        if (r->tx_offset >= r->tx_source.size()) return -1;
        // Copies at most n bytes: with 20 bytes left and n = 16, this call gives 16 and the next
        // gives 4.
        size_t k = std::min(static_cast<size_t>(n), r->tx_source.size() - r->tx_offset);
        memcpy(buf, r->tx_source.data() + r->tx_offset, k);
        r->tx_offset += k;
        return static_cast<int>(k);
    }
};

struct http_fuzz_engine {
    http_recorder rec;
    vask_http_data_processor<http_recorder> e{&rec,
                                              http_recorder::on_close,
                                              http_recorder::on_message,
                                              http_recorder::on_body,
                                              http_recorder::on_data,
                                              http_recorder::on_tx};
    std::string sent;

    void drain() {
        unsigned char buf[vask_http_data_processor_oline::tx_block_size];
        // The 1000-round cap ends the loop even if the engine keeps producing blocks.
        for (int rounds = 0; rounds < 1000; rounds++) {
            int n = e.get_tx_data_block(buf, sizeof buf);
            if (n <= 0) break;
            // A block larger than the buffer it was asked to fill aborts the run.
            if (n > static_cast<int>(sizeof buf)) __builtin_trap();
            sent.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
        }
    }

    // Feeds data in pieces whose sizes come from a small generator seeded
    // by seed (0: all at once); every piece is followed by a drain of what the engine sends.
    int feed(const uint8_t* data, size_t size, uint32_t seed) {
        int result = 1;
        size_t at = 0;
        const bool whole = seed == 0;
        while (at < size) {
            // Linear congruential step; the top bits give 1 + (seed >> 16) % 64, a piece of 1 to
            // 64 bytes, unless whole makes it the entire input.
            seed = seed * 1103515245u + 12345u;
            size_t piece = whole ? size : 1 + (seed >> 16) % 64;
            // The last piece is clipped to what remains.
            if (piece > size - at) piece = size - at;
            result = e.process_rx_data_block(data + at, static_cast<int>(piece));
            drain();
            at += piece;
            // A negative result stops feeding after that piece has been drained, and it is
            // returned to the caller.
            if (result < 0) break;
        }
        return result;
    }
};
