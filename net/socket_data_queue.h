#pragma once

#include "foundation/buffer.h"

// One block of a socket data queue. Spent blocks are kept on a process-wide
// free list and handed out again before anything new is allocated.
struct private_socket_queue_buffer {
    static constexpr int block_size = 4072;

    int write_position;
    int read_position;
    private_socket_queue_buffer* next;
    char data[block_size];

    // Head of the free list, linked through next. Guarded by a lock inside
    // get_buffer and free_buffer_list: engines may live on several threads.
    static private_socket_queue_buffer* empty_buffer_list;

    // A block from the free list or a new one, with positions, next and the
    // first data byte zeroed.
    static private_socket_queue_buffer* get_buffer();
    // Moves a whole chain onto the free list.
    static void free_buffer_list(private_socket_queue_buffer* list);
};

// Byte FIFO over a chain of fixed blocks with an optional cap on the number of
// blocks.
class vask_socket_data_queue {
public:
    private_socket_queue_buffer* head = nullptr;
    private_socket_queue_buffer* current = nullptr;
    int max_buffers = -1;  // 0 or less: no cap
    int buffers_in_use = 0;
    int overflow = 0;

    vask_socket_data_queue() = default;
    explicit vask_socket_data_queue(int cap) : max_buffers(cap) {}
    vask_socket_data_queue(const vask_socket_data_queue&) = delete;
    vask_socket_data_queue& operator=(const vask_socket_data_queue&) = delete;
    ~vask_socket_data_queue();

    int store(char c);
    int store(const char* data, int size);
    int store(const char* text);
    int read_block(char* buffer, int size);
    int is_empty() const;
    void clear();

    int try_create_new_buffer();
    int get_line(Buffer& out);
    int copy_text_without_remove(Buffer& out);
    int get_data_size() const;
    int get_remaining_space() const;

private:
    int chain_is_consistent(const char* operation);
    void release_head();
};
