/*
 * An HTTP/1.x engine that holds no socket: the owner passes received bytes to
 * process_rx_data_block and takes bytes to send from get_tx_data_block. The engine reports events
 * back through five plain function pointers that carry an opaque owner pointer. Requests and
 * responses are built as text into tx_queue, and any body is pulled through the tx callback.
 * Cookies live in two singly linked lists owned by the engine. The template at the end wraps the
 * same engine so that each callback gets the derived engine and a typed owner, routing calls
 * through static thunks.
 */
#pragma once

#include "foundation/buffer.h"
#include "net/socket_data_queue.h"

class vask_http_data_processor_oline;

// One cookie of an engine's received or outgoing list.
struct vask_http_cookie {
    // Links the cookies of one list; new keys are pushed at the head, so newly added cookies come
    // first in the list.
    vask_http_cookie* next = nullptr;
    // Defaults for a cookie built without values; print_outgoing_cookies adds '; Secure' when
    // secure is nonzero and prints max_age as Max-Age.
    int secure = 1;
    int max_age = 300;
    // Fixed buffers hold terminated text. The setters reject text whose length reaches the buffer
    // size, so a key or domain holds at most 63 characters and a value at most 255. A rejected
    // call leaves the field as it was.
    char key[64] = {};
    char domain[64] = {};
    char value[256] = {};

    // Each setter returns 1 on success or 0 with a logged failure; a null text is stored as empty.
    int set_key(const char* text);
    int set_domain(const char* text);
    int set_value(const char* text);
};

// Owner callbacks; each receives the engine and its owner first.
typedef void (*http_connection_close_fn)(vask_http_data_processor_oline* engine, void* owner);
typedef int (*http_message_received_fn)(vask_http_data_processor_oline* engine, void* owner);
typedef int (*http_content_body_received_fn)(vask_http_data_processor_oline* engine, void* owner);
typedef int (*http_content_data_received_fn)(vask_http_data_processor_oline* engine, void* owner,
                                             const unsigned char* data, int size);
// Bytes placed, 0 none yet, -1 end of body, below -1 failure.
typedef int (*http_content_body_get_tx_data_fn)(vask_http_data_processor_oline* engine, void* owner,
                                                unsigned char* buffer, int size);

// HTTP/1.x message state machine without a socket: the owner feeds it
// received bytes and pulls the bytes to send. Queuing a request makes it a
// client; otherwise it answers requests as a server.
class vask_http_data_processor_oline {
public:
    enum { chunk_size_line = 1, chunk_data = 2, chunk_data_end = 3 };
    // Largest chunk the engine accepts from a peer.
    static constexpr long long max_chunk_size = 0x7fffffff;
    // fill_content_body asks the tx callback for at most this many bytes per call, into a block on
    // its own stack; a 10000-byte body is therefore pulled as 8192 bytes and then 1808.
    static constexpr int tx_block_size = 8192;
    // The header of one received message (with the blank lines and interim
    // answers before it, and the trailer fields after a chunked body) may
    // hold at most this many lines and bytes, far above any real server's;
    // beyond either the engine fails with a reason in the log.
    static constexpr int max_header_lines = 100;
    static constexpr int max_header_bytes = 64 * 1024;

    int send_expect_continue = 0;
    // When set, the server sends no 100 interim answer, whatever version the request names.
    int http10_mode = 0;
    int prefer_chunked_output = 0;
    // A failed engine ignores a later close of the connection; stopped is set together with
    // close_after_send once a 400 answer is queued.
    int failed = 0;
    int stopped = 0;
    int client_mode = 0;
    // Body bytes still to pull from the tx callback: a positive value counts down, zero means no
    // more, and a negative value means the length is open, so only a -1 from the callback ends the
    // body.
    int tx_body_bytes_remaining = 0;
    int close_after_send = 0;
    int close_after_response = 0;
    // Read while the global header fields are printed; the 400 answer sets it, and the 100 answer
    // hides it for its own header only.
    int close_requested = 0;
    // When set, each body block is framed as a hex size line, the bytes and a CRLF, and the body
    // ends with the zero-size chunk.
    int chunked_output = 0;
    int rx_chunked = 0;
    int chunk_state = 0;
    int chunk_bytes_left = 0;
    int in_body = 0;
    int body_bytes_received = 0;
    char sent_method[32] = {};
    Buffer line;
    int line_complete = 0;
    int line_previous_byte = 0;
    char version_text[32] = {};
    // Parsed from the request's version word; a value below 11 keeps the server from sending a 100
    // interim answer.
    int version = 20;
    int peer_expects_continue = 0;
    char transfer_encoding[256] = {};
    char content_type[64] = {};
    int content_type_index = 0;
    int status = 0;
    char reason[256] = {};
    // Method word of the request under way: HEAD suppresses the response body, and PUT or POST get
    // a 100 answer even without an Expect field.
    char method[32] = {};
    char host[256] = {};
    char path[256] = {};
    char query[256] = {};
    int content_length = -1;
    int message_line_count = 0;
    int in_header_block = 0;
    Buffer start_line;
    // Handed back unchanged as the second argument of every callback.
    void* owner = nullptr;
    http_connection_close_fn connection_close_callback = nullptr;
    http_message_received_fn message_received_callback = nullptr;
    http_content_body_received_fn content_body_received_callback = nullptr;
    http_content_data_received_fn content_data_received_callback = nullptr;
    http_content_body_get_tx_data_fn content_body_get_tx_data_callback = nullptr;
    char auth_user[64] = {};
    char auth_password[64] = {};
    // Received cookie names must begin with this text, compared through equals_nocase, and are
    // stored without it; outgoing names get it put back in front.
    char cookie_prefix[32] = {};
    // Lists owned by the engine through raw pointers, and reset deletes every entry. At most 100
    // distinct received keys are kept.
    vask_http_cookie* received_cookies = nullptr;
    vask_http_cookie* outgoing_cookies = nullptr;
    // Status lines, headers and body bytes are all stored here in the order they must be sent.
    vask_socket_data_queue tx_queue;
    // Trailer fields after the last chunk are read and dropped up to the
    // empty line that ends them.
    int skipping_trailers = 0;
    // Lines and bytes read of the message header under way.
    int header_lines_seen = 0;
    int header_bytes_seen = 0;
    // Bytes read of the chunk-size line (or a chunk's ending) under way.
    int chunk_line_bytes = 0;

    vask_http_data_processor_oline() = default;
    vask_http_data_processor_oline(void* owner, http_connection_close_fn close, http_message_received_fn message,
                                   http_content_body_received_fn body, http_content_data_received_fn data,
                                   http_content_body_get_tx_data_fn tx);
    // Not copyable: a copy would share the raw cookie list pointers.
    vask_http_data_processor_oline(const vask_http_data_processor_oline&) = delete;
    vask_http_data_processor_oline& operator=(const vask_http_data_processor_oline&) = delete;
    virtual ~vask_http_data_processor_oline();

    // Client side.
    int start_http_GET(const char* host, const char* path);
    int start_http_HEAD(const char* host, const char* path);
    int start_http_POST(const char* host, const char* path, int content_type, int content_length);
    int get_tx_data_block(unsigned char* buffer, int size);
    int process_rx_data_block(const unsigned char* data, int size);

    // Shared parts.
    int previous_message_incomplete_fail_check(const char* operation);
    void print_global_header_fields(Buffer& out, int request, int content_length);
    int header_line_parse(const char* line);
    int parse_response_args(const char* line);
    int try_extract_http_version_number(const char* text);
    int try_extract_content_type_index(const char* value);
    static const char* lookup_content_type_string(int index);
    int expecting_content_body();
    void clear_message_header_fields();
    const char* get_http_version_string() const;
    int handle_message_header_completion();
    int handle_content_body_data(const unsigned char* data, int size);
    int handle_content_body_completion();
    void run_connection_close_callback();
    int read_line(const unsigned char* data, int size);

    // Server side.
    int parse_request_args(const char* line);
    // Queues the status line and headers, then at once starts pulling content_length body bytes
    // through the tx callback. A negative length leaves the body open until the callback returns
    // -1.
    int send_response(int status, int content_type, int content_length, const char* reason);
    int send_response_100_continue();
    int send_response_301_moved_permanently(const char* location);
    int send_response_400_bad_request(const char* reason);
    int send_response_413_content_too_large(const char* reason);
    int send_response_415_bad_content_type(const char* reason);
    int send_response_501_unimplemented();
    // Can be called again after the tx callback returned 0, to resume pulling the rest of the
    // body.
    int fill_content_body();
    void indicate_connection_closed();
    // Frees both cookie lists and clears the queue and message state; the owner, callbacks, cookie
    // prefix and credentials stay.
    void reset();

    // Cookies and credentials.
    int set_cookie_prefix(const char* prefix);
    int create_outgoing_cookie(const char* key, const char* value, const char* domain, int max_age, int secure);
    int destroy_outgoing_cookie(const char* key, const char* domain);
    int create_received_cookie(const char* key, const char* value);
    int destroy_received_cookie(const char* key);
    const char* get_received_cookie_value(const char* key);
    const char* get_outgoing_cookie_value(const char* key);
    int create_cookie_internal(vask_http_cookie** list, const char* key, const char* value, const char* domain,
                               int max_age, int secure);
    int extract_received_cookies(const char* header_value);
    void print_outgoing_cookies(Buffer& out);
    int set_basic_authenticaion_credentials(const char* user, const char* password);

private:
    int start_request(const char* operation, const char* method_name, const char* host, const char* path,
                      int content_type, int content_length);
    int process_step(const unsigned char* data, int size);
    int header_within_bounds(int taken);
    int chunk_line_within_bounds(int taken);
    int complete_message();
    void skip_interim_response();
    int answer_bad_request();
    int queue_continue_if_expected();
    int queue_response(Buffer& text);
    void queue_last_chunk();
    void print_request_cookies(Buffer& out);
    int rx_body_is_close_delimited() const;
    int parse_content_length(const char* value);
    int parse_transfer_encoding(const char* value);
};

// The engine typed for one owner class: callbacks receive the derived engine
// and a T* instead of void pointers.
template <class T>
class vask_http_data_processor : public vask_http_data_processor_oline {
public:
    typedef void (*connection_close_fn)(vask_http_data_processor<T>* engine, T* owner);
    typedef int (*message_received_fn)(vask_http_data_processor<T>* engine, T* owner);
    typedef int (*content_body_received_fn)(vask_http_data_processor<T>* engine, T* owner);
    typedef int (*content_data_received_fn)(vask_http_data_processor<T>* engine, T* owner,
                                            const unsigned char* data, int size);
    typedef int (*content_body_get_tx_data_fn)(vask_http_data_processor<T>* engine, T* owner,
                                               unsigned char* buffer, int size);

    // A null typed callback installs a null base callback, so the engine treats that event as
    // unhandled, just as with the untyped constructor.
    vask_http_data_processor(T* owner, connection_close_fn close, message_received_fn message,
                             content_body_received_fn body, content_data_received_fn data,
                             content_body_get_tx_data_fn tx)
        : vask_http_data_processor_oline(owner, close ? &close_thunk : nullptr, message ? &message_thunk : nullptr,
                                         body ? &body_thunk : nullptr, data ? &data_thunk : nullptr,
                                         tx ? &tx_thunk : nullptr),
          typed_close(close),
          typed_message(message),
          typed_body(body),
          typed_data(data),
          typed_tx(tx) {}

private:
    // The owner's typed callbacks, reached only through the thunks below.
    connection_close_fn typed_close;
    message_received_fn typed_message;
    content_body_received_fn typed_body;
    content_data_received_fn typed_data;
    content_body_get_tx_data_fn typed_tx;

    // The downcast holds because only this class's constructor installs the thunks, so any engine
    // they receive is a vask_http_data_processor<T>.
    static vask_http_data_processor<T>* self(vask_http_data_processor_oline* e) {
        return static_cast<vask_http_data_processor<T>*>(e);
    }
    // Each thunk restores the typed engine and owner, then forwards the call and its result
    // unchanged.
    static void close_thunk(vask_http_data_processor_oline* e, void* o) {
        self(e)->typed_close(self(e), static_cast<T*>(o));
    }
    static int message_thunk(vask_http_data_processor_oline* e, void* o) {
        return self(e)->typed_message(self(e), static_cast<T*>(o));
    }
    static int body_thunk(vask_http_data_processor_oline* e, void* o) {
        return self(e)->typed_body(self(e), static_cast<T*>(o));
    }
    static int data_thunk(vask_http_data_processor_oline* e, void* o, const unsigned char* d, int n) {
        return self(e)->typed_data(self(e), static_cast<T*>(o), d, n);
    }
    static int tx_thunk(vask_http_data_processor_oline* e, void* o, unsigned char* b, int n) {
        return self(e)->typed_tx(self(e), static_cast<T*>(o), b, n);
    }
};
