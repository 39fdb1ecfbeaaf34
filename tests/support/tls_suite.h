#pragma once

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <string>

#include "fixtures/test_servers.h"
#include "net/ssl_context.h"

// The TLS library's words for one of its reason codes.
inline std::string ssl_reason(int code) { return ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, code)); }

// The last steps of a game server script: an application data record that
// does not decrypt, sent beneath TLS, and a pause in which the client reads
// it before the connection closes.
inline constexpr const char* undecryptable_record =
    R"({"raw": "\u0017\u0003\u0003\u0000\u0020abcdefghijklmnopqrstuvwxyz012345"}, {"sleep": 2000})";

// A suite that talks TLS to the scripted test servers: only the test
// certificate authority is trusted, the TLS library is started once, and a
// write to a peer that left ends in an error instead of SIGPIPE.
class tls_suite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test_servers::ignore_sigpipe();
        certs = new test_servers::test_certificates;
        certs->trust_only_test_ca();
        startup_ok = vask_ssl_startup();
    }
    static void TearDownTestSuite() {
        delete certs;
        certs = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(certs->ok);
        ASSERT_EQ(startup_ok, 1);
    }

    static inline test_servers::test_certificates* certs = nullptr;
    static inline int startup_ok = 0;
};
