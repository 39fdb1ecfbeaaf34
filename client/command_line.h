#pragma once

// Reads the program's arguments (already UTF-8 text) at start-up: "-l" takes
// the launcher's version from the next argument into bootloader_version, "-n"
// names the old launcher; everything else is logged and ignored.
void read_command_line(int argc, const char* const* argv);
