#pragma once

// Chained Ogg files, made at test time from one small oggenc output: each
// copy of it becomes a logical stream of its own, as a file made by
// concatenating separately encoded sounds is.

#include <ogg/ogg.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// A 10 ms mono sound at 44100 Hz in dir/name: a few kilobytes, nearly all
// of them its headers. False when sox or oggenc failed.
inline bool make_tiny_ogg(const std::string& dir, const std::string& name) {
    const std::string wav = dir + "/" + name + ".wav";
    const std::string command = "sox -r 44100 -c 1 -n -b 16 '" + wav + "' synth 0.01 sine 440 gain -6 && " +
                                "oggenc -Q -o '" + dir + "/" + name + "' '" + wav + "' && rm -f '" + wav + "'";
    return system(command.c_str()) == 0;
}

// The bytes of links copies of the Ogg file at source, copy i with the
// serial number first_serial + i and its pages' checksums made anew.
inline std::string chained_ogg(const std::string& source, int links, uint32_t first_serial = 7000) {
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each page as its header and its body.
    std::vector<std::pair<std::string, std::string>> pages;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* space = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), space);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1)
        pages.emplace_back(std::string(reinterpret_cast<char*>(page.header), page.header_len),
                           std::string(reinterpret_cast<char*>(page.body), page.body_len));
    ogg_sync_clear(&sync);

    std::string out;
    for (int i = 0; i < links; i++) {
        const uint32_t serial = first_serial + static_cast<uint32_t>(i);
        for (auto [header, body] : pages) {
            // The serial number is bytes 14 to 17 of a page's header.
            for (int b = 0; b < 4; b++) header[14 + b] = static_cast<char>((serial >> (8 * b)) & 0xFF);
            ogg_page copy{reinterpret_cast<unsigned char*>(header.data()), static_cast<long>(header.size()),
                          reinterpret_cast<unsigned char*>(body.data()), static_cast<long>(body.size())};
            ogg_page_checksum_set(&copy);
            out += header;
            out += body;
        }
    }
    return out;
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
