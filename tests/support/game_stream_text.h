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

// The scripted game server's script that answers the client's hello line
// with this stream.
inline std::string answer_hello(const std::string& stream) {
    return "[{\"expect\": 1}, {\"send\": " + json_text(stream) + "}]";
}

// An empty map: the slide letter, then the rows of the map text with every
// cell '@' (nothing there).
inline std::string empty_map_text() {
    std::string text = "@";
    auto rows = [&](int count, int width) {
        for (int i = 0; i < count; i++) text += std::string(static_cast<size_t>(width), '@') + "\n";
    };
    rows(12, 11);
    rows(11, 12);
    rows(24, 12);
    rows(11, 44);
    return text;
}
