#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The input cut at its NUL bytes into NUL-terminated strings (at least
// count of them, the missing ones empty), for targets that take several texts.
inline std::vector<std::string> fuzz_pieces(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> out(1);
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0)
            out.emplace_back();
        else
            out.back().push_back(static_cast<char>(data[i]));
    }
    while (out.size() < count) out.emplace_back();
    return out;
}
