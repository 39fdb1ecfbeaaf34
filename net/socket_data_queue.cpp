/*
 * Queues socket bytes in a linked chain of fixed-size blocks. store appends to current, the last
 * block that has room. read_block and get_line consume from head and hand each spent full block to
 * a free list shared by all queues. That free list is guarded by one mutex, but no lock covers a
 * queue's own chain. A positive max_buffers caps the chain, and overflow records that a store hit
 * the cap. chain_is_consistent is the gate every consuming reader passes: it drops spent blocks
 * and reports miscounted chains.
 */
#include "net/socket_data_queue.h"

#include <cstring>
#include <mutex>

#include "foundation/debug_log.h"

namespace {

constexpr int socket_source = 2;
// get_line and copy_text_without_remove keep their output one byte below Buffer::capacity.
constexpr int line_limit = Buffer::capacity - 1;

// A function-local static is built on first use, so the lock exists before any start-up code or
// destructor touches the free list.
std::mutex& free_list_lock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

private_socket_queue_buffer* private_socket_queue_buffer::empty_buffer_list = nullptr;

// Reuses a block from the free list when there is one and allocates otherwise. Either way the
// positions are reset, so a recycled block shows none of its old bytes.
private_socket_queue_buffer* private_socket_queue_buffer::get_buffer() {
    private_socket_queue_buffer* b = nullptr;
    {
        std::lock_guard<std::mutex> hold(free_list_lock());
        b = empty_buffer_list;
        if (b) empty_buffer_list = b->next;
    }
    if (!b) b = new private_socket_queue_buffer;
    b->write_position = 0;
    b->read_position = 0;
    b->next = nullptr;
    b->data[0] = 0;
    return b;
}

// Splices a whole chain onto the free list in one locked step. The tail walk runs outside the
// lock, since the chain still belongs to the caller.
void private_socket_queue_buffer::free_buffer_list(private_socket_queue_buffer* list) {
    if (!list) return;
    private_socket_queue_buffer* tail = list;
    while (tail->next) tail = tail->next;
    std::lock_guard<std::mutex> hold(free_list_lock());
    tail->next = empty_buffer_list;
    empty_buffer_list = list;
}

vask_socket_data_queue::~vask_socket_data_queue() { clear(); }

void vask_socket_data_queue::clear() {
    // Every block goes back to the free list, read or not, so unread bytes are dropped.
    private_socket_queue_buffer::free_buffer_list(head);
    head = nullptr;
    current = nullptr;
    buffers_in_use = 0;
}

int vask_socket_data_queue::try_create_new_buffer() {
    // A max_buffers of zero or below means no cap. With max_buffers 2 and two blocks in use, the
    // next store fails and sets overflow.
    if (max_buffers > 0 && buffers_in_use >= max_buffers) {
        overflow = 1;
        return 0;
    }
    private_socket_queue_buffer* b = private_socket_queue_buffer::get_buffer();
    if (!head) {
        head = b;
    } else {
        private_socket_queue_buffer* tail = head;
        while (tail->next) tail = tail->next;
        tail->next = b;
    }
    current = b;
    buffers_in_use++;
    overflow = 0;
    return 1;
}

int vask_socket_data_queue::store(char c) {
    if (!current && !try_create_new_buffer()) return 0;
    current->data[current->write_position++] = c;
    // A full block gives up current, so the next store starts a fresh block instead of writing
    // into one that may be partly read.
    if (current->write_position >= private_socket_queue_buffer::block_size) current = nullptr;
    return 1;
}

int vask_socket_data_queue::store(const char* data, int size) {
    if (!data || size < 1) return 0;
    int stored = 0;
    while (stored < size) {
        if (!current && !try_create_new_buffer()) break;
        // If 10 bytes of room remain and 25 are given, 10 go here and 15 go to a fresh block. The
        // return is smaller than size when the cap stops the loop partway.
        int room = private_socket_queue_buffer::block_size - current->write_position;
        int n = size - stored < room ? size - stored : room;
        memcpy(current->data + current->write_position, data + stored, n);
        current->write_position += n;
        stored += n;
        if (current->write_position >= private_socket_queue_buffer::block_size) current = nullptr;
    }
    return stored;
}

int vask_socket_data_queue::store(const char* text) {
    if (!text) return 0;
    return store(text, (int)strlen(text));
}

// The caller must ensure head is non-null. Clearing current when it is head keeps store from
// writing into a block that already sits on the free list.
void vask_socket_data_queue::release_head() {
    private_socket_queue_buffer* b = head;
    head = b->next;
    if (current == b) current = nullptr;
    b->next = nullptr;
    private_socket_queue_buffer::free_buffer_list(b);
    buffers_in_use--;
    overflow = 0;
}

// Drops spent full blocks from the head and says whether a byte can be read
// from it. Broken chains are reported under the caller's name and read as
// empty.
int vask_socket_data_queue::chain_is_consistent(const char* operation) {
    Buffer msg;
    for (;;) {
        if (!head) {
            if (buffers_in_use != 0) {
                msg = "Error in vask_socket_data_queue::";
                msg += operation;
                msg += "(), null top buffer should be empty instead.";
                library_code_notify(msg.text(), notify_misuse, socket_source);
            }
            return 0;
        }
        // The order of checks matters. Unread bytes mean readable. A spent block that is not full
        // is still being written, so the queue is empty. Only a spent full block is released
        // before the loop goes on.
        if (head->read_position < head->write_position) return 1;
        if (head->write_position < private_socket_queue_buffer::block_size) {
            if (head->next) {
                msg = "Warning in vask_socket_data_queue::";
                msg += operation;
                msg += "(), top buffer empty in list of other buffers.";
                library_code_notify(msg.text(), notify_misuse, socket_source);
            }
            return 0;
        }
        // Keeps buffers_in_use from going below zero when the chain holds more blocks than were
        // counted.
        if (buffers_in_use <= 0) {
            msg = "Warning in vask_socket_data_queue::";
            msg += operation;
            msg += "(), more buffers in list than expected.";
            library_code_notify(msg.text(), notify_misuse, socket_source);
            return 0;
        }
        release_head();
    }
}

int vask_socket_data_queue::read_block(char* buffer, int size) {
    if (!buffer || size < 1) return 0;
    int n = 0;
    // Each pass copies what head holds, and the check moves on once head is spent. With size 100,
    // 60 bytes in head and 80 in the next block, the loop copies 60 and then 40.
    while (n < size && chain_is_consistent("read_block")) {
        int avail = head->write_position - head->read_position;
        int take = size - n < avail ? size - n : avail;
        memcpy(buffer + n, head->data + head->read_position, take);
        head->read_position += take;
        n += take;
    }
    // Release a block that has just been emptied so that a fully read queue
    // holds no spent full blocks.
    if (head && head->read_position >= private_socket_queue_buffer::block_size) chain_is_consistent("read_block");
    return n;
}

int vask_socket_data_queue::is_empty() const {
    if (!head) return 1;
    return (!head->next && head->read_position == head->write_position) ? 1 : 0;
}

int vask_socket_data_queue::get_line(Buffer& out) {
    out.clear();
    while (chain_is_consistent("get_line")) {
        // The newline is consumed but not copied into out.
        char c = head->data[head->read_position++];
        if (c == '\n') break;
        // A line longer than line_limit is cut there, and reading stops with the notice raised.
        if (out.len >= line_limit) {
            library_code_notify("Warning in vask_socket_data_queue::get_line(), dest buffer full.", notify_misuse,
                                socket_source);
            break;
        }
        out.append_char(c);
    }
    if (head && head->read_position >= private_socket_queue_buffer::block_size) chain_is_consistent("get_line");
    // Returns the line's length, so an empty line and an empty queue both give 0.
    return out.len;
}

// Moves no position. It returns 0 on a zero byte or when the text would pass line_limit, and out
// then holds what was copied so far.
int vask_socket_data_queue::copy_text_without_remove(Buffer& out) {
    out.clear();
    for (private_socket_queue_buffer* b = head; b; b = b->next) {
        // Applies the same broken-chain test as chain_is_consistent. Spent full head blocks are
        // simply walked past, since nothing is released here.
        if (b->read_position == b->write_position && b == head && b->next &&
            b->write_position < private_socket_queue_buffer::block_size) {
            library_code_notify(
                "Warning in vask_socket_data_queue::copy_text_without_remove(), top buffer empty in list of other "
                "buffers.",
                notify_misuse, socket_source);
            return 0;
        }
        for (int i = b->read_position; i < b->write_position; i++) {
            if (b->data[i] == 0) {
                library_code_notify(
                    "Warning in vask_socket_data_queue::copy_text_without_remove(), bailing on data zero.",
                    notify_misuse, socket_source);
                return 0;
            }
            if (out.len >= line_limit) {
                library_code_notify(
                    "Warning in vask_socket_data_queue::copy_text_without_remove(), dest buffer full.",
                    notify_misuse, socket_source);
                return 0;
            }
            out.append_char(b->data[i]);
        }
    }
    return 1;
}

int vask_socket_data_queue::get_data_size() const {
    long long total = 0;
    for (const private_socket_queue_buffer* b = head; b; b = b->next) total += b->write_position - b->read_position;
    // Unread bytes across all blocks, clamped to INT_MAX.
    return total > 0x7fffffff ? 0x7fffffff : (int)total;
}

int vask_socket_data_queue::get_remaining_space() const {
    // -1 means there is no cap.
    if (max_buffers < 0) return -1;
    long long written = 0;
    // Write positions are summed, so bytes already read from blocks still in the chain count
    // against the cap until their block is released. With max_buffers 2 and one block half
    // written, one and a half blocks of room remain.
    for (const private_socket_queue_buffer* b = head; b; b = b->next) written += b->write_position;
    long long space = (long long)max_buffers * private_socket_queue_buffer::block_size - written;
    if (space < 0) {
        library_code_notify("Warning in vask_socket_data_queue::get_remaining_space(), negative available space?",
                            notify_misuse, socket_source);
        return 0;
    }
    return space > 0x7fffffff ? 0x7fffffff : (int)space;
}
