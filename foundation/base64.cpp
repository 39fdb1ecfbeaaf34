/*
 * Converts bytes to and from the standard 64-character alphabet with '=' padding, writing into a
 * fixed-size Buffer or into a caller's byte array. Both decoders share decode_stream, which turns
 * each four characters into three bytes as their bits arrive, so the array form can stop as soon
 * as the array is full.
 */
#include "foundation/base64.h"

#include <cstring>

#include "foundation/buffer.h"

namespace {

const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Any character outside the alphabet, whitespace included, decodes as 0 instead of being skipped,
// and still moves the position on.
int decode_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0;
}

// Feeds the characters of text one at a time and hands every byte to emit as
// soon as its bits are complete; stops at the NUL, the first '=' or when emit
// returns false. Returns the position of the character that was not consumed.
template <class Emit>
const char* decode_stream(const char* text, Emit emit) {
    int previous = 0;
    int position = 0;
    const char* p = text;
    while (*p && *p != '=') {
        int v = decode_value(*p++);
        bool more = true;
        // The position counts characters modulo 4, and a byte is emitted from the second character
        // on. For "TWE=": T=19, then W=22 gives (19<<2)|(22>>4) = 77, then E=4 gives (6<<4)|1 =
        // 97, and '=' stops.
        switch (position) {
        case 1:
            more = emit(static_cast<unsigned char>((previous << 2) | (v >> 4)));
            break;
        case 2:
            more = emit(static_cast<unsigned char>(((previous & 15) << 4) | (v >> 2)));
            break;
        case 3:
            more = emit(static_cast<unsigned char>(((previous & 3) << 6) | v));
            break;
        }
        previous = v;
        position = (position + 1) & 3;
        if (!more) break;
    }
    return p;
}

}  // namespace

char base64_encode_byte(int v) {
    if (v < 0 || v > 63) return '=';
    return alphabet[v];
}

int base64_encode(Buffer& out, const unsigned char* data, int n) {
    if (!data) return 0;
    int i = 0;
    for (; i + 2 < n; i += 3) {
        out.append_char(alphabet[data[i] >> 2]);
        out.append_char(alphabet[((data[i] & 3) << 4) | (data[i + 1] >> 4)]);
        out.append_char(alphabet[((data[i + 1] & 15) << 2) | (data[i + 2] >> 6)]);
        out.append_char(alphabet[data[i + 2] & 63]);
    }
    // One or two leftover bytes are padded to four characters; one byte 77 gives 19, then
    // (77&3)<<4 = 16, so "TQ==".
    if (n - i == 1) {
        out.append_char(alphabet[data[i] >> 2]);
        out.append_char(alphabet[(data[i] & 3) << 4]);
        out.append_char('=');
        out.append_char('=');
    } else if (n - i == 2) {
        out.append_char(alphabet[data[i] >> 2]);
        out.append_char(alphabet[((data[i] & 3) << 4) | (data[i + 1] >> 4)]);
        out.append_char(alphabet[(data[i + 1] & 15) << 2]);
        out.append_char('=');
    }
    // Returns 1 only while out.len stays below Buffer::capacity - 1.
    return out.len < Buffer::capacity - 1 ? 1 : 0;
}

int base64_encode(Buffer& out, const char* s) {
    return base64_encode(out, reinterpret_cast<const unsigned char*>(s), static_cast<int>(strlen(s)));
}

int base64_decode(Buffer& out, const char* text) {
    if (!text) return 0;
    decode_stream(text, [&](unsigned char b) {
        out.append_char(static_cast<char>(b));
        return true;
    });
    return out.len < Buffer::capacity - 1 ? 1 : 0;
}

int base64_decode(unsigned char* out, int max, const char* text) {
    if (!out || !text || !*text || max < 1) return 0;
    int stored = 0;
    const char* rest = decode_stream(text, [&](unsigned char b) {
        out[stored++] = b;
        return stored < max;
    });
    // A full array counts as an error only when data characters remain. With max 1, "TWE=" stops
    // with "E=" left and returns 0, while "TQ==" leaves "==" and returns 1.
    if (stored >= max && *rest && *rest != '=') return 0;
    return stored;
}
