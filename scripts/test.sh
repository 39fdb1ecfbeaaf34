#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test build in build/test and
# runs every test under a virtual X display; without arguments it then runs
# the fuzz targets' regression step (scripts/fuzz.sh --ci). Extra arguments
# go to ctest (for example: scripts/test.sh -L foundation).
#
# CMAKE_BUILD_PARALLEL_LEVEL sets the build's parallel jobs and
# CTEST_PARALLEL_LEVEL the tests run at a time; both default to every core.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/setup.sh

build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
scripts/configure.sh build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_SANITIZE=ON -DBRINDLE_TEST_SERVERS=ON
cmake --build build/test -j"$build_jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
xvfb-run -a ctest --test-dir build/test --output-on-failure -j"$test_jobs" "$@"

# The whole suite also replays every saved fuzz input and runs each fuzz
# target briefly (a clang build of its own in build/fuzz).
if [ $# -eq 0 ]; then
  scripts/fuzz.sh --ci
fi
