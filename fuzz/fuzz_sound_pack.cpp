// The sound-pack lists from the web host and the pack folder: manifest lines
// and names, the remote manifest inflated and parsed while it arrives, and
// the local manifest and exclude list read from a file. The first byte
// picks whether the rest arrives as it is (arbitrary compressed bytes) or
// compressed here first (so that the line parser sees arbitrary text), and
// seeds the piece sizes.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "foundation/buffer.h"
#include "fuzz/fuzz_support.h"
#include "sound/file_manifest.h"
#include "sound/pack_names.h"
#include "sound/remote_manifest.h"

namespace {

std::string list_path;

std::vector<unsigned char> compress_text(const uint8_t* data, size_t size, bool gzip) {
    z_stream z{};
    std::vector<unsigned char> out;
    if (deflateInit2(&z, 6, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return out;
    out.resize(deflateBound(&z, static_cast<uLong>(size)) + 64);
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* dir = getenv("TMPDIR");
    list_path = std::string(dir && *dir ? dir : "/tmp") + "/brindle_fuzz_list_" + std::to_string(getpid());
    fuzz_log_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t mode = data[0];
    const uint8_t* text = data + 1;
    size_t text_size = size - 1;

    // Line by line: the manifest syntax and the name checks.
    std::string all(reinterpret_cast<const char*>(text), text_size);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        pell_file_manifest_entry* entry = nullptr;
        if (parse_manifest_entry("fuzz", line.c_str(), &entry) && entry) {
            vask_pack_name_is_plain(entry->name);
            vask_pack_name_is_reserved(entry->name);
            delete entry;
        }
        Buffer visible;
        vask_pack_name_visible(line.c_str(), visible);
        start = end + 1;
    }

    // The remote manifest as it arrives, in pieces.
    std::vector<unsigned char> stream;
    if (mode & 1)
        stream = compress_text(text, text_size, mode & 2);
    else
        stream.assign(text, text + text_size);
    http_fetch_remote_manifest_data remote;
    if (remote.reset()) {
        uint32_t seed = mode;
        for (size_t at = 0; at < stream.size();) {
            seed = seed * 1103515245u + 12345u;
            size_t piece = 1 + (seed >> 16) % 300;
            if (piece > stream.size() - at) piece = stream.size() - at;
            if (!http_fetch_remote_manifest_data::download_data_callback(&remote, stream.data() + at,
                                                                         static_cast<int>(piece)))
                break;
            at += piece;
        }
        remote.zlib_decompress_finish();
        int counted = 0;
        for (pell_file_manifest_entry* e = remote.head; e; e = e->next) counted++;
        if (counted != remote.count || counted > http_fetch_remote_manifest_data::max_entries) __builtin_trap();
    }

    // The same text as the local manifest and as the exclude list.
    FILE* f = fopen(list_path.c_str(), "wb");
    if (f) {
        fwrite(text, 1, text_size, f);
        fclose(f);
        pell_file_manifest local;
        local.load_file(list_path.c_str());
        pell_exclude_manifest exclude;
        exclude.load_file(list_path.c_str());
        for (pell_file_manifest_entry* e = local.head; e; e = e->next) {
            local.get(e);
            exclude.contains(e);
        }
        unlink(list_path.c_str());
    }
    fuzz_log_trim();
    return 0;
}
