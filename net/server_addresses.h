#pragma once

// The game's servers, fixed when the program is built. A test build points
// them at 127.0.0.1.
extern const char* const brindle_game_host;
extern const int brindle_game_port;
extern const char* const brindle_web_host;
extern const int brindle_web_port;
extern const char* const brindle_info_host;
extern const int brindle_info_port;
// The client's version text, sent in the hello line and shown in About.
extern const char* const brindle_version_text;
