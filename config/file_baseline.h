#pragma once

#include <optional>
#include <string>
#include <utility>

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
        // A file this run found missing (marked unsaved from the start) began as none.
        if (unsaved_) first_kept_ = true;
        text_ = std::move(now_text);
        unsaved_ = false;
        keep_first();
    }
    // After a step that only restated what was read; unsaved stays unsaved.
    void restated(std::string now_text) {
        if (unsaved_) return;
        text_ = std::move(now_text);
        keep_first();
    }
    // The file is not the one this run read and saved (a backup restored
    // over the settings folder): every change of this run, not only those
    // since the last save, goes onto it at the next save.
    void take_up_anew() {
        text_ = first_;
        unsaved_ = true;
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
    void keep_first() {
        if (!first_kept_) first_ = text_;
        first_kept_ = true;
    }

    std::optional<std::string> text_;
    // What the file held when this run first read it (or what a record made
    // in this run began as); none when this run found no file.
    std::optional<std::string> first_;
    bool first_kept_ = false;
    bool unsaved_ = false;
};
