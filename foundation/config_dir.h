#pragma once

#include <string>
#include <vector>

// The per-user configuration directory that holds every file of the program.
// It is chosen and created once at start-up; the first usable candidate of
// HOME + "/Library/" + name, "." + name, "/tmp/" + name and name is kept.
// An empty HOME counts as an unset one.

class Buffer;

// Chooses, creates and stores the directory for the base name; 1 on success.
// A candidate that cannot be used is passed over with its reason in the log.
int vask_client_set_up_config_directory(const char* name);

// The candidates the last set-up passed over, one line each in words for the
// player: which folder (one in the working folder with its path before it)
// and why.
const std::vector<std::string>& vask_client_config_directories_passed_over();

// Why set-up for name found no directory, in words for the player: HOME
// unset (then no folder was tried), or none of the candidates usable, which
// it names in set-up's order.
void vask_client_describe_config_directory_failure(const char* name, Buffer& out);

// Creates path (mode 0700, parents included) and proves it writable. An
// existing directory is accepted only when it is a real directory (not a
// link) owned by this user; when group or others may write to it, that is
// taken away first. Checked, changed and probed through one descriptor
// opened without following a link; a path under the settings folder is
// reached from that folder's descriptor (see own_place). 1 when usable.
int vask_client_verify_config_directory_path(const char* path);

// The stored path without a trailing separator, or null before set-up. A
// folder in the working folder is stored with that folder's path before it.
const char* vask_client_get_config_directory_path();

// The settings folder itself, as set-up opened and checked it (O_RDONLY |
// O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC; the player's own, a real folder, not
// writable by group or others), or -1 before set-up. It is held for the
// whole run: every file under the stored path is reached through it, so a
// folder swapped for a link or another folder after set-up is never used.
int vask_client_get_config_directory_fd();

// At a save: whether the folder at the stored path is still the one held.
// One the player moved away stays in use, and the player is told where it
// is now; when another folder stands at the path (a backup restored over
// it) or the held one was removed, the folder at the path is checked and
// made as at set-up (a real folder, the player's own, group and others'
// write access taken away) and held from now on, under the same descriptor
// number. Each change is told once (standard error, the log and the main
// view). 1 when another folder is held now: its files are not the ones this
// run read.
int vask_client_recheck_config_directory();

// Changes the working directory to the settings folder held open (fchdir);
// 1 on success.
int vask_client_cd_to_config_directory();
