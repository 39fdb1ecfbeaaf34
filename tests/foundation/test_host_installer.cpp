/*
 * Checks that vask_host_installer undoes each kind of install (a setter with getter, a plain
 * pointer slot, a do/undo callback pair) newest first, on destruction or an explicit release.
 */
#include "foundation/host_installer.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct host {
    virtual ~host() = default;
};
struct derived_host : host {};

host* current = nullptr;
void set_current(host* h) { current = h; }
host* get_current() { return current; }

TEST(HostInstaller, PutsBackEveryKindNewestFirstAndLeavesATakenOverSlot) {
    derived_host a;
    derived_host b;
    host* slot = nullptr;
    host* taken = nullptr;
    std::string order;
    {
        vask_host_installer installer;
        installer.install(set_current, get_current, &a);
        installer.install(slot, &a);
        installer.install(taken, &a);
        installer.install([&] { order += "+1"; }, [&] { order += "-1"; });
        installer.install([&] { order += "+2"; }, [&] { order += "-2"; });
        EXPECT_EQ(current, &a);
        EXPECT_EQ(slot, &a);
        // Another owner takes one slot over: releasing must not clear it.
        taken = &b;
    }
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(taken, &b);
    EXPECT_EQ(order, "+1+2-2-1");
}

TEST(HostInstaller, ReleaseCanBeCalledEarlyAndTheInstallerReused) {
    derived_host a;
    vask_host_installer installer;
    installer.install(set_current, get_current, &a);
    installer.release();
    EXPECT_EQ(current, nullptr);
    // A second release with nothing installed is harmless, and install works again afterwards.
    installer.release();
    installer.install(set_current, get_current, &a);
    EXPECT_EQ(current, &a);
    installer.release();
    EXPECT_EQ(current, nullptr);
}

}  // namespace
