#pragma once

#include <string>
#include <vector>

// Lines about the player's own files that must reach the player: a settings
// file set aside, a save that failed, a folder passed over. A player started
// from a desktop never sees standard error, so each line also waits for the
// main view, which shows it on its next tick (or its first, for a line from
// start-up). Any thread may post.

// Standard error ("brindle: " + line), the debug log at level 1 and the
// main view.
void post_player_notice(const char* line);

// The main view only, for a line that standard error and the log already
// have.
void show_player_notice(const char* line);

// The lines that wait for the main view, oldest first; taking them empties
// the queue. At most player_notice_queue_max wait: later ones are counted and
// said in one line after them.
inline constexpr size_t player_notice_queue_max = 32;
std::vector<std::string> take_player_notices();
