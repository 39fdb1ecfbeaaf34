#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz and runs them.
#
#   scripts/fuzz.sh [seconds] [target...]   fuzz each target for that long
#                                           (default 180 s), FUZZ_JOBS at a
#                                           time (default 2); the corpus grows
#                                           in build/fuzz/corpus/<target>
#   scripts/fuzz.sh --ci                    replay fuzz/regressions/ and the
#                                           seeds, then a short fixed run of
#                                           each target (what CI runs)
#
# FUZZ_BUILD names another build folder (default build/fuzz), FUZZ_BUILD_JOBS
# the build's parallel jobs (default: CMAKE_BUILD_PARALLEL_LEVEL, else all
# cores).
# A crash, leak or sanitizer report stops that target and leaves the input
# in <build>/crashes/<target>/; copy it to fuzz/regressions/<target>/
# with the fix and its unit test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

ci=0
seconds=180
if [ "${1:-}" = "--ci" ]; then
  ci=1
  shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
jobs=${FUZZ_JOBS:-2}
build=${FUZZ_BUILD:-build/fuzz}

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
CC=clang-14 CXX=clang++-14 scripts/configure.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_FUZZ=ON \
  -DBRINDLE_TESTS=OFF -DBRINDLE_BENCH=OFF -DBRINDLE_TEST_SERVERS=ON "${launcher[@]}"
echo "Building the fuzz targets with clang in $build (a few minutes on a first build)..."
# The build's progress goes to a log; its warnings and errors are shown.
mkdir -p "$build/logs"
build_status=0
cmake --build "$build" --target brindle_fuzzers -j"${FUZZ_BUILD_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}" \
  >"$build/logs/build.log" 2>&1 || build_status=$?
grep -E -A3 '(warning|error):' "$build/logs/build.log" || true
if [ $build_status -ne 0 ]; then
  tail -n 40 "$build/logs/build.log"
  echo "fuzz: the build failed (the whole output is in $build/logs/build.log)" >&2
  exit $build_status
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$build"/fuzz/fuzz_*; do
    [ -x "$bin" ] && targets+=("$(basename "$bin" | sed 's/^fuzz_//')")
  done
fi

rm -rf "$build/seeds"
python3 fuzz/seeds.py "$build/seeds"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# fuzz_one <target> <log>: one target's run; returns libFuzzer's status.
fuzz_one() {
  local t=$1 log=$2
  local bin=$top/$build/fuzz/fuzz_$t
  local seeds=$top/$build/seeds/$t
  local regressions=$top/fuzz/regressions/$t
  local crashes=$top/$build/crashes/$t
  local dict=()
  [ -f "$top/fuzz/dict/$t.dict" ] && dict=(-dict="$top/fuzz/dict/$t.dict")
  mkdir -p "$crashes" "$seeds"
  # Saved inputs only where a target has them: the checkout gets no empty
  # folders.
  local saved=()
  [ -d "$regressions" ] && saved=("$regressions")
  local common=(-rss_limit_mb=2048 -timeout=20 -artifact_prefix="$crashes/" -print_final_stats=1 "${dict[@]}")
  if [ $ci -eq 1 ]; then
    local inputs=("$regressions"/* "$seeds"/*)
    local existing=()
    for f in "${inputs[@]}"; do [ -f "$f" ] && existing+=("$f"); done
    # Every saved input once, then a short mutation run from the seeds
    # with a fixed random seed, so that CI stays quick and repeatable.
    "$bin" "${common[@]}" "${existing[@]}" >"$log" 2>&1 || return 1
    local work
    work=$(mktemp -d)
    "$bin" "${common[@]}" -seed=1 -runs=$(( ${#existing[@]} + 2000 )) -max_total_time=10 \
      "$work" "$seeds" "${saved[@]}" >>"$log" 2>&1 || { rm -rf "$work"; return 1; }
    rm -rf "$work"
  else
    local corpus=$top/$build/corpus/$t
    mkdir -p "$corpus"
    "$bin" "${common[@]}" -max_total_time="$seconds" "$corpus" "$seeds" "${saved[@]}" >"$log" 2>&1
  fi
}

# summary <target> <log> <status>: one line of executions and coverage.
summary() {
  local t=$1 log=$2 status=$3
  local runs cov ft corp
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  corp=$(grep -o 'corp: [0-9]*/[0-9a-zA-Z]*' "$log" | tail -1 | sed 's/corp: //' || true)
  local result=ok
  [ "$status" -ne 0 ] && result="FAILED (see $log)"
  printf '%-16s runs %-10s cov %-6s ft %-7s corpus %-12s %s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" \
    "${corp:-?}" "$result"
}

mkdir -p "$build/logs"
failed=0
pids=()
names=()
for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz/fuzz_$t" ]; then
    echo "fuzz: no target $t" >&2
    failed=1
    continue
  fi
  fuzz_one "$t" "$build/logs/$t.log" &
  pids+=($!)
  names+=("$t")
  if [ ${#pids[@]} -ge "$jobs" ]; then
    status=0
    wait "${pids[0]}" || status=$?
    summary "${names[0]}" "$build/logs/${names[0]}.log" $status
    [ $status -ne 0 ] && failed=1
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  summary "${names[$i]}" "$build/logs/${names[$i]}.log" $status
  [ $status -ne 0 ] && failed=1
done
exit $failed
