#pragma once

#include <sys/stat.h>

// The sound pack's folders, lists and sounds are used only when they are the
// player's own: the rules of the settings files. Another user could have
// made the pack's folder while the configuration folder was open to them,
// and then vouch for any file in its list or put any sound in custom/.

// How vask_pack_open_own_file went.
enum class vask_pack_open { opened, missing, refused };

// Opens rel (a checked relative name) below the folder base for reading:
// every folder on the way and the file itself must be the player's own and
// no link. The descriptor, or -1 with *how saying whether nothing is there
// or what is there was refused (*why, when given, says why).
int vask_pack_open_own_file(const char* base, const char* rel, vask_pack_open* how, const char** why);

// A folder of the sound pack (path without a trailing '/') that is a link,
// another user's or no folder is moved aside and said, as a settings folder
// is. With make, a missing folder is then made (mode 0700). The player's own
// folder that others may write to is made private. True when path is now
// the player's own folder, or nothing when make is false. One that could not
// be examined (an I/O error) is said and left in place, and false.
bool vask_pack_keep_own_folder(const char* path, bool make);

// One of the pack's lists (update_manifest.lst, update_exclude.lst) that is
// a link, another user's or cannot be read is moved aside and said; the
// updater then goes on as without it.
void vask_pack_keep_own_list(const char* path);
