#pragma once

#include "sound/file_updater.h"

// The background thread that keeps the sound pack in the configuration
// directory in step with the game's web host: one update 3 s after start,
// then again six hours after a success, or ten minutes after a failure or
// while another process holds the lock file.

inline constexpr int soundpack_first_wait_ms = 3000;
inline constexpr int soundpack_retry_wait_ms = 600000;
inline constexpr int soundpack_success_wait_ms = 21600000;

// Time in seconds of the last progress line.
extern int last_progress_report_time;

// The overall progress of a run: "Soundpack  NN.N% complete." at the
// verbose level, at most once a second.
void update_progress_callback(void* user, double done, double total);

// The thread body; it never returns.
int soundpack_update_main_thread(void* argument);

// One run of the loop after its first sleep: the update and the lock around
// it. Returns the wait before the next run, in milliseconds. A run that
// fails says why to the player (standard error, the debug log, the main
// view), once until a run succeeds again.
int soundpack_update_once();

// The budget and the free-space floor of the runs that start after it; a
// test sets small ones.
void soundpack_set_limits(const vask_pack_limits& limits);
