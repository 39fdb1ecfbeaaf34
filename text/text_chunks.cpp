/*
 * Stores appended text in malloc'd blocks of growing size and describes it as a singly linked list
 * of coloured chunks taken from one process-wide pool. text_chunk_chain::append copies bytes
 * through text_blocks::put, which may split them at a block's end, and for each piece either
 * extends the last chunk or links a new one at tail. drop_front deletes whole chunks from the
 * front, keeps the last one, and then has the blocks free those lying wholly before the new first
 * chunk's text. Each chunk's source count records how many of the owner's input bytes it stands
 * for, and source_of_front sums those counts over the oldest text.
 */
#include "text/text_chunks.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "foundation/debug_log.h"

// Every vask_textctrl_chunk created with new comes from this one pool, shared by all chains.
vask_memory_pool<vask_textctrl_chunk> vask_textctrl_chunk_pool("class vask_textctrl_chunk", 0x40000);

void* vask_textctrl_chunk::operator new(std::size_t bytes) { return vask_textctrl_chunk_pool.allocate(bytes); }

void vask_textctrl_chunk::operator delete(void* p, std::size_t bytes) { vask_textctrl_chunk_pool.release(p, bytes); }

int text_blocks::put(const char* bytes, int length, const char** where) {
    if (length <= 0) {
        *where = next_;
        return 0;
    }
    // This also holds before the first block, when both pointers are null. Each new block is twice
    // the last (4096, 8192 and so on, up to largest_block). Only the room left in the newest block
    // is filled, so a long text comes back in pieces and the caller must loop.
    if (next_ == limit_) {
        size_t size = static_cast<size_t>(next_size_);
        auto* b = static_cast<block*>(malloc(sizeof(block) + size));
        if (!b) {
            if (vask_client_debug_log_level >= 1)
                vask_client_debug_log_function("Error in vask_textctrl, out of memory for %d bytes of text.\n",
                                               next_size_);
            abort();
        }
        b->previous = newest_;
        b->next = nullptr;
        if (newest_)
            newest_->next = b;
        else
            oldest_ = b;
        newest_ = b;
        next_ = reinterpret_cast<char*>(b + 1);
        limit_ = next_ + size;
        b->end = limit_;
        held_ += next_size_;
        present_ = next_;
        // What is not written yet is out of bounds for the sanitizer.
        vask_pool_slot_poison(next_, size);
        if (next_size_ < largest_block) next_size_ *= 2;
    }
    int n = static_cast<int>(limit_ - next_);
    if (n > length) n = length;
    // Pages are populated ahead of the write in steps of at most vask_populate_window, never past
    // limit_. Only the n bytes written are unpoisoned, so the rest of the block stays out of
    // bounds.
    while (next_ + n > present_) {
        size_t left = static_cast<size_t>(limit_ - present_);
        size_t step = left < vask_populate_window ? left : vask_populate_window;
        vask_populate_pages(present_, step);
        present_ += step;
    }
    vask_pool_slot_unpoison(next_, static_cast<size_t>(n));
    memcpy(next_, bytes, static_cast<size_t>(n));
    *where = next_;
    next_ += n;
    return n;
}

// Frees from newest to oldest along the previous links; resetting next_size_ makes the next block
// start at 4096 again.
void text_blocks::clear() {
    while (newest_) {
        block* previous = newest_->previous;
        held_ -= newest_->end - reinterpret_cast<char*>(newest_ + 1);
        vask_pool_slot_unpoison(newest_, sizeof(block));
        free(newest_);
        newest_ = previous;
    }
    oldest_ = nullptr;
    next_ = limit_ = present_ = nullptr;
    next_size_ = first_block;
}

void text_blocks::release_before(const char* p) {
    const auto at = reinterpret_cast<uintptr_t>(p);
    // The newest block is never freed, even when p lies in none of the blocks; the walk stops at
    // the first block whose data holds p.
    while (oldest_ && oldest_ != newest_) {
        if (at >= reinterpret_cast<uintptr_t>(oldest_ + 1) && at < reinterpret_cast<uintptr_t>(oldest_->end)) return;
        block* next = oldest_->next;
        held_ -= oldest_->end - reinterpret_cast<char*>(oldest_ + 1);
        vask_pool_slot_unpoison(oldest_, sizeof(block));
        free(oldest_);
        oldest_ = next;
        oldest_->previous = nullptr;
    }
}

void text_blocks::swap(text_blocks& other) {
    std::swap(oldest_, other.oldest_);
    std::swap(newest_, other.newest_);
    std::swap(next_, other.next_);
    std::swap(limit_, other.limit_);
    std::swap(present_, other.present_);
    std::swap(next_size_, other.next_size_);
    std::swap(held_, other.held_);
}

text_position text_chunk_chain::append(const char* bytes, int length, const vask_color& color, int source) {
    text_position start;
    const bool one_for_one = source < 0;
    while (length > 0) {
        const char* where = nullptr;
        // This is where the previous put ended. If where equals it after the put, the bytes went
        // straight behind the earlier ones in the same block rather than into a fresh block.
        const char* follows = blocks.end();
        int n = blocks.put(bytes, length, &where);
        // Text that stands for its bytes one for one, and text that stands
        // for what it was made of as a whole, never share a chunk.
        const int part_source = one_for_one ? n : n == length ? source : 0;
        // part_source gives a whole-text source only to the piece that ends the text. For example,
        // source 1 for eight blanks split 3 and 5 across a block end gives the pieces 0 and then
        // 1.
        if (last && where == follows && last->text + last->length == where && last->color == color &&
            last->one_for_one == one_for_one) {
            // start points into the extended chunk at its old length, where the new bytes begin; a
            // length of 0 returns a null chunk.
            if (!start.chunk) start = {last, last->length};
            last->length += n;
            last->source += static_cast<unsigned>(part_source);
        } else {
            auto* c = new vask_textctrl_chunk;
            c->color = color;
            c->length = n;
            c->text = where;
            c->next = nullptr;
            c->width = 0;
            c->source = static_cast<unsigned>(part_source);
            c->one_for_one = one_for_one ? 1 : 0;
            *tail = c;
            tail = &c->next;
            last = c;
            chunks++;
            if (!start.chunk) start = {c, 0};
        }
        written += n;
        bytes += n;
        length -= n;
    }
    return start;
}

void text_chunk_chain::clear() {
    while (first) {
        vask_textctrl_chunk* next = first->next;
        delete first;
        first = next;
    }
    tail = &first;
    last = nullptr;
    first_offset = 0;
    written = 0;
    dropped = 0;
    chunks = 0;
    blocks.clear();
}

void text_chunk_chain::drop_front(long long bytes) {
    if (bytes > kept()) bytes = kept();
    if (bytes <= 0) return;
    dropped += bytes;
    while (bytes > 0) {
        // Example: with chunks of 10 and 5 bytes, first_offset 3 and 9 to drop, the first chunk's
        // 7 remaining bytes go with it, and 2 bytes of the last chunk become first_offset.
        const long long left = first->length - first_offset;
        if (bytes < left || first == last) {
            first_offset += static_cast<int>(bytes < left ? bytes : left);
            // What a spent last chunk stood for has gone with it; text that
            // extends it later brings its own.
            if (bytes >= left && !first->one_for_one) first->source = 0;
            break;
        }
        bytes -= left;
        vask_textctrl_chunk* next = first->next;
        delete first;
        chunks--;
        first = next;
        first_offset = 0;
    }
    // A chunk's text lies in one block, and blocks fill in the chunks' order.
    blocks.release_before(first->text);
}

// A chunk counted as a whole adds its source only when all of its remaining bytes fall inside the
// count; a part of it adds nothing, because its source goes with its last byte.
long long text_chunk_chain::source_of_front(long long bytes) const {
    long long source = 0;
    const vask_textctrl_chunk* c = first;
    int offset = first_offset;
    while (bytes > 0 && c) {
        const long long left = c->length - offset;
        if (bytes < left) {
            if (c->one_for_one) source += bytes;
            break;
        }
        source += c->one_for_one ? left : c->source;
        bytes -= left;
        c = c->next;
        offset = 0;
    }
    return source;
}

void text_chunk_chain::swap(text_chunk_chain& other) {
    std::swap(first, other.first);
    std::swap(last, other.last);
    std::swap(first_offset, other.first_offset);
    std::swap(written, other.written);
    std::swap(dropped, other.dropped);
    std::swap(chunks, other.chunks);
    std::swap(tail, other.tail);
    // When a chain is empty its tail points at that object's own first field, so after the swap it
    // must name this object's field.
    if (tail == &other.first) tail = &first;
    if (other.tail == &first) other.tail = &other.first;
    blocks.swap(other.blocks);
}
