/*
 * Builds a sound pack for download tests. pack_server wraps a LocalHttpServer and writes pack
 * files below its tree's soundpack directory, along with a manifest: manifest_text lays out
 * manifest_row entries, content_hash makes each row's hash, and compress_text gzips the text.
 * Tests put files and publish rows (or raw bytes), then read the server's request log back through
 * requests or gets. clear_requests empties that log between phases.
 */
#pragma once

// A sound pack on the local HTTP/1.1 server: files below tree()/soundpack
// and the gzip manifest "file_manifest_audio.txt.gz" that lists them.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/local_http_server.h"

// gzip (or zlib) data of text, compressed at time of the test.
inline std::string compress_text(const std::string& text, bool gzip = true) {
    z_stream z{};
    // A windowBits of 31 asks zlib for a gzip wrapper and 15 for a zlib one; level 9 and memLevel
    // 9 are the maxima.
    deflateInit2(&z, 9, Z_DEFLATED, gzip ? 31 : 15, 9, Z_DEFAULT_STRATEGY);
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    char piece[65536];
    int r;
    // With Z_FINISH, deflate returns Z_OK while output is still pending and Z_STREAM_END once
    // everything is written, so the loop drains in 64 KiB pieces and appends only the bytes each
    // call filled.
    do {
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = sizeof piece;
        r = deflate(&z, Z_FINISH);
        out.append(piece, sizeof piece - z.avail_out);
    } while (r == Z_OK);
    deflateEnd(&z);
    return out;
}

// A content hash in the manifest's form: 32 lowercase hex characters.
inline std::string content_hash(const std::string& content) {
    std::string hex;
    // Two passes over the content with different starting seeds, each XOR-ing in a byte and then
    // multiplying; each 64-bit result prints as 16 zero-padded hex digits, giving 32 in all.
    for (uint64_t seed : {1469598103934665603ULL, 1099511628211ULL}) {
        uint64_t h = seed;
        for (unsigned char c : content) h = (h ^ c) * 1099511628211ULL;
        char part[17];
        snprintf(part, sizeof part, "%016llx", static_cast<unsigned long long>(h));
        hex += part;
    }
    return hex;
}

struct manifest_row {
    std::string name;
    int size;
    std::string hash;
};

inline manifest_row row_for(const std::string& name, const std::string& content) {
    return {name, static_cast<int>(content.size()), content_hash(content)};
}

inline std::string manifest_text(const std::vector<manifest_row>& rows) {
    std::string text = "# sound pack\n\n";
    for (const manifest_row& r : rows) {
        char size[16];
        // Sizes are right-aligned in ten columns, so a 4096-byte file gives the hash, a space, six
        // spaces and 4096, a space, then the name.
        snprintf(size, sizeof size, "%10d", r.size);
        text += r.hash + " " + size + " " + r.name + "\n";
    }
    return text;
}

class pack_server {
public:
    explicit pack_server(int port = 0) : server(port) {}

    std::string pack_dir() const { return server.tree() + "/soundpack"; }

    // Places a file for download below /soundpack.
    void put(const std::string& name, const std::string& content) const {
        std::filesystem::path p = pack_dir() + "/" + name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    void remove(const std::string& name) const { std::filesystem::remove(pack_dir() + "/" + name); }

    // Serves raw bytes as the manifest.
    void publish_raw(const std::string& bytes) const {
        std::filesystem::create_directories(pack_dir());
        std::ofstream(pack_dir() + "/file_manifest_audio.txt.gz", std::ios::binary) << bytes;
    }
    void publish(const std::vector<manifest_row>& rows) const { publish_raw(compress_text(manifest_text(rows))); }

    std::string requests() const { return server.requests(); }
    // Opening the log with trunc empties it, so gets then sees only the requests made afterwards.
    void clear_requests() const { std::ofstream(server.log_path(), std::ios::trunc); }
    // GET lines of the request log, in order.
    std::vector<std::string> gets() const {
        std::vector<std::string> out;
        std::string log = requests();
        // Each path runs from just after "GET " to the next space, so "GET /soundpack/a.ogg
        // HTTP/1.1" yields "/soundpack/a.ogg".
        for (size_t at = log.find("GET "); at != std::string::npos; at = log.find("GET ", at + 4))
            out.push_back(log.substr(at + 4, log.find(' ', at + 4) - at - 4));
        return out;
    }

    LocalHttpServer server;
};
