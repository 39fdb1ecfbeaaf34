/*
 * Tests the HTTP engine by giving it a recording owner. Engine connects a Recorder's static
 * callbacks to the processor, starts a request with start_http_GET/HEAD/POST or send_response,
 * collects the queued bytes with drain_tx, and feeds received text either whole or one byte at a
 * time. Recorder turns each callback into a letter in events and gathers body bytes, so a single
 * string comparison checks the order of message, body-complete and close reports. The response
 * table runs in both feeding modes to show that framing, header bounds and failure handling do not
 * depend on how the input is split. Other tests cover request bytes, escaping, credentials,
 * cookies, server-side parsing and reset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"
#include "net/http_engine.h"

namespace {

// Owner that records what the engine reports.
struct Recorder {
    std::string events;  // M<status> message, B body complete, C close
    std::string body;
    std::string tx_source;  // body bytes handed out by the tx callback
    // Position in tx_source of the next byte on_tx hands out; once it reaches the size, the body
    // source is used up.
    size_t tx_offset = 0;
    // Picks what on_tx returns once tx_source is used up: -1 when true, otherwise 0; no test here
    // changes the default.
    bool tx_done_after_source = true;

    static void on_close(vask_http_data_processor<Recorder>*, Recorder* r) { r->events += "C"; }
    // Appends M and the engine's current status, so an answer with 200 reads as M200 and a
    // received request, with status 0, reads as M0.
    static int on_message(vask_http_data_processor<Recorder>* e, Recorder* r) {
        r->events += "M" + std::to_string(e->status);
        return 1;
    }
    static int on_body(vask_http_data_processor<Recorder>*, Recorder* r) {
        r->events += "B";
        return 1;
    }
    static int on_data(vask_http_data_processor<Recorder>*, Recorder* r, const unsigned char* d, int n) {
        r->body.append((const char*)d, n);
        return 1;
    }
    // Copies at most n bytes from tx_offset into buf and returns how many it copied. For example,
    // a ten-byte source with n of 8192 gives 10 on the first call and the end value on the next.
    static int on_tx(vask_http_data_processor<Recorder>*, Recorder* r, unsigned char* buf, int n) {
        if (r->tx_offset >= r->tx_source.size()) return r->tx_done_after_source ? -1 : 0;
        int k = (int)std::min<size_t>(n, r->tx_source.size() - r->tx_offset);
        memcpy(buf, r->tx_source.data() + r->tx_offset, k);
        r->tx_offset += k;
        return k;
    }
};

struct Engine {
    Recorder rec;
    // Built with rec's address and the Recorder callbacks, so every report the engine makes lands
    // in rec; rec is declared first so it is constructed before e.
    vask_http_data_processor<Recorder> e{&rec, Recorder::on_close, Recorder::on_message, Recorder::on_body,
                                         Recorder::on_data, Recorder::on_tx};

    // Reads queued output in 8192-byte blocks until get_tx_data_block returns 0 or less, so an
    // empty queue and a failed engine's -1 both end the loop with whatever was gathered.
    std::string drain_tx() {
        std::string out;
        unsigned char buf[8192];
        for (int n; (n = e.get_tx_data_block(buf, sizeof buf)) > 0;) out.append((const char*)buf, n);
        return out;
    }
    int feed(const std::string& s) { return e.process_rx_data_block((const unsigned char*)s.data(), (int)s.size()); }
    // Passes one byte per call and returns the first result other than 1 at once; an empty string
    // returns 1 without calling the engine.
    int feed_bytewise(const std::string& s) {
        int r = 1;
        for (char c : s) {
            r = e.process_rx_data_block((const unsigned char*)&c, 1);
            if (r != 1) return r;
        }
        return r;
    }
};

// A count of zero or less gives an empty string.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; i++) out += text;
    return out;
}

// One row of the response table: the method the request starts with, the raw answer, the expected
// result of the last feed, and the events and body the Recorder should hold afterwards.
struct ResponseCase {
    const char* name;
    const char* method;  // "GET" or "HEAD"
    std::string response;
    int result;  // of the last feed
    std::string events;
    std::string body;
    bool close_after = false;  // indicate_connection_closed after feeding
};

// In the accepted rows, B follows M even for 204, HEAD and empty close-delimited bodies, and C
// appears only where the answer carries Connection: close. Failing rows show an empty events
// string when the header is refused and M200 when the body is refused.
const std::vector<ResponseCase> response_cases = {
    {"length body", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 1, "M200B", "hello"},
    {"chunked with extensions and trailers", "GET",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;name=value\r\nhello\r\n6 ; x\r\n world\r\n"
     "0\r\nX-Checksum: 1234\r\nX-More: yes\r\n\r\n",
     1, "M200B", "hello world"},
    {"chunked closing", "GET",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 1,
     "M200BC", "hello"},
    {"coding list ending in chunked", "GET",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 1, "M200B", "abc"},
    {"interim answers skipped", "GET",
     "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
     1, "M200B", "ok"},
    {"empty reason phrase", "GET", "HTTP/1.1 200\r\nContent-Length: 1\r\n\r\nx", 1, "M200B", "x"},
    {"no blank after colon, any case", "GET", "HTTP/1.1 200 OK\r\ncontent-length:3\r\n\r\nabc", 1, "M200B", "abc"},
    {"equal duplicate length", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab", 1,
     "M200B", "ab"},
    {"bare LF line ends", "GET", "HTTP/1.1 200 OK\nContent-Length: 2\n\nab", 1, "M200B", "ab"},
    {"204 ignores length", "GET", "HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n", 1, "M204B", ""},
    {"HEAD answer has no body", "HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n", 1, "M200B", ""},
    {"404 with body", "GET", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", 1, "M404B", "gone"},
    {"close-delimited body", "GET", "HTTP/1.0 200 OK\r\n\r\nuntil close", 1, "M200B", "until close", true},
    {"empty close-delimited body", "GET", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", 1, "M200BC", "", true},
    {"blank lines before the answer", "GET", "\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz", 1, "M200B", "z"},
    // Failures.
    {"negative length", "GET", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", -1, "", ""},
    {"non-numeric length", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n", -1, "", ""},
    {"overflowing length", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n", -1, "", ""},
    {"conflicting lengths", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc", -1, "", ""},
    {"unknown coding", "GET", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\nxx", -1, "", ""},
    {"overflowing chunk size", "GET",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffff0\r\nab", -1, "M200", ""},
    {"chunk size not hex", "GET", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", -1, "M200", ""},
    {"data after chunk", "GET", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n", -1, "M200", "ab"},
    {"status missing", "GET", "HTTP/1.1 OK\r\n\r\n", -1, "", ""},
    {"request instead of answer", "GET", "GET / HTTP/1.1\r\n\r\n", -1, "", ""},
    {"length body cut short", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcdef", 1, "M200", "abcdef", true},
    {"chunked body cut short", "GET", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", 1, "M200", "ab",
     true},
    // The header's bound: 100 lines (the start line and the empty line
    // included, with blank lines and interim answers before it) and 64 KiB.
    {"header of 100 lines", "GET", "HTTP/1.1 200 OK\r\n" + repeated("X-A: b\r\n", 97) + "Content-Length: 1\r\n\r\nz",
     1, "M200B", "z"},
    {"header of 101 lines", "GET", "HTTP/1.1 200 OK\r\n" + repeated("X-A: b\r\n", 98) + "Content-Length: 1\r\n\r\nz",
     -1, "", ""},
    {"header line past 64 KiB", "GET", "HTTP/1.1 200 OK\r\nX-A: " + std::string(65536, 'a') + "\r\n\r\n", -1, "", ""},
    {"endless blank lines", "GET", repeated("\r\n", 101) + "HTTP/1.1 200 OK\r\n\r\n", -1, "", ""},
    {"endless interim answers", "GET",
     repeated("HTTP/1.1 100 Continue\r\n\r\n", 51) + "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\nz", -1, "", ""},
    // A chunk-size line is bounded as a header line is.
    {"chunk-size line past 64 KiB", "GET",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n1;x=" + std::string(65536, 'a') + "\r\nz\r\n",
     -1, "M200", "ab"},
    {"long chunk extensions on every chunk", "GET",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + repeated("1;x=" + std::string(60000, 'a') + "\r\nz\r\n", 3) +
         "0\r\n\r\n",
     1, "M200B", "zzz"},
    {"endless trailer fields", "GET",
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n" + repeated("X-T: 1\r\n", 101), -1,
     "M200B", "ab"},
};

// Each case runs on a fresh Engine, once whole and once byte by byte, so both modes must give the
// same result, events and body.
TEST(HttpEngineResponses, WholeAndBytewiseGiveTheSameResult) {
    log_capture quiet(0);
    for (const auto& c : response_cases) {
        for (int bytewise = 0; bytewise < 2; bytewise++) {
            SCOPED_TRACE(std::string(c.name) + (bytewise ? " (one byte at a time)" : " (whole)"));
            Engine en;
            // Cleared before the request starts; when it is set, the request itself carries
            // Connection: close, as the GET request test shows.
            en.e.close_requested = 0;
            ASSERT_EQ(std::string(c.method) == "HEAD" ? en.e.start_http_HEAD("h", "/") : en.e.start_http_GET("h", "/"),
                      1);
            // Discards the request bytes so only what the answer produces is checked.
            en.drain_tx();
            int r = bytewise ? en.feed_bytewise(c.response) : en.feed(c.response);
            EXPECT_EQ(r, c.result);
            if (c.close_after) {
                // An answer framed by Content-Length or chunked coding that is still unfinished at
                // close must mark the engine failed; an unframed answer ends its body at the close
                // instead.
                bool framed = c.response.find("Content-Length") != std::string::npos ||
                              c.response.find("chunked") != std::string::npos;
                en.e.indicate_connection_closed();
                EXPECT_EQ(en.e.failed, framed ? 1 : 0) << "only a close-delimited body completes on close";
            }
            EXPECT_EQ(en.rec.events, c.events);
            EXPECT_EQ(en.rec.body, c.body);
            // Once failed, the engine refuses further input and output with -1.
            if (c.result < 0) {
                EXPECT_EQ(en.e.failed, 1);
                unsigned char b[8];
                EXPECT_EQ(en.e.process_rx_data_block(b, 1), -1);
                EXPECT_EQ(en.e.get_tx_data_block(b, 8), -1);
            }
        }
    }
}

// Path bytes outside plain printable ASCII, and the space, become %xx in lowercase hex, while an
// existing %41 passes through unchanged; for example, byte 0x7f becomes %7f.
TEST(HttpEngineRequests, GetRequestBytesAndPathEscaping) {
    Engine en;
    en.e.close_requested = 1;
    ASSERT_EQ(en.e.start_http_GET("example.org", "/a b/\xc3\xa9%41\x7f"), 1);
    EXPECT_EQ(en.drain_tx(),
              "GET /a%20b/%c3%a9%41%7f HTTP/1.1\r\n"
              "Host: example.org\r\n"
              "Content-Length: 0\r\n"
              "Accept-Encoding: identity\r\n"
              "Connection: close\r\n"
              "\r\n");
    EXPECT_EQ(en.e.start_http_GET("example.org", "/again"), 0) << "the first request closes the connection";

    // An empty or null path is sent as /.
    Engine empty;
    ASSERT_EQ(empty.e.start_http_GET("h", ""), 1);
    EXPECT_EQ(empty.drain_tx().rfind("GET / HTTP/1.1\r\n", 0), 0u);
    Engine null_path;
    ASSERT_EQ(null_path.e.start_http_GET("h", nullptr), 1);
    EXPECT_EQ(null_path.drain_tx().rfind("GET / HTTP/1.1\r\n", 0), 0u);
}

// A host containing CR, LF, a blank, a tab or a control byte, or a null host, makes the request
// fail with nothing queued. The same bytes in a path are percent-escaped instead, as the HEAD line
// shows.
TEST(HttpEngineRequests, HostAndPathCannotInjectLines) {
    log_capture quiet(0);
    for (const char* host : {"evil\r\nX-Injected: 1", "a b", "tab\there", "nul\x01", (const char*)nullptr}) {
        Engine en;
        EXPECT_EQ(en.e.start_http_GET(host, "/"), 0);
        EXPECT_EQ(en.drain_tx(), "");
    }
    Engine head;
    ASSERT_EQ(head.e.start_http_HEAD("h", "/x\r\nEvil: 1"), 1);
    EXPECT_EQ(head.drain_tx().rfind("HEAD /x%0d%0aEvil:%201 HTTP/1.1\r\nHost: h\r\n", 0), 0u);
}

// The last argument gives the body length: 10 yields Content-Length: 10 and exactly ten body bytes
// from on_tx. With -1 and prefer_chunked_output set, the same ten bytes go out as one chunk of
// size a, then the closing 0 chunk.
TEST(HttpEngineRequests, PostSendsBodyChunkedOrCounted) {
    Engine counted;
    counted.rec.tx_source = "name=value";
    ASSERT_EQ(counted.e.start_http_POST("h", "/form", 10, 10), 1);
    EXPECT_EQ(counted.drain_tx(),
              "POST /form HTTP/1.1\r\nHost: h\r\n"
              "Content-Type: application/x-www-form-urlencoded; charset=utf-8\r\n"
              "Content-Length: 10\r\nAccept-Encoding: identity\r\n\r\nname=value");

    Engine chunked;
    chunked.e.prefer_chunked_output = 1;
    chunked.rec.tx_source = "0123456789";
    ASSERT_EQ(chunked.e.start_http_POST("h", "/p", 13, -1), 1);
    std::string sent = chunked.drain_tx();
    EXPECT_NE(sent.find("Transfer-Encoding: chunked\r\n"), std::string::npos);
    EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), "a\r\n0123456789\r\n0\r\n\r\n");
}

// A password too long for the engine's store is refused as a whole: both fields stay empty, no
// Authorization line is sent, and the password never reaches the log.
TEST(HttpEngineRequests, CredentialsAreAllOrNothing) {
    log_capture log(2);
    Engine en;
    ASSERT_EQ(en.e.set_basic_authenticaion_credentials("user", "pw"), 1);
    ASSERT_EQ(en.e.start_http_GET("h", "/"), 1);
    EXPECT_NE(en.drain_tx().find("Authorization: Basic dXNlcjpwdw==\r\n"), std::string::npos);

    Engine cut;
    std::string long_password(64, 's');
    EXPECT_EQ(cut.e.set_basic_authenticaion_credentials("user", long_password.c_str()), 0);
    EXPECT_STREQ(cut.e.auth_user, "");
    EXPECT_STREQ(cut.e.auth_password, "");
    ASSERT_EQ(cut.e.start_http_GET("h", "/"), 1);
    EXPECT_EQ(cut.drain_tx().find("Authorization"), std::string::npos);
    EXPECT_EQ(log.text().find(long_password), std::string::npos);
}

// As a client the engine puts prefixed outgoing cookies in a Cookie line, here the later one
// first, and sends no Set-Cookie. As a server it parses received cookies, strips the prefix and
// finds names regardless of case.
TEST(HttpEngineCookies, RequestSendsCookieResponseSendsSetCookie) {
    log_capture log(2);
    Engine client;
    client.e.set_cookie_prefix("p_");
    client.e.create_outgoing_cookie("a", "1", "d", 60, 0);
    client.e.create_outgoing_cookie("b", "2", "d", 60, 1);
    ASSERT_EQ(client.e.start_http_GET("h", "/"), 1);
    std::string req = client.drain_tx();
    EXPECT_NE(req.find("Cookie: p_b=2; p_a=1\r\n"), std::string::npos);
    EXPECT_EQ(req.find("Set-Cookie"), std::string::npos);

    Engine server;
    server.e.set_cookie_prefix("p_");
    server.feed("GET / HTTP/1.1\r\nHost: h\r\nCookie: p_a=1; p_b=2 c=3\r\n\r\n");
    EXPECT_EQ(server.rec.events, "M0B");
    EXPECT_STREQ(server.e.get_received_cookie_value("a"), "1");
    EXPECT_STREQ(server.e.get_received_cookie_value("B"), "2");
    EXPECT_EQ(server.e.get_received_cookie_value("c"), nullptr);
    EXPECT_EQ(server.e.destroy_received_cookie("a"), 1);
    EXPECT_EQ(server.e.get_received_cookie_value("a"), nullptr);

    // A cookie that is created and then destroyed still yields a Set-Cookie, with an empty value
    // and Max-Age=0, which tells the browser to drop it.
    server.e.create_outgoing_cookie("s", "v", "dom", 120, 1);
    server.e.destroy_outgoing_cookie("s", "dom");
    ASSERT_EQ(server.e.send_response(200, 1, 0, "OK"), 1);
    EXPECT_NE(server.drain_tx().find("Set-Cookie: p_s=; Domain=dom; Path=/; Max-Age=0; HttpOnly\r\n"),
              std::string::npos);

    // A 300-byte value and a 64-byte key are both refused with 0; the key's error names it in the
    // log, but the value never appears there.
    vask_http_cookie c;
    std::string secret(300, 'q');
    EXPECT_EQ(c.set_value(secret.c_str()), 0);
    EXPECT_EQ(c.set_key(std::string(64, 'k').c_str()), 0);
    EXPECT_EQ(log.text().find(secret), std::string::npos) << "a cookie's value is never logged";
    EXPECT_NE(log.text().find("Error in vask_http_cookie::set_key() - incoming string '"), std::string::npos);
}

// A header line is the web host's: its warning shows at most 200 of its
// characters, each byte that a terminal would act on (and '\') as \xNN,
// and its whole length.
TEST(HttpEngineResponses, HeaderWarningIsCutAndEscaped) {
    // The 300-character line (Connection: , a backslash, an escape byte and 286 w) is logged as
    // its first 200 characters: 12 plain, the two escaped as \x5c and \x1b, and 186 w, followed by
    // the full length.
    log_capture log(1);
    const std::string line = "Connection: \\\x1b" + std::string(286, 'w');
    ASSERT_EQ(300u, line.size());
    Engine en;
    ASSERT_EQ(en.e.start_http_GET("h", "/"), 1);
    en.drain_tx();
    en.feed("HTTP/1.1 200 OK\r\n" + line + "\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(en.rec.events, "M200B");
    EXPECT_EQ(log.text(),
              "Warning in vask_http_data_processor_oline::header_line_parse(), got questionable Connection: line: "
              "Connection: \\x5c\\x1b" +
                  std::string(186, 'w') + "... (300 characters)\n");
}

// When fed a request, the engine acts as a server: the path loses its leading slash and is split
// at ? into path and query, and HTTP/1.1 is stored as 11.
TEST(HttpEngineServer, RequestLineParts) {
    Engine plain;
    plain.feed("GET /a/b?x=1 HTTP/1.1\r\n\r\n");
    EXPECT_STREQ(plain.e.method, "GET");
    EXPECT_STREQ(plain.e.path, "a/b");
    EXPECT_STREQ(plain.e.query, "x=1");
    EXPECT_EQ(plain.e.version, 11);

    log_capture quiet(0);
    Engine absolute;
    // An absolute-form target sets host and path from the URL; this request, whose Host line names
    // another host, is answered 400.
    absolute.feed("GET http://h/p HTTP/1.1\r\nHost: other\r\n\r\n");
    EXPECT_STREQ(absolute.e.host, "h");
    EXPECT_STREQ(absolute.e.path, "p");
    EXPECT_EQ(absolute.drain_tx().rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u);

    Engine two_words;
    // A request line with only two words is answered 400 with close. feed returns 0, the close is
    // reported, and failed is set once the answer has been drained.
    EXPECT_EQ(two_words.feed("GET /x\r\nHost: h\r\n\r\n"), 0);
    EXPECT_EQ(two_words.drain_tx(), "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(two_words.rec.events, "C");
    EXPECT_EQ(two_words.e.failed, 1) << "a stopped engine fails once its queue has drained";
}

TEST(HttpEngineServer, ResponsesAndBodies) {
    Engine chunked;
    chunked.feed("GET / HTTP/1.1\r\n\r\n");
    chunked.e.prefer_chunked_output = 1;
    chunked.rec.tx_source = "0123456789";
    // With 1 as the second argument the answer is typed text/plain, and prefer_chunked_output
    // frames the ten on_tx bytes as a single chunk.
    ASSERT_EQ(chunked.e.send_response(200, 1, 10, "OK"), 1);
    std::string out = chunked.drain_tx();
    EXPECT_EQ(out.rfind("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nTransfer-Encoding: chunked\r\n", 0),
              0u);
    EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), "a\r\n0123456789\r\n0\r\n\r\n");

    Engine head;
    head.feed("HEAD / HTTP/1.1\r\n\r\n");
    head.rec.tx_source = "never";
    // A HEAD request gets headers with Content-Length: 5 but no body, even though on_tx has bytes
    // to give.
    ASSERT_EQ(head.e.send_response(200, 2, 5, "OK"), 1);
    std::string h = head.drain_tx();
    EXPECT_NE(h.find("Content-Length: 5\r\n"), std::string::npos);
    EXPECT_EQ(h.substr(h.find("\r\n\r\n") + 4), "");

    // A client asking for close still gets its answer, and the close follows
    // once that answer has gone out.
    Engine closing;
    closing.feed("GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
    closing.rec.tx_source = "bye";
    // CR and LF in the reason phrase are dropped, so the phrase cannot begin a new header line.
    ASSERT_EQ(closing.e.send_response(200, 1, 3, "OK\r\nX-Injected: 1"), 1);
    std::string c = closing.drain_tx();
    EXPECT_EQ(c.rfind("HTTP/1.1 200 OKX-Injected: 1\r\n", 0), 0u);
    EXPECT_NE(c.find("Connection: close\r\n"), std::string::npos);
    EXPECT_EQ(c.substr(c.size() - 3), "bye");
    EXPECT_EQ(closing.rec.events, "M0BC");

    Engine post;
    // A POST with a Content-Length gets a 100 continue answer before its body arrives; the body
    // then reaches on_data and completes with B.
    post.feed("POST /in HTTP/1.1\r\nContent-Length: 3\r\n\r\n");
    EXPECT_EQ(post.drain_tx(), "HTTP/1.1 100 continue\r\nContent-Length: 0\r\n\r\n");
    post.feed("abc");
    EXPECT_EQ(post.rec.body, "abc");
    EXPECT_EQ(post.rec.events, "M0B");

    Engine moved;
    moved.feed("GET / HTTP/1.0\r\n\r\n");
    // The 301 answer is sent with Connection: close, so the 501 after it is refused and only the
    // 301 is queued.
    ASSERT_EQ(moved.e.send_response_301_moved_permanently("http://x/"), 1);
    EXPECT_EQ(moved.e.send_response_501_unimplemented(), 0) << "the previous answer closes the connection";
    EXPECT_EQ(moved.drain_tx(),
              "HTTP/1.1 301 Moved Permanently\r\nLocation: http://x/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

// reset clears per-connection state (outgoing cookies, the queue, client mode) and sets version
// back to 20. Credentials and the cookie prefix survive, and a new request is allowed even though
// the earlier one asked for close.
TEST(HttpEngineServer, ResetKeepsOwnerCredentialsAndPrefix) {
    Engine en;
    en.e.set_basic_authenticaion_credentials("u", "p");
    en.e.set_cookie_prefix("x_");
    en.e.create_outgoing_cookie("k", "v", "d", 1, 1);
    en.e.close_requested = 1;
    en.e.start_http_GET("h", "/");
    en.e.reset();
    EXPECT_EQ(en.e.outgoing_cookies, nullptr);
    EXPECT_EQ(en.e.tx_queue.is_empty(), 1);
    EXPECT_EQ(en.e.client_mode, 0);
    EXPECT_EQ(en.e.version, 20);
    EXPECT_STREQ(en.e.auth_user, "u");
    EXPECT_STREQ(en.e.cookie_prefix, "x_");
    EXPECT_EQ(en.e.start_http_GET("h", "/"), 1);
}

// Version text is matched regardless of case: 1.0 and 1.1 give 10 and 11, 0.9 gives 0, and both
// HTTP/2 and an unknown protocol give 20. A content type not in the table gives index 99.
TEST(HttpEngineText, VersionsAndContentTypes) {
    log_capture quiet(0);
    vask_http_data_processor_oline e;
    EXPECT_EQ(e.try_extract_http_version_number("HTTP/1.0"), 10);
    EXPECT_EQ(e.try_extract_http_version_number("http/1.1"), 11);
    EXPECT_EQ(e.try_extract_http_version_number("HTTP/0.9"), 0);
    EXPECT_EQ(e.try_extract_http_version_number("HTTP/2"), 20);
    EXPECT_EQ(e.try_extract_http_version_number("FTP/1.0"), 20);
    EXPECT_EQ(e.try_extract_content_type_index("TEXT/HTML; charset=utf-8"), 2);
    EXPECT_EQ(e.try_extract_content_type_index("application/json"), 13);
    EXPECT_EQ(e.try_extract_content_type_index("image/png"), 99);
    EXPECT_STREQ(vask_http_data_processor_oline::lookup_content_type_string(0), "binary/unknown");
    EXPECT_STREQ(vask_http_data_processor_oline::lookup_content_type_string(14), "application/octet-stream");
}

}  // namespace
