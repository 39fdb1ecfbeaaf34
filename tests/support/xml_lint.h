#pragma once

#include <string>

#include "fixtures/test_servers.h"

namespace program_session {

// Whether xmllint reads the file as well-formed XML; a run that takes more
// than ten seconds is stopped and fails.
inline bool xmllint_ok(const std::string& path) {
    test_servers::child_process lint;
    return lint.start({"xmllint", "--noout", path}) && lint.wait_exit(10000) && lint.wait_status() == 0;
}

}  // namespace program_session
