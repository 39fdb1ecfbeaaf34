#pragma once

#include "foundation/buffer.h"

// Names that reach the sound-pack folder from outside: file names of the web
// host's manifest and sound names of the game server. Both are checked here
// before they touch a path.

// Longest name accepted, in characters.
inline constexpr int vask_pack_name_max = 255;

// 1 for a plain relative name: parts of letters, digits, '_', '-' and '.'
// joined by single '/', no part "." or "..", at most vask_pack_name_max
// characters. Anything else (absolute, backslash, control character,
// empty part) gives 0.
int vask_pack_name_is_plain(const char* name);

// 1 for a name of the updater's own files in the sound-pack folder: the two
// lists, the lock file, the writability probe, and everything under "tmp/"
// (the download area) and "custom/" (the player's replacements).
int vask_pack_name_is_reserved(const char* name);

// Appends name to out for a log line: control characters, '\' and bytes of
// 127 or more as \xNN, cut after 200 characters with a note of the length.
void vask_pack_name_visible(const char* name, Buffer& out);
