#!/usr/bin/env bash
# tests/scripts/test_script_check.sh <scripts/test.sh> <scratch folder>
# Runs the test command on a tree whose build folder holds one test, with
# the set-up, configure, build and display steps stood in for: a selection
# that selects nothing fails, one that selects the test passes.
set -euo pipefail
script=$1
scratch=$2
rm -rf "$scratch"
tree=$scratch/tree
mkdir -p "$tree/scripts" "$tree/build/test" "$scratch/bin"
cp "$script" "$tree/scripts/test.sh"
for step in setup.sh configure.sh fuzz.sh; do
  printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/$step"
  chmod +x "$tree/scripts/$step"
done
printf 'add_test(one_test /bin/true)\nset_tests_properties(one_test PROPERTIES LABELS here)\n' \
  >"$tree/build/test/CTestTestfile.cmake"
# cmake --build does nothing; xvfb-run runs the command after its options.
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/cmake"
cat >"$scratch/bin/xvfb-run" <<'STUB'
#!/bin/sh
while [ $# -gt 0 ]; do
  case $1 in
    -a) shift ;;
    -s) shift 2 ;;
    *) break ;;
  esac
done
exec "$@"
STUB
chmod +x "$scratch/bin/cmake" "$scratch/bin/xvfb-run"
ctest_dir=$(dirname "$(command -v ctest)")
export PATH="$scratch/bin:$ctest_dir:/usr/bin:/bin"

failures=0
expect() {
  local want=$1
  shift
  local status=0 output
  output=$("$tree/scripts/test.sh" "$@" 2>&1) || status=$?
  local last
  last=$(tail -n 1 <<<"$output")
  if [ "$want" = fail ] && { [ $status -eq 0 ] || [[ "$last" != *FAILED* ]]; }; then
    echo "test_script_check: 'scripts/test.sh $*' should fail, ended $status: $last"
    failures=$((failures + 1))
  elif [ "$want" = pass ] && { [ $status -ne 0 ] || [[ "$last" != *passed* ]]; }; then
    echo "test_script_check: 'scripts/test.sh $*' should pass, ended $status: $last"
    failures=$((failures + 1))
  fi
}
expect fail -R '^NoSuchSuite\.'
expect fail -L nosuchlabel
expect pass -R '^one_test$'
expect pass -L here
[ $failures -eq 0 ] && echo "test_script_check: passed"
