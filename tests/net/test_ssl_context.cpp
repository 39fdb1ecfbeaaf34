/*
 * Tests the TLS start-up in net/ssl_context. vask_ssl_startup builds global_ssl_context from the
 * cipher string in global_ssl_cipher_parms, the chain, certificate and key file names, and an
 * optional entropy function. Each setter takes effect only at the next start-up, so the tests call
 * a setter and then start up again. A failed start-up leaves no context and keeps a reason in
 * vask_ssl_startup_failure. The temporary key callback and the named getters hand out cached
 * Diffie-Hellman groups of fixed sizes.
 */
#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/dh.h>
#include <openssl/ssl.h>

#include <string>

#include "fixtures/test_servers.h"
#include "foundation/debug_log.h"
#include "net/ssl_context.h"
#include "support/log_capture.h"

namespace {

// A missing group counts as 0 bits, so the comparison fails instead of dereferencing null.
int group_bits(DH* group) { return group ? DH_bits(group) : 0; }

TEST(SslContext, StartupMakesAVerifyingContextWithoutAnonymousSuites) {
    // Start-up must give TLS 1.2 as the floor and peer verification. It must also allow partial
    // writes from a moving buffer, so a retried write may come from another address.
    ASSERT_EQ(vask_ssl_startup(), 1);
    ASSERT_NE(global_ssl_context, nullptr);
    EXPECT_EQ(SSL_CTX_get_min_proto_version(global_ssl_context), TLS1_2_VERSION);
    EXPECT_TRUE(SSL_CTX_get_verify_mode(global_ssl_context) & SSL_VERIFY_PEER);
    EXPECT_TRUE(SSL_CTX_get_mode(global_ssl_context) & SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    EXPECT_TRUE(SSL_CTX_get_mode(global_ssl_context) & SSL_MODE_ENABLE_PARTIAL_WRITE);
    STACK_OF(SSL_CIPHER)* ciphers = SSL_CTX_get_ciphers(global_ssl_context);
    ASSERT_NE(ciphers, nullptr);
    EXPECT_GT(sk_SSL_CIPHER_num(ciphers), 0);
    for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); i++) {
        const SSL_CIPHER* cipher = sk_SSL_CIPHER_value(ciphers, i);
        // NID_auth_null marks a suite with no authentication; none may be offered by default.
        EXPECT_NE(SSL_CIPHER_get_auth_nid(cipher), NID_auth_null) << SSL_CIPHER_get_name(cipher);
    }
}

// The suites of the context that start-up makes from the current cipher
// string: how many there are, and how many of them are anonymous.
struct suite_count {
    int all = 0;
    int anonymous = 0;
};
suite_count suites_after_startup() {
    suite_count n;
    // A failed start-up returns zero counts, so the callers' greater-than checks fail.
    if (vask_ssl_startup() != 1) return n;
    STACK_OF(SSL_CIPHER)* ciphers = SSL_CTX_get_ciphers(global_ssl_context);
    for (int i = 0; ciphers && i < sk_SSL_CIPHER_num(ciphers); i++) {
        n.all++;
        if (SSL_CIPHER_get_auth_nid(sk_SSL_CIPHER_value(ciphers, i)) == NID_auth_null) n.anonymous++;
    }
    return n;
}

// What OpenSSL makes of each setter's string, not the strings themselves.
TEST(SslContext, CipherStringSetters) {
    // Each setter returns the string it installed as global_ssl_cipher_parms.
    const char* allowing = vask_ssl_allow_null_auth();
    EXPECT_EQ(global_ssl_cipher_parms, allowing);
    suite_count allow = suites_after_startup();
    EXPECT_GT(allow.anonymous, 0);
    EXPECT_GT(allow.all, allow.anonymous);

    vask_ssl_require_null_auth();
    suite_count require = suites_after_startup();
    // Requiring null authentication is only checked to offer some anonymous suites, not to offer
    // them alone.
    EXPECT_GT(require.anonymous, 0);

    const char* disabling = vask_ssl_disable_null_auth();
    EXPECT_EQ(global_ssl_cipher_parms, disabling);
    suite_count disable = suites_after_startup();
    EXPECT_EQ(disable.anonymous, 0);
    // Disabling removes exactly the anonymous suites. For example, 40 suites with 8 anonymous
    // leave 32.
    EXPECT_EQ(disable.all, allow.all - allow.anonymous);
}

TEST(SslContext, TemporaryKeyGroups) {
    log_capture log(3);
    // The callback's arguments are the connection, the export flag and the requested key length.
    // The connection is not needed for these requests.
    DH* group = get_tmp_dh_callback(nullptr, 0, 2048);
    EXPECT_EQ(group_bits(group), 2048);
    // The same pointer comes back, so the group is built once and cached.
    EXPECT_EQ(get_tmp_dh_callback(nullptr, 0, 2048), group);
    EXPECT_EQ(group_bits(get_tmp_dh_callback(nullptr, 0, 3072)), 3072);
    EXPECT_EQ(group_bits(get_tmp_dh_callback(nullptr, 0, 4096)), 4096);
    // Supported lengths of 2048 bits and more log nothing.
    EXPECT_EQ(log.text(), "");

    // Short requests are reported and answered with no less than 2048 bits.
    for (int length : {512, 768, 1024, 1536}) EXPECT_EQ(get_tmp_dh_callback(nullptr, 1, length), group) << length;
    EXPECT_NE(log.text().find("Warning in get_tmp_dh_callback(), requested short key length  512, export 1."),
              std::string::npos);
    EXPECT_NE(log.text().find("requested short key length  768, export 1."), std::string::npos);
    EXPECT_EQ(log.text().find("requested short key length 1024"), std::string::npos);

    // 1000 bits is neither short-but-known nor supported, so the callback logs both warnings and
    // returns null.
    EXPECT_EQ(get_tmp_dh_callback(nullptr, 0, 1000), nullptr);
    EXPECT_NE(log.text().find("Warning in get_tmp_dh_callback(), requested short key length 1000, export 0."),
              std::string::npos);
    EXPECT_NE(log.text().find("Warning in get_tmp_dh_callback(), unsupported key length 1000, export 0."),
              std::string::npos);

    // The smaller groups stay available to callers that ask for them by name.
    struct Case {
        DH* (*get)();
        int bits;
    } cases[] = {{ssl_get_dh0512, 512},   {ssl_get_dh0768, 768},   {ssl_get_dh1024, 1024}, {ssl_get_dh1536, 1536},
                 {ssl_get_dh2048, 2048}, {ssl_get_dh3072, 3072}, {ssl_get_dh4096, 4096}};
    for (const auto& c : cases) {
        // Each named getter caches its group, and DH_check must find p prime and a safe prime.
        DH* g = c.get();
        EXPECT_EQ(group_bits(g), c.bits);
        EXPECT_EQ(c.get(), g);
        int codes = 0;
        EXPECT_EQ(DH_check(g, &codes), 1) << c.bits;
        EXPECT_EQ(codes & (DH_CHECK_P_NOT_PRIME | DH_CHECK_P_NOT_SAFE_PRIME), 0) << c.bits;
    }
}

TEST(SslContext, FileNamesAreCutTo511Characters) {
    std::string long_name(600, 'k');
    vask_ssl_set_rsa_key_file(long_name.c_str());
    vask_ssl_set_rsa_cert_file(long_name.c_str());
    vask_ssl_set_rsa_chain_file(long_name.c_str());
    // Each setter keeps at most 511 characters of a 600-character name.
    EXPECT_EQ(std::string(vask_ssl_get_rsa_key_file()), long_name.substr(0, 511));
    EXPECT_EQ(std::string(vask_ssl_get_rsa_cert_file()), long_name.substr(0, 511));
    EXPECT_EQ(std::string(vask_ssl_get_rsa_chain_file()), long_name.substr(0, 511));
    // Null resets a name to the empty string.
    vask_ssl_set_rsa_key_file(nullptr);
    vask_ssl_set_rsa_cert_file(nullptr);
    vask_ssl_set_rsa_chain_file(nullptr);
    EXPECT_STREQ(vask_ssl_get_rsa_key_file(), "");
}

TEST(SslContext, FailedStartupLeavesNoContext) {
    // The fixture writes certificates and keys into certs.dir for this test.
    test_servers::test_certificates certs;
    ASSERT_TRUE(certs.ok);
    struct Case {
        std::string chain, cert, key;
        const char* message;
    } cases[] = {
        {certs.dir + "/missing.pem", "", "", "unable to load server certificate chain from file '"},
        {"", certs.dir + "/missing.pem", "", "unable to load server certificate from file '"},
        {"", certs.pem("server"), certs.dir + "/missing.key", "unable to load server private key from file '"},
    };
    for (const auto& c : cases) {
        log_capture log(3);
        // Each case sets all three names, so a name left from an earlier case cannot change which
        // file fails.
        vask_ssl_set_rsa_chain_file(c.chain.c_str());
        vask_ssl_set_rsa_cert_file(c.cert.c_str());
        vask_ssl_set_rsa_key_file(c.key.c_str());
        EXPECT_EQ(vask_ssl_startup(), 0);
        // A failed start-up must leave no context behind, not the one from an earlier start-up.
        EXPECT_EQ(global_ssl_context, nullptr);
        EXPECT_NE(log.text().find(std::string("Error in init_ssl(), ") + c.message), std::string::npos) << log.text();
        // The reason, for the line that start-up prints.
        EXPECT_EQ(std::string(vask_ssl_startup_failure()).rfind(c.message, 0), 0u) << vask_ssl_startup_failure();
    }

    // A serving set-up with a chain, certificate and key loads.
    vask_ssl_set_rsa_chain_file(certs.pem("ca").c_str());
    vask_ssl_set_rsa_cert_file(certs.pem("server").c_str());
    vask_ssl_set_rsa_key_file(certs.key("server").c_str());
    // With a readable chain, certificate and key, start-up succeeds and the failure text is empty
    // again.
    EXPECT_EQ(vask_ssl_startup(), 1);
    EXPECT_NE(global_ssl_context, nullptr);
    EXPECT_STREQ(vask_ssl_startup_failure(), "");
    // The names are reset so later start-ups load no files.
    vask_ssl_set_rsa_chain_file(nullptr);
    vask_ssl_set_rsa_cert_file(nullptr);
    vask_ssl_set_rsa_key_file(nullptr);
}

TEST(SslContext, EntropyFunctionRunsAtStartup) {
    // calls is static, so the captureless lambda can reach it without a capture.
    static int calls = 0;
    vask_ssl_set_entropy_function([] { calls++; });
    EXPECT_EQ(vask_ssl_startup(), 1);
    // One start-up runs the entropy function exactly once.
    EXPECT_EQ(calls, 1);
    // Cleared so later start-ups in this process call nothing.
    vask_ssl_set_entropy_function(nullptr);
}

}  // namespace
