/*
 * Implements an HTTP/1.x message engine that builds requests into a transmit queue and parses
 * incoming messages, reporting to an owner through callbacks. start_request formats the request
 * and get_tx_data_block hands out queued bytes. process_rx_data_block feeds received data to
 * process_step, which either passes body bytes through (limited by Content-Length, by chunk sizes,
 * or until close) or assembles a line for the header, chunk-size or trailer logic. The blank line
 * after the headers decides whether a body follows and runs the message-received callback, and
 * complete_message runs the body-received callback and may close the connection. Once failed is
 * set, every later step returns an error.
 */
#include "net/http_engine.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/base64.h"
#include "foundation/debug_log.h"
#include "net/http_text.h"

using namespace http_text;

namespace {

constexpr int engine_source = 3;
// The longest line kept. Longer received lines are cut rather than refused, and a built request
// must stay below this length.
constexpr int line_limit = Buffer::capacity - 1;

// Index 0 is unused. lookup_content_type_string and try_extract_content_type_index only touch
// indices 1 through content_type_count.
const char* const content_type_names[] = {
    "",
    "text/plain",
    "text/html",
    "binary/unknown",
    "binary/unknown",
    "binary/unknown",
    "binary/unknown",
    "binary/unknown",
    "binary/unknown",
    "binary/unknown",
    "application/x-www-form-urlencoded",
    "application/xml",
    "application/rss+xml",
    "application/json",
    "application/octet-stream",
};
// Must equal the number of table entries after index 0.
constexpr int content_type_count = 14;

// The line comes from the peer: it is shown escaped and cut, and lines of
// this kind are limited in the log.
void warn_line(const char* prefix, const char* line, const char* suffix, int kind) {
    Buffer msg(prefix);
    debug_log_visible(msg, line);
    msg += suffix;
    library_code_notify_outside(msg.text(), kind, engine_source, outside_http_header);
}

// Digits only, nothing else, at most INT_MAX; -1 otherwise.
int parse_decimal(const char* s, size_t n, int limit) {
    // Empty text is refused. The limit is checked after each digit, so a long digit string stops
    // before the long long can overflow. Example with limit 999: "1000" fails at its fourth digit.
    if (n == 0) return -1;
    long long v = 0;
    for (size_t i = 0; i < n; i++) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
        if (v > limit) return -1;
    }
    return (int)v;
}

// Returns 0 to 15 for a hexadecimal digit, -1 for anything else.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = fold(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A chunk-size line: hexadecimal digits, then optional blanks and chunk
// extensions after ';'. -1 when malformed or above the cap.
long long parse_chunk_size(const char* s) {
    s = skip_blanks(s);
    if (hex_value(*s) < 0) return -1;
    long long v = 0;
    for (; hex_value(*s) >= 0; s++) {
        v = v * 16 + hex_value(*s);
        // The cap is checked per digit, which also stops overflow on long digit strings. Example:
        // "1a" gives 1*16 + 10 = 26.
        if (v > vask_http_data_processor_oline::max_chunk_size) return -1;
    }
    s = skip_blanks(s);
    // Text after the digits other than blanks or a ';' extension, as in "1a x", makes the line
    // malformed.
    if (*s != 0 && *s != ';') return -1;
    return v;
}

// Turns commas and semicolons into blanks so that lists read as words.
void separators_to_blanks(char* s) {
    for (; *s; s++)
        if (*s == ',' || *s == ';') *s = ' ';
}

// Clamps at INT_MAX instead of wrapping, so that byte counters cannot wrap around to small values
// and slip past the size bounds. Callers pass non-negative amounts. Example: (INT_MAX - 10) + 20
// gives INT_MAX.
int add_saturated(int a, int b) { return a > INT_MAX - b ? INT_MAX : a + b; }

}  // namespace

// owner is handed back as the second argument of every callback.
vask_http_data_processor_oline::vask_http_data_processor_oline(void* owner_, http_connection_close_fn close,
                                                               http_message_received_fn message,
                                                               http_content_body_received_fn body,
                                                               http_content_data_received_fn data,
                                                               http_content_body_get_tx_data_fn tx)
    : owner(owner_),
      connection_close_callback(close),
      message_received_callback(message),
      content_body_received_callback(body),
      content_data_received_callback(data),
      content_body_get_tx_data_callback(tx) {}

vask_http_data_processor_oline::~vask_http_data_processor_oline() {
    // The destructor deletes every node of both cookie lists.
    for (vask_http_cookie** list : {&received_cookies, &outgoing_cookies}) {
        while (*list) {
            vask_http_cookie* c = *list;
            *list = c->next;
            delete c;
        }
    }
}

const char* vask_http_data_processor_oline::get_http_version_string() const {
    return http10_mode ? "HTTP/1.0" : "HTTP/1.1";
}

const char* vask_http_data_processor_oline::lookup_content_type_string(int index) {
    if (index < 1 || index > content_type_count) return "binary/unknown";
    return content_type_names[index];
}

int vask_http_data_processor_oline::previous_message_incomplete_fail_check(const char* operation) {
    // A failed engine, or one already set to close, refuses a new message without a notice. Only
    // unsent request body bytes are reported.
    if (failed || close_after_response || close_after_send) return 1;
    if (tx_body_bytes_remaining != 0) {
        Buffer msg("Error in vask_http_data_processor_oline, attempt to '");
        msg += operation;
        msg += "' without completing previous message.";
        library_code_notify(msg.text(), notify_failed, engine_source);
        return 1;
    }
    return 0;
}

void vask_http_data_processor_oline::print_global_header_fields(Buffer& out, int request, int length) {
    // Chooses the body framing. A length of 0 is stated explicitly. Chunking is used when
    // preferred, the peer version is at least 11 and 1.0 mode is off; otherwise a positive length
    // is written as Content-Length, and a negative one writes no framing at all.
    chunked_output = 0;
    if (length == 0) {
        out += "Content-Length: 0\r\n";
    } else if (prefer_chunked_output && version >= 11 && !http10_mode) {
        out += "Transfer-Encoding: chunked\r\n";
        chunked_output = 1;
    } else if (length > 0) {
        out += "Content-Length: ";
        out += length;
        out += "\r\n";
    }
    if (request) {
        if (auth_user[0] || auth_password[0]) {
            Buffer pair(auth_user);
            pair += ":";
            pair += auth_password;
            out += "Authorization: Basic ";
            // Basic authorization carries base64 of "user:password".
            base64_encode(out, (const unsigned char*)pair.data, pair.len);
            out += "\r\n";
        }
        out += "Accept-Encoding: identity\r\n";
        if (send_expect_continue && !http10_mode) out += "Expect: 100-continue\r\n";
        // Marking close_after_response makes complete_message close the connection once the reply
        // has been received.
        if (close_requested || http10_mode || version < 11) {
            out += "Connection: close\r\n";
            close_after_response = 1;
        }
    } else if (!(!close_requested && version >= 11 && !http10_mode && length >= 0)) {
        out += "Connection: close\r\n";
        close_after_send = 1;
    }
}

// A request cookie travels as one "Cookie:" line of name=value pairs.
void vask_http_data_processor_oline::print_request_cookies(Buffer& out) {
    // Each cookie is written as cookie_prefix, key, "=" and value, with pairs separated by "; ".
    if (!outgoing_cookies) return;
    out += "Cookie: ";
    for (vask_http_cookie* c = outgoing_cookies; c; c = c->next) {
        if (c != outgoing_cookies) out += "; ";
        out += cookie_prefix;
        out += c->key;
        out += "=";
        out += c->value;
    }
    out += "\r\n";
}

int vask_http_data_processor_oline::start_request(const char* operation, const char* method_name,
                                                  const char* host_name, const char* target, int type,
                                                  int length) {
    if (previous_message_incomplete_fail_check(operation)) return 0;
    // The host goes into the Host line as it is, so it must not be able to
    // end that line or start another.
    bool bad_host = !host_name;
    for (const char* p = host_name; p && *p; p++)
        if ((unsigned char)*p <= ' ' || *p == 127) bad_host = true;
    if (bad_host) {
        Buffer msg("Error in vask_http_data_processor_oline::");
        msg += operation;
        msg += "(), bad host name.";
        library_code_notify(msg.text(), notify_misuse, engine_source);
        return 0;
    }
    // An empty or null target requests "/".
    if (!target || !*target) target = "/";
    // The method is kept so that expecting_content_body knows a HEAD response has no body.
    copy_cut(sent_method, sizeof sent_method, method_name);

    Buffer out(method_name);
    out += " ";
    // Bytes outside 33..126 become %xx; a space, for example, becomes "%20". Printable bytes, '%'
    // included, pass unchanged, so an already escaped target is not escaped twice.
    for (const unsigned char* p = (const unsigned char*)target; *p; p++) {
        if (*p < 33 || *p >= 127) {
            char esc[4];
            snprintf(esc, sizeof esc, "%%%02x", *p);
            out += esc;
        } else {
            out.append_char((char)*p);
        }
    }
    out += " ";
    out += get_http_version_string();
    out += "\r\nHost: ";
    out += host_name;
    out += "\r\n";
    if (strcmp(method_name, "POST") == 0) {
        out += "Content-Type: ";
        out += lookup_content_type_string(type);
        out += "; charset=utf-8\r\n";
    }
    print_global_header_fields(out, 1, length);
    print_request_cookies(out);
    out += "\r\n";
    // A request cut at the buffer's end would go out without its ending.
    if (out.len >= line_limit) {
        Buffer msg("Error in vask_http_data_processor_oline::");
        msg += operation;
        msg += "(), request too long.";
        library_code_notify(msg.text(), notify_misuse, engine_source);
        // print_global_header_fields may already have set this flag for a request that is never
        // queued. Left set, it would make previous_message_incomplete_fail_check refuse every
        // later request.
        close_after_response = 0;
        return 0;
    }
    tx_queue.store(out.data, out.len);
    // client_mode makes received lines parse as responses, and it changes how header errors and
    // blank lines are handled in process_step.
    client_mode = 1;
    // A POST with a nonzero length records the body bytes still owed and starts filling them
    // through fill_content_body, whose result becomes the request's result.
    if (strcmp(method_name, "POST") == 0 && length != 0) {
        tx_body_bytes_remaining = length;
        return fill_content_body();
    }
    return 1;
}

int vask_http_data_processor_oline::start_http_GET(const char* host_name, const char* target) {
    return start_request("start_http_GET", "GET", host_name, target, 0, 0);
}

int vask_http_data_processor_oline::start_http_HEAD(const char* host_name, const char* target) {
    return start_request("start_http_HEAD", "HEAD", host_name, target, 0, 0);
}

int vask_http_data_processor_oline::start_http_POST(const char* host_name, const char* target, int type,
                                                    int length) {
    return start_request("start_http_POST", "POST", host_name, target, type, length);
}

// Pending body bytes are topped up into the queue before it is read. When nothing is queued
// outside a received body, the call returns 0; a pending close-after-send then runs the close
// callback and clears every close flag.
int vask_http_data_processor_oline::get_tx_data_block(unsigned char* buffer, int size) {
    if (!buffer || size < 1 || failed) return -1;
    if (tx_body_bytes_remaining != 0 && !fill_content_body()) {
        failed = 1;
        return -1;
    }
    if (!in_body && tx_queue.is_empty()) {
        if (close_after_send) {
            run_connection_close_callback();
            close_after_send = 0;
            close_after_response = 0;
            close_requested = 0;
            in_header_block = 0;
        }
        if (stopped) failed = 1;
        return 0;
    }
    return tx_queue.read_block((char*)buffer, size);
}

// The line ending is recognised only when the byte after CR or LF arrives. A CRLF or LFCR pair is
// taken as one ending, and a lone CR or LF leaves that next byte for the next line. Example:
// "ab\r\nc" consumes 4 bytes and completes "ab". Bytes past line_limit are consumed but dropped. A
// call can return 0 when it only ends a line whose CR or LF came in the previous block.
int vask_http_data_processor_oline::read_line(const unsigned char* data, int size) {
    int taken = 0;
    while (taken < size) {
        unsigned char c = data[taken];
        if (line_previous_byte == '\r' || line_previous_byte == '\n') {
            if ((c == '\n' && line_previous_byte == '\r') || (c == '\r' && line_previous_byte == '\n')) taken++;
            line_complete = 1;
            line_previous_byte = 0;
            return taken;
        }
        taken++;
        line_previous_byte = c;
        if (c == '\r' || c == '\n') continue;
        if (line.len < line_limit) line.append_char((char)c);
    }
    return taken;
}

// Runs at the first line of each message, so fields from an earlier message never leak into the
// next one. content_length -1 means no length was given.
void vask_http_data_processor_oline::clear_message_header_fields() {
    version_text[0] = 0;
    version = 20;
    peer_expects_continue = 0;
    transfer_encoding[0] = 0;
    content_type[0] = 0;
    content_type_index = 0;
    status = 0;
    reason[0] = 0;
    method[0] = 0;
    host[0] = 0;
    path[0] = 0;
    query[0] = 0;
    content_length = -1;
    rx_chunked = 0;
    chunk_state = 0;
    chunk_bytes_left = 0;
    chunk_line_bytes = 0;
    body_bytes_received = 0;
    message_line_count = 0;
    start_line.clear();
}

// "HTTP/1.0" maps to 10 and "HTTP/1.1" to 11, ignoring case. Any other version number is read with
// strtod and falls back to the fixed codes below. Text that does not start with "HTTP/" is also
// reported.
int vask_http_data_processor_oline::try_extract_http_version_number(const char* text) {
    if (!text || !starts_with_nocase(text, "HTTP/")) {
        warn_line("Warning in vask_http_data_processor_oline::try_extract_http_version_number(), got bad http version '",
                  text ? text : "", "'.", notify_malformed);
        return 20;
    }
    const char* v = text + 5;
    size_t n = word_end(v) - v;
    if (equals_nocase(v, n, "1.0")) return 10;
    if (equals_nocase(v, n, "1.1")) return 11;
    double d = strtod(v, nullptr);
    if (d <= 0) return 20;
    if (d < 0.999999) return 0;
    return 20;
}

// Only the media type before any blank or ';' is compared. Example: "text/html; charset=utf-8"
// compares "text/html" and yields 2. Unknown types give 99.
int vask_http_data_processor_oline::try_extract_content_type_index(const char* value) {
    if (!value) return 99;
    size_t n = strcspn(value, "\t ;");
    for (int i = 1; i <= content_type_count; i++)
        if (equals_nocase(value, n, content_type_names[i])) return i;
    return 99;
}

// Example: "HTTP/1.1 200 OK" yields version 11, status 200 and reason "OK". The status must be all
// digits and between 1 and 999.
int vask_http_data_processor_oline::parse_response_args(const char* text) {
    start_line.assign(text);
    const char* p = skip_blanks(text);
    const char* e = word_end(p);
    if (e == p) return 0;
    copy_cut(version_text, sizeof version_text, p, e - p);
    version = try_extract_http_version_number(version_text);
    p = skip_blanks(e);
    e = word_end(p);
    int code = parse_decimal(p, e - p, 999);
    if (code < 1) return 0;
    status = code;
    // An empty reason phrase is allowed.
    copy_cut(reason, sizeof reason, skip_blanks(e));
    return 1;
}

int vask_http_data_processor_oline::parse_content_length(const char* value) {
    // The value must be a single decimal word with nothing after it. "42" passes, while "42 x" and
    // "-1" fail.
    const char* e = word_end(value);
    int n = (*skip_blanks(e) == 0) ? parse_decimal(value, e - value, INT_MAX) : -1;
    // Repeated fields must agree; two lengths would frame the body two ways.
    if (n < 0 || (content_length >= 0 && content_length != n)) return 0;
    content_length = n;
    return 1;
}

// Only a coding list that ends in "chunked" is framed by chunks; a list of
// nothing but "identity" is no coding at all. Anything else would leave the
// body encoded, so it is refused.
int vask_http_data_processor_oline::parse_transfer_encoding(const char* value) {
    copy_cut(transfer_encoding, sizeof transfer_encoding, value);
    separators_to_blanks(transfer_encoding);
    const char* last = nullptr;
    size_t last_n = 0;
    bool all_identity = true;
    for (const char* p = skip_blanks(transfer_encoding); *p; p = skip_blanks(p)) {
        const char* e = word_end(p);
        last = p;
        last_n = e - p;
        if (!equals_nocase(p, last_n, "identity")) all_identity = false;
        p = e;
    }
    // Example: "gzip, chunked" ends in chunked and is framed by chunks, starting with a size line.
    // "chunked, identity" ends in identity but is not all identity, so it is refused.
    if (last && equals_nocase(last, last_n, "chunked")) {
        rx_chunked = 1;
        chunk_state = chunk_size_line;
        return 1;
    }
    rx_chunked = 0;
    return all_identity ? 1 : 0;
}

// Returns 0 when the line is fine, 1 for an error that is fatal in client mode, and 2 for a
// problem that client mode ignores. In server mode, process_step answers any nonzero result with a
// bad request. The first line of each message is the start line; later lines without a colon are
// ignored.
int vask_http_data_processor_oline::header_line_parse(const char* text) {
    if (!in_header_block) {
        clear_message_header_fields();
        in_header_block = 1;
        message_line_count = 1;
        if (starts_with_nocase(text, "HTTP/")) {
            if (!parse_response_args(text)) {
                warn_line("Warning in vask_http_data_processor_oline::header_line_parse(), failed to parse response line '",
                          text, "'.", notify_malformed);
                return 1;
            }
            return 0;
        }
        return parse_request_args(text) ? 0 : 1;
    }

    const char* colon = strchr(text, ':');
    if (!colon) return 0;
    const char* name = text;
    size_t name_n = colon - text;
    // Leading blanks are skipped and trailing blanks trimmed, so the checks below see the bare
    // value.
    char value[Buffer::capacity];
    copy_cut(value, sizeof value, skip_blanks(colon + 1));
    for (size_t n = strlen(value); n > 0 && is_blank(value[n - 1]); n--) value[n - 1] = 0;

    if (equals_nocase(name, name_n, "Content-Length")) {
        if (!parse_content_length(value)) {
            warn_line("Warning in vask_http_data_processor_oline::header_line_parse(), got bad content length, line: ",
                      text, "", notify_malformed);
            return 1;
        }
        return 0;
    }
    if (equals_nocase(name, name_n, "Content-Type")) {
        if (!value[0]) {
            warn_line("Warning in vask_http_data_processor_oline::header_line_parse(), got bad content type line: ",
                      text, "", notify_malformed);
            return 2;
        }
        copy_cut(content_type, sizeof content_type, value);
        content_type_index = try_extract_content_type_index(content_type);
        return 0;
    }
    if (equals_nocase(name, name_n, "Connection")) {
        if (!value[0]) {
            warn_line("Warning in vask_http_data_processor_oline::header_line_parse(), got bad Connection: line: ",
                      text, "", notify_malformed);
            return 2;
        }
        separators_to_blanks(value);
        // "te" and "keep-alive" are accepted silently. Other tokens are reported but do not fail
        // the line.
        for (const char* p = skip_blanks(value); *p; p = skip_blanks(p)) {
            const char* e = word_end(p);
            if (equals_nocase(p, e - p, "close")) {
                // A request asks for the answer to close; the close itself
                // follows once that answer has been sent.
                if (status > 0)
                    close_after_response = 1;
                else
                    close_requested = 1;
            } else if (!equals_nocase(p, e - p, "te") && !equals_nocase(p, e - p, "keep-alive")) {
                warn_line(
                    "Warning in vask_http_data_processor_oline::header_line_parse(), got questionable Connection: line: ",
                    text, "", notify_questionable);
            }
            p = e;
        }
        return 0;
    }
    if (equals_nocase(name, name_n, "Expect")) {
        // Each word is compared only up to a ';', so "100-continue;x" still counts. An Expect line
        // without 100-continue yields 2.
        for (const char* p = skip_blanks(value); *p; p = skip_blanks(p)) {
            const char* e = word_end(p);
            size_t n = strcspn(p, ";");
            if (n > (size_t)(e - p)) n = e - p;
            if (equals_nocase(p, n, "100-continue")) peer_expects_continue = 1;
            p = e;
        }
        if (!peer_expects_continue) {
            warn_line("Warning in vask_http_data_processor_oline::header_line_parse(), got bad Expect: line: ", text, "",
                      notify_malformed);
            return 2;
        }
        return 0;
    }
    if (equals_nocase(name, name_n, "Transfer-Encoding")) {
        if (!value[0]) {
            warn_line("Warning in vask_http_data_processor_oline::header_line_parse(), got bad transfer encoding line: ",
                      text, "", notify_malformed);
            return 2;
        }
        if (!parse_transfer_encoding(value)) {
            warn_line(
                "Warning in vask_http_data_processor_oline::header_line_parse(), got unsupported transfer encoding line: ",
                text, "", notify_malformed);
            return 1;
        }
        return 0;
    }
    if (equals_nocase(name, name_n, "Host")) {
        // The first Host word is kept. A later Host line must match it, ignoring case, or the
        // result is 2.
        const char* e = word_end(value);
        if (e == value) {
            warn_line("Warning in vask_http_data_processor_oline::header_line_parse(), got empty host line '", text,
                      "'.", notify_questionable);
            return 2;
        }
        if (!host[0]) {
            copy_cut(host, sizeof host, value, e - value);
            return 0;
        }
        return equals_nocase(value, e - value, host) ? 0 : 2;
    }
    if (equals_nocase(name, name_n, "Cookie")) {
        extract_received_cookies(value);
        return 0;
    }
    return 0;
}

// Responses to HEAD, and 1xx, 204 and 304 responses, never carry a body. Next, any transfer coding
// other than identity on version 11 or above means a body. Otherwise Content-Length decides. With
// no length, a response is read until close and a request has no body.
int vask_http_data_processor_oline::expecting_content_body() {
    if (status > 0) {
        if ((status >= 100 && status <= 199) || status == 204 || status == 304) return 0;
        if (strcmp(sent_method, "HEAD") == 0) return 0;
    }
    if (version >= 11 && transfer_encoding[0]) {
        char words[sizeof transfer_encoding];
        copy_cut(words, sizeof words, transfer_encoding);
        bool identity = false;
        for (const char* p = skip_blanks(words); *p; p = skip_blanks(p)) {
            const char* e = word_end(p);
            if (equals_nocase(p, e - p, "identity")) identity = true;
            p = e;
        }
        if (!identity) return 1;
    }
    if (content_length > 0) return 1;
    if (content_length == 0) return 0;
    return status > 0 ? 1 : 0;
}

// True while reading a body that has neither chunks nor a length, so that only the connection
// close can end it.
int vask_http_data_processor_oline::rx_body_is_close_delimited() const {
    return in_body && !rx_chunked && content_length < 0;
}

int vask_http_data_processor_oline::complete_message() {
    // Per-message parser state and the header counters are reset so that the next message is
    // bounded afresh.
    in_header_block = 0;
    in_body = 0;
    message_line_count = 0;
    header_lines_seen = 0;
    header_bytes_seen = 0;
    if (!content_body_received_callback || !content_body_received_callback(this, owner)) {
        failed = 1;
        return 0;
    }
    // A 1xx reply never triggers the armed close, because the final response is still to come.
    if (close_after_response && !(status >= 100 && status <= 199)) {
        run_connection_close_callback();
        close_after_send = 0;
        close_after_response = 0;
        close_requested = 0;
    }
    return 1;
}

// An interim answer (100 Continue and the like) only says that the final one
// is still to come.
void vask_http_data_processor_oline::skip_interim_response() {
    // With in_header_block cleared, the next line starts a new message, and the final status line
    // is parsed with fresh fields.
    in_header_block = 0;
    message_line_count = 0;
}

int vask_http_data_processor_oline::header_within_bounds(int taken) {
    // Bytes are counted per step, terminators included; lines are counted as they complete. Going
    // past either bound fails the engine.
    header_bytes_seen = add_saturated(header_bytes_seen, taken);
    if (line_complete) header_lines_seen++;
    if (header_lines_seen <= max_header_lines && header_bytes_seen <= max_header_bytes) return 1;
    char msg[200];
    snprintf(msg, sizeof msg,
             "Error in vask_http_data_processor_oline, message header longer than %d lines or %d bytes; giving up.",
             max_header_lines, max_header_bytes);
    library_code_notify(msg, notify_malformed, engine_source);
    failed = 1;
    return 0;
}

// A chunk's size line never counts as body, so a line that never ends would
// take bytes until the transfer's time limit: it has the bound of a header.
int vask_http_data_processor_oline::chunk_line_within_bounds(int taken) {
    chunk_line_bytes = add_saturated(chunk_line_bytes, taken);
    if (chunk_line_bytes <= max_header_bytes) {
        // The count restarts at each line end, so the bound applies to each chunk line separately.
        if (line_complete) chunk_line_bytes = 0;
        return 1;
    }
    char msg[200];
    snprintf(msg, sizeof msg, "Error in vask_http_data_processor_oline, chunk line longer than %d bytes; giving up.",
             max_header_bytes);
    library_code_notify(msg, notify_malformed, engine_source);
    failed = 1;
    return 0;
}

// Consumes a prefix of data and returns its length, or -1 on failure. Once stopped, all input is
// discarded by reporting it consumed.
int vask_http_data_processor_oline::process_step(const unsigned char* data, int size) {
    if (failed) return -1;
    if (stopped) return size;

    if (in_body && !rx_chunked) {
        int piece = size;
        // With a known length the piece stops at the body's end. Example: Content-Length 1000, 900
        // bytes already received and a 300-byte block give a piece of 100, and the remaining 200
        // bytes are parsed as the next message. Without a length everything passes through until
        // close.
        if (content_length >= 0 && content_length - body_bytes_received < piece)
            piece = content_length - body_bytes_received;
        if (piece > 0) {
            if (!content_data_received_callback || !content_data_received_callback(this, owner, data, piece)) {
                failed = 1;
                return -1;
            }
            body_bytes_received = add_saturated(body_bytes_received, piece);
        }
        if (content_length >= 0 && body_bytes_received >= content_length && !complete_message()) return -1;
        return piece;
    }

    if (in_body && chunk_state == chunk_data) {
        // After the last byte of a chunk's data, chunk_data_end expects the empty line that ends
        // the chunk.
        int piece = size < chunk_bytes_left ? size : chunk_bytes_left;
        if (!content_data_received_callback || !content_data_received_callback(this, owner, data, piece)) {
            failed = 1;
            return -1;
        }
        body_bytes_received = add_saturated(body_bytes_received, piece);
        chunk_bytes_left -= piece;
        if (chunk_bytes_left == 0) chunk_state = chunk_data_end;
        return piece;
    }

    // Anything else is line based: headers, chunk size lines, chunk ends and trailers.
    int taken = read_line(data, size);
    if (!in_body && !header_within_bounds(taken)) return -1;
    if (in_body && !chunk_line_within_bounds(taken)) return -1;
    if (!line_complete) return taken;
    line_complete = 0;

    if (in_body) {
        if (chunk_state == chunk_data_end) {
            // Any text between a chunk's data and its line ending breaks the framing.
            if (line.len > 0) {
                failed = 1;
                return -1;
            }
            chunk_state = chunk_size_line;
            return taken;
        }
        // Example: "1a" makes the next 26 bytes chunk data. A size of 0 ends the body at once, and
        // skipping_trailers drops the lines up to the final empty line.
        long long chunk = parse_chunk_size(line.text());
        line.clear();
        if (chunk < 0) {
            failed = 1;
            return -1;
        }
        chunk_state = chunk_data;
        chunk_bytes_left = (int)chunk;
        if (chunk == 0) {
            skipping_trailers = 1;
            if (!complete_message()) return -1;
        }
        return taken;
    }

    if (skipping_trailers) {
        if (line.len == 0) skipping_trailers = 0;
        line.clear();
        return taken;
    }

    if (line.len > 0) {
        message_line_count++;
        int r = header_line_parse(line.text());
        line.clear();
        // In server mode a bad line is answered with a bad request, and parsing goes on if that
        // answer succeeded. In client mode only a result of 1 is fatal; 2 is ignored.
        if (r != 0) {
            if (!client_mode) return answer_bad_request() ? taken : -1;
            if (r == 1) {
                failed = 1;
                return -1;
            }
        }
        return taken;
    }

    // An empty line before any line of a message, such as a stray CRLF between messages, is
    // skipped.
    if (message_line_count == 0) return taken;
    message_line_count++;
    // A client must have seen a status line by now, and a server must not have.
    if ((client_mode && status == 0) || (!client_mode && status != 0)) {
        failed = 1;
        return -1;
    }
    if (client_mode && status >= 100 && status <= 199) {
        skip_interim_response();
        return taken;
    }
    int body = expecting_content_body();
    // Body state is set before the message callback runs, so a callback that opens a file is ready
    // when the first body bytes arrive.
    if (body) {
        in_body = 1;
        body_bytes_received = 0;
        line.clear();
        line_previous_byte = 0;
    }
    if (!client_mode && !queue_continue_if_expected()) {
        failed = 1;
        return -1;
    }
    if (!message_received_callback || !message_received_callback(this, owner)) {
        failed = 1;
        return -1;
    }
    // With a body coming, the header block ends here. Without one, the message completes at once.
    if (body) {
        in_header_block = 0;
        return taken;
    }
    return complete_message() ? taken : -1;
}

int vask_http_data_processor_oline::process_rx_data_block(const unsigned char* data, int size) {
    // Empty or null input is an error. A step may consume nothing when it only finishes a line
    // ended in the previous block; the loop then runs again on the same bytes. The result is 0
    // once stopped and 1 otherwise.
    if (!data || size < 1) return -1;
    int position = 0;
    while (position < size) {
        int r = process_step(data + position, size - position);
        if (r < 0) return -1;
        if (r == 0 && stopped) return 0;
        position += r;
    }
    if (failed) return -1;
    return stopped ? 0 : 1;
}

int vask_http_data_processor_oline::handle_message_header_completion() {
    // Each handler runs its callback and marks the engine failed when the callback is missing or
    // refuses, so later steps return errors.
    if (!client_mode && !queue_continue_if_expected()) {
        failed = 1;
        return 0;
    }
    if (!message_received_callback || !message_received_callback(this, owner)) {
        failed = 1;
        return 0;
    }
    return 1;
}

int vask_http_data_processor_oline::handle_content_body_data(const unsigned char* data, int size) {
    if (!content_data_received_callback || !content_data_received_callback(this, owner, data, size)) {
        failed = 1;
        return 0;
    }
    return 1;
}

int vask_http_data_processor_oline::handle_content_body_completion() {
    if (!content_body_received_callback || !content_body_received_callback(this, owner)) {
        failed = 1;
        return 0;
    }
    return 1;
}

// The close callback is optional; when it is missing, nothing happens.
void vask_http_data_processor_oline::run_connection_close_callback() {
    if (connection_close_callback) connection_close_callback(this, owner);
}
