#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test build in build/test and
# runs every test under a virtual X display; without arguments it then runs
# the fuzz targets' regression step (scripts/fuzz.sh --ci). Extra arguments
# go to ctest (for example: scripts/test.sh -L foundation); with --build-only
# as its only argument it builds build/test and runs nothing.
#
# CMAKE_BUILD_PARALLEL_LEVEL sets the build's parallel jobs and
# CTEST_PARALLEL_LEVEL the tests run at a time; both default to every core.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

build_only=0
if [ "${1:-}" = "--build-only" ]; then
  [ $# -eq 1 ] || { echo "scripts/test.sh: --build-only takes no other arguments" >&2; exit 2; }
  build_only=1
fi

scripts/setup.sh

build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
scripts/configure.sh build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_SANITIZE=ON -DBRINDLE_TEST_SERVERS=ON
cmake --build build/test -j"$build_jobs"
if [ $build_only -eq 1 ]; then exit 0; fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# -noreset: the shared display does not start over (refusing connections
# meanwhile) each time the last test's windows close.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir build/test --output-on-failure -j"$test_jobs" "$@"

# The whole suite also replays every saved fuzz input and runs each fuzz
# target briefly (a clang build of its own in build/fuzz).
if [ $# -eq 0 ]; then
  scripts/fuzz.sh --ci
fi
