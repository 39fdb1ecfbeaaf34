#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/program_session.h"

// A whole-program test, with the test certificates that its servers and the
// program use.
class program_test : public ::testing::Test {
protected:
    void SetUp() override {
        test_servers::ignore_sigpipe();
        ASSERT_TRUE(certs.ok);
    }

    test_servers::test_certificates certs;
};

// A whole-program test that runs twice, once without a window manager
// (parameter false) and once under openbox (true), since focus, stacking and
// window sizes differ between the two.
class with_and_without_window_manager : public ::testing::TestWithParam<bool> {
public:
    // The two runs' names in the test's output.
    static std::string desktop(const ::testing::TestParamInfo<bool>& info) {
        return info.param ? "under_openbox" : "without_manager";
    }

protected:
    void SetUp() override {
        test_servers::ignore_sigpipe();
        ASSERT_TRUE(certs.ok);
        if (GetParam()) {
            manager = std::make_unique<program_session::window_manager>();
            ASSERT_TRUE(manager->running()) << "openbox did not take the display";
        }
    }

    test_servers::test_certificates certs;
    std::unique_ptr<program_session::window_manager> manager;
};
