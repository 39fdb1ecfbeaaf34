#!/usr/bin/env bash
# tests/scripts/configure_check.sh <scripts/configure.sh> <scratch folder>
# Runs the build scripts' configure step on a small project: it configures a
# folder that needs it and leaves one that is up to date, with the values
# given to it by hand, as it is.
set -euo pipefail
script=$1
scratch=$2
rm -rf "$scratch"
tree=$scratch/tree
mkdir -p "$tree/scripts"
cp "$script" "$tree/scripts/configure.sh"
chmod +x "$tree/scripts/configure.sh"
cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(configure_check NONE)
option(OPT "an option that the scripts set" OFF)
set(HOST "placeholder" CACHE STRING "a value given by hand")
if(DEFINED ENV{CONFIGURE_CHECK_FAIL})
  message(FATAL_ERROR "stopped on purpose")
endif()
if(DEFINED ENV{CONFIGURE_CHECK_GENERATE_FAIL})
  file(GENERATE OUTPUT generated CONTENT "$<NO_SUCH_EXPRESSION>")
endif()
option(WITH_LIBRARY "a library built from a source of the tree" OFF)
if(WITH_LIBRARY)
  enable_language(C)
  add_library(part STATIC part.c)
endif()
# As the project's BRINDLE_FOLDERS leaves it in a narrowed build.
set(NARROW "" CACHE STRING "the folders a narrowed build builds")
if(NARROW)
  set(BRINDLE_FOLDERS_NARROWED "${NARROW}" CACHE INTERNAL "")
else()
  unset(BRINDLE_FOLDERS_NARROWED CACHE)
endif()
file(APPEND "${CMAKE_BINARY_DIR}/configured" "once more\n")
CMAKE

echo "int part(void) { return 1; }" >"$tree/part.c"

configure() { "$tree/scripts/configure.sh" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
# expect <folder> <configure steps so far> <what happened>
expect() {
  local runs=0
  [ -f "$1/configured" ] && runs=$(wc -l <"$1/configured")
  [ "$runs" -eq "$2" ] || fail "$3: $runs configure steps in $1, not $2"
}
value() { grep -E "^$2:" "$1/CMakeCache.txt" | cut -d= -f2-; }

b=$scratch/build
configure "$b" -DOPT=ON
expect "$b" 1 "a new folder"
[ -f "$b/Makefile" ] || fail "a new folder has no build system"
configure "$b" -DOPT=ON
expect "$b" 1 "the same options again"

cmake -S "$tree" -B "$b" -DHOST=game.example.org >/dev/null
configure "$b" -DOPT=ON
expect "$b" 2 "a value given by hand"
[ "$(value "$b" HOST)" = game.example.org ] || fail "the value given by hand is lost"

configure "$b" -DOPT=OFF
expect "$b" 3 "another value for an option"
[ "$(value "$b" OPT)" = OFF ] || fail "the option's new value is not in the cache"
[ "$(value "$b" HOST)" = game.example.org ] || fail "the value given by hand is lost on configuring"

# A configure step that stopped leaves a cache with the options but no build system.
s=$scratch/stopped
if CONFIGURE_CHECK_FAIL=1 configure "$s" -DOPT=ON 2>/dev/null; then
  fail "the configure step did not stop"
fi
configure "$s" -DOPT=ON
expect "$s" 1 "a folder whose configure step stopped"
[ -f "$s/Makefile" ] || fail "a folder whose configure step stopped has no build system"

# A generate step that failed leaves a build system as well: the configure
# step had passed.
g=$scratch/generate_failed
if CONFIGURE_CHECK_GENERATE_FAIL=1 configure "$g" -DOPT=ON 2>/dev/null; then
  fail "the generate step did not fail"
fi
[ -f "$g/Makefile" ] || fail "a failed generate step left no Makefile: this check shows nothing"
configure "$g" -DOPT=ON
expect "$g" 2 "a folder whose generate step failed"

# A generate step that stops for a missing source writes no build system:
# the one there is still the last good step's, for the old options.
m=$scratch/missing_source
configure "$m" -DWITH_LIBRARY=ON -DOPT=ON
expect "$m" 1 "a folder with a library"
mv "$tree/part.c" "$scratch/part.c"
if configure "$m" -DWITH_LIBRARY=ON -DOPT=OFF 2>/dev/null; then
  fail "the generate step did not fail without the source"
fi
mv "$scratch/part.c" "$tree/part.c"
configure "$m" -DWITH_LIBRARY=ON -DOPT=OFF
expect "$m" 3 "a folder whose generate step failed for a missing source"

# A checkout reached through a symbolic link: CMake keeps the link's path.
ln -s tree "$scratch/link"
(cd "$scratch/link" && scripts/configure.sh build -DOPT=ON && scripts/configure.sh build -DOPT=ON)
expect "$tree/build" 1 "the same options again through a symbolic link"

# A copy of a folder is not taken for the folder it was copied from.
cp -a "$b" "$scratch/copy"
if configure "$scratch/copy" -DOPT=OFF 2>"$scratch/copy.err"; then
  fail "a copied folder was taken as configured"
fi
grep -q "remove it (rm -rf '$scratch/copy')" "$scratch/copy.err" \
  || fail "a copied folder's refusal does not say to remove it: $(cat "$scratch/copy.err")"
# A narrowed build is said at every run, also one that configures nothing,
# until the value is taken out.
n=$scratch/narrowed
configure "$n" -DOPT=ON -DNARROW=foundation 2>"$scratch/narrowed.err"
configure "$n" -DOPT=ON 2>>"$scratch/narrowed.err"
expect "$n" 1 "a narrowed folder"
[ "$(grep -c "$n builds and tests only foundation (set by -DBRINDLE_FOLDERS); for every folder again: cmake -UBRINDLE_FOLDERS -S . -B $n" "$scratch/narrowed.err")" -eq 2 ] \
  || fail "a narrowed build is not said at each run: $(cat "$scratch/narrowed.err")"
cmake -UNARROW -S "$tree" -B "$n" >/dev/null
configure "$n" -DOPT=ON 2>"$scratch/narrowed.err"
[ ! -s "$scratch/narrowed.err" ] || fail "a build no longer narrowed is said to be: $(cat "$scratch/narrowed.err")"
echo "configure_check: passed"
