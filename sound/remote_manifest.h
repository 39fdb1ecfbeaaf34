#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/buffer.h"
#include "sound/file_manifest.h"

// Downloads a gzip- or zlib-compressed manifest and parses it while it
// arrives: each network block is inflated in pieces and every line parsed at
// once, so the manifest is never held whole. Nothing is written to disk.
class http_fetch_remote_manifest_data {
public:
    // A manifest that inflates to more than this, or lists more entries,
    // fails the fetch: a small download must not fill memory.
    static constexpr int64_t max_inflated_bytes = 64LL * 1024 * 1024;
    static constexpr int max_entries = 100000;
    // A name listed again is dropped, the first entry holding; only so many
    // are reported one by one, so that a manifest cannot fill the log.
    static constexpr int max_duplicates_reported = 10;
    static constexpr int inflate_piece = 65536;

    Buffer line;
    pell_file_manifest_entry* head = nullptr;
    pell_file_manifest_entry** tail = &head;
    int count = 0;
    z_stream stream{};
    void* user = nullptr;
    void (*progress_callback)(void* user, int received, int expected) = nullptr;
    // Why the last fetch refused what arrived, in the player's words ("it
    // lists more than 100000 files"); empty when it failed for want of data.
    std::string refusal;

    http_fetch_remote_manifest_data();
    http_fetch_remote_manifest_data(const http_fetch_remote_manifest_data&) = delete;
    http_fetch_remote_manifest_data& operator=(const http_fetch_remote_manifest_data&) = delete;
    ~http_fetch_remote_manifest_data();

    // The number of entries, or -1 when the download, the inflate or a
    // manifest line failed, or the compressed stream did not end.
    int fetch(const char* host, int port, int use_tls, const char* path);

    static int download_data_callback(void* self, const unsigned char* data, int size);
    static void download_progress_callback(void* self, int received, int expected);
    int download_data_callback_uncompressed(const unsigned char* data, int size);

    // True when the list holds an entry of that name.
    bool lists(std::string_view name) const { return names.count(name) != 0; }

    // Frees the entries and starts a new inflate stream; 1 when it started.
    int reset();
    void zlib_decompress_finish();

private:
    void free_entries();
    void report_duplicate(const char* name);
    int start_stream();

    std::vector<unsigned char> piece;
    int stream_started = 0;
    int stream_ended = 0;
    // A line failed to parse, also in the end-of-data call that cannot abort.
    int parse_failed = 0;
    int64_t inflated_bytes = 0;
    // Names of the entries in the list, and every file line so far,
    // duplicates included, which count towards max_entries.
    std::unordered_set<std::string_view> names;
    int listed = 0;
    int duplicates = 0;
};
