#!/usr/bin/env bash
# scripts/configure.sh <build folder> -D<NAME>=<VALUE>...
# Runs CMake's configure step for the build folder with these options only
# when it is needed: when the folder has no build system yet or one that a
# failed step left, was configured from another source tree, or holds other
# values for the options. Otherwise it leaves the folder alone: `cmake
# --build` configures again by itself when a CMakeLists.txt changes, and
# values the folder holds for other options (say, the release build's hosts)
# are kept either way.
#
# A configure and generate step that succeeded leaves the mark
# .brindle-configured in the folder. The mark goes before CMake runs and
# comes back only once it has succeeded, so a folder that a failed or
# interrupted step left, at whatever point, has none and is configured again.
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

mark=$build/.brindle-configured

# Whether the folder's cache and build system answer to this tree and these options.
up_to_date() {
  local cache=$build/CMakeCache.txt
  [ -f "$mark" ] && [ -f "$cache" ] || return 1
  local here
  here=$(cd "$build" && pwd -P)
  declare -A held=()
  local names line name
  names=$(IFS='|'; echo "CMAKE_HOME_DIRECTORY|CMAKE_CACHEFILE_DIR${wanted[*]+|${!wanted[*]}}")
  while IFS= read -r line; do
    [[ "$line" =~ ^([A-Za-z_][A-Za-z0-9_]*):[A-Z]+=(.*)$ ]] || continue
    held[${BASH_REMATCH[1]}]=${BASH_REMATCH[2]}
  done < <(grep -E "^($names):[A-Z]+=" "$cache" || true)
  # CMake keeps the paths as it was given them, through a symbolic link too.
  [ "$(resolved "${held[CMAKE_HOME_DIRECTORY]:-}")" = "$top" ] || return 1
  [ "$(resolved "${held[CMAKE_CACHEFILE_DIR]:-}")" = "$here" ] || return 1
  for name in "${!wanted[@]}"; do
    [ -n "${held[$name]+set}" ] && [ "${held[$name]}" = "${wanted[$name]}" ] || return 1
  done
}

# A folder copied from elsewhere holds a cache that CMake refuses to use in
# its new place; say what to do instead of CMake's error alone.
copied_from() {
  local cache=$build/CMakeCache.txt line
  [ -f "$cache" ] || return 1
  line=$(grep -E '^CMAKE_CACHEFILE_DIR:[A-Z]+=' "$cache" || true)
  [ -n "$line" ] || return 1
  local held=${line#*=}
  [ "$(resolved "$held")" != "$(cd "$build" && pwd -P)" ] || return 1
  echo "$held"
}

if ! up_to_date; then
  if from=$(copied_from); then
    echo "scripts/configure.sh: $build was configured as $from and copied here; remove it (rm -rf '$build') and run again" >&2
    exit 1
  fi
  rm -f "$mark"
  cmake -S "$top" -B "$build" "$@" >/dev/null
  : >"$mark"
fi

# A build narrowed with -DBRINDLE_FOLDERS stays so in its folder, and later
# runs build and test only those folders: said at every run, with the way back.
narrowed=$(grep -E '^BRINDLE_FOLDERS_NARROWED:INTERNAL=' "$build/CMakeCache.txt" 2>/dev/null | cut -d= -f2- || true)
if [ -n "$narrowed" ]; then
  echo "scripts/configure.sh: $build builds and tests only $narrowed (set by -DBRINDLE_FOLDERS); for every folder again: cmake -UBRINDLE_FOLDERS -S . -B $build" >&2
fi
