#pragma once

#include <optional>
#include <string>
#include <utility>

#include "config/damaged_settings_file.h"
#include "config/settings_on_disk.h"
#include "foundation/settings_save_lock.h"

// What a settings file held as this run last read or wrote it, kept as the
// text this run would write for those values. A save compares the values of
// now with it: equal means this run changed nothing there and writes nothing,
// so another copy of the program on the same folder keeps what it wrote; a
// setting that differs is one this run changed, and only those go onto the
// file as it is on disk then.
class file_baseline {
public:
    // None for a file this run neither read nor wrote (a record made in this
    // run): everything it holds counts as changed.
    const std::optional<std::string>& text() const { return text_; }

    // Whether a save of now_text has anything to write.
    bool differs(const std::string& now_text) const { return unsaved_ || text_ != now_text; }

    // After the file was read or written: its values are now_text.
    void saved(std::string now_text) {
        text_ = std::move(now_text);
        unsaved_ = false;
    }
    // After a step that only restated what was read; unsaved stays unsaved.
    void restated(std::string now_text) {
        if (!unsaved_) text_ = std::move(now_text);
    }
    // The file does not hold what this run has (it was set aside, or the
    // values came from elsewhere) until the next save.
    void mark_unsaved() { unsaved_ = true; }
    // A copy of values that their file does not hold is not held by this
    // one's file either.
    void copy_unsaved_from(const file_baseline& other) {
        if (other.unsaved_) unsaved_ = true;
    }

private:
    std::optional<std::string> text_;
    bool unsaved_ = false;
};

// Saves the values of now_text, which differ from baseline's, to the file at
// path: only the values that differ, onto the file as it is on disk now.
// Without a baseline to tell the changes by (a first run, a file set aside)
// or without a path, the values go whole; over a file that cannot be read
// whole as ours (damaged by another program, planted since start) too, but
// that file is first kept aside and named, as at start-up. Values reads a
// file's text (read_file_text); ready(v) readies an empty one; merge(base,
// mine, disk) gives the merged file's text; write(text) writes the whole
// file, true when it is saved. True when the file holds now_text's values;
// the baseline then is now_text.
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
    // A folder or FIFO in its place holds no settings: the write meets it.
    if (item == settings_item::unreadable && settings_item_is_no_plain_file(path)) item = settings_item::missing;
    Values disk;
    ready(disk);
    bool merged = false;
    if (item == settings_item::usable && !disk.read_file_text(on_disk, &why)) {
        if (!why.empty()) item = settings_item::unreadable;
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
    if ((item == settings_item::unreadable || item == settings_item::not_yours) && !owed) {
        if (!replace_damaged_settings_file(path, "settings file", item, why, file)) return false;
    } else if (!(merged && file == on_disk) && !write(file)) {
        return false;
    }
    baseline.saved(std::move(now_text));
    return true;
}
