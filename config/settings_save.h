#pragma once

#include <string>
#include <utility>

#include "config/damaged_settings_file.h"
#include "config/file_baseline.h"
#include "config/settings_on_disk.h"
#include "foundation/settings_files.h"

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
// text; write(text, replace) writes the whole file (write_settings_file
// with replace), true when it is saved. True when the file holds now_text's
// values; the baseline then is now_text. The caller holds the settings
// folder's lock (settings_save_lock) for the whole save round, when it can.
template <typename Values, typename Ready, typename Merge, typename Write>
bool save_onto_file(file_baseline& baseline, const char* path, std::string now_text, Ready ready, Merge merge,
                    Write write) {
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
    // Each side as it reads back from its text, so that only real changes
    // differ.
    auto merged_onto = [&](const std::string& base_text, const std::string& mine_text, Values& onto,
                           std::string* out) {
        Values base;
        Values mine;
        ready(base);
        ready(mine);
        if (!base.read_file_text(base_text) || !mine.read_file_text(mine_text)) return false;
        *out = merge(base, mine, onto);
        return true;
    };
    if (item == settings_item::usable && !disk.read_file_text(on_disk, &why)) {
        if (!why.empty()) item = settings_item::damaged;
    } else if (item == settings_item::usable && baseline.text()) {
        merged = merged_onto(*baseline.text(), now_text, disk, &file);
    }
    if ((item == settings_item::damaged || item == settings_item::not_yours) && !owed) {
        if (!replace_damaged_settings_file(path, "settings file", item, why, file)) return false;
        baseline.saved(std::move(now_text));
        return true;
    }
    if (merged && file == on_disk) {
        baseline.saved(std::move(now_text));
        return true;
    }
    // Another copy may save between this read and the rename, with the lock
    // given up or with none to be had: what the rename finds in place of the
    // file read gets this save's changes merged onto it. Several copies
    // without the lock may write over one another's files: each keeps what
    // it asserts (this run's changes, and what it found another copy had
    // changed in a file it wrote over) and puts all of it onto whatever it
    // finds, until it replaces the file it expected. A value equal to the
    // one this run last saved is no change to keep: a copy that read an
    // older file puts such values back, and they are not taken up.
    settings_replace replace;
    // A damaged file whose copy was just made is replaced as it was read.
    if (item == settings_item::usable || item == settings_item::damaged) replace.read = on_disk;
    const std::string* base_text = baseline.text() ? &*baseline.text() : nullptr;
    auto load = [&](Values& v, const std::string* text) {
        ready(v);
        return !text || v.read_file_text(*text);
    };
    // The base with every value this save keeps.
    std::string asserted = now_text;
    replace.merge_onto = [&](int, const std::string* expected, const std::string&, const std::string& other,
                             std::string* text, std::string* other_why) {
        Values found;
        ready(found);
        if (!found.read_file_text(other, other_why)) {
            if (other_why->empty()) *other_why = "it holds no settings of its own";
            return false;
        }
        Values was;
        Values base;
        Values mine;
        Values theirs;
        if (expected && load(was, expected) && load(base, base_text) && load(mine, &asserted) &&
            load(theirs, base_text)) {
            // What the other copy changed from what this one expected, as
            // far as it differs from this run's last saved values.
            const std::string changed = merge(was, found, theirs);
            Values changed_values;
            if (load(changed_values, &changed)) asserted = merge(base, mine, changed_values);
        }
        Values base_now;
        Values asserted_now;
        if (!load(base_now, base_text) || !load(asserted_now, &asserted)) return false;
        *text = merge(base_now, asserted_now, found);
        return true;
    };
    if (!write(file, &replace)) return false;
    baseline.saved(std::move(now_text));
    return true;
}
