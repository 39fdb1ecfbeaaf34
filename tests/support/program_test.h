#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "support/program_session.h"

// A whole-program test that runs twice, once without a window manager
// (parameter false) and once under openbox (true), since focus, stacking and
// window sizes differ between the two.
class with_and_without_window_manager : public ::testing::TestWithParam<bool> {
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
