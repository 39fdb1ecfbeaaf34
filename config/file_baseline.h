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
