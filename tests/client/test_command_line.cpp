/*
 * Checks how read_command_line fills the global bootloader_version: the launcher's version from -l
 * or -L, a fixed text for -n, nothing otherwise, and a cut to 256 characters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/command_line.h"
#include "client/help_texts.h"

namespace {

std::string launcher_after(std::vector<const char*> args) {
    // The global keeps its value between calls, so each case starts from an empty string; the
    // program name goes first as argv[0].
    bootloader_version[0] = 0;
    args.insert(args.begin(), "brindle");
    read_command_line(static_cast<int>(args.size()), args.data());
    return bootloader_version;
}

TEST(command_line, launcher_version_and_old_launcher) {
    struct row {
        std::vector<const char*> args;
        std::string version;
    };
    const row rows[] = {
        {{}, ""},
        {{"-l", "2.5"}, "2.5"},
        {{"-L", "3.0"}, "3.0"},
        {{"-l"}, ""},
        {{"-n"}, "(old style launcher)"},
        {{"-n", "-l", "3"}, "3"},
        {{"--verbose", "x"}, ""},
    };
    for (const row& r : rows) {
        std::string joined;
        for (const char* a : r.args) joined += std::string(a) + " ";
        EXPECT_EQ(launcher_after(r.args), r.version) << joined;
    }
}

TEST(command_line, launcher_version_is_cut_to_256_characters) {
    std::string long_version(300, 'v');
    EXPECT_EQ(launcher_after({"-l", long_version.c_str()}), std::string(256, 'v'));
}

}  // namespace
