#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, and
# only those that are missing. As root it runs apt-get; otherwise it uses sudo
# (asking for the password only when a terminal is there to type it); failing
# both it prints the exact command and stops.
set -euo pipefail

packages=(
  cmake make g++ pkg-config clang clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libasound2-dev libjack-jackd2-dev libfluidsynth-dev
  jackd2 jack-tools tmux fluidsynth timgm6mb-soundfont sox python3-mido midicsv
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && { sudo -n true 2>/dev/null || [ -t 0 ]; }; then
  # env, not VAR=value: sudo's policy may refuse to pass variables set on its command line.
  sudo apt-get update -qq
  sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  echo "Cannot install packages without root. Please run, as root:"
  echo "  apt-get update && apt-get install -y ${missing[*]}"
  exit 1
fi
