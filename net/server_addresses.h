#pragma once

// The game's servers, fixed when the program is built. A test build points
// them at 127.0.0.1, and its ports may come from the environment (see
// server_addresses.cpp.in); the ports are references so that they hold their
// final values before any other start-up code reads them.
extern const char* const brindle_game_host;
extern const int& brindle_game_port;
extern const char* const brindle_web_host;
extern const int& brindle_web_port;
extern const char* const brindle_info_host;
extern const int& brindle_info_port;
// The client's version text, sent in the hello line and shown in About.
extern const char* const brindle_version_text;
