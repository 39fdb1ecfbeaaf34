#pragma once

#include <cstdio>
#include <string>

// The game server's framing of a tag: ";sname;data;ename;".
inline std::string tagged(const std::string& name, const std::string& data) {
    return ";s" + name + ";" + data + ";e" + name + ";";
}

// text as a JSON string, for the scripts of the scripted game server: every
// byte outside printable ASCII as \u00XX, so that the server sends it back
// byte for byte.
inline std::string json_text(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char code[8];
            snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}
