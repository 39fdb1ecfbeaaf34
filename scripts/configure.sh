#!/usr/bin/env bash
# scripts/configure.sh <build folder> -D<NAME>=<VALUE>...
# Runs CMake's configure step for the build folder with these options only
# when it is needed: when the folder has no build system yet or one that a
# failed step left, was configured from another source tree, or holds other
# values for the options. Otherwise it leaves the folder alone: `cmake
# --build` configures again by itself when a CMakeLists.txt changes, and
# values the folder holds for other options (say, the release build's hosts)
# are kept either way.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd -P)
[ $# -ge 1 ] || { echo "usage: scripts/configure.sh <build folder> -D<NAME>=<VALUE>..." >&2; exit 2; }
build=$1
shift

declare -A wanted=()
for option in "$@"; do
  if [[ ! "$option" =~ ^-D([A-Za-z_][A-Za-z0-9_]*)(:[A-Z]+)?=(.*)$ ]]; then
    echo "scripts/configure.sh: '$option' is not -D<NAME>=<VALUE>" >&2
    exit 2
  fi
  wanted[${BASH_REMATCH[1]}]=${BASH_REMATCH[3]}
done

# The real path of a folder, or nothing when there is none.
resolved() {
  [ -n "$1" ] && cd "$1" 2>/dev/null && pwd -P
}

# Whether the folder's cache and build system answer to this tree and these options.
up_to_date() {
  local cache=$build/CMakeCache.txt
  [ -f "$cache" ] || return 1
  local here
  here=$(cd "$build" && pwd -P)
  declare -A held=()
  local names line name
  names=$(IFS='|'; echo "CMAKE_HOME_DIRECTORY|CMAKE_CACHEFILE_DIR|CMAKE_GENERATOR${wanted[*]+|${!wanted[*]}}")
  while IFS= read -r line; do
    [[ "$line" =~ ^([A-Za-z_][A-Za-z0-9_]*):[A-Z]+=(.*)$ ]] || continue
    held[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
  done < <(grep -E "^($names):[A-Z]+=" "$cache" || true)
  # CMake keeps the paths as it was given them, through a symbolic link too.
  [ "$(resolved "${held[CMAKE_HOME_DIRECTORY]:-}")" = "$top" ] || return 1
  [ "$(resolved "${held[CMAKE_CACHEFILE_DIR]:-}")" = "$here" ] || return 1
  # A configure step that stopped with an error leaves a cache but no build
  # system. A generate step that failed leaves a Makefile, but CMake saves
  # the cache's check file once more only after a generate step that
  # succeeded, so after a failed one that file is older than the Makefiles'.
  case ${held[CMAKE_GENERATOR]:-} in
    "Unix Makefiles")
      [ -f "$build/Makefile" ] || return 1
      [ ! "$build/CMakeFiles/Makefile.cmake" -nt "$build/CMakeFiles/cmake.check_cache" ] || return 1
      ;;
    Ninja*) [ -f "$build/build.ninja" ] || return 1 ;;
    *) return 1 ;;
  esac
  for name in "${!wanted[@]}"; do
    [ -n "${held[$name]+set}" ] && [ "${held[$name]}" = "${wanted[$name]}" ] || return 1
  done
}

if ! up_to_date; then
  cmake -S "$top" -B "$build" "$@" >/dev/null
fi
