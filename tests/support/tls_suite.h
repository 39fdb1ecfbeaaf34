#pragma once

#include <gtest/gtest.h>

#include "fixtures/test_servers.h"
#include "net/ssl_context.h"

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
