/*
 * Frees and swaps a holder's text, and ties a master text to the one holder that takes its cleared
 * text. Each side's destructor breaks the tie, so neither keeps a pointer to the other once gone.
 */
#include "text/master_text.h"

#include <utility>

held_text::~held_text() {
    if (master_) master_->keep_cleared_text_in(nullptr);
}

void held_text::clear() {
    copies_.clear();
    cleared_.clear();
}

void held_text::drop_front(long long bytes) {
    // Dropping at least all that is held empties the copies rather than asking the chain to drop
    // past its end.
    if (bytes >= copies_.kept())
        copies_.clear();
    else
        copies_.drop_front(bytes);
}

void held_text::swap(held_text& other) {
    copies_.swap(other.copies_);
    cleared_.swap(other.cleared_);
}

master_text::~master_text() { keep_cleared_text_in(nullptr); }

void master_text::clear() {
    clears_++;
    skipped_ = 0;
    // An empty master has nothing worth keeping, so its chain is just cleared.
    if (holder_ && chain_.first) {
        auto kept = std::make_unique<text_chunk_chain>();
        kept->swap(chain_);
        holder_->cleared_.push_back(std::move(kept));
    } else {
        chain_.clear();
    }
    last_append_ = text_position{};
    last_append_length_ = 0;
    last_append_as_given_ = false;
}

void master_text::keep_cleared_text_in(held_text* holder) {
    if (holder_) holder_->master_ = nullptr;
    holder_ = holder;
    if (!holder) return;
    // A holder takes the old text of one master text only.
    if (holder->master_ && holder->master_ != this) holder->master_->holder_ = nullptr;
    holder->master_ = this;
}
