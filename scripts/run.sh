#!/usr/bin/env bash
# Installs what is missing, builds the release build in build/release (no
# sanitizers, the real game servers) and starts the client. Extra arguments
# go to the program (for example: scripts/run.sh -l 2.5).
# CMAKE_BUILD_PARALLEL_LEVEL sets the build's parallel jobs (default: every core).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/setup.sh

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# Configures only a new build folder or one whose options differ; the hosts
# and ports given to build/release by hand stay as they are.
scripts/configure.sh build/release -DCMAKE_BUILD_TYPE=Release -DBRINDLE_SANITIZE=OFF -DBRINDLE_TEST_SERVERS=OFF \
  -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=OFF
cmake --build build/release -j"$jobs" --target brindle

exec build/release/client/brindle "$@"
