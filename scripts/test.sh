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

# The last line of the output says whether everything passed, and what
# failed: a pass is otherwise many lines up, above the fuzz step's table.
stage="the set-up (scripts/setup.sh)"
finish() {
  local status=$?
  if [ $status -ne 0 ]; then
    echo "scripts/test.sh: FAILED: $stage."
  elif [ $build_only -eq 1 ]; then
    echo "scripts/test.sh: the test build in build/test is built; no test was run."
  elif [ "$ran_all" -eq 0 ]; then
    echo "scripts/test.sh: passed: every test that ctest was asked for (no fuzz step)."
  else
    echo "scripts/test.sh: passed: every test and the fuzz step."
  fi
}
ran_all=0
[ $# -eq 0 ] && ran_all=1
trap finish EXIT

scripts/setup.sh

build_jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
test_jobs=${CTEST_PARALLEL_LEVEL:-$(nproc)}
stage="the configure step of build/test (scripts/configure.sh)"
scripts/configure.sh build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_SANITIZE=ON -DBRINDLE_TEST_SERVERS=ON
stage="the build of build/test"
cmake --build build/test -j"$build_jobs"
if [ $build_only -eq 1 ]; then exit 0; fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# -noreset: the shared display does not start over (refusing connections
# meanwhile) each time the last test's windows close.
stage="the tests"
failed_list=build/test/Testing/Temporary/LastTestsFailed.log
rm -f "$failed_list"
status=0
# A selection that selects nothing (a misspelt -R or -L) fails: ctest would
# call it a pass.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir build/test --output-on-failure --no-tests=error \
  -j"$test_jobs" "$@" ||
  status=$?
if [ $status -ne 0 ]; then
  if [ -s "$failed_list" ]; then
    # Lines of "<number>:<name>"; the first ten are named.
    count=$(wc -l <"$failed_list")
    names=$(head -n 10 "$failed_list" | cut -d: -f2- | paste -sd' ' -)
    stage="$count test(s) failed: $names"
    [ "$count" -gt 10 ] && stage="$stage and $((count - 10)) more (see above)"
  else
    stage="ctest ended with status $status (a selection that selects no test ends so too)"
  fi
  [ $# -eq 0 ] && stage="$stage; the fuzz step was not run"
  exit $status
fi

# The whole suite also replays every saved fuzz input and runs each fuzz
# target briefly (a clang build of its own in build/fuzz).
if [ $# -eq 0 ]; then
  stage="the fuzz step (scripts/fuzz.sh --ci; its output above says which target)"
  scripts/fuzz.sh --ci
fi
