#include "draw/utf8_text.h"

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one sequence at p into cp; null at the end of the text. A sequence
// cut short keeps the bits gathered so far and consumes only what it read.
char* utf8_extract_glyph(char* p, int* cp) {
    const unsigned char* s = (const unsigned char*)p;
    unsigned char lead = s[0];
    if (lead == 0) return nullptr;
    int more;
    int value;
    if (lead < 0x80) {
        *cp = lead;
        return p + 1;
    } else if (lead < 0xC0) {
        *cp = lead & 0x3F;
        return p + 1;
    } else if (lead < 0xE0) {
        more = 1, value = lead & 0x1F;
    } else if (lead < 0xF0) {
        more = 2, value = lead & 0x0F;
    } else if (lead < 0xF8) {
        more = 3, value = lead & 0x07;
    } else {
        *cp = '.';
        return p + 1;
    }
    int used = 1;
    while (more-- > 0 && is_continuation(s[used])) value = (value << 6) | (s[used++] & 0x3F);
    *cp = value;
    return p + used;
}

char to_7bit(int cp) {
    if (cp == 9 || cp == 10 || cp == 13) return (char)cp;
    if (cp < 32 || cp >= 127) return '.';
    return (char)cp;
}

template <typename Append>
void convert(const char* utf8, Append append) {
    if (!utf8) return;
    char* p = const_cast<char*>(utf8);
    int cp = 0;
    while ((p = utf8_extract_glyph(p, &cp)) && cp != 0) append(to_7bit(cp));
}

}  // namespace

void utf8_append_7bit(const char* utf8, Buffer& out) {
    convert(utf8, [&](char c) { out.append_char(c); });
}

void utf8_append_7bit(const char* utf8, std::string& out) {
    convert(utf8, [&](char c) { out.push_back(c); });
}
