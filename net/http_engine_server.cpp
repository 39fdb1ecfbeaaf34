/*
 * Implements the server side of the engine together with its cookie and credential handling. A
 * request line is split into method, target and version. Each answer is built as text in a Buffer,
 * ended with a blank line and stored in tx_queue. send_response then pulls the body through the tx
 * callback in blocks, framing them as chunks when chunked_output is set. A close of the connection
 * decides whether a body under way counts as complete. Cookies are kept in two linked lists
 * matched by the first word of their key, and reasons and locations lose their control bytes
 * before entering a line.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/debug_log.h"
#include "net/http_engine.h"
#include "net/http_text.h"

using namespace http_text;

namespace {

// Source tag passed with every notice this file logs.
constexpr int engine_source = 3;
// Received cookies come from the peer; more than this many are dropped.
constexpr int max_received_cookies = 100;

// Texts that end up inside a status or header line lose their control bytes
// so that they cannot end the line or start another.
void append_line_text(Buffer& out, const char* s) {
    for (; s && *s; s++)
        if (!is_control((unsigned char)*s)) out.append_char(*s);
}

// Copies text with its terminator only when it fits in size bytes. For a 64-byte key, 63
// characters succeed, while 64 fail, leave the field unchanged and log the offending text.
int set_cookie_field(char* field, int size, const char* text, const char* name) {
    if (!text) text = "";
    size_t n = strlen(text);
    if (n >= (size_t)size) {
        Buffer msg("Error in vask_http_cookie::");
        msg += name;
        msg += "() - incoming string '";
        msg += text;
        msg += "' too long.";
        library_code_notify(msg.text(), notify_failed, engine_source);
        return 0;
    }
    memcpy(field, text, n + 1);
    return 1;
}

// Compares only the first blank-delimited word of each string, after skipping leading blanks,
// through equals_nocase. The word of b is copied so that it ends in a terminator. Cookie keys are
// matched this way, so 'sid' and ' sid x' count as the same key.
bool same_first_word(const char* a, const char* b) {
    a = skip_blanks(a);
    b = skip_blanks(b);
    std::string word(b, word_end(b) - b);
    return equals_nocase(a, word_end(a) - a, word.c_str());
}

}  // namespace

int vask_http_cookie::set_key(const char* text) { return set_cookie_field(key, sizeof key, text, "set_key"); }

int vask_http_cookie::set_domain(const char* text) {
    return set_cookie_field(domain, sizeof domain, text, "set_domain");
}

// A cookie's value is a secret: only its length is ever reported.
int vask_http_cookie::set_value(const char* text) {
    if (!text) text = "";
    size_t n = strlen(text);
    if (n >= sizeof value) {
        char msg[128];
        snprintf(msg, sizeof msg, "Error in vask_http_cookie::set_value() - incoming string of %zu characters too long.",
                 n);
        library_code_notify(msg, notify_failed, engine_source);
        return 0;
    }
    memcpy(value, text, n + 1);
    return 1;
}

// Splits the request line into three blank-separated words and returns 0 when any of them is
// missing; the method is copied before that check. The whole line is kept in start_line. Example:
// 'GET /docs/a.html?x=1 HTTP/1.1' gives method GET, path docs/a.html and query x=1.
int vask_http_data_processor_oline::parse_request_args(const char* text) {
    start_line.assign(text);
    const char* p = skip_blanks(text);
    const char* e = word_end(p);
    copy_cut(method, sizeof method, p, e - p);
    const char* target = skip_blanks(e);
    const char* target_end = word_end(target);
    const char* ver = skip_blanks(target_end);
    const char* ver_end = word_end(ver);
    if (e == p || target_end == target || ver_end == ver) return 0;

    while (target < target_end && *target == '/') target++;
    const char* question = (const char*)memchr(target, '?', target_end - target);
    // A '?' ends the path; the query is copied only when text follows it.
    if (question) {
        if (question + 1 < target_end) copy_cut(query, sizeof query, question + 1, target_end - question - 1);
        target_end = question;
    }
    std::string_view t(target, target_end - target);
    size_t scheme = t.find("://");
    if (scheme != std::string_view::npos && scheme + 3 < t.size()) {
        std::string_view rest = t.substr(scheme + 3);
        size_t slash = rest.find('/');
        std::string_view h = rest.substr(0, slash);
        copy_cut(host, sizeof host, h.data(), h.size());
        if (slash != std::string_view::npos && slash + 1 < rest.size())
            copy_cut(path, sizeof path, rest.data() + slash + 1, rest.size() - slash - 1);
    } else {
        copy_cut(path, sizeof path, t.data(), t.size());
    }
    copy_cut(version_text, sizeof version_text, ver, ver_end - ver);
    version = try_extract_http_version_number(version_text);
    return 1;
}

// Queues a 400 answer, then sets close_after_send and stopped. If even that answer cannot be
// queued, the engine is marked failed.
int vask_http_data_processor_oline::answer_bad_request() {
    if (!send_response_400_bad_request("Bad Request")) {
        failed = 1;
        return 0;
    }
    close_after_send = 1;
    stopped = 1;
    return 1;
}

// Returns 1 when no interim answer is due. PUT and POST get a 100 answer even without an Expect
// field; other methods get one only when the peer asked. Example: an HTTP/1.1 POST without Expect
// queues one, while a GET without it does not.
int vask_http_data_processor_oline::queue_continue_if_expected() {
    if (version < 11 || http10_mode) return 1;
    if (!peer_expects_continue && strcmp(method, "PUT") != 0 && strcmp(method, "POST") != 0) return 1;
    return send_response_100_continue();
}

// Adds the blank line that ends the header block and stores the whole text in the queue; it always
// reports success.
int vask_http_data_processor_oline::queue_response(Buffer& text) {
    text += "\r\n";
    tx_queue.store(text.data, text.len);
    return 1;
}

// The zero-size chunk followed by an empty trailer, which ends a chunked body.
void vask_http_data_processor_oline::queue_last_chunk() { tx_queue.store("0\r\n\r\n"); }

// Builds the status line from the version, code and reason, then adds a Content-Type with a utf-8
// charset, the global fields for the length and the outgoing cookies, and pulls the body at once.
// Example: code 200 with length 5 queues the header and asks the tx callback for up to 5 bytes.
int vask_http_data_processor_oline::send_response(int code, int type, int length, const char* text) {
    if (previous_message_incomplete_fail_check("send_response")) return 0;
    char number[16];
    snprintf(number, sizeof number, " %d ", code);
    Buffer out(get_http_version_string());
    out += number;
    append_line_text(out, text);
    out += "\r\nContent-Type: ";
    out += lookup_content_type_string(type);
    out += "; charset=utf-8\r\n";
    print_global_header_fields(out, 0, length);
    print_outgoing_cookies(out);
    queue_response(out);
    // A HEAD answer announces the length but sends no body.
    tx_body_bytes_remaining = strcmp(method, "HEAD") == 0 ? 0 : length;
    return fill_content_body();
}

int vask_http_data_processor_oline::send_response_100_continue() {
    if (previous_message_incomplete_fail_check("send_response_100")) return 0;
    Buffer out(get_http_version_string());
    out += " 100 continue\r\n";
    // An interim answer never closes the connection: the final one still
    // has to follow on it.
    int saved_close_requested = close_requested;
    close_requested = 0;
    print_global_header_fields(out, 0, 0);
    close_requested = saved_close_requested;
    return queue_response(out);
}

int vask_http_data_processor_oline::send_response_301_moved_permanently(const char* location) {
    if (previous_message_incomplete_fail_check("send_response_301")) return 0;
    Buffer out(get_http_version_string());
    out += " 301 Moved Permanently\r\nLocation: ";
    append_line_text(out, location);
    out += "\r\n";
    print_global_header_fields(out, 0, 0);
    return queue_response(out);
}

int vask_http_data_processor_oline::send_response_400_bad_request(const char* text) {
    if (previous_message_incomplete_fail_check("send_response_400")) return 0;
    // Set before the header fields are printed, so that they carry the close.
    close_requested = 1;
    Buffer out(get_http_version_string());
    out += " 400 ";
    append_line_text(out, text ? text : "Bad request");
    out += "\r\n";
    print_global_header_fields(out, 0, 0);
    return queue_response(out);
}

int vask_http_data_processor_oline::send_response_413_content_too_large(const char* text) {
    if (previous_message_incomplete_fail_check("send_response_413")) return 0;
    Buffer out(get_http_version_string());
    out += " 413 ";
    append_line_text(out, text ? text : "Content Body Too Large");
    out += "\r\n";
    print_global_header_fields(out, 0, 0);
    return queue_response(out);
}

int vask_http_data_processor_oline::send_response_415_bad_content_type(const char* text) {
    if (previous_message_incomplete_fail_check("send_response_415")) return 0;
    Buffer out(get_http_version_string());
    out += " 415 ";
    append_line_text(out, text ? text : "Content Body in Unsupported Format");
    out += "\r\n";
    print_global_header_fields(out, 0, 0);
    return queue_response(out);
}

int vask_http_data_processor_oline::send_response_501_unimplemented() {
    if (previous_message_incomplete_fail_check("send_response_501")) return 0;
    Buffer out(get_http_version_string());
    out += " 501 Unimplemented\r\n";
    print_global_header_fields(out, 0, 0);
    return queue_response(out);
}

// Pulls body blocks from the tx callback until the body ends or the callback has nothing yet. A
// return of 1 with bytes still due means it can be called again later.
int vask_http_data_processor_oline::fill_content_body() {
    if (tx_body_bytes_remaining == 0) return 1;
    if (!content_body_get_tx_data_callback) {
        library_code_notify("Error in vask_http_data_processor_oline::fill_content_body(), tx callback function was NULL.",
                            notify_failed, engine_source);
        return 0;
    }
    unsigned char block[tx_block_size];
    for (;;) {
        int want = tx_block_size;
        // Never asks for more than the bytes still due; with an open (negative) length, every
        // request is a full block.
        if (tx_body_bytes_remaining > 0 && tx_body_bytes_remaining < want) want = tx_body_bytes_remaining;
        int r = content_body_get_tx_data_callback(this, owner, block, want);
        if (r < -1) return 0;
        if (r == 0) return 1;
        if (r == -1) {
            // A -1 is a proper end only for an open-length or chunked body; a fixed length ended
            // early returns 0.
            int complete = tx_body_bytes_remaining < 0;
            if (chunked_output) {
                queue_last_chunk();
                complete = 1;
            }
            tx_body_bytes_remaining = 0;
            return complete;
        }
        // A callback that claims more than it was asked for is cut to the size requested.
        if (r > want) r = want;
        if (chunked_output) {
            char size_line[16];
            // The size line is hex: a full 8192-byte block goes out as '2000\r\n', then its bytes,
            // then a CRLF.
            snprintf(size_line, sizeof size_line, "%x\r\n", r);
            tx_queue.store(size_line);
            tx_queue.store((const char*)block, r);
            tx_queue.store("\r\n");
        } else {
            tx_queue.store((const char*)block, r);
        }
        if (tx_body_bytes_remaining > 0) tx_body_bytes_remaining -= r;
        // Reaching zero ends the body; a chunked body also gets its final zero-size chunk.
        if (tx_body_bytes_remaining == 0) {
            if (chunked_output) queue_last_chunk();
            return 1;
        }
    }
}

void vask_http_data_processor_oline::indicate_connection_closed() {
    // A failed engine ignores the close.
    if (failed) return;
    if (tx_body_bytes_remaining == 0 && chunked_output) queue_last_chunk();
    if (in_body) {
        // Only a body that the close delimits is complete now; a length or
        // chunked body cut short is lost.
        if (rx_body_is_close_delimited())
            complete_message();
        else
            failed = 1;
    } else if (in_header_block) {
        // A header cut off by the close fails the engine.
        failed = 1;
    }
}

// Frees every cookie, empties the send queue and clears flags, line state and header fields; the
// owner, callbacks, cookie prefix and credentials are not touched here.
void vask_http_data_processor_oline::reset() {
    for (vask_http_cookie** list : {&received_cookies, &outgoing_cookies}) {
        while (*list) {
            vask_http_cookie* c = *list;
            *list = c->next;
            delete c;
        }
    }
    tx_queue.clear();
    send_expect_continue = 0;
    http10_mode = 0;
    prefer_chunked_output = 0;
    failed = 0;
    stopped = 0;
    client_mode = 0;
    tx_body_bytes_remaining = 0;
    close_after_send = 0;
    close_after_response = 0;
    close_requested = 0;
    chunked_output = 0;
    in_body = 0;
    sent_method[0] = 0;
    line.clear();
    line_complete = 0;
    line_previous_byte = 0;
    in_header_block = 0;
    skipping_trailers = 0;
    header_lines_seen = 0;
    header_bytes_seen = 0;
    clear_message_header_fields();
}

// A prefix of 32 or more characters is rejected and the old one is kept; a null prefix means none.
int vask_http_data_processor_oline::set_cookie_prefix(const char* prefix) {
    if (!prefix) prefix = "";
    if (strlen(prefix) >= sizeof cookie_prefix) {
        Buffer msg("Error in vask_http_cookie::set_cookie_prefix() - incoming string '");
        msg += prefix;
        msg += "' too long.";
        library_code_notify(msg.text(), notify_failed, engine_source);
        return 0;
    }
    strcpy(cookie_prefix, prefix);
    return 1;
}

// Fills a temporary cookie first, so a too-long field fails before the list changes. A cookie
// whose key has the same first word is updated in place; otherwise a new cookie is pushed at the
// head.
int vask_http_data_processor_oline::create_cookie_internal(vask_http_cookie** list, const char* key,
                                                           const char* value, const char* domain, int max_age,
                                                           int secure) {
    vask_http_cookie fresh;
    if (!fresh.set_key(key) || !fresh.set_value(value) || !fresh.set_domain(domain)) return 0;
    vask_http_cookie* c = *list;
    while (c && !same_first_word(c->key, fresh.key)) c = c->next;
    if (!c) {
        c = new vask_http_cookie;
        c->next = *list;
        *list = c;
    }
    strcpy(c->key, fresh.key);
    strcpy(c->value, fresh.value);
    strcpy(c->domain, fresh.domain);
    c->max_age = max_age;
    c->secure = secure;
    return 1;
}

int vask_http_data_processor_oline::create_outgoing_cookie(const char* key, const char* value, const char* domain,
                                                           int max_age, int secure) {
    return create_cookie_internal(&outgoing_cookies, key, value, domain, max_age, secure);
}

// The cookie is not removed but rewritten with an empty value and Max-Age 0, so the next
// Set-Cookie tells the peer to drop it.
int vask_http_data_processor_oline::destroy_outgoing_cookie(const char* key, const char* domain) {
    return create_cookie_internal(&outgoing_cookies, key, "", domain, 0, 0);
}

int vask_http_data_processor_oline::create_received_cookie(const char* key, const char* value) {
    // Received cookies carry no domain, age or secure flag of their own.
    return create_cookie_internal(&received_cookies, key, value, "", 0, 0);
}

int vask_http_data_processor_oline::destroy_received_cookie(const char* key) {
    // Walks the links so the first matching cookie can be unlinked in place; returns 1 if one was
    // removed, 0 if none matched.
    for (vask_http_cookie** link = &received_cookies; *link; link = &(*link)->next) {
        if (same_first_word((*link)->key, key ? key : "")) {
            vask_http_cookie* c = *link;
            *link = c->next;
            delete c;
            return 1;
        }
    }
    return 0;
}

// Returns a pointer into the cookie itself, good until that cookie is changed or freed; nullptr
// when no key matches.
const char* vask_http_data_processor_oline::get_received_cookie_value(const char* key) {
    for (vask_http_cookie* c = received_cookies; c; c = c->next)
        if (same_first_word(c->key, key ? key : "")) return c->value;
    return nullptr;
}

// Same lookup over the outgoing list.
const char* vask_http_data_processor_oline::get_outgoing_cookie_value(const char* key) {
    for (vask_http_cookie* c = outgoing_cookies; c; c = c->next)
        if (same_first_word(c->key, key ? key : "")) return c->value;
    return nullptr;
}

// Splits the header value at blanks, tabs and semicolons, so a stored value never contains them,
// and each piece needs a nonempty name before '='. With the prefix 'app_', the value 'app_sid=42;
// x=1' stores sid=42 and drops x. Always returns 0.
int vask_http_data_processor_oline::extract_received_cookies(const char* header_value) {
    if (!header_value) return 0;
    const char* p = header_value;
    while (*p) {
        size_t n = strcspn(p, " \t;");
        std::string_view part(p, n);
        p += n;
        if (*p) p++;
        size_t eq = part.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        std::string_view name = part.substr(0, eq);
        size_t prefix_n = strlen(cookie_prefix);
        if (prefix_n) {
            if (name.size() < prefix_n || !equals_nocase(name.data(), prefix_n, cookie_prefix)) continue;
            name.remove_prefix(prefix_n);
        }
        std::string key(name);
        std::string value(part.substr(eq + 1));
        // Once 100 cookies are held, new keys are refused with a warning, while keys already held
        // can still be updated.
        int count = 0;
        for (vask_http_cookie* c = received_cookies; c; c = c->next) count++;
        if (count >= max_received_cookies && !get_received_cookie_value(key.c_str())) {
            library_code_notify(
                "Warning in vask_http_data_processor_oline::extract_received_cookies(), too many cookies.",
                notify_crowded, engine_source);
            continue;
        }
        // Keys or values too long for the cookie fields are refused inside this call, with the
        // failure logged.
        create_received_cookie(key.c_str(), value.c_str());
    }
    return 0;
}

// Writes one Set-Cookie line per cookie in list order, for example 'Set-Cookie: app_sid=42;
// Domain=ex.com; Path=/; Max-Age=300; HttpOnly; Secure'.
void vask_http_data_processor_oline::print_outgoing_cookies(Buffer& out) {
    for (vask_http_cookie* c = outgoing_cookies; c; c = c->next) {
        out += "Set-Cookie: ";
        out += cookie_prefix;
        out += c->key;
        out += "=";
        out += c->value;
        out += "; Domain=";
        out += c->domain;
        out += "; Path=/; Max-Age=";
        out += c->max_age;
        out += "; HttpOnly";
        if (c->secure) out += "; Secure";
        out += "\r\n";
    }
}

// Credentials are all or nothing: a cut password must never be sent.
int vask_http_data_processor_oline::set_basic_authenticaion_credentials(const char* user, const char* password) {
    // Both fields are cleared first, so a rejected call leaves no credentials at all.
    auth_user[0] = 0;
    auth_password[0] = 0;
    if (!user) user = "";
    if (!password) password = "";
    if (strlen(user) >= sizeof auth_user || strlen(password) >= sizeof auth_password) {
        library_code_notify(
            "Error in vask_http_data_processor_oline::set_basic_authenticaion_credentials(), user name or password too "
            "long.",
            notify_failed, engine_source);
        return 0;
    }
    strcpy(auth_user, user);
    strcpy(auth_password, password);
    return 1;
}
