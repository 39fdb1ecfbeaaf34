#pragma once

#include <string>

#include "foundation/settings_files.h"

// Settings files that could not be used (damaged, or not the player's own)
// and the salvage read from them. The salvage takes the file's place at
// once, so that a kill or a crash right after leaves it under the real name;
// and a file whose copy could not be made is not written over until the copy
// is made, so that nothing of it is lost before the player has a copy.

// Writes text into a temporary beside path, keeps the file at path aside
// (under the name set_aside_and_tell gives, with what, item and why: a
// damaged file of the player's own by a second name, so that it keeps its
// own until the temporary is renamed over it) and puts the temporary in its
// place. True when text now stands at path. When the temporary
// cannot be written the file stays where it is, to be read again at the
// next start; when it cannot be set aside it stays too; both are said, and
// both leave its copy pending.
bool replace_damaged_settings_file(const char* path, const char* what, settings_item item, const std::string& why,
                                   const std::string& text);

// set_aside_and_tell for a file that nothing replaces now; when it could not
// be set aside, its copy is pending. True when it was set aside.
bool set_damaged_settings_file_aside(const char* path, const char* what, settings_item item, const std::string& why);

// The saves' check: true when path may be written, that is when no copy of
// the file there is pending, or the pending copy could be made now.
bool settings_file_writable(const char* path);

// Whether path's copy is pending: settings_file_writable makes it before
// the file is written over.
bool settings_file_copy_owed(const char* path);
