#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Brindle need;
# with --bench also the peer that bench/whole_client.py compares against.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libwxgtk3.2-dev libgtk-3-dev libcairo2-dev libglib2.0-dev libssl-dev zlib1g-dev libpng-dev
  portaudio19-dev libasound2-dev libvorbisidec-dev libogg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool xclip libx11-dev openbox x11-utils
  openssl python3 sox libsox-fmt-all vorbis-tools libxml2-utils strace
  xdg-utils
  clang-14 libclang-rt-14-dev
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(tintin++)
fi

# One query for all of them: a query per package took seconds on a busy machine.
declare -A installed=()
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[${name%%:*}]=1
done < <(dpkg-query -W -f='${binary:Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: run as root to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
