#pragma once

#include <cstddef>

#include "draw/color.h"
#include "foundation/memory_pool.h"

// One run of text in one colour. Chunks come only from the process-wide
// chunk pool; their text lies in the text blocks of the chain that holds them
// and is not NUL-terminated.
struct vask_textctrl_chunk {
    vask_color color;
    // Bytes of text.
    int length;
    const char* text;
    vask_textctrl_chunk* next;
    // Pixel width; master chunks keep 0 (lines measure their own text).
    int width;
    // The bytes the owner was given that the text stands for: with
    // one_for_one set, one for each byte of it (a partial drop of the text
    // drops as many); else all of them go with the last of its text (blanks
    // widened from tabs stand for the tabs, text the owner keeps no record
    // of for none).
    unsigned source : 31;
    unsigned one_for_one : 1;

    static void* operator new(std::size_t bytes);
    static void operator delete(void* p, std::size_t bytes);
};

extern vask_memory_pool<vask_textctrl_chunk> vask_textctrl_chunk_pool;

// Append-only storage for text: blocks that grow from 4 KiB to 1 MiB, each
// written only as far as text has been put into it, freed together or, as
// the oldest text goes, oldest first.
class text_blocks {
public:
    text_blocks() = default;
    text_blocks(const text_blocks&) = delete;
    text_blocks& operator=(const text_blocks&) = delete;
    ~text_blocks() { clear(); }

    // Copies up to length bytes into the newest block, starting a new block
    // when it is full; returns how many were copied (at least 1 when length is
    // at least 1) and where they went.
    int put(const char* bytes, int length, const char** where);
    // Where the next byte will go, null before the first block.
    const char* end() const { return next_; }
    void clear();
    void swap(text_blocks& other);
    // Frees the oldest blocks before the one that holds p.
    void release_before(const char* p);
    // Bytes of the blocks held, written or not.
    long long held() const { return held_; }

    static constexpr int first_block = 4096;
    static constexpr int largest_block = 1 << 20;

private:
    struct block {
        block* previous;
        block* next;
        char* end;
    };
    block* oldest_ = nullptr;
    block* newest_ = nullptr;
    char* next_ = nullptr;
    char* limit_ = nullptr;
    // Pages of the newest block are present up to here.
    char* present_ = nullptr;
    int next_size_ = first_block;
    long long held_ = 0;
};

// A place in a chain of chunks: a byte of a chunk's text, or its end.
struct text_position {
    vask_textctrl_chunk* chunk = nullptr;
    int offset = 0;
};

// A list of coloured chunks and the blocks their text lives in. Text
// appended in the colour of the last chunk right behind its text extends that
// chunk, so a chain holds about one chunk per colour change.
class text_chunk_chain {
public:
    text_chunk_chain() = default;
    text_chunk_chain(const text_chunk_chain&) = delete;
    text_chunk_chain& operator=(const text_chunk_chain&) = delete;
    ~text_chunk_chain() { clear(); }

    // Returns where the appended text starts; length 0 appends nothing.
    // The text stands for source bytes of what the owner was given; -1: one
    // for each of its bytes.
    text_position append(const char* bytes, int length, const vask_color& color, int source = -1);
    // Gives every chunk back to the pool and frees the blocks.
    void clear();
    void swap(text_chunk_chain& other);
    // Drops the oldest bytes of the text: the chunks they hold wholly go back
    // to the pool and the blocks left without text are freed, so the cost
    // follows what goes. The last chunk stays, as later text may extend it.
    void drop_front(long long bytes);
    // How many bytes of what the owner was given the oldest bytes of the
    // text stand for (see vask_textctrl_chunk::source).
    long long source_of_front(long long bytes) const;
    // Where the text kept starts, and how many bytes it holds.
    text_position start() const { return text_position{first, first_offset}; }
    long long kept() const { return written - dropped; }

    vask_textctrl_chunk* first = nullptr;
    // Bytes of the first chunk that were dropped.
    int first_offset = 0;
    vask_textctrl_chunk** tail = &first;
    vask_textctrl_chunk* last = nullptr;
    // Bytes appended since the chain was last emptied, and of them dropped.
    long long written = 0;
    long long dropped = 0;
    // Chunks in the chain.
    long long chunks = 0;
    text_blocks blocks;
};

// Calls piece(text, length, chunk) for the consecutive pieces of the length
// bytes that start at from, following the chunks' links; stops early when the
// chain ends.
template <class Piece>
void for_each_text_piece(text_position from, long long length, Piece piece) {
    vask_textctrl_chunk* c = from.chunk;
    int offset = from.offset;
    while (length > 0 && c) {
        int n = c->length - offset;
        if (n > length) n = static_cast<int>(length);
        if (n > 0) {
            piece(c->text + offset, n, c);
            length -= n;
        }
        c = c->next;
        offset = 0;
    }
}
