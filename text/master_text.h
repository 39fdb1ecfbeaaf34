#pragma once

#include <memory>
#include <vector>

#include "draw/color.h"
#include "text/text_chunks.h"

class master_text;

// The text that one who refers into a store's master text (a view's render
// list) holds itself: copies of what the store does not hold as it was
// given, and the store's old text that a clear left here because it may
// still be pointed into. Both go together when the holder lets go of its
// text (clear, a swap with text that is then dropped, or its end), so no
// separate step can be forgotten.
class held_text {
public:
    held_text() = default;
    held_text(const held_text&) = delete;
    held_text& operator=(const held_text&) = delete;
    ~held_text();

    // Copies length bytes in; returns where they start. Copies made one
    // after another read on as one range.
    text_position append(const char* bytes, int length) { return copies_.append(bytes, length, vask_color{0, 0, 0}); }
    // Bytes of copies held.
    long long size() const { return copies_.kept(); }
    // Frees the copies and the store text left here.
    void clear();
    // Drops the oldest bytes of the copies.
    void drop_front(long long bytes);
    // Swaps the text; which master text leaves its old text here stays.
    void swap(held_text& other);

private:
    friend class master_text;
    text_chunk_chain copies_;
    std::vector<std::unique_ptr<text_chunk_chain>> cleared_;
    master_text* master_ = nullptr;
};

// A store's master text: every piece appended since the last clear, in
// order, held once. The store's lines refer into it, and so may one other
// holder: a clear leaves the old text with that holder instead of freeing
// it, and counts itself, so that a reference taken earlier can tell whether
// the text still goes on from it.
class master_text {
public:
    master_text() = default;
    master_text(const master_text&) = delete;
    master_text& operator=(const master_text&) = delete;
    ~master_text();

    // Appends length bytes in a colour; as_given tells whether they are the
    // bytes the caller was given, unchanged, and source how many of the bytes
    // given they stand for (-1: one for each). Returns where they start.
    text_position append(const char* bytes, int length, const vask_color& color, bool as_given, int source = -1) {
        last_append_ = chain_.append(bytes, length, color, source);
        last_append_length_ = length;
        last_append_as_given_ = as_given;
        return last_append_;
    }
    // Starts again empty; the old text goes to the holder, or is freed when
    // there is none.
    void clear();

    // The first chunk (null when empty), where the text kept starts in it,
    // and the bytes kept.
    vask_textctrl_chunk* first() const { return chain_.first; }
    text_position start() const { return chain_.start(); }
    long long size() const { return chain_.kept(); }
    // The chunks the text is held in.
    long long chunk_count() const { return chain_.chunks; }

    // Where the last append put its text when that was exactly the length
    // bytes the caller gave, unchanged; null otherwise.
    const text_position* last_append_as_given(int length) const {
        return last_append_as_given_ && last_append_length_ == length ? &last_append_ : nullptr;
    }
    int last_append_length() const { return last_append_length_; }

    // The end of the text now.
    struct mark {
        long long written = 0;
        long long clears = 0;
    };
    mark end() const { return mark{chain_.written, clears_}; }
    // Whether no clear came since m and the last append, of length bytes,
    // went right where m was the end.
    bool follows(const mark& m, int length) const { return m.clears == clears_ && chain_.written - length == m.written; }
    // Clears so far.
    long long clears() const { return clears_; }

    // Bytes given that made no text before the text (the line feeds that a
    // clear drops from the start of the next text).
    void skipped_at_front(int bytes) { skipped_ += bytes; }
    // How many of the bytes given the oldest bytes of the text stand for,
    // the bytes skipped before them included.
    long long source_of_front(long long bytes) const {
        return bytes > 0 ? skipped_ + chain_.source_of_front(bytes) : 0;
    }
    // Drops the oldest bytes of the text, which no line refers to any more;
    // the text kept stays where it is.
    void drop_front(long long bytes) {
        if (bytes <= 0) return;
        chain_.drop_front(bytes);
        skipped_ = 0;
    }
    // The bytes of the blocks the text is held in.
    long long held_bytes() const { return chain_.blocks.held(); }

    // Leaves the text of later clears with holder; null frees it again.
    void keep_cleared_text_in(held_text* holder);

private:
    text_chunk_chain chain_;
    held_text* holder_ = nullptr;
    long long clears_ = 0;
    long long skipped_ = 0;
    text_position last_append_;
    int last_append_length_ = 0;
    bool last_append_as_given_ = false;
};
