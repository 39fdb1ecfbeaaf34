#pragma once

#include <string>
#include <utility>

#include "config/damaged_settings_file.h"
#include "config/file_baseline.h"
#include "config/settings_on_disk.h"
#include "foundation/settings_files.h"
#include "foundation/settings_save_lock.h"

// The save of a settings file: read it as it is on disk now, merge this
// run's changes onto it, keep a damaged one aside, and write.

// Saves the values of now_text, which differ from baseline's, to the file at
// path: only the values that differ, onto the file as it is on disk now.
// Without a baseline to tell the changes by (a first run, a file set aside)
// or without a path, the values go whole; over a file that cannot be read
// whole as ours (damaged by another program, planted since start) too, but
// that file is first kept aside and named, as at start-up; a file that
// could not be read (an I/O error) stays as it is and the save fails, said
// as a failed save. Values reads a file's text (read_file_text); ready(v)
// readies an empty one; merge(base, mine, disk) gives the merged file's
// text; write(text) writes the whole file, true when it is saved. True when
// the file holds now_text's values; the baseline then is now_text.
template <typename Values, typename Ready, typename Merge, typename Write>
bool save_onto_file(file_baseline& baseline, const char* path, std::string now_text, Ready ready, Merge merge,
                    Write write) {
    // Another copy of the program saving now finishes first, and is read.
    const settings_save_lock hold(path);
    std::string file = now_text;
    std::string on_disk;
    std::string why;
    // A file whose copy is owed gets it from the write's own check.
    const bool owed = path && settings_file_copy_owed(path);
    settings_item item = path ? read_settings_file_text(path, &on_disk, &why) : settings_item::missing;
    // A file that could not be read now may hold another copy's changes: it
    // is left as it is, and this save waits for a read that works.
    if (item == settings_item::read_failed) {
        note_settings_save_failed(path, why);
        return false;
    }
    // A folder or FIFO in its place holds no settings: the write meets it.
    if (item == settings_item::damaged && settings_item_is_no_plain_file(path)) item = settings_item::missing;
    Values disk;
    ready(disk);
    bool merged = false;
    if (item == settings_item::usable && !disk.read_file_text(on_disk, &why)) {
        if (!why.empty()) item = settings_item::damaged;
    } else if (item == settings_item::usable && baseline.text()) {
        // Each side as it reads back from its text, so that only real
        // changes differ.
        Values base;
        Values mine;
        ready(base);
        ready(mine);
        if (base.read_file_text(*baseline.text()) && mine.read_file_text(now_text)) {
            file = merge(base, mine, disk);
            merged = true;
        }
    }
    if ((item == settings_item::damaged || item == settings_item::not_yours) && !owed) {
        if (!replace_damaged_settings_file(path, "settings file", item, why, file)) return false;
    } else if (!(merged && file == on_disk) && !write(file)) {
        return false;
    }
    baseline.saved(std::move(now_text));
    return true;
}
